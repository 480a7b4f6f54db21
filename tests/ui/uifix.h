// Start-up of the user interface on the kit, for the tests.
#pragma once

#include "control/debugrun.h"
#include "debuginfo/tables.h"
#include "inspect/dump.h"
#include "inspect/shwexp.h"
#include "kit/kit.h"
#include "ui/dialogs.h"
#include "ui/mainwin.h"
#include "ui/menus.h"
#include "ui/startup.h"

// The exit of the orderly end, as an exception.
struct TCLOSED {
  int status;
};
inline void THROW_CLOSED(int status) { throw TCLOSED{status}; }

// A fresh start-up without arguments, stopped before the event loop.
inline void UI_START() {
  KIT_RESET();
  EXENAME.clear();
  CMDEXE[0].clear();
  AUTOSTEP = 50;
  IWPREV = 0;
  IHPREV = 0;
  HATTACHBX = 0;
  DUMPADR = 0;
  HMENUSOURCE = HMENUVAR = HMENUPRC = HMENUTHD = HMENUWCH = 0;
  CLOSE_ALL_EXIT = THROW_CLOSED;
  static char arg0[] = "quintrel";
  static char* argv[] = {arg0, nullptr};
  STARTUP(1, argv);
}

// Pops every queued event and hands it to the loop's handler.
inline void UI_DRAIN() {
  while (int code = WINDOWEVENT()) EVENT_HANDLE(code);
}
