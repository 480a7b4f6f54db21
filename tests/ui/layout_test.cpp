// The layout built at start-up: every gadget of the main window and of the
// dialog windows, the toolbar pictures, the status bar and the window helpers.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "uifix.h"
#include "ui/images.h"

namespace {

// Compares the start-up layout with literal expected values, read back through the kit's query
// calls. Most tests derive from the Layout fixture, which runs UI_START first; they list the
// expected gadgets as TROW rows and pass each to CheckRow, then check by hand what a row cannot
// hold, such as fonts, columns, items and option states. Later tests drive the window helpers and
// compare the gadgets again. The tests declared with plain TEST build just what they need
// themselves, and must set globals and register pictures before the calls that read them. The
// globals they change are shared by the whole process, so tests that alter them put them back.
constexpr const char* SAME = "\x01";  // no text to compare

// One expected gadget, in the order id, kind, window, rectangle, text, tooltip, disabled state and
// picture. The tables are brace-initialised by position, so a new field must go at the end or
// every row has to change.
struct TROW {
  int64_t id;
  int kind;
  // Address of the global that holds the window handle, not the handle itself. CheckRow
  // dereferences it at the moment of the check, so the row follows whatever UI_START stored there.
  int64_t* win;
  int x, y, w, h;
  const char* text;      // SAME: not compared
  const char* tip;       // nullptr: no tooltip
  int disabled;
  // Address of the picture pointer, so the row names the global and CheckRow can test that it has
  // been filled. nullptr means that the image is not checked at all.
  const uint8_t** image; // image buttons
};

// Checks one row against the live gadget. The ASSERT lines return from this function only, so a
// missing gadget ends its own row and the caller's loop goes on to the next; the trace puts the id
// into each failure message.
void CheckRow(const TROW& r) {
  SCOPED_TRACE("gadget " + std::to_string(r.id));
  ASSERT_TRUE(ISGADGET(r.id));
  EXPECT_EQ(GADGETKIND(r.id), r.kind);
  EXPECT_EQ(GADGETWINDOW(r.id), *r.win);
  EXPECT_EQ(GADGETX(r.id), r.x);
  EXPECT_EQ(GADGETY(r.id), r.y);
  EXPECT_EQ(GADGETWIDTH(r.id), r.w);
  EXPECT_EQ(GADGETHEIGHT(r.id), r.h);
  // Compares contents, not pointers, so the marker works wherever the literal is stored. An empty
  // expected text is a real expectation: the gadget's text must then be empty.
  if (std::string(r.text) != SAME) {
    EXPECT_EQ(GETGADGETTEXT(r.id), r.text);
  }
  // A row without a tooltip demands an empty one, so a tooltip added to the layout by mistake
  // fails here as well.
  EXPECT_EQ(GETGADGETTOOLTIP(r.id), r.tip ? r.tip : "");
  EXPECT_EQ(ISGADGETDISABLED(r.id), r.disabled);
  EXPECT_EQ(ISGADGETHIDDEN(r.id), 0);
  if (r.image) {
    ASSERT_NE(*r.image, nullptr);
    // Checked apart from the next line, because two zero handles would compare equal there and
    // hide a picture that was never loaded.
    EXPECT_NE(GETIMAGEGADGET(r.id), 0);
    // Relies on CATCH_IMAGE giving the same handle each time it gets the same picture address. A
    // new handle per call would fail every image button.
    EXPECT_EQ(GETIMAGEGADGET(r.id), CATCH_IMAGE(*r.image));
  }
}

// Checks the font's name and size through its handle. A zero handle means that no font was set,
// and the ASSERT then stops before the name and size are looked up.
void ExpectFont(int64_t id, const char* name, int size) {
  SCOPED_TRACE("font of " + std::to_string(id));
  int64_t f = GETGADGETFONT(id);
  ASSERT_NE(f, 0);
  EXPECT_EQ(FONTNAMEOF(f), name);
  EXPECT_EQ(FONTSIZEOF(f), size);
}

class Layout : public ::testing::Test {
 protected:
  // Runs before the body of each TEST_F below, so these tests begin with the layout already built
  // and the window handles set.
  void SetUp() override { UI_START(); }
};

TEST_F(Layout, MainWindowAndEveryGadget) {
  EXPECT_EQ(GETWINDOWTEXT(HMAIN), "Quintrel V 3.00 BETA g (64bit) ");
  EXPECT_EQ(WINDOWX(HMAIN), 10);
  EXPECT_EQ(WINDOWY(HMAIN), 10);
  EXPECT_EQ(WINDOWCLIENTWIDTH(HMAIN), 1155);
  EXPECT_EQ(WINDOWCLIENTHEIGHT(HMAIN), 600);
  EXPECT_EQ(ISWINDOWVISIBLE(HMAIN), 1);
  EXPECT_EQ(GETWINDOWFLAGS(HMAIN), 0);
  // Client height at start-up, from which the panel and its pages are derived: 600 - 65 = 535 for
  // the panel and 600 - 100 = 500 for the pages. SIZE_CHANGED uses other offsets, which the
  // SizeChanged test pins.
  const int h = 600;
  const std::vector<TROW> rows = {
      {600, KG_BUTTONIMAGE, &HMAIN, 8, 0, 35, 30, SAME, "Step/line by line [F2]", 1, &BUTSTEP},
      {601, KG_BUTTONIMAGE, &HMAIN, 44, 0, 35, 30, SAME, "Step Over line [F3]", 1, &BUTSTEPOVER},
      {602, KG_BUTTONIMAGE, &HMAIN, 80, 0, 35, 30, SAME,
       "Step automatically [F4], stopped by Halt [F5]", 1, &BUTAUTO},
      {603, KG_BUTTONIMAGE, &HMAIN, 116, 0, 35, 30, SAME, "Halt running pgm [F5]", 1, &BUTSTOP},
      {604, KG_BUTTONIMAGE, &HMAIN, 152, 0, 35, 30, SAME,
       "Run to cursor [F6], stopped by Halt [F5]", 1, &BUTCURSOR},
      {605, KG_BUTTONIMAGE, &HMAIN, 188, 0, 35, 30, SAME,
       "Run to the end of the current proc [F7], stopped by Halt [F5]", 1, &BUTRUNEND},
      {606, KG_BUTTONIMAGE, &HMAIN, 224, 0, 35, 30, SAME,
       "Run to the end of the program [F8], stopped by any breakpoints or by [F5]", 1,
       &BUTRUNEXIT},
      {607, KG_BUTTONIMAGE, &HMAIN, 260, 0, 35, 30, SAME, "CAUTION Kill process [F10]", 1,
       &BUTKILL},
      {608, KG_BUTTONIMAGE, &HMAIN, 296, 0, 35, 30, SAME,
       "Modify execution [F9], continue with line under cursor", 1, &BUTEXEMOD},
      {609, KG_BUTTONIMAGE, &HMAIN, 332, 0, 35, 30, SAME,
       "Run until a crash in Library, stopped by Halt [F5]", 1, &BUTRUNCRASH},
      {610, KG_BUTTONIMAGE, &HMAIN, 368, 0, 35, 30, SAME, "Free debugged prgm", 1, &BUTFREE},
      {618, KG_BUTTONIMAGE, &HMAIN, 410, 0, 35, 30, SAME, "Permanent breakpoint", 1, &BUTBRKP},
      {619, KG_BUTTONIMAGE, &HMAIN, 446, 0, 35, 30, SAME, "Conditionnal breakpoint", 1, &BUTBRKC},
      {620, KG_BUTTONIMAGE, &HMAIN, 482, 0, 35, 30, SAME, "Temporary breakpoint", 1, &BUTBRKT},
      {621, KG_BUTTONIMAGE, &HMAIN, 518, 0, 35, 30, SAME, "Counter breakpoint", 1, &BUTBRKN},
      {622, KG_BUTTONIMAGE, &HMAIN, 554, 0, 35, 30, SAME, "Disablebreakpoint", 1, &BUTBRKD},
      {623, KG_BUTTON, &HMAIN, 590, 0, 35, 30, "BP", nullptr, 1, nullptr},
      {501, KG_COMBOBOX, &HMAIN, 630, 0, 250, 30, SAME, nullptr, 0, nullptr},
      {613, KG_BUTTONIMAGE, &HMAIN, 900, 0, 35, 30, SAME, "Restart debugging (exe)", 1, &BUTRERUN},
      {616, KG_BUTTONIMAGE, &HMAIN, 936, 0, 35, 30, SAME, "Last 10 exe(s)", 0, &BUTLASTEXE},
      {615, KG_BUTTONIMAGE, &HMAIN, 972, 0, 35, 30, SAME,
       "Attach running program WARNING if debug not possible the debugger will be closed", 0,
       &BUTATTCH},
      {612, KG_BUTTONIMAGE, &HMAIN, 1008, 0, 35, 30, SAME, "Select EXE", 0, &BUTFILE},
      {611, KG_BUTTONIMAGE, &HMAIN, 1050, 0, 35, 30, SAME, "Some usefull....Tools", 0, &BUTTOOL},
      {617, KG_BUTTONIMAGE, &HMAIN, 1086, 0, 35, 30, SAME,
       "Update On /Update off : variables, dump", 0, &BUTUPDATE},
      {503, KG_TEXTCLICK, &HMAIN, 2, 30, 550, 30, "Next exec line : ",
       "next executed line\rClick on me to reach the line", 0, nullptr},
      {500, KG_TEXTCLICK, &HMAIN, 2, 61, 515, 30, "Source",
       "Click on me to get info about the file", 0, nullptr},
      {505, KG_BUTTON, &HMAIN, 520, 61, 30, 30, ">",
       "Click on a variable or a field in source code\nthen on his button\nto show the item in "
       "proc/var tab",
       0, nullptr},
      {506, KG_PANEL, &HMAIN, 552, 30, 600, h - 65, SAME, nullptr, 0, nullptr},
      {507, KG_TREEVIEW, &HMAIN, 0, 0, 600, h - 100, SAME, nullptr, 0, nullptr},
      {508, KG_TREEVIEW, &HMAIN, 0, 0, 600, h - 100, SAME, nullptr, 0, nullptr},
      {509, KG_TREEVIEW, &HMAIN, 0, 0, 600, h - 100, SAME, nullptr, 0, nullptr},
      {510, KG_TREEVIEW, &HMAIN, 0, 0, 600, h - 100, SAME, nullptr, 0, nullptr},
      {511, KG_LISTVIEW, &HMAIN, 0, 0, 600, h - 100, SAME, nullptr, 0, nullptr},
  };
  for (const TROW& r : rows) CheckRow(r);
  // 613's tooltip is registered under the id 614, so it can be replaced.
  EXPECT_EQ(GETGADGETTOOLTIPID(613), 614);
  // Contrast to 613: -1 is the answer for a tooltip that was given no id of its own.
  EXPECT_EQ(GETGADGETTOOLTIPID(612), -1);
  SETTOOLTIPTEXT(613, 614, "Restart /tmp/x");
  EXPECT_EQ(GETGADGETTOOLTIP(613), "Restart /tmp/x");

  // The two labels and the panel with their fonts, the pages and what they hold.
  ExpectFont(500, "Courier New", 11);
  ExpectFont(506, "Courier New", 10);
  ExpectFont(511, "Courier New", 10);
  // ASSERT, because the loop below indexes the five pages and would ask for items that do not
  // exist if the count were smaller.
  ASSERT_EQ(COUNTPANELGADGETITEMS(506), 5);
  EXPECT_EQ(PANELGADGETGETCURSEL(506), 0);
  const char* pages[5] = {"Proc/var", "Procs", "Threads", "Watched", "Memory"};
  for (int p = 0; p < 5; p++) {
    // Ids and pages run in step: page p holds gadget 507 + p, so page 0 is the tree 507 and page 4
    // the list 511. Inserting a page in the middle shifts this pairing.
    EXPECT_EQ(GADGETPANEL(507 + p), 506);
    EXPECT_EQ(GADGETPAGE(507 + p), p);
    EXPECT_EQ(GETGADGETITEMTEXT(506, p), pages[p]);
  }
  EXPECT_EQ(HTVIEWVAR, GADGETID(507));
  EXPECT_EQ(HTVIEWWCH, GADGETID(510));
  // Without this the comparison with GADGETID(507) would also pass if both sides were zero.
  EXPECT_NE(HTVIEWVAR, 0);
  ASSERT_EQ(COUNTLISTVIEWCOLUMNS(511), 2);
  EXPECT_EQ(GETLISTVIEWCOLUMNTEXT(511, 0), "Address / delta");
  EXPECT_EQ(GETLISTVIEWCOLUMNWIDTH(511, 0), 150);
  EXPECT_EQ(GETLISTVIEWCOLUMNTEXT(511, 1), "Ascii value");
  EXPECT_EQ(GETLISTVIEWCOLUMNWIDTH(511, 1), 150);
  EXPECT_EQ(COUNTGADGETITEMS(501), 0);

  // Ctrl+F and F1 stay bound; no run shortcut is bound before a load.
  EXPECT_EQ(GETKEYBOARDSHORTCUT(HMAIN, KMOD_CTRL, 'F'), 1011);
  EXPECT_EQ(GETKEYBOARDSHORTCUT(HMAIN, 0, KKEY_F1), 1253);
  EXPECT_EQ(GETKEYBOARDSHORTCUT(HMAIN, 0, KKEY_F2), 0);
}

TEST_F(Layout, StatusBarFieldsAndText) {
  ASSERT_EQ(GADGETKIND(332), KG_STATUSBAR);
  EXPECT_EQ(GADGETWINDOW(332), HMAIN);
  ASSERT_EQ(COUNTSTATUSBARFIELDS(332), 7);
  // Right edges, not widths: field 0 ends at 200 and field 1 at 300, so field 1 is 100 wide. The
  // last field carries -1 in place of an edge.
  const int right[7] = {200, 300, 400, 600, 800, 830, -1};
  const char* text[7] = {"Ready", "Tid or Pid", "Tid", "Current source", "Current proc", "",
                         "Fast time ?"};
  for (int f = 0; f < 7; f++) {
    SCOPED_TRACE(f);
    EXPECT_EQ(STATUSBARFIELDRIGHT(332, f), right[f]);
    EXPECT_EQ(GETSTATUSBARFIELD(332, f), text[f]);
    // Field 5 starts empty and its tooltip must be empty too, so text and tooltip agree from the
    // start and not just after STATUSBAR_TEXT.
    EXPECT_EQ(GETSTATUSBARTOOLTIP(332, f), text[f]);
  }
  // Each text becomes the field's tooltip too.
  STATUSBAR_TEXT(6, "0.25 s");
  STATUSBAR_TEXT(5, "BPM-> a<long>=3");
  EXPECT_EQ(GETSTATUSBARFIELD(332, 6), "0.25 s");
  EXPECT_EQ(GETSTATUSBARTOOLTIP(332, 6), "0.25 s");
  EXPECT_EQ(GETSTATUSBARFIELD(332, 5), "BPM-> a<long>=3");
  EXPECT_EQ(GETSTATUSBARTOOLTIP(332, 5), "BPM-> a<long>=3");
  // A field that was not written keeps its text, which shows that STATUSBAR_TEXT touches only the
  // field it is given.
  EXPECT_EQ(GETSTATUSBARFIELD(332, 4), "Current proc");
}

TEST_F(Layout, TextWindowsHidden) {
  struct {
    int64_t* win;
    const char* title;
    int64_t editor;
    const char* text;
  } const wins[] = {{&HLOGBX, "Log file", 330, "Your log file if any"},
                    {&HEDITORBX, "Show string", 331, "Any string"}};
  for (const auto& w : wins) {
    SCOPED_TRACE(w.title);
    EXPECT_EQ(GETWINDOWTEXT(*w.win), w.title);
    EXPECT_EQ(WINDOWCLIENTWIDTH(*w.win), 450);
    EXPECT_EQ(WINDOWCLIENTHEIGHT(*w.win), 550);
    EXPECT_EQ(ISWINDOWVISIBLE(*w.win), 0);
    // The row is built in place because both windows share one rectangle and differ only in editor
    // id and text.
    CheckRow({w.editor, KG_EDITOR, w.win, 10, 10, 400, 500, w.text, nullptr, 0, nullptr});
    EXPECT_EQ(ISREADONLYEDITOR(w.editor), 1);
  }
  // The log editor has no font of its own, hence handle 0, while the string editor 331 is given
  // one. ExpectFont cannot be used for 330, as it insists on a handle.
  EXPECT_EQ(GETGADGETFONT(330), 0);
  ExpectFont(331, "Courier New", 9);
}

TEST_F(Layout, DialogWindowsHiddenWithTitleAndSize) {
  struct {
    int64_t* win;
    const char* title;
    int w, h;
  } const wins[] = {
      {&HEDITBX, "Edit value", 700, 145},
      {&HFINDTEXTBX, "Find text", 450, 145},
      {&HINDEXBX, "Array management", 800, 560},
      {&HBRKBX, "Breakpoint management", 900, 420},
      {&HBRKVBX, "Breakpoint on value", 600, 150},
      {&HBPCONDBX, "Breakpoint cond var/const", 700, 650},
      {&HCCHAINBX, "Procedure call chain", 900, 650},
      {&HSHWEXPBX, "Shw/exp : variable", 800, 550},
      {&HDUMPBX, "Dump Settings", 500, 480},
      {&HSETTINGS, "Settings", 550, 550},
  };
  for (const auto& w : wins) {
    SCOPED_TRACE(w.title);
    ASSERT_TRUE(ISWINDOW(*w.win));
    EXPECT_EQ(GETWINDOWTEXT(*w.win), w.title);
    EXPECT_EQ(WINDOWCLIENTWIDTH(*w.win), w.w);
    EXPECT_EQ(WINDOWCLIENTHEIGHT(*w.win), w.h);
    EXPECT_EQ(ISWINDOWVISIBLE(*w.win), 0);
    // Equality, not a bit test, so an additional flag fails too. The main window is the opposite
    // case, with flags 0.
    EXPECT_EQ(GETWINDOWFLAGS(*w.win), KW_HIDDEN | KW_FIXED | KW_CENTER);
  }
  // The attach window is made only when needed: twelve windows and the main one.
  EXPECT_EQ(HATTACHBX, 0);
  // The sum is the 2 text windows, the 10 in the table above and HMAIN. The kit's whole list is
  // counted, so a window left over from an earlier test in the same process would also break it.
  EXPECT_EQ(KIT_WINDOWS().size(), 13u);
}

TEST_F(Layout, SmallDialogs) {
  // Ids do not always follow the order on screen: 980 is the "-1" button at x 610 and 979 the "+1"
  // button at x 640. Both are written out for that reason instead of being computed in a loop.
  const std::vector<TROW> rows = {
      {1500, KG_TEXTCLICK, &HEDITBX, 15, 10, 445, 30,
       "Fb_myvar <Byval param / **Zstring>=37415896", nullptr, 0, nullptr},
      {1501, KG_STRING, &HEDITBX, 450, 10, 210, 30, "3741589637415896", nullptr, 0, nullptr},
      {1502, KG_BUTTON, &HEDITBX, 420, 70, 75, 30, "Apply", nullptr, 0, nullptr},
      {1503, KG_BUTTON, &HEDITBX, 500, 70, 75, 30, "Cancel", nullptr, 0, nullptr},
      {1504, KG_TEXTCLICK, &HEDITBX, 15, 35, 85, 30, "458785", nullptr, 0, nullptr},
      {1506, KG_TEXTCLICK, &HEDITBX, 105, 35, 200, 30, "String pointed", nullptr, 0, nullptr},
      {1505, KG_BUTTON, &HEDITBX, 150, 70, 90, 30, "Edit pointed", nullptr, 0, nullptr},
      {1507, KG_STRING, &HFINDTEXTBX, 15, 10, 350, 30, "", nullptr, 0, nullptr},
      {1508, KG_BUTTON, &HFINDTEXTBX, 20, 70, 100, 30, "Prev", nullptr, 0, nullptr},
      {1509, KG_BUTTON, &HFINDTEXTBX, 130, 70, 100, 30, "Next", nullptr, 0, nullptr},
      {990, KG_TEXTCLICK, &HBRKVBX, 6, 6, 390, 30, "Stop if b<byte>=-88", nullptr, 0, nullptr},
      {991, KG_TEXTCLICK, &HBRKVBX, 6, 35, 390, 30, "var2", nullptr, 0, nullptr},
      {992, KG_STRING, &HBRKVBX, 6, 35, 120, 30, "", nullptr, 0, nullptr},
      {993, KG_BUTTON, &HBRKVBX, 190, 75, 55, 30, "Apply", nullptr, 0, nullptr},
      {994, KG_BUTTON, &HBRKVBX, 250, 75, 55, 30, "Delete", nullptr, 0, nullptr},
      {995, KG_COMBOBOX, &HBRKVBX, 402, 3, 54, 30, SAME, nullptr, 0, nullptr},
      {869, KG_TREEVIEW, &HBPCONDBX, 0, 0, 500, 600, SAME, nullptr, 0, nullptr},
      {864, KG_TEXTCLICK, &HBPCONDBX, 505, 5, 390, 30, "", nullptr, 0, nullptr},
      {868, KG_COMBOBOX, &HBPCONDBX, 505, 40, 54, 30, SAME, nullptr, 0, nullptr},
      {865, KG_STRING, &HBPCONDBX, 505, 80, 120, 30, "", nullptr, 0, nullptr},
      {866, KG_BUTTON, &HBPCONDBX, 505, 300, 55, 30, "Apply", nullptr, 0, nullptr},
      {867, KG_BUTTON, &HBPCONDBX, 570, 300, 60, 30, "Cancel", nullptr, 0, nullptr},
      {1400, KG_LISTVIEW, &HCCHAINBX, 0, 0, 850, 600, SAME, nullptr, 0, nullptr},
      {970, KG_BUTTON, &HSHWEXPBX, 510, 5, 95, 30, "Watched", nullptr, 0, nullptr},
      {971, KG_BUTTON, &HSHWEXPBX, 510, 40, 95, 30, "Dump", nullptr, 0, nullptr},
      {972, KG_BUTTON, &HSHWEXPBX, 510, 75, 95, 30, "Edit", nullptr, 0, nullptr},
      {973, KG_BUTTON, &HSHWEXPBX, 510, 110, 95, 30, "Show string", nullptr, 0, nullptr},
      {974, KG_BUTTON, &HSHWEXPBX, 510, 145, 95, 30, "New shw/exp", nullptr, 0, nullptr},
      {975, KG_TEXTCLICK, &HSHWEXPBX, 510, 215, 200, 30, "Index cur : 2", nullptr, 0, nullptr},
      {976, KG_TEXTCLICK, &HSHWEXPBX, 510, 250, 200, 30, "Index min : 1", nullptr, 0, nullptr},
      {977, KG_TEXTCLICK, &HSHWEXPBX, 510, 285, 200, 30, "Index max : 500", nullptr, 0, nullptr},
      {978, KG_BUTTON, &HSHWEXPBX, 510, 325, 95, 30, "Set index", nullptr, 0, nullptr},
      {980, KG_BUTTON, &HSHWEXPBX, 610, 325, 25, 30, "-1", nullptr, 0, nullptr},
      {979, KG_BUTTON, &HSHWEXPBX, 640, 325, 25, 30, "+1", nullptr, 0, nullptr},
      {981, KG_BUTTON, &HSHWEXPBX, 510, 360, 95, 30, "Update", nullptr, 0, nullptr},
      {982, KG_TREEVIEW, &HSHWEXPBX, 0, 0, 500, 500, SAME, nullptr, 0, nullptr},
  };
  for (const TROW& r : rows) CheckRow(r);
  EXPECT_EQ(COUNTGADGETITEMS(995), 0);
  // The position in this list is the item index in combobox 868, so the order is part of what is
  // tested: index 0 is "=" and index 5 is "<=". The combobox 995 of the other breakpoint window
  // starts without items.
  const char* ops[6] = {"=", "<>", ">", "<", ">=", "<="};
  ASSERT_EQ(COUNTGADGETITEMS(868), 6);
  for (int i = 0; i < 6; i++) EXPECT_EQ(GETGADGETITEMTEXT(868, i), ops[i]);
  // State 0 selects the first item, so "=" is preset.
  EXPECT_EQ(GETGADGETSTATE(868), 0);
  ExpectFont(1400, "Courier New", 10);
  const char* cols[4] = {"Procedure Thread=12345", "Calling Line", "L. Nbr.", "File"};
  const int widths[4] = {210, 200, 70, 200};
  ASSERT_EQ(COUNTLISTVIEWCOLUMNS(1400), 4);
  for (int c = 0; c < 4; c++) {
    EXPECT_EQ(GETLISTVIEWCOLUMNTEXT(1400, c), cols[c]);
    EXPECT_EQ(GETLISTVIEWCOLUMNWIDTH(1400, c), widths[c]);
  }
}

TEST_F(Layout, ArrayWindow) {
  // Not const, since the loop below appends the rows of the five index lines, which follow a fixed
  // pattern.
  std::vector<TROW> rows = {
      {870, KG_TEXTCLICK, &HINDEXBX, 18, 5, 501, 30, "Variable name + data", nullptr, 0, nullptr},
      {887, KG_BUTTON, &HINDEXBX, 327, 40, 66, 30, "Apply", nullptr, 0, nullptr},
      {889, KG_BUTTON, &HINDEXBX, 400, 40, 80, 30, "Apply +1", nullptr, 0, nullptr},
      {888, KG_BUTTON, &HINDEXBX, 485, 40, 80, 30, "Apply -1", nullptr, 0, nullptr},
      {890, KG_CHECKBOX, &HINDEXBX, 651, 130, 100, 30, "Auto update", nullptr, 0, nullptr},
      {891, KG_BUTTON, &HINDEXBX, 651, 210, 70, 30, "Update", nullptr, 0, nullptr},
      {892, KG_BUTTON, &HINDEXBX, 651, 240, 70, 30, "Row +", nullptr, 0, nullptr},
      {893, KG_BUTTON, &HINDEXBX, 651, 270, 70, 30, "Row -", nullptr, 0, nullptr},
      {895, KG_BUTTON, &HINDEXBX, 651, 300, 70, 30, "Page +", nullptr, 0, nullptr},
      {894, KG_BUTTON, &HINDEXBX, 651, 330, 70, 30, "Page -", nullptr, 0, nullptr},
      {899, KG_BUTTON, &HINDEXBX, 651, 360, 70, 30, "Column +", nullptr, 0, nullptr},
      {898, KG_BUTTON, &HINDEXBX, 651, 390, 70, 30, "Column -", nullptr, 0, nullptr},
      {897, KG_BUTTON, &HINDEXBX, 651, 420, 70, 30, "Block + >", nullptr, 0, nullptr},
      {896, KG_BUTTON, &HINDEXBX, 651, 450, 70, 30, "< Block -", nullptr, 0, nullptr},
      {900, KG_SPIN, &HINDEXBX, 648, 480, 80, 30, SAME, nullptr, 0, nullptr},
      {886, KG_LISTVIEW, &HINDEXBX, 18, 210, 624, 290, SAME, nullptr, 0, nullptr},
  };
  // One line per array dimension slot, 32 pixels apart, with ids in three blocks of five. For d =
  // 4 this gives y = 40 + 128 = 168 and the ids 875, 880 and 885; the line ends at 198, just above
  // the list at 210.
  for (int d = 0; d < 5; d++) {
    int y = 40 + 32 * d;
    rows.push_back({871 + d, KG_TEXTCLICK, &HINDEXBX, 18, y, 93, 30, "1", nullptr, 0, nullptr});
    rows.push_back({876 + d, KG_TEXTCLICK, &HINDEXBX, 117, y, 93, 30, "15", nullptr, 0, nullptr});
    rows.push_back({881 + d, KG_SPIN, &HINDEXBX, 219, y, 102, 25, SAME, nullptr, 0, nullptr});
  }
  for (const TROW& r : rows) CheckRow(r);
  EXPECT_EQ(GETGADGETSTATE(890), 0);
  // The list starts without columns, so whatever fills it has to create them first.
  EXPECT_EQ(COUNTLISTVIEWCOLUMNS(886), 0);
  // The spins start at 100 and take any 32-bit value, nothing beyond.
  for (int64_t id : {881, 882, 883, 884, 885, 900}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(GETGADGETSTATE(id), 100);
    EXPECT_EQ(GETSPINMIN(id), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(GETSPINMAX(id), std::numeric_limits<int32_t>::max());
    SETGADGETSTATE(id, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(GETGADGETSTATE(id), std::numeric_limits<int32_t>::max());
    // 2^40 has only zero bits in its low 32, so plain truncation would give 0. Expecting the
    // maximum therefore rules out a silent wrap; the negative value below does the same for the
    // minimum.
    SETGADGETSTATE(id, int64_t{1} << 40);
    EXPECT_EQ(GETGADGETSTATE(id), std::numeric_limits<int32_t>::max());
    SETGADGETSTATE(id, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(GETGADGETSTATE(id), std::numeric_limits<int32_t>::min());
    SETGADGETSTATE(id, -(int64_t{1} << 40));
    EXPECT_EQ(GETGADGETSTATE(id), std::numeric_limits<int32_t>::min());
  }
}

TEST_F(Layout, BreakpointWindowHasTenRows) {
  std::vector<TROW> rows;
  // Ten breakpoint lines whose ids are a block base plus r, so 800 to 809 are the DEL buttons and
  // 810 to 819 the DSB buttons. An eleventh line would run into the next block. For r = 9, y is
  // 293 and the text at y + 5 ends at 328, just above the buttons at 333.
  for (int r = 0; r < 10; r++) {
    int y = 5 + 32 * r;
    rows.push_back({800 + r, KG_BUTTON, &HBRKBX, 30, y, 40, 30, "DEL", nullptr, 0, nullptr});
    rows.push_back({850 + r, KG_IMAGE, &HBRKBX, 4, y + 5, 23, 19, SAME, nullptr, 0, nullptr});
    rows.push_back({810 + r, KG_BUTTON, &HBRKBX, 75, y, 40, 30, "DSB", nullptr, 0, nullptr});
    rows.push_back({820 + r, KG_BUTTON, &HBRKBX, 120, y, 30, 30, "R", nullptr, 0, nullptr});
    rows.push_back({830 + r, KG_BUTTON, &HBRKBX, 155, y, 30, 30, "C", nullptr, 0, nullptr});
    rows.push_back({840 + r, KG_TEXTCLICK, &HBRKBX, 190, y + 5, 740, 30,
                    "Test lenght of line could be greater", nullptr, 0, nullptr});
  }
  rows.push_back({860, KG_BUTTON, &HBRKBX, 10, 333, 80, 30, "Close", nullptr, 0, nullptr});
  rows.push_back({861, KG_BUTTON, &HBRKBX, 105, 333, 90, 30, "Delete all", nullptr, 0, nullptr});
  rows.push_back({862, KG_BUTTON, &HBRKBX, 200, 333, 90, 30, "Disable all", nullptr, 0, nullptr});
  rows.push_back({863, KG_BUTTON, &HBRKBX, 295, 333, 90, 30, "Enable all", nullptr, 0, nullptr});
  for (const TROW& r : rows) CheckRow(r);
  // CheckRow skips the picture when a row has none, so the absence of an image is checked here:
  // each line starts with an empty picture.
  for (int r = 0; r < 10; r++) EXPECT_EQ(GETIMAGEGADGET(850 + r), 0);
}

TEST_F(Layout, DumpWindow) {
  const std::vector<TROW> rows = {
      {940, KG_BUTTON, &HDUMPBX, 12, 5, 110, 30, "Apply address : ", nullptr, 0, nullptr},
      {941, KG_STRING, &HDUMPBX, 130, 5, 160, 30, "12345678901", nullptr, 0, nullptr},
      {942, KG_BUTTON, &HDUMPBX, 300, 5, 170, 30, "Edit top/left cell", nullptr, 0, nullptr},
      {945, KG_BUTTON, &HDUMPBX, 300, 40, 170, 30, "Copy all to clipboard", nullptr, 0, nullptr},
      {943, KG_TEXT, &HDUMPBX, 12, 40, 110, 30, "Size of column", nullptr, 0, nullptr},
      {944, KG_LISTBOX, &HDUMPBX, 130, 40, 90, 105, SAME, nullptr, 0, nullptr},
      {946, KG_BUTTON, &HDUMPBX, 12, 150, 105, 30, "Dec/Hex adr", nullptr, 0, nullptr},
      {947, KG_BUTTON, &HDUMPBX, 132, 150, 105, 30, ">Hex data", nullptr, 0, nullptr},
      {948, KG_BUTTON, &HDUMPBX, 252, 150, 105, 30, "U/Signed", nullptr, 0, nullptr},
      {949, KG_GROUP, &HDUMPBX, 10, 190, 245, 60, " Move by Cell / Line / Page ", nullptr, 0,
       nullptr},
      {950, KG_BUTTON, &HDUMPBX, 20, 214, 30, 30, "C-", nullptr, 0, nullptr},
      {951, KG_BUTTON, &HDUMPBX, 55, 214, 30, 30, "C+", nullptr, 0, nullptr},
      {952, KG_BUTTON, &HDUMPBX, 100, 214, 30, 30, "L-", nullptr, 0, nullptr},
      {953, KG_BUTTON, &HDUMPBX, 135, 214, 30, 30, "L+", nullptr, 0, nullptr},
      {954, KG_BUTTON, &HDUMPBX, 180, 214, 30, 30, "P-", nullptr, 0, nullptr},
      {955, KG_BUTTON, &HDUMPBX, 215, 214, 30, 30, "P+", nullptr, 0, nullptr},
      {956, KG_GROUP, &HDUMPBX, 10, 260, 400, 115, " Use cell value for ", nullptr, 0, nullptr},
      {957, KG_BUTTON, &HDUMPBX, 15, 282, 90, 30, "NEW ADR", nullptr, 0, nullptr},
      {958, KG_BUTTON, &HDUMPBX, 110, 282, 90, 30, "WATCHED", nullptr, 0, nullptr},
      {959, KG_BUTTON, &HDUMPBX, 205, 282, 90, 30, "BREAK ON", nullptr, 0, nullptr},
      {960, KG_BUTTON, &HDUMPBX, 300, 282, 90, 30, "SHW/EXP", nullptr, 0, nullptr},
      {961, KG_GROUP, &HDUMPBX, 15, 313, 250, 55, "Use value as pointer", nullptr, 0, nullptr},
      {962, KG_OPTION, &HDUMPBX, 20, 335, 80, 30, "No ptr", nullptr, 0, nullptr},
      {963, KG_OPTION, &HDUMPBX, 100, 335, 50, 30, "x 1", nullptr, 0, nullptr},
      {964, KG_OPTION, &HDUMPBX, 180, 335, 50, 30, "x 2", nullptr, 0, nullptr},
      {965, KG_TEXT, &HDUMPBX, 12, 375, 200, 30, "Type", nullptr, 0, nullptr},
      {966, KG_TEXT, &HDUMPBX, 12, 410, 400, 30,
       "CTRL + click on a cell, its address --> top address", nullptr, 0, nullptr},
  };
  for (const TROW& r : rows) CheckRow(r);
  const char* sizes[4] = {"1 byte", "2 bytes", "4 bytes", "8 bytes"};
  ASSERT_EQ(COUNTGADGETITEMS(944), 4);
  for (int i = 0; i < 4; i++) EXPECT_EQ(GETGADGETITEMTEXT(944, i), sizes[i]);
  // -1 means that no entry is selected, so code that reads the column size from this list must be
  // ready for a negative index.
  EXPECT_EQ(GETGADGETSTATE(944), -1);
  // Of the three options in the pointer group exactly one is on at the start, the one for no
  // pointer.
  EXPECT_EQ(GETGADGETSTATE(962), 1);
  EXPECT_EQ(GETGADGETSTATE(963), 0);
  EXPECT_EQ(GETGADGETSTATE(964), 0);
}

TEST_F(Layout, SettingsWindow) {
  std::vector<TROW> rows = {
      {910, KG_GROUP, &HSETTINGS, 10, 10, 425, 55,
       " Log  (shown on demand or continuously visible) ", nullptr, 0, nullptr},
      {911, KG_OPTION, &HSETTINGS, 12, 32, 80, 30, "Off", nullptr, 0, nullptr},
      {912, KG_OPTION, &HSETTINGS, 102, 32, 80, 30, "On", nullptr, 0, nullptr},
      {913, KG_OPTION, &HSETTINGS, 192, 32, 110, 30, "Continuous", nullptr, 0, nullptr},
      {914, KG_CHECKBOX, &HSETTINGS, 12, 70, 220, 30, "Trace on for proc", nullptr, 0, nullptr},
      {915, KG_CHECKBOX, &HSETTINGS, 232, 70, 220, 30, "Trace on for line", nullptr, 0, nullptr},
      {916, KG_CHECKBOX, &HSETTINGS, 12, 95, 270, 30, "Only Ascii value<127 in dump", nullptr, 0,
       nullptr},
      {917, KG_CHECKBOX, &HSETTINGS, 12, 120, 270, 30, "Verbose Mode On for proc/var", nullptr, 0,
       nullptr},
      {918, KG_TEXT, &HSETTINGS, 12, 155, 240, 30, "50< delay auto (ms) <10000", nullptr, 0,
       nullptr},
      {919, KG_STRING, &HSETTINGS, 255, 155, 60, 30, "50", nullptr, 0, nullptr},
      {920, KG_TEXT, &HSETTINGS, 12, 195, 110, 30, "Command line", nullptr, 0, nullptr},
      {921, KG_STRING, &HSETTINGS, 130, 195, 360, 30, "", nullptr, 0, nullptr},
      {922, KG_CHECKBOX, &HSETTINGS, 12, 230, 190, 30, "Keep cmdl", nullptr, 0, nullptr},
      {923, KG_GROUP, &HSETTINGS, 10, 280, 450, 125, " Font for source code ", nullptr, 0,
       nullptr},
      {924, KG_TEXT, &HSETTINGS, 12, 300, 200, 30, "type", nullptr, 0, nullptr},
      {925, KG_TEXT, &HSETTINGS, 12, 335, 200, 30, "size", nullptr, 0, nullptr},
      {926, KG_TEXT, &HSETTINGS, 12, 370, 200, 30, "color", nullptr, 0, nullptr},
      {927, KG_GROUP, &HSETTINGS, 10, 420, 450, 60, "Click on a button for setting/removing",
       nullptr, 0, nullptr},
  };
  // Paired by index with tips below and in the order of the toolbar ids: entry k belongs to
  // toolbar button 600 + k and to settings button 928 + k. The three orders must change together.
  const uint8_t** images[11] = {&BUTSTEP,   &BUTSTEPOVER, &BUTAUTO,    &BUTSTOP,
                                &BUTCURSOR, &BUTRUNEND,   &BUTRUNEXIT, &BUTKILL,
                                &BUTEXEMOD, &BUTRUNCRASH, &BUTFREE};
  // These texts differ from the toolbar's tooltips in that they leave out the key names, so they
  // cannot be shared with the rows for 600 to 610.
  const char* tips[11] = {"Step/line by line",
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
  // Buttons 35 wide at a pitch of 36 leave one pixel between them. The last one, k = 10, has id
  // 938 and x = 12 + 360 = 372, so it ends at 407, inside the group 927, whose right edge is at
  // 460.
  for (int k = 0; k < 11; k++)
    rows.push_back({928 + k, KG_BUTTONIMAGE, &HSETTINGS, 12 + 36 * k, 440, 35, 30, SAME, tips[k],
                    0, images[k]});
  for (const TROW& r : rows) CheckRow(r);
  // The log options start at "Off"; the loop below then requires the other two of that group and
  // every checkbox to be off.
  EXPECT_EQ(GETGADGETSTATE(911), 1);
  for (int64_t id : {912, 913, 914, 915, 916, 917, 922}) EXPECT_EQ(GETGADGETSTATE(id), 0) << id;
}

// The entries of the settings window take the globals as they are when it is
// built.
TEST(LayoutBuild, SettingsEntriesTakeTheGlobals) {
  KIT_RESET();
  // Done before the window is built, because its eleven shortcut buttons take their pictures while
  // they are created.
  IMAGES_REGISTER();
  // Both globals have to be set before CREATE_SETTINGSBX, which copies them into the entries as
  // text, the number 350 as "350".
  AUTOSTEP = 350;
  CMDEXE[0] = "-v file.txt";
  CREATE_SETTINGSBX();
  EXPECT_EQ(GETGADGETTEXT(919), "350");
  EXPECT_EQ(GETGADGETTEXT(921), "-v file.txt");
  // Puts back the values the SettingsWindow test expects, "50" and an empty command line. The
  // checks above are EXPECT and not ASSERT, so this is reached even when one of them fails.
  AUTOSTEP = 50;
  CMDEXE[0].clear();
}

TEST_F(Layout, OptionGroupsNeverMix) {
  KIT_USER_CLICK(963);
  // Lets the queued events of the click be handled before the states are read; clearing the asked
  // list afterwards drops any message box recorded on the way.
  UI_DRAIN();
  KIT_ASKED_CLEAR();
  EXPECT_EQ(GETGADGETSTATE(963), 1);
  EXPECT_EQ(GETGADGETSTATE(962), 0);
  // The dump window's option was clicked, yet the settings window's choice must stand. The second
  // click checks the other direction, with 963 staying on while 911 gives way to 913.
  EXPECT_EQ(GETGADGETSTATE(911), 1);
  KIT_USER_CLICK(913);
  UI_DRAIN();
  EXPECT_EQ(GETGADGETSTATE(913), 1);
  EXPECT_EQ(GETGADGETSTATE(911), 0);
  EXPECT_EQ(GETGADGETSTATE(963), 1);
}

TEST_F(Layout, TitleFollowsTheExecutable) {
  EXENAME = "/home/u/prog";
  SETTITLE();
  EXPECT_EQ(GETWINDOWTEXT(HMAIN), "Quintrel V 3.00 BETA g (64bit) /home/u/prog");
  // Clearing the name shows that the title is rebuilt from its fixed part each time instead of
  // being appended to, and leaves the global empty for later tests.
  EXENAME.clear();
  SETTITLE();
  EXPECT_EQ(GETWINDOWTEXT(HMAIN), "Quintrel V 3.00 BETA g (64bit) ");
}

// UPDOWN_CHECK pulls a spin's value back into lo..hi, both ends included: 250 in 50..200 becomes
// 200, 10 becomes 50, and 200 stays. Gadget 900 serves because its own range is the full 32 bits,
// so every test value is stored unchanged before the check.
TEST_F(Layout, UpdownCheck) {
  struct {
    int64_t value, lo, hi, expect;
  } const cases[] = {
      {100, 50, 200, 100}, {250, 50, 200, 200}, {10, 50, 200, 50},  {50, 50, 200, 50},
      {200, 50, 200, 200}, {-5, -3, 7, -3},     {0, 1, 15, 1},      {16, 1, 15, 15},
  };
  for (const auto& c : cases) {
    SETGADGETSTATE(900, c.value);
    UPDOWN_CHECK(900, c.lo, c.hi);
    EXPECT_EQ(GETGADGETSTATE(900), c.expect) << c.value << " in " << c.lo << ".." << c.hi;
  }
}

TEST_F(Layout, SizeChanged) {
  // A resize that leaves the client size as it was changes nothing.
  IWPREV = 1155;
  IHPREV = 600;
  // SIZE_CHANGED compares the client size with IWPREV and IHPREV, which now match it. The heights
  // stay at the built 535 and 500; had the resize rule run, they would be 530 and 525.
  SIZE_CHANGED();
  EXPECT_EQ(GADGETHEIGHT(506), 535);
  EXPECT_EQ(GADGETHEIGHT(507), 500);
  // The first real resize sizes the panel and the pages by their own rule.
  IWPREV = IHPREV = 0;
  // With the remembered size zeroed, the unchanged 1155 x 600 window counts as resized. The panel
  // becomes 1155 - 552 = 603 wide and 600 - 70 = 530 high, the pages 525 high, and the new size is
  // remembered.
  SIZE_CHANGED();
  EXPECT_EQ(IWPREV, 1155);
  EXPECT_EQ(IHPREV, 600);
  EXPECT_EQ(GADGETX(506), 552);
  EXPECT_EQ(GADGETY(506), 30);
  EXPECT_EQ(GADGETWIDTH(506), 1155 - 552);
  EXPECT_EQ(GADGETHEIGHT(506), 600 - 70);
  for (int64_t id : {507, 508, 509, 510, 511}) {
    EXPECT_EQ(GADGETX(id), 0);
    EXPECT_EQ(GADGETY(id), 0);
    EXPECT_EQ(GADGETWIDTH(id), 1155 - 552) << id;
    EXPECT_EQ(GADGETHEIGHT(id), 600 - 75) << id;
  }
  // KIT_KEEP leaves the position alone. SIZE_CHANGED is called by hand after it, and the expected
  // results are a panel of 848 x 730 and pages 725 high.
  RESIZEWINDOW(HMAIN, KIT_KEEP, KIT_KEEP, 1400, 800);
  SIZE_CHANGED();
  EXPECT_EQ(GADGETWIDTH(506), 1400 - 552);
  EXPECT_EQ(GADGETHEIGHT(506), 800 - 70);
  EXPECT_EQ(GADGETHEIGHT(510), 800 - 75);
  // The toolbar, the labels and the button keep their places.
  EXPECT_EQ(GADGETX(617), 1086);
  EXPECT_EQ(GADGETY(505), 61);
  EXPECT_EQ(GADGETWIDTH(503), 550);
}

TEST_F(Layout, FreegadgetsOnlyShowsItsMessage) {
  KIT_ASKED_CLEAR();
  // The answer to the box is scripted before the call that shows it. The list was cleared just
  // above, so the size of 1 below counts only the box from FREEGADGETS.
  KIT_SCRIPT_MESSBOX(1);
  FREEGADGETS();
  ASSERT_EQ(KIT_ASKED().size(), 1u);
  EXPECT_EQ(KIT_ASKED()[0].title, "Feature to be coded");
  EXPECT_EQ(KIT_ASKED()[0].text, "freegadgets()");
  EXPECT_EQ(KIT_ASKED()[0].style, 0);
  // A toolbar button is still there after the call, so callers cannot count on FREEGADGETS to
  // release any id for reuse.
  EXPECT_TRUE(ISGADGET(600));
}

// Pins the helper on a window of its own: the sizes passed are client sizes, and the flags are the
// same three that the dialog windows carry.
TEST_F(Layout, CreateWindowIsHiddenFixedAndCentred) {
  int64_t w = CREATE_WINDOW("Probe", 10, 10, 320, 200);
  EXPECT_EQ(ISWINDOWVISIBLE(w), 0);
  EXPECT_EQ(WINDOWCLIENTWIDTH(w), 320);
  EXPECT_EQ(WINDOWCLIENTHEIGHT(w), 200);
  EXPECT_EQ(GETWINDOWTEXT(w), "Probe");
  EXPECT_EQ(GETWINDOWFLAGS(w), KW_HIDDEN | KW_FIXED | KW_CENTER);
}

// Every picture is a complete 24-bit BMP file of its size and length.
TEST(Images, BmpHeadersAndLengths) {
  IMAGES_INIT();
  // Reads little-endian whatever the host's byte order: the bytes 8E 05 give 0x058E = 1422.
  auto u16 = [](const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); };
  // The top byte is converted to unsigned before its shift, since shifting a value of 0x80 or more
  // by 24 would overflow a signed int.
  auto u32 = [](const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
  };
  for (const TIMAGEDEF& d : IMAGEDEFS) {
    SCOPED_TRACE(d.name);
    const uint8_t* b = *d.data;
    ASSERT_NE(b, nullptr);
    // File length is 54 header bytes plus 19 rows padded to a multiple of 4. Width 23 gives 69
    // padded to 72, so 72 * 19 + 54 = 1422; width 27 gives 84 * 19 + 54 = 1650. The remaining 1498
    // fits width 25, with rows of 76 bytes.
    uint32_t expect = d.width == 23 ? 1422 : d.width == 27 ? 1650 : 1498;
    EXPECT_EQ(d.height, 19);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(u32(b + 2), expect);
    EXPECT_EQ(IMAGE_LENGTH(b), expect);
    EXPECT_EQ(u16(b + 6), 0u);
    EXPECT_EQ(u16(b + 8), 0u);
    // The pixels start right after the 14-byte file header and the 40-byte info header. Readers
    // that use the fixed offset 54, as the loop below does, depend on this.
    EXPECT_EQ(u32(b + 10), 54u);
    EXPECT_EQ(u32(b + 14), 40u);
    EXPECT_EQ(u32(b + 18), static_cast<uint32_t>(d.width));
    // A positive height means that the rows are stored bottom-up, so code that looks up a pixel by
    // its screen position must count rows from the end.
    EXPECT_EQ(u32(b + 22), 19u);
    EXPECT_EQ(u16(b + 26), 1u);
    EXPECT_EQ(u16(b + 28), 24u);
    EXPECT_EQ(u32(b + 30), 0u);
    EXPECT_EQ(u32(b + 34), expect - 54);
    // The two resolution fields and the two palette counts, all zero in these files.
    for (int at : {38, 42, 46, 50}) EXPECT_EQ(u32(b + at), 0u);
    // Row padding bytes are zero; the picture is not one flat colour.
    uint32_t rowbytes = (static_cast<uint32_t>(d.width) * 3 + 3) / 4 * 4;
    // Counts the pixels that differ from the first stored one, not the number of different
    // colours. A two-coloured picture passes if more than 20 pixels differ.
    int colours = 0;
    uint32_t first = b[54] | b[55] << 8 | b[56] << 16;
    for (uint32_t y = 0; y < 19; y++) {
      const uint8_t* row = b + 54 + y * rowbytes;
      // Runs over the padding only: 3 bytes a row for widths 23 and 27, 1 byte for width 25.
      for (uint32_t k = static_cast<uint32_t>(d.width) * 3; k < rowbytes; k++) EXPECT_EQ(row[k], 0);
      for (int x = 0; x < d.width; x++) {
        uint32_t c = row[x * 3] | row[x * 3 + 1] << 8 | row[x * 3 + 2] << 16;
        if (c != first) colours++;
      }
    }
    EXPECT_GT(colours, 20);
  }
  // The pictures differ from one another.
  for (int i = 0; i < IMAGECOUNT; i++)
    for (int j = i + 1; j < IMAGECOUNT; j++)
      if (IMAGEDEFS[i].width == IMAGEDEFS[j].width) {
        // The explicit length keeps zero bytes from ending the strings. 1422 is the shortest file
        // length, so no picture is read past its end; for the wider ones this compares the leading
        // part. Pairs of unequal width are skipped because their headers already differ.
        EXPECT_NE(std::string(reinterpret_cast<const char*>(*IMAGEDEFS[i].data), 1422),
                  std::string(reinterpret_cast<const char*>(*IMAGEDEFS[j].data), 1422))
            << IMAGEDEFS[i].name << " " << IMAGEDEFS[j].name;
      }
}

TEST(Images, RegisteredWithTheKit) {
  KIT_RESET();
  IMAGES_REGISTER();
  for (const TIMAGEDEF& d : IMAGEDEFS) {
    SCOPED_TRACE(d.name);
    // The picture is looked up by its data address, so IMAGES_REGISTER has to come first. ASSERT
    // ends the test on a zero handle, before the size queries use it.
    int64_t img = CATCH_IMAGE(*d.data);
    ASSERT_NE(img, 0);
    EXPECT_EQ(IMAGEWIDTH(img), d.width);
    EXPECT_EQ(IMAGEHEIGHT(img), d.height);
  }
}

}  // namespace
