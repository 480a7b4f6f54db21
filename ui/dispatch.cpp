#include "ui/dispatch.h"

#include <string>

#include "control/debugrun.h"
#include "control/proclist.h"
#include "control/stop.h"
#include "debuginfo/tables.h"
#include "inspect/dump.h"
#include "inspect/varfind.h"
#include "inspect/vars.h"
#include "inspect/views.h"
#include "kit/kit.h"
#include "ui/dialogs.h"
#include "ui/images.h"
#include "ui/mainwin.h"
#include "ui/menus.h"
#include "ui/settings.h"
#include "ui/srcview.h"

int64_t HMENUEXE = 0;
std::string COMPILERVERSION;

namespace {

void FALLBACK(int64_t id) { MESSBOX(FALLBACKTITLE, FALLBACKTEXT + std::to_string(id), 0); }

// Commands whose feature comes with later work: the fallback box until then.
void NOT_BUILT(int64_t id) { FALLBACK(id); }

void NOT_YET(const std::string& text) { MESSBOX("Feature not yet implemented", text, 0); }

// ---------------------------------------------------------------------------
// Actions of the menus.

void ABOUT() {
  std::string text = std::string("Quintrel (64bit), source-level debugger for FreeBASIC programs\r") +
                     "on Linux x86-64 (gas64 back end, -g)\r" + "Version 3.00 BETA g, 2025\r" +
                     "By the Quintrel developers\r" + "\r" +
                     "Select YES for accessing to the dedicated page on the forum\r" + ABOUTPAGE;
  if (MESSBOX("QUINTREL (64bit) ", text, 4) == 6) RUNPROGRAM(ABOUTBROWSER, ABOUTPAGE);
}

void COMPILE_INFO() {
  if (COMPILERVERSION.empty()) return;
  MESSBOX("Compiler version", "Debuggee compiled by " + COMPILERVERSION, 0);
}

void LOG_SHOW() {
  SETGADGETTEXT(330, VLOG);
  HIDEWINDOW(HLOGBX, 0);
}

void LOG_DELETE() {
  if (MESSBOX("Reset log", "Are you sure ?", 4) != 6) return;
  VLOG.clear();
  SETGADGETTEXT(330, "");
}

void FAST_TIMER() { MESSBOX("Fast run timer", "Elapsed Time : " + FASTTIMER_TEXT(), 0); }

// "Edit var value": the selected variable or field of tree 507.
void EDIT_VAR(int64_t id) {
  if (VAR_FIND() == 0) return;
  // Filling the edit window (its value, type and pointer level) comes with
  // value editing.
  NOT_BUILT(id);
}

// Collapse / expand of the proc/var tree: 1070 the selected item, 1071 it
// with its descendants, 1072 and 1073 the whole tree.
void TREE_FOLD(int64_t id) {
  int64_t item = GETITEMTREEVIEW(507);
  switch (id) {
    case 1070:
      if (item > 0) COLLAPSETREEVIEWITEM(507, item);
      break;
    case 1071:
      if (item > 0) EXPANDTREEVIEWITEMALL(507, item);
      break;
    case 1072: COLLAPSETREEVIEWITEMALL(507, 0); break;
    case 1073: EXPANDTREEVIEWITEMALL(507, 0); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Actions of the toolbar.

// A run command (600..608, 610) from its button or its key: taken only while
// its button is enabled; each command checks its own state.
void RUN_COMMAND(int64_t id) {
  if (ISGADGETDISABLED(id)) return;
  RUN_BUTTON(id);
}

void TOOLS_POPUP() {
  int state = GETLINECOUNTEDITOR(330) != 0 ? 0 : 1;
  SETSTATEMENU(HMENUTOOLS, 1254, state);
  SETSTATEMENU(HMENUTOOLS, 1255, state);
  DISPLAYPOPUPMENU(HMENUTOOLS, GLOBALMOUSEX(), GLOBALMOUSEY());
}

void LASTEXE_POPUP() {
  if (HMENUEXE != 0 && ISMENU(HMENUEXE)) DELETE_MENU(HMENUEXE);
  HMENUEXE = CREATEPOPMENU();
  for (int64_t n = 0; n <= EXEMAX; n++) {
    if (SAVEXE[n].empty()) continue;
    MENUITEM(HMENUEXE, 1350 + n, SAVEXE[n]);
    if (n == 0) MENUBAR(HMENUEXE);
  }
  DISPLAYPOPUPMENU(HMENUEXE, GLOBALMOUSEX(), GLOBALMOUSEY());
}

void UPDATE_SWITCH() {
  if (FLAGUPDATE == 1) {
    FLAGUPDATE = 0;
    SETIMAGEGADGET(617, CATCH_IMAGE(BUTNOUPDATE));
    return;
  }
  FLAGUPDATE = 1;
  SETIMAGEGADGET(617, CATCH_IMAGE(BUTUPDATE));
  // The views read the program: only at a stop (the next stop redraws them
  // otherwise).
  if (RUN_ALLOWED()) {
    VAR_SH();
    DUMP_SH();
  }
}

// ---------------------------------------------------------------------------
// Actions of the main window's gadgets.

void SOURCE_INFO() {
  int64_t s = SRCDISPLAYED >= 0 && SRCDISPLAYED <= SRCMAX ? SRCDISPLAYED : 0;
  MESSBOX(SRCNAME[s], SOURCE[s] + "\r" + "date=" + "\r" + "size=", 0);
}

void PAGE_CHANGE() {
  HIDEWINDOW(HDUMPBX, 1);
  if (PANELGADGETGETCURSEL(506) == 1) PROC_SH();
}

}  // namespace

void MENU_ACTION(int64_t id) {
  switch (id) {
    // Source-view popup.
    case 1009: VAR_TIP(); return;
    case 1010: NOT_YET("var_tip(WATCHED)"); return;
    case 1011: FIND_OPEN(); return;
    case 1015: MARK_EXEC(); return;

    // Proc/var popup.
    case 1051:
      if (RUN_ALLOWED()) EDIT_VAR(id);
      return;
    case 1059:
      if (RUN_ALLOWED()) STRING_SH(507);
      return;
    case 1064: NOT_YET("char_sh(htviewvar)"); return;
    case 1065: VAR_LIST(2); return;
    case 1066: VAR_LIST(3); return;
    case 1067: VAR_LIST(0); return;
    case 1068: VAR_LIST(1); return;
    case 1070:
    case 1071:
    case 1072:
    case 1073: TREE_FOLD(id); return;
    case 1100:
    case 1101:
    case 1102:
    case 1103:
    case 1104:
    case 1105:
    case 1106: NOT_YET("array_tracking(poption-MNTRCKIDX0)"); return;

    // Threads popup.
    case 1014:
      if (RUN_ALLOWED()) SHOW_REGS();
      return;

    // Tools popup.
    case 1250: ABOUT(); return;
    case 1251: SETTINGS_OPEN(); return;
    case 1252: COMPILE_INFO(); return;
    case 1253: MESSBOX("Help file", "feature not implemented", 0); return;
    case 1254: LOG_SHOW(); return;
    case 1255: LOG_DELETE(); return;
    case 1256: ENUM_LIST(); return;
    case 1258: DLL_LIST(); return;
    case 1261: FAST_TIMER(); return;

    // Watched popup.
    case 1303:
      if (RUN_ALLOWED()) STRING_SH(510);
      return;
    case 1304: NOT_YET("shwexp_new(htviewwch)"); return;
    case 1305: NOT_YET("edit_box"); return;

    // Features of later work.
    case 1001:  // breakpoints: permanent, conditional, temporary, counter,
    case 1002:  // reset and change of the counter, disable, management
    case 1003:
    case 1004:
    case 1005:
    case 1006:
    case 1007:
    case 1008:
    case 1012:  // go to line, line address
    case 1013:
    case 1050:  // dumps
    case 1069:
    case 1052:  // break on value, conditional breakpoint variables
    case 1053:
    case 1054:
    case 1055:
    case 1056:
    case 1057:
    case 1058:  // array window
    case 1060:  // show/expand
    case 1061:  // watches
    case 1062:
    case 1300:
    case 1301:
    case 1302:
    case 1306:
    case 1307:
    case 1308:
    case 1063:  // procedure list
    case 1150:
    case 1151:
    case 1201:
    case 1200:  // threads
    case 1202:
    case 1203:
    case 1204:
    case 1205:
    case 1206:
    case 1207:
    case 1208:
    case 1211:
    case 1257:  // tools: process list, error texts, converter
    case 1259:
    case 1260: NOT_BUILT(id); return;

    default: break;
  }
  // Last-executables popup.
  if (id >= 1350 && id <= 1350 + EXEMAX) {
    RESTART(id - 1350);
    return;
  }
  BUTTON_ACTION(id);
}

void BUTTON_ACTION(int64_t id) {
  switch (id) {
    case 505: VAR_TIP(); return;
    case 600:
    case 601:
    case 602:
    case 603:
    case 604:
    case 605:
    case 606:
    case 607:
    case 608:
    case 610: RUN_COMMAND(id); return;
    case 611: TOOLS_POPUP(); return;
    case 613: RESTART(0); return;
    case 616: LASTEXE_POPUP(); return;
    case 617: UPDATE_SWITCH(); return;
    case 1405: ATTACH_OK(); return;

    // Features of later work.
    case 612:  // executable chooser, attach window
    case 615:
    case 618:  // breakpoint buttons and management
    case 619:
    case 620:
    case 621:
    case 622:
    case 623: NOT_BUILT(id); return;

    default: break;
  }
  GADGET_ACTION(static_cast<int32_t>(id));
}

void GADGET_ACTION(int32_t id) {
  switch (id) {
    // Gadgets whose events need no answer.
    case 330:
    case 331:
    case 502:
    case 507:
    case 508:
    case 509:
    case 510:
    case 865:
    case 868:
    case 869:
    case 886:
    case 919:
    case 921:
    case 922:
    case 941:
    case 992:
    case 995:
    case 1402:
    case 1501:
    case 1507: return;

    case 500: SOURCE_INFO(); return;
    case 501: SOURCE_COMBO(); return;
    case 503: LINECUR_DISPLAY(); return;
    case 506: PAGE_CHANGE(); return;
    case 911:
    case 912:
    case 913:
    case 916:
    case 917: SETTINGS_GADGET(id); return;
    case 1508: FIND_TEXT(0); return;
    case 1509: FIND_TEXT(1); return;
    default: break;
  }
  if (id >= 928 && id <= 938) {
    SETTINGS_GADGET(id);
    return;
  }
  // Features of later work: the dump list and window, breakpoint management
  // and conditional breakpoint, array window, show/expand, break on value,
  // call chain, the attach window's "Get ID", value editing.
  if (id == 511 || (id >= 800 && id <= 863) || id == 866 || id == 867 ||
      (id >= 881 && id <= 885) || (id >= 887 && id <= 900) || id == 940 || id == 942 ||
      (id >= 944 && id <= 948) || (id >= 950 && id <= 955) || id == 957 ||
      (id >= 970 && id <= 974) || (id >= 978 && id <= 981) || id == 993 || id == 994 ||
      id == 1400 || id == 1404 || id == 1502 || id == 1503 || id == 1505) {
    NOT_BUILT(id);
    return;
  }
  FALLBACK(id);
}
