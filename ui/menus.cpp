/*
 * Builds the popup menus and keeps buttons, menu items, shortcuts and status texts in step with
 * the debugger's state. MENU_SET creates the menus once; BUT_ENABLE, MENU_ENABLE and
 * SHORTCUT_ENABLE then read the shared state (RUNTYPE, PRUN, PROCNB, BRKNB, WTCHCPT) and apply it
 * to the gadgets. Nothing here watches those variables, so the three have to be called again after
 * a change. Commands are known by number: a shortcut sends the same id as the matching toolbar
 * button or menu item.
 */
#include "ui/menus.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "debuginfo/reader.h"
#include "debuginfo/tables.h"
#include "kit/kit.h"
#include "ui/images.h"
#include "ui/mainwin.h"

int64_t HMENUSOURCE = 0;
int64_t HMENUSOURCE1 = 0;
int64_t HMENUVAR = 0;
int64_t HMENUVAR1 = 0;
int64_t HMENUVAR2 = 0;
int64_t HMENUVAR3 = 0;
int64_t HMENUVAR4 = 0;
int64_t HMENUVAR5 = 0;
int64_t HMENUVAR6 = 0;
int64_t HMENUWCH = 0;
int64_t HMENUPRC = 0;
int64_t HMENUTHD = 0;
int64_t HMENUTOOLS = 0;

namespace {

// The keys bound while a program is loaded, in the order they are bound.
struct TSHORTCUT {
  // 0 binds the key without a modifier.
  int mask;
  int key;
  // The id of the button or menu item that the key stands for.
  int64_t id;
};
// The ids do not simply follow the keys: F9 sends 608 and F10 sends 607, matching the tooltips of
// those buttons.
const TSHORTCUT RUNSHORTCUTS[] = {
    {0, KKEY_F2, 600},         {0, KKEY_F3, 601},        {0, KKEY_F4, 602},
    {0, KKEY_F5, 603},         {0, KKEY_F6, 604},        {0, KKEY_F7, 605},
    {0, KKEY_F8, 606},         {0, KKEY_F9, 608},        {0, KKEY_F10, 607},
    {KMOD_CTRL, 'P', 1001},    {KMOD_CTRL, 'C', 1002},   {KMOD_CTRL, 'N', 1004},
    {KMOD_SHIFT, 'N', 1005},   {KMOD_ALT, 'N', 1006},    {KMOD_CTRL, 'T', 1003},
    {KMOD_CTRL, 'D', 1007},    {KMOD_CTRL, 'B', 1008},
};

}  // namespace

std::string FASTTIMER_TEXT() {
  char buf[64];
  // The g format drops trailing zeros and switches to an exponent for very large or small values:
  // 2.50 gives "2.5" and 3.0 gives "3".
  std::snprintf(buf, sizeof buf, "%.16g", FASTTIMER);
  return buf;
}

// Items get their enabled or greyed state later, from MENU_ENABLE, which finds them by the ids
// given here; a renumbered item must be changed there too. Some ids occur in several menus, such
// as 1201 in the variable, procedure and thread menus, so an id alone does not tell which menu it
// came from.
void MENU_SET() {
  HMENUSOURCE = CREATEPOPMENU();
  MENUITEM(HMENUSOURCE, 1001, "Set/Clear [Ctrl + P]ermanent Breakpoint", CATCH_IMAGE(BUTBRKP));
  MENUITEM(HMENUSOURCE, 1002, "Set/Clear [Ctrl + C]onditionnal Breakpoint", CATCH_IMAGE(BUTBRKC));
  MENUITEM(HMENUSOURCE, 1003, "Set/Clear [Ctrl + T]emporary Breakpoint", CATCH_IMAGE(BUTBRKT));
  MENUITEM(HMENUSOURCE, 1004, "Set/clear Breakpoint with counter [Ctrl + N]", CATCH_IMAGE(BUTBRKN));
  MENUITEM(HMENUSOURCE, 1007, "[Ctrl + D]isable/enable Breakpoint", CATCH_IMAGE(BUTBRKD));
  // MENU_ENABLE addresses the items of this submenu through the parent HMENUSOURCE, not through
  // this handle. The submenus of HMENUVAR are treated the same way.
  HMENUSOURCE1 = OPENSUBMENU(HMENUSOURCE, "Manage breakpoints");
  MENUITEM(HMENUSOURCE1, 1005, "ReSet initial counter value [Shift + N]");
  MENUITEM(HMENUSOURCE1, 1006, "Change counter value [Alt + N]");
  MENUITEM(HMENUSOURCE1, 1008, "Manage [Ctrl + B]reakpoints");
  MENUBAR(HMENUSOURCE);
  MENUITEM(HMENUSOURCE, 1015, "Mark executable lines");
  MENUITEM(HMENUSOURCE, 1000, "Step auto multi threads");
  MENUBAR(HMENUSOURCE);
  MENUITEM(HMENUSOURCE, 1009, "Show var\tCtrl+Left click");
  MENUITEM(HMENUSOURCE, 1010, "Set watched var\tAlt+Left click");
  MENUBAR(HMENUSOURCE);
  MENUITEM(HMENUSOURCE, 1011, "Find text / Ctrl+F");
  MENUITEM(HMENUSOURCE, 1012, "Goto Line");
  MENUITEM(HMENUSOURCE, 1013, "Line Address");

  HMENUVAR = CREATEPOPMENU();
  HMENUVAR1 = OPENSUBMENU(HMENUVAR, "Set watched");
  MENUITEM(HMENUVAR1, 1061, "Set watched");
  MENUITEM(HMENUVAR1, 1062, "Set watched+trace");
  HMENUVAR2 = OPENSUBMENU(HMENUVAR, "Break on var value");
  MENUITEM(HMENUVAR2, 1052, "Var / const");
  MENUITEM(HMENUVAR2, 1053, "Var1  (+ var2)");
  MENUITEM(HMENUVAR2, 1054, "Var2");
  MENUITEM(HMENUVAR2, 1055, "Show BP if any");
  HMENUVAR6 = OPENSUBMENU(HMENUVAR, "Breakpoint conditional");
  MENUITEM(HMENUVAR6, 1056, "Var1  (+ var2 then select line)");
  MENUITEM(HMENUVAR6, 1057, "Var2");
  MENUBAR(HMENUVAR);
  MENUITEM(HMENUVAR, 1058, "Array management (Index selection)");
  HMENUVAR5 = OPENSUBMENU(HMENUVAR, "Array tracking");
  MENUITEM(HMENUVAR5, 1105, "Assign vars to an array");
  // Ids count from 0 and labels from 1: 1100 is "Set Variable for index 1" and 1104 is index 5.
  for (int k = 0; k < 5; k++)
    MENUITEM(HMENUVAR5, 1100 + k, "Set Variable for index " + std::to_string(k + 1));
  MENUITEM(HMENUVAR5, 1106, "Reset all choices");
  MENUITEM(HMENUVAR, 1050, "Variable Dump");
  MENUITEM(HMENUVAR, 1069, "Pointed data Dump");
  MENUITEM(HMENUVAR, 1051, "Edit var value");
  MENUITEM(HMENUVAR, 1060, "Show/expand variable");
  MENUITEM(HMENUVAR, 1059, "Show z/w/string");
  MENUITEM(HMENUVAR, 1064, "Show char at position");
  MENUBAR(HMENUVAR);
  MENUITEM(HMENUVAR, 1201, "Locate proc (source)");
  MENUITEM(HMENUVAR, 1063, "Locate calling line");
  HMENUVAR3 = OPENSUBMENU(HMENUVAR, "List to log / Copy to clipboard");
  MENUITEM(HMENUVAR3, 1067, "List all items");
  MENUITEM(HMENUVAR3, 1068, "List selected item+childs");
  MENUITEM(HMENUVAR3, 1065, "Copy all items");
  MENUITEM(HMENUVAR3, 1066, "Copy selected item+childs");
  HMENUVAR4 = OPENSUBMENU(HMENUVAR, "Collapse / Expand");
  MENUITEM(HMENUVAR4, 1070, "Collapse Item+childs");
  MENUITEM(HMENUVAR4, 1071, "Expand item+childs");
  MENUITEM(HMENUVAR4, 1072, "Collapse All");
  MENUITEM(HMENUVAR4, 1073, "Expand All");

  HMENUWCH = CREATEPOPMENU();
  MENUITEM(HMENUWCH, 1300, "Show in var window");
  MENUITEM(HMENUWCH, 1305, "Edit value");
  MENUITEM(HMENUWCH, 1301, "Memory Dump");
  MENUITEM(HMENUWCH, 1304, "Show/expand variable");
  MENUITEM(HMENUWCH, 1303, "Show z/w/string");
  MENUBAR(HMENUWCH);
  MENUITEM(HMENUWCH, 1306, "Toggle Tracing");
  MENUITEM(HMENUWCH, 1307, "Cancel all Tracing");
  MENUBAR(HMENUWCH);
  MENUITEM(HMENUWCH, 1302, "Delete");
  MENUITEM(HMENUWCH, 1308, "Delete all");

  HMENUPRC = CREATEPOPMENU();
  MENUITEM(HMENUPRC, 1201, "Locate proc (source)");
  MENUITEM(HMENUPRC, 1151, "Toggle sort by module or by proc");
  MENUBAR(HMENUPRC);
  MENUITEM(HMENUPRC, 1150, "Enable/disable");

  HMENUTHD = CREATEPOPMENU();
  MENUITEM(HMENUTHD, 1200, "Select thread");
  MENUITEM(HMENUTHD, 1203, "Un/Block thread (only if stopped)");
  MENUITEM(HMENUTHD, 1204, "Show line creating thread (source)");
  MENUITEM(HMENUTHD, 1201, "Show first proc of thread (source)");
  MENUITEM(HMENUTHD, 1206, "Show proc (proc/var)");
  MENUITEM(HMENUTHD, 1207, "Show proc (source)");
  MENUITEM(HMENUTHD, 1208, "Proc call Chain");
  MENUITEM(HMENUTHD, 1211, "Proc Addresses");
  MENUITEM(HMENUTHD, 1202, "Kill thread");
  MENUITEM(HMENUTHD, 1209, "Expand one thread");
  MENUITEM(HMENUTHD, 1210, "Collapse all threads");
  MENUITEM(HMENUTHD, 1205, "List all threads");
  MENUITEM(HMENUTHD, 1014, "Show registers for current thread)");

  HMENUTOOLS = CREATEPOPMENU();
  MENUITEM(HMENUTOOLS, 1250, "About");
  MENUITEM(HMENUTOOLS, 1251, "Settings");
  MENUITEM(HMENUTOOLS, 1252, "Compile info");
  MENUITEM(HMENUTOOLS, 1253, "Help / F1");
  MENUITEM(HMENUTOOLS, 1254, "Show log file");
  MENUITEM(HMENUTOOLS, 1255, "Delete log file");
  MENUITEM(HMENUTOOLS, 1256, "List enum");
  MENUITEM(HMENUTOOLS, 1257, "Process list");
  MENUITEM(HMENUTOOLS, 1258, "Dlls list");
  MENUITEM(HMENUTOOLS, 1259, "Translate Win Message/Linux error");
  MENUITEM(HMENUTOOLS, 1260, "Bin/Dec/Hex");
  MENUITEM(HMENUTOOLS, 1261, "Show fast run timer");
}

void SHORTCUT_ENABLE() {
  // PRUN decides between binding and unbinding, so it must already hold its new value when this is
  // called.
  const bool loaded = PRUN != 0;
  for (const TSHORTCUT& s : RUNSHORTCUTS) {
    // Binding needs the modifier and key, while removal goes by the command id; the ids in the
    // table therefore have to be distinct.
    if (loaded)
      ADDKEYBOARDSHORTCUT(HMAIN, s.mask, s.key, s.id);
    else
      REMOVEKEYBOARDSHORTCUT(HMAIN, s.id);
  }
}

namespace {

// Button states of one run mode for 600..610: 1 on, 0 off, -1 as is.
struct TBUTROW {
  // A RUNTYPE value.
  int64_t mode;
  // Indexed by button id minus 600, so state[7] is button 607. This is id order, not the
  // left-to-right order on the toolbar, where 608 stands before 607.
  int state[11];
};
// clang-format off
const TBUTROW BUTROWS[] = {
    //            600 601 602 603 604 605 606 607 608 609 610
    {RTSTEP,    {  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1}},
    {RTRUN,     {  0,  0,  0, -1,  0,  0,  0, -1,  0,  0,  0}},
    {RTFREE,    {  0,  0,  0, -1,  0,  0,  0, -1,  0,  0,  0}},
    {RTCRASH,   {  0,  0,  0, -1,  0,  0,  0, -1,  0,  0,  0}},
    {RTAUTO,    {  0,  0,  0, -1,  0,  0,  0,  0,  0,  0,  0}},
    {RTEND,     {  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0}},
    {RTNONE,    {  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0}},
};
// clang-format on

// Field 0 while running freely, by the kind of the one-shot target.
std::string RUNNINGTEXT() {
  // Slot 0 holds the one-shot target; a type not listed here gives the plain text.
  switch (BRKOL[0].type) {
    case BPCURSOR: return "Running to cursor";
    case BPSKIP: return "Running skip over";
    case BPEOP: return "Running to EOP";
    case BPXOP: return "Running to XOP";
    default: return "Running";
  }
}

// The status fields of a stop.
void STOPFIELDS() {
  // The code is checked against the table's range, and its entry for null, before it is used; an
  // unknown code leaves just "Waiting ".
  int64_t code = STOPCODE;
  const char* why = code >= 0 && code <= STOPLIBMAX && STOPLIBEL[code] ? STOPLIBEL[code] : "";
  STATUSBAR_TEXT(0, std::string("Waiting ") + why);
  STATUSBAR_TEXT(1, "Pid " + std::to_string(THREAD[0].id));
  int32_t cur = THREADCUR;
  // An index outside 0..THREADMAX shows as "Tid 0" instead of reading past the table.
  int32_t tid = cur >= 0 && cur <= THREADMAX ? THREAD[cur].id : 0;
  STATUSBAR_TEXT(2, "Tid " + std::to_string(tid));
  std::string src, name;
  // If PROCSV is out of range, both names stay empty, which clears fields 3 and 4 rather than
  // leaving those of the previous stop.
  if (PROCSV >= 0 && PROCSV <= PROCMAX + 1) {
    int64_t s = PROC[PROCSV].source;
    // A bad source index blanks the source field alone; the procedure name is still shown.
    if (s >= 0 && s <= SRCMAX) src = SOURCE_NAME(SOURCE[s]);
    name = PROC[PROCSV].name;
  }
  STATUSBAR_TEXT(3, src);
  STATUSBAR_TEXT(4, name);
  // Cut to ten characters, not rounded: "0.123456789012" shows as "0.12345678".
  STATUSBAR_TEXT(6, FASTTIMER_TEXT().substr(0, 10));
}

}  // namespace

// Sets the run buttons from the row of the current mode, then the status text, then the breakpoint
// buttons, which depend on other state than the mode.
void BUT_ENABLE() {
  const int64_t mode = RUNTYPE;
  // The last row is the default for a mode without a row of its own, so the RTNONE row, with
  // everything off, has to stay last.
  const TBUTROW* row = &BUTROWS[std::size(BUTROWS) - 1];
  for (const TBUTROW& r : BUTROWS)
    if (r.mode == mode) row = &r;
  // The table says "on" while DISABLEGADGET takes "off", hence the swap. In RTRUN, 603 and 607 are
  // skipped and keep their state, and the other nine are greyed.
  for (int k = 0; k < 11; k++)
    if (row->state[k] >= 0) DISABLEGADGET(600 + k, row->state[k] ? 0 : 1);
  // Apart from RTSTEP, the modes listed write field 0 alone, so the pid, tid, source and procedure
  // of the last stop stay visible during a run. RTNONE writes no text.
  switch (mode) {
    case RTSTEP: STOPFIELDS(); break;
    case RTRUN: STATUSBAR_TEXT(0, RUNNINGTEXT()); break;
    case RTFREE: STATUSBAR_TEXT(0, "Released"); break;
    case RTAUTO: STATUSBAR_TEXT(0, "Auto"); break;
    case RTEND: STATUSBAR_TEXT(0, "Terminated"); break;
    case RTCRASH: STATUSBAR_TEXT(0, "Run to crash"); break;
    default: break;
  }
  // These follow PRUN, so breakpoints can be set during a run as well as at a stop.
  for (int64_t id = 618; id <= 622; id++) DISABLEGADGET(id, PRUN != 0 ? 0 : 1);
  DISABLEGADGET(623, BRKNB != 0 ? 0 : 1);
}

namespace {

// Enables (on) or greys the items first..last of a menu.
void MENU_RANGE(int64_t menu, int64_t first, int64_t last, bool on) {
  // Both ends are included. SETSTATEMENU takes 0 for enabled and 1 for greyed, the reverse of
  // "on".
  for (int64_t id = first; id <= last; id++) SETSTATEMENU(menu, id, on ? 0 : 1);
}

}  // namespace

// Uses three separate conditions: a loaded program, known procedures and existing breakpoints.
// Items not named here, such as 1011 and 1012 (find text and go to line), keep the state they were
// built with.
void MENU_ENABLE() {
  const bool loaded = PRUN != 0;
  MENU_RANGE(HMENUSOURCE, 1000, 1007, loaded);
  for (int64_t id : {1009, 1010, 1013, 1015}) SETSTATEMENU(HMENUSOURCE, id, loaded ? 0 : 1);
  MENU_RANGE(HMENUVAR, 1050, 1054, loaded);
  // The ranges leave out 1055, which is not changed here, and 1063, which depends on PROCNB and is
  // set further down.
  MENU_RANGE(HMENUVAR, 1056, 1062, loaded);
  MENU_RANGE(HMENUVAR, 1064, 1073, loaded);
  MENU_RANGE(HMENUVAR, 1100, 1106, loaded);
  SETSTATEMENU(HMENUTHD, 1014, loaded ? 0 : 1);
  MENU_RANGE(HMENUTHD, 1200, 1211, loaded);
  SETSTATEMENU(HMENUTOOLS, 1258, loaded ? 0 : 1);

  // Needs both a watched variable and a loaded program; with either missing, the whole menu is
  // greyed.
  MENU_RANGE(HMENUWCH, 1300, 1308, WTCHCPT != 0 && loaded);

  const bool procs = PROCNB != 0;
  // In this menu and the variable menu, 1201 follows PROCNB; in the thread menu the same id
  // follows the loaded program through the range above.
  for (int64_t id : {1150, 1151, 1201}) SETSTATEMENU(HMENUPRC, id, procs ? 0 : 1);
  for (int64_t id : {1201, 1063}) SETSTATEMENU(HMENUVAR, id, procs ? 0 : 1);

  SETSTATEMENU(HMENUSOURCE, 1008, BRKNB != 0 ? 0 : 1);
}
