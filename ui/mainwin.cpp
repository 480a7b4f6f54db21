/*
 * Builds the main window, the two hidden text windows and the dialogs, and lays the main window
 * out again after a resize. GUI_INIT runs once and gives the gadgets fixed numeric ids; later
 * calls, here and in the menu and settings code, reach them by those ids alone. The toolbar comes
 * from two tables whose picture pointers are read at build time, so IMAGES_INIT has to run first.
 * SIZE_CHANGED compares the client size with IWPREV and IHPREV and does its work on a real change.
 */
#include "ui/mainwin.h"

#include "debuginfo/tables.h"
#include "kit/kit.h"
#include "ui/dialogs.h"
#include "ui/images.h"
#include "ui/menus.h"
#include "ui/srcview.h"

int64_t HMAIN = 0;
int64_t HLOGBX = 0;
int64_t HEDITORBX = 0;
int64_t HTVIEWVAR = 0;
int64_t HTVIEWWCH = 0;
int32_t IWPREV = 0;
int32_t IHPREV = 0;

namespace {

// One toolbar image button.
struct TTOOLBTN {
  int64_t id;
  int x;
  // Holds the address of the picture's global, not its value: the globals are still null when this
  // table is set up and are read through it in GUI_INIT.
  const uint8_t** image;
  const char* tooltip;
  // The restart button carries 614 here so that INI_READ can later replace its tooltip with one
  // naming the executable.
  int64_t tipid;
  // Starting state. BUT_ENABLE later sets 600..610 by run mode and 618..622 by whether a program
  // is loaded.
  int disabled;
};

// In the order they are made.
const TTOOLBTN TOOLBAR1[] = {
    {600, 8, &BUTSTEP, "Step/line by line [F2]", -1, 1},
    {601, 44, &BUTSTEPOVER, "Step Over line [F3]", -1, 1},
    {602, 80, &BUTAUTO, "Step automatically [F4], stopped by Halt [F5]", -1, 1},
    {603, 116, &BUTSTOP, "Halt running pgm [F5]", -1, 1},
    {604, 152, &BUTCURSOR, "Run to cursor [F6], stopped by Halt [F5]", -1, 1},
    {605, 188, &BUTRUNEND, "Run to the end of the current proc [F7], stopped by Halt [F5]", -1, 1},
    {606, 224, &BUTRUNEXIT,
     "Run to the end of the program [F8], stopped by any breakpoints or by [F5]", -1, 1},
    {608, 296, &BUTEXEMOD, "Modify execution [F9], continue with line under cursor", -1, 1},
    {607, 260, &BUTKILL, "CAUTION Kill process [F10]", -1, 1},
    {609, 332, &BUTRUNCRASH, "Run until a crash in Library, stopped by Halt [F5]", -1, 1},
    {610, 368, &BUTFREE, "Free debugged prgm", -1, 1},
    {613, 900, &BUTRERUN, "Restart debugging (exe)", 614, 1},
    {616, 936, &BUTLASTEXE, "Last 10 exe(s)", -1, 0},
    {615, 972, &BUTATTCH,
     "Attach running program WARNING if debug not possible the debugger will be closed", -1, 0},
    {612, 1008, &BUTFILE, "Select EXE", -1, 0},
    {618, 410, &BUTBRKP, "Permanent breakpoint", -1, 1},
    {619, 446, &BUTBRKC, "Conditionnal breakpoint", -1, 1},
    {620, 482, &BUTBRKT, "Temporary breakpoint", -1, 1},
    {621, 518, &BUTBRKN, "Counter breakpoint", -1, 1},
    {622, 554, &BUTBRKD, "Disablebreakpoint", -1, 1},
};
// Made after the text button 623.
const TTOOLBTN TOOLBAR2[] = {
    {611, 1050, &BUTTOOL, "Some usefull....Tools", -1, 0},
    {617, 1086, &BUTUPDATE, "Update On /Update off : variables, dump", -1, 0},
};

// Indexed by status-bar field, 0 to 6; field 5 starts blank.
const char* const STATUSINIT[7] = {"Initialization", "Tid or Pid", "Tid", "Current source",
                                   "Current proc", "", "Fast time ?"};

}  // namespace

// HMAIN must be opened first, since the title, the size queries and the shortcuts use it. MENU_SET
// comes last and also takes its item pictures from the image globals.
void GUI_INIT() {
  HMAIN = OPENWINDOW("", 10, 10, 1155, 600, 0);
  SETTITLE();

  for (const TTOOLBTN& b : TOOLBAR1) LOAD_BUTTON2(b.id, b.x, 0, *b.image, b.tooltip, b.tipid, b.disabled);
  // Starts greyed; BUT_ENABLE turns it on when BRKNB is not zero.
  BUTTONGADGET(623, 590, 0, 35, 30, "BP");
  DISABLEGADGET(623, 1);
  for (const TTOOLBTN& b : TOOLBAR2) LOAD_BUTTON2(b.id, b.x, 0, *b.image, b.tooltip, b.tipid, b.disabled);

  TEXTCLICKGADGET(503, 2, 30, 550, 30, "Next exec line : ");
  GADGETTOOLTIP(503, "next executed line\rClick on me to reach the line");
  TEXTCLICKGADGET(500, 2, 61, 515, 30, "Source");
  SETGADGETFONT(500, LOADFONT("Courier New", 11));
  GADGETTOOLTIP(500, "Click on me to get info about the file");
  BUTTONGADGET(505, 520, 61, 30, 30, ">");
  GADGETTOOLTIP(505,
                "Click on a variable or a field in source code\nthen on his button\nto show the "
                "item in proc/var tab");
  COMBOBOXGADGET(501, 630, 0, 250, 30);

  int h = WINDOWCLIENTHEIGHT(HMAIN);
  // The view starts at y 93, so a height of h - 115 leaves 22 pixels free at the bottom.
  // SIZE_CHANGED uses the same 115, and the two must stay equal.
  CREATE_SCIBX(502, 0, 93, 550, h - 115);

  ADDKEYBOARDSHORTCUT(HMAIN, KMOD_CTRL, 'F', 1011);

  USEGADGETLIST(HMAIN);
  STATUSBARGADGET(332, {200, 300, 400, 600, 800, 830, -1});
  for (int f = 0; f < 7; f++) STATUSBAR_TEXT(f, STATUSINIT[f]);

  // This key and Ctrl+F above are bound once and are not in the table SHORTCUT_ENABLE works
  // through, so they do not depend on a loaded program.
  ADDKEYBOARDSHORTCUT(HMAIN, 0, KKEY_F1, 1253);

  int64_t font10 = LOADFONT("Courier New", 10);
  PANELGADGET(506, 552, 30, 600, WINDOWCLIENTHEIGHT(HMAIN) - 65);
  SETGADGETFONT(506, font10);
  ADDPANELGADGETITEM(506, 0, "Proc/var");
  TREEVIEWGADGET(507, 0, 0, 600, WINDOWCLIENTHEIGHT(HMAIN) - 100);
  // The widget itself is kept here, as opposed to the gadget id 507 used in the resize code.
  HTVIEWVAR = GADGETID(507);
  ADDPANELGADGETITEM(506, 1, "Procs");
  TREEVIEWGADGET(508, 0, 0, 600, WINDOWCLIENTHEIGHT(HMAIN) - 100);
  ADDPANELGADGETITEM(506, 2, "Threads");
  TREEVIEWGADGET(509, 0, 0, 600, WINDOWCLIENTHEIGHT(HMAIN) - 100);
  ADDPANELGADGETITEM(506, 3, "Watched");
  TREEVIEWGADGET(510, 0, 0, 600, WINDOWCLIENTHEIGHT(HMAIN) - 100);
  HTVIEWWCH = GADGETID(510);
  ADDPANELGADGETITEM(506, 4, "Memory");
  LISTVIEWGADGET(511, 0, 0, 600, WINDOWCLIENTHEIGHT(HMAIN) - 100, 1, 1);
  ADDLISTVIEWCOLUMN(511, 0, "Address / delta", 150);
  ADDLISTVIEWCOLUMN(511, 1, "Ascii value", 150);
  SETGADGETFONT(511, font10);

  HLOGBX = CREATE_WINDOW("Log file", 10, 10, 450, 550);
  EDITORGADGET(330, 10, 10, 400, 500, "Your log file if any");
  READONLYEDITOR(330, 1);
  HIDEWINDOW(HLOGBX, 1);
  HEDITORBX = CREATE_WINDOW("Show string", 10, 10, 450, 550);
  EDITORGADGET(331, 10, 10, 400, 500, "Any string");
  SETGADGETFONT(331, LOADFONT("Courier New", 9));
  READONLYEDITOR(331, 1);
  HIDEWINDOW(HEDITORBX, 1);

  CREATE_SHWEXPBX();
  CREATE_SETTINGSBX();
  CREATE_DUMPBX();
  CREATE_BRKBX();
  CREATE_BPCONDBX();
  CREATE_INDEXBX();
  CREATE_CCHAINBX();
  CREATE_BRKVBX();
  CREATE_EDITBX();
  CREATE_FINDBOX();

  MENU_SET();
}

void SIZE_CHANGED() {
  int w = WINDOWCLIENTWIDTH(HMAIN);
  int h = WINDOWCLIENTHEIGHT(HMAIN);
  // Both sizes start at 0, so the first call with a real size goes through; later calls with an
  // unchanged size do nothing.
  if (w == IWPREV && h == IHPREV) return;
  IWPREV = w;
  IHPREV = h;
  // The source view keeps its width and place.
  if (ISGADGET(502)) RESIZEGADGET(502, KIT_KEEP, KIT_KEEP, 550, h - 115);
  // The panel's left edge stays at 552 and the panel takes the rest of the width: a client area of
  // 1155 by 600 makes it 603 wide and 530 high.
  RESIZEGADGET(506, 552, KIT_KEEP, w - 552, h - 70);
  for (int64_t id : {507, 508, 510, 509, 511}) RESIZEGADGET(id, KIT_KEEP, KIT_KEEP, w - 552, h - 75);
}

void LOAD_BUTTON2(int64_t id, int x, int y, const uint8_t* image, const char* tooltip,
                  int64_t tipid, int disabled) {
  BUTTONIMAGEGADGET(id, x, y, 35, 30, CATCH_IMAGE(image));
  if (tooltip) GADGETTOOLTIP(id, tooltip, tipid);
  DISABLEGADGET(id, disabled);
}

int64_t CREATE_WINDOW(const std::string& title, int x, int y, int w, int h) {
  return OPENWINDOW(title, x, y, w, h, KW_HIDDEN | KW_FIXED | KW_CENTER);
}

void STATUSBAR_TEXT(int field, const std::string& text) {
  // The tooltip repeats the text, so a value too long for its field can still be read there.
  SETSTATUSBARFIELD(332, field, text);
  SETSTATUSBARTOOLTIP(332, field, text);
}

// The title does not follow EXENAME by itself; call this again after EXENAME changes.
void SETTITLE() { SETWINDOWTEXT(HMAIN, TITLEBASE + EXENAME); }

void UPDOWN_CHECK(int64_t id, int64_t minimum, int64_t maximum) {
  // Writes back only when the value is out of range: with limits 1 and 10, 12 becomes 10, 0
  // becomes 1, and 7 is left untouched.
  int64_t v = GETGADGETSTATE(id);
  if (v > maximum)
    SETGADGETSTATE(id, maximum);
  else if (v < minimum)
    SETGADGETSTATE(id, minimum);
}

void FREEGADGETS() { MESSBOX("Feature to be coded", "freegadgets()", 0); }
