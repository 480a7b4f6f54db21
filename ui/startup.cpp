/*
 * Brings the debugger up once and then serves its GUI queue for good, one event at a time.
 * WAITEVENT yields only a code; EVENT_HANDLE routes on it and reads the window, gadget or menu
 * number of that event through calls such as EVENTHWND and EVENTNUMBER. Presses and right clicks
 * are narrowed down further by the view or the area they fell on.
 */
#include "ui/startup.h"

#include <unistd.h>

#include "control/brkcond.h"
#include "control/channel.h"
#include "control/debugrun.h"
#include "debuginfo/tables.h"
#include "inspect/arraywin.h"
#include "inspect/dump.h"
#include "inspect/shwexp.h"
#include "kit/kit.h"
#include "ui/dialogs.h"
#include "ui/dispatch.h"
#include "ui/images.h"
#include "ui/mainwin.h"
#include "ui/menus.h"
#include "ui/settings.h"

std::string FONTNAME;
std::string SLASH;

void STARTUP(int argc, char** argv) {
  // Emptied first so that a second call does not add to the old arguments; argv[0] is left out.
  CMDARGS.clear();
  for (int i = 1; i < argc; i++) CMDARGS.push_back(argv[i]);
  CHANNEL_CREATE();
  FONTNAME = "Courier new";
  SLASH = "/";
  BASICTYPES_INIT();
  IMAGES_REGISTER();
  DBGPID = static_cast<int32_t>(getpid());
  GUI_INIT();
  INI_READ();
  REINIT();
  STATUSBAR_TEXT(0, "Ready");
  EXTERNAL_LAUNCH();
}

int QUINTREL_MAIN(int argc, char** argv) {
  STARTUP(argc, argv);
  EVENT_LOOP();
}

void EVENT_LOOP() {
  for (;;) EVENT_HANDLE(WAITEVENT());
}

void EVENT_HANDLE(int code) {
  // Reports that arrive inside a modal box of this handler wait for it.
  THANDLERSCOPE scope;
  switch (code) {
    case KEV_CLOSE: {
      int64_t w = EVENTHWND();
      if (w == HMAIN) {
        CLOSES_DEBUGGER();
        break;
      }
      // Hides the window and keeps it for the next opening; only the attach window is destroyed,
      // and its handle is zeroed so that it no longer matches.
      HIDEWINDOW(w, 1);
      if (w == HSETTINGS) {
        SETTINGS_UPDATE();
      } else if (w == HSHWEXPBX) {
        SHWEXP.free = 1;
      } else if (HATTACHBX != 0 && w == HATTACHBX) {
        for (int64_t id : {1402, 1403, 1404, 1405}) FREEGADGET(id);
        CLOSE_WINDOW(HATTACHBX);
        HATTACHBX = 0;
      }
      break;
    }
    case KEV_SIZE:
      if (EVENTHWND() == HMAIN) SIZE_CHANGED();
      break;
    case KEV_MENU:
      MENU_ACTION(EVENTNUMBER());
      break;
    case KEV_RIGHTUP:
      CONTEXT_MENU();
      break;
    case KEV_LEFTDOWN:
      LEFTDOWN_ACTION();
      break;
    case KEV_GADGET:
      BUTTON_ACTION(EVENTNUMBER());
      break;
    default:
      break;
  }
}

int64_t LEFTDOWN_ACTION() {
  // Both are read, so that neither keeps a stale press for a later event.
  int64_t list = EVENTNUMBERLISTVIEW();
  int64_t tree = EVENTNUMBERTREEVIEW();
  if (list == 886) {
    INDEX_CELL();
    return 886;
  }
  if (tree == 869) {
    BRC_CHECK();
    return 869;
  }
  return 0;
}

void CONTEXT_MENU() {
  int x = GLOBALMOUSEX() - WINDOWX(HMAIN);
  int y = GLOBALMOUSEY() - WINDOWY(HMAIN) - 20;
  int caption = GETWINDOWSCAPTIONBORDERSIZE(HMAIN).first;
  int64_t menu = 0;
  // Coordinates are relative to the main window here. With gadget 500 at y 0 and a client height
  // of 600, the source area accepts y from 45 to 515.
  if (x >= GADGETX(500) && x <= GADGETX(500) + GADGETWIDTH(500) - caption &&
      y >= GADGETY(500) + 45 && y <= GADGETY(500) + WINDOWCLIENTHEIGHT(HMAIN) - 85) {
    menu = HMENUSOURCE;
  } else if (x >= GADGETX(506) && x <= GADGETX(506) + GADGETWIDTH(506) &&
             y >= GADGETY(506) + 30 && y <= GADGETY(506) + GADGETHEIGHT(506)) {
    switch (PANELGADGETGETCURSEL(506)) {
      case 0: menu = HMENUVAR; break;
      case 1: menu = HMENUPRC; break;
      case 2: menu = HMENUTHD; break;
      case 3: menu = HMENUWCH; break;
      case 4:
        // This tab has no popup: it shows the dump window instead, provided DUMPADR is not 0.
        if (DUMPADR != 0) HIDEWINDOW(HDUMPBX, 0);
        return;
      default: return;
    }
  } else {
    return;
  }
  if (menu != 0) DISPLAYPOPUPMENU(menu, GLOBALMOUSEX(), GLOBALMOUSEY());
}
