/*
 * Builds the debugger's dialog windows with their gadgets. Each function creates a window, keeps
 * its handle in a global and then adds gadgets under fixed numeric ids; the gadget calls name no
 * window, so the window has to be created first. The ids are the link to ui/dispatch.cpp, where
 * GADGET_ACTION picks the reaction to an event by id alone, so an id must not be used twice, even
 * in different windows. CREATE_SETTINGSBX also reads AUTOSTEP, CMDEXE[0] and the button pictures,
 * which must therefore be ready before it runs.
 */
#include "ui/dialogs.h"

#include <cstdint>
#include <limits>
#include <string>

#include "debuginfo/tables.h"
#include "kit/kit.h"
#include "ui/images.h"
#include "ui/mainwin.h"

int64_t HEDITBX = 0;
int64_t HFINDTEXTBX = 0;
int64_t HINDEXBX = 0;
int64_t HBRKBX = 0;
int64_t HBRKVBX = 0;
int64_t HBPCONDBX = 0;
int64_t HCCHAINBX = 0;
int64_t HSHWEXPBX = 0;
int64_t HDUMPBX = 0;
int64_t HSETTINGS = 0;
int64_t HATTACHBX = 0;

namespace {

// The whole signed 32-bit range, -2147483648 to 2147483647, as limits of the spin gadgets 881 to
// 885 and 900, so that negative numbers can be entered too.
constexpr int64_t INT32LO = std::numeric_limits<int32_t>::min();
constexpr int64_t INT32HI = std::numeric_limits<int32_t>::max();

}  // namespace

void CREATE_EDITBX() {
  HEDITBX = CREATE_WINDOW("Edit value", 10, 10, 700, 145);
  TEXTCLICKGADGET(1500, 15, 10, 445, 30, "Fb_myvar <Byval param / **Zstring>=37415896");
  STRINGGADGET(1501, 450, 10, 210, 30, "3741589637415896");
  BUTTONGADGET(1502, 420, 70, 75, 30, "Apply");
  BUTTONGADGET(1503, 500, 70, 75, 30, "Cancel");
  TEXTCLICKGADGET(1504, 15, 35, 85, 30, "458785");
  TEXTCLICKGADGET(1506, 105, 35, 200, 30, "String pointed");
  BUTTONGADGET(1505, 150, 70, 90, 30, "Edit pointed");
}

// GADGET_ACTION ignores events of the text field 1507, so typing starts no search; the buttons do,
// 1508 with FIND_TEXT(0) and 1509 with FIND_TEXT(1).
void CREATE_FINDBOX() {
  HFINDTEXTBX = CREATE_WINDOW("Find text", 10, 10, 450, 145);
  STRINGGADGET(1507, 15, 10, 350, 30, "");
  BUTTONGADGET(1508, 20, 70, 100, 30, "Prev");
  BUTTONGADGET(1509, 130, 70, 100, 30, "Next");
}

void CREATE_INDEXBX() {
  HINDEXBX = CREATE_WINDOW("Array management", 10, 10, 800, 560);
  TEXTCLICKGADGET(870, 18, 5, 501, 30, "Variable name + data");
  // One row per d, with three id ranges of five that touch: row 4 uses 875, 880 and 885 at y =
  // 168. A sixth row would give its first text the id 876, already taken by the second text of row
  // 0, and its spin gadget the id 886 of the list below.
  for (int d = 0; d < 5; d++) {
    int y = 40 + 32 * d;
    TEXTCLICKGADGET(871 + d, 18, y, 93, 30, "1");
    TEXTCLICKGADGET(876 + d, 117, y, 93, 30, "15");
    SPINGADGET(881 + d, 219, y, 102, 25, INT32LO, INT32HI, 100);
  }
  BUTTONGADGET(887, 327, 40, 66, 30, "Apply");
  BUTTONGADGET(889, 400, 40, 80, 30, "Apply +1");
  BUTTONGADGET(888, 485, 40, 80, 30, "Apply -1");
  CHECKBOXGADGET(890, 651, 130, 100, 30, "Auto update");
  SETGADGETSTATE(890, 0);
  BUTTONGADGET(891, 651, 210, 70, 30, "Update");
  BUTTONGADGET(892, 651, 240, 70, 30, "Row +");
  BUTTONGADGET(893, 651, 270, 70, 30, "Row -");
  BUTTONGADGET(895, 651, 300, 70, 30, "Page +");
  BUTTONGADGET(894, 651, 330, 70, 30, "Page -");
  BUTTONGADGET(899, 651, 360, 70, 30, "Column +");
  BUTTONGADGET(898, 651, 390, 70, 30, "Column -");
  BUTTONGADGET(897, 651, 420, 70, 30, "Block + >");
  BUTTONGADGET(896, 651, 450, 70, 30, "< Block -");
  SPINGADGET(900, 648, 480, 80, 30, INT32LO, INT32HI, 100);
  LISTVIEWGADGET(886, 18, 210, 624, 290, 1, 1);
}

void CREATE_BRKBX() {
  HBRKBX = CREATE_WINDOW("Breakpoint management", 10, 10, 900, 420);
  // The last digit of an id is the row and the tens digit the kind of gadget: 823 is the "R"
  // button of row 3, 853 its picture. Ten rows are therefore the limit, as an eleventh would reuse
  // 810 for its "DEL" button.
  for (int r = 0; r < 10; r++) {
    int y = 5 + 32 * r;
    BUTTONGADGET(800 + r, 30, y, 40, 30, "DEL");
    IMAGEGADGET(850 + r, 4, y + 5, 23, 19, 0);
    BUTTONGADGET(810 + r, 75, y, 40, 30, "DSB");
    BUTTONGADGET(820 + r, 120, y, 30, 30, "R");
    BUTTONGADGET(830 + r, 155, y, 30, 30, "C");
    TEXTCLICKGADGET(840 + r, 190, y + 5, 740, 30, "Test lenght of line could be greater");
  }
  // 40 below the top of row 9, so y = 333; this has to grow with the number of rows.
  int y = 5 + 32 * 9 + 40;
  BUTTONGADGET(860, 10, y, 80, 30, "Close");
  BUTTONGADGET(861, 105, y, 90, 30, "Delete all");
  BUTTONGADGET(862, 200, y, 90, 30, "Disable all");
  BUTTONGADGET(863, 295, y, 90, 30, "Enable all");
}

void CREATE_BRKVBX() {
  HBRKVBX = CREATE_WINDOW("Breakpoint on value", 10, 10, 600, 150);
  TEXTCLICKGADGET(990, 6, 6, 390, 30, "Stop if b<byte>=-88");
  // Shares its top-left corner (6, 35) with the input field 992, so only one of the two can be
  // shown readably at a time.
  TEXTCLICKGADGET(991, 6, 35, 390, 30, "var2");
  STRINGGADGET(992, 6, 35, 120, 30, "");
  BUTTONGADGET(993, 190, 75, 55, 30, "Apply");
  BUTTONGADGET(994, 250, 75, 55, 30, "Delete");
  COMBOBOXGADGET(995, 402, 3, 54, 30);
}

void CREATE_BPCONDBX() {
  HBPCONDBX = CREATE_WINDOW("Breakpoint cond var/const", 10, 10, 700, 650);
  TREEVIEWGADGET(869, 0, 0, 500, 600);
  TEXTCLICKGADGET(864, 505, 5, 390, 30, "");
  COMBOBOXGADGET(868, 505, 40, 54, 30);
  STRINGGADGET(865, 505, 80, 120, 30, "");
  for (const char* op : {"=", "<>", ">", "<", ">=", "<="}) ADDGADGETITEM(868, -1, op);
  // Has to follow the filling of the list, as an empty box has no item 0 to select.
  SETITEMCOMBOBOX(868, 0);
  BUTTONGADGET(866, 505, 300, 55, 30, "Apply");
  BUTTONGADGET(867, 570, 300, 60, 30, "Cancel");
}

void CREATE_CCHAINBX() {
  HCCHAINBX = CREATE_WINDOW("Procedure call chain", 10, 10, 900, 650);
  LISTVIEWGADGET(1400, 0, 0, 850, 600, 1, 1);
  SETGADGETFONT(1400, LOADFONT("Courier New", 10));
  ADDLISTVIEWCOLUMN(1400, 0, "Procedure Thread=12345", 210);
  ADDLISTVIEWCOLUMN(1400, 1, "Calling Line", 200);
  ADDLISTVIEWCOLUMN(1400, 2, "L. Nbr.", 70);
  ADDLISTVIEWCOLUMN(1400, 3, "File", 200);
}

void CREATE_SHWEXPBX() {
  HSHWEXPBX = CREATE_WINDOW("Shw/exp : variable", 10, 10, 800, 550);
  BUTTONGADGET(970, 510, 5, 95, 30, "Watched");
  BUTTONGADGET(971, 510, 40, 95, 30, "Dump");
  BUTTONGADGET(972, 510, 75, 95, 30, "Edit");
  BUTTONGADGET(973, 510, 110, 95, 30, "Show string");
  BUTTONGADGET(974, 510, 145, 95, 30, "New shw/exp");
  TEXTCLICKGADGET(975, 510, 215, 200, 30, "Index cur : 2");
  TEXTCLICKGADGET(976, 510, 250, 200, 30, "Index min : 1");
  TEXTCLICKGADGET(977, 510, 285, 200, 30, "Index max : 500");
  BUTTONGADGET(978, 510, 325, 95, 30, "Set index");
  BUTTONGADGET(980, 610, 325, 25, 30, "-1");
  BUTTONGADGET(979, 640, 325, 25, 30, "+1");
  BUTTONGADGET(981, 510, 360, 95, 30, "Update");
  TREEVIEWGADGET(982, 0, 0, 500, 500);
}

void CREATE_DUMPBX() {
  HDUMPBX = CREATE_WINDOW("Dump Settings", 10, 10, 500, 480);
  BUTTONGADGET(940, 12, 5, 110, 30, "Apply address : ");
  STRINGGADGET(941, 130, 5, 160, 30, "12345678901");
  BUTTONGADGET(942, 300, 5, 170, 30, "Edit top/left cell");
  BUTTONGADGET(945, 300, 40, 170, 30, "Copy all to clipboard");
  TEXTGADGET(943, 12, 40, 110, 30, "Size of column");
  LISTBOXGADGET(944, 130, 40, 90, 105);
  // Row n stands for a size of 1 << n bytes: row 0 is 1 byte, row 3 is 8 bytes.
  for (const char* row : {"1 byte", "2 bytes", "4 bytes", "8 bytes"}) ADDGADGETITEM(944, -1, row);
  // -1 is no row's index, so no size is preselected.
  SETGADGETSTATE(944, -1);
  BUTTONGADGET(946, 12, 150, 105, 30, "Dec/Hex adr");
  BUTTONGADGET(947, 132, 150, 105, 30, ">Hex data");
  BUTTONGADGET(948, 252, 150, 105, 30, "U/Signed");
  // Group frames and their members are both placed in window coordinates, so moving a frame means
  // moving its members as well. This one spans y = 190 to 250 and its buttons y = 214 to 244.
  GROUPGADGET(949, 10, 190, 245, 60, " Move by Cell / Line / Page ");
  BUTTONGADGET(950, 20, 214, 30, 30, "C-");
  BUTTONGADGET(951, 55, 214, 30, 30, "C+");
  BUTTONGADGET(952, 100, 214, 30, 30, "L-");
  BUTTONGADGET(953, 135, 214, 30, 30, "L+");
  BUTTONGADGET(954, 180, 214, 30, 30, "P-");
  BUTTONGADGET(955, 215, 214, 30, 30, "P+");
  GROUPGADGET(956, 10, 260, 400, 115, " Use cell value for ");
  BUTTONGADGET(957, 15, 282, 90, 30, "NEW ADR");
  BUTTONGADGET(958, 110, 282, 90, 30, "WATCHED");
  BUTTONGADGET(959, 205, 282, 90, 30, "BREAK ON");
  BUTTONGADGET(960, 300, 282, 90, 30, "SHW/EXP");
  GROUPGADGET(961, 15, 313, 250, 55, "Use value as pointer");
  OPTIONGADGET(962, 20, 335, 80, 30, "No ptr");
  OPTIONGADGET(963, 100, 335, 50, 30, "x 1");
  OPTIONGADGET(964, 180, 335, 50, 30, "x 2");
  SETGADGETSTATE(962, 1);
  TEXTGADGET(965, 12, 375, 200, 30, "Type");
  TEXTGADGET(966, 12, 410, 400, 30, "CTRL + click on a cell, its address --> top address");
}

void CREATE_SETTINGSBX() {
  HSETTINGS = CREATE_WINDOW("Settings", 10, 10, 550, 550);
  GROUPGADGET(910, 10, 10, 425, 55, " Log  (shown on demand or continuously visible) ");
  OPTIONGADGET(911, 12, 32, 80, 30, "Off");
  OPTIONGADGET(912, 102, 32, 80, 30, "On");
  OPTIONGADGET(913, 192, 32, 110, 30, "Continuous");
  SETGADGETSTATE(911, 1);
  CHECKBOXGADGET(914, 12, 70, 220, 30, "Trace on for proc");
  CHECKBOXGADGET(915, 232, 70, 220, 30, "Trace on for line");
  CHECKBOXGADGET(916, 12, 95, 270, 30, "Only Ascii value<127 in dump");
  CHECKBOXGADGET(917, 12, 120, 270, 30, "Verbose Mode On for proc/var");
  TEXTGADGET(918, 12, 155, 240, 30, "50< delay auto (ms) <10000");
  // Shows the AUTOSTEP value of this moment, as field 921 does with CMDEXE[0]; a later change of
  // either variable has to be written to its gadget separately.
  STRINGGADGET(919, 255, 155, 60, 30, std::to_string(AUTOSTEP));
  TEXTGADGET(920, 12, 195, 110, 30, "Command line");
  STRINGGADGET(921, 130, 195, 360, 30, CMDEXE[0]);
  CHECKBOXGADGET(922, 12, 230, 190, 30, "Keep cmdl");
  GROUPGADGET(923, 10, 280, 450, 125, " Font for source code ");
  TEXTGADGET(924, 12, 300, 200, 30, "type");
  TEXTGADGET(925, 12, 335, 200, 30, "size");
  TEXTGADGET(926, 12, 370, 200, 30, "color");
  GROUPGADGET(927, 10, 420, 450, 60, "Click on a button for setting/removing");
  // The pointers are copied here and are null until IMAGES_INIT has run. Entry k belongs with
  // tips[k] and gadget 928 + k, so the two arrays must keep the same order.
  const uint8_t* const images[11] = {BUTSTEP,   BUTSTEPOVER, BUTAUTO,    BUTSTOP,
                                     BUTCURSOR, BUTRUNEND,   BUTRUNEXIT, BUTKILL,
                                     BUTEXEMOD, BUTRUNCRASH, BUTFREE};
  const char* const tips[11] = {"Step/line by line",
                                "Step Over line",
                                "Step Automatically, stopped by Halt",
                                "Halt running pgm",
                                "Run to cursor, stopped by Halt",
                                "Run to the end of the current proc, stopped by Halt",
                                "Run to the end of the program, stopped by Halt",
                                "CAUTION Kill process",
                                "Modify execution, continue with line under cursor",
                                "Run until a crash in Library, stopped by Halt",
                                "Free debugged prgm"};
  // Ids 928 to 938, at x = 12 to 372 in steps of 36. GADGET_ACTION passes exactly this id range on
  // to SETTINGS_GADGET, so a further button needs the range there widened too.
  for (int k = 0; k < 11; k++) LOAD_BUTTON2(928 + k, 12 + 36 * k, 440, images[k], tips[k], -1, 0);
}
