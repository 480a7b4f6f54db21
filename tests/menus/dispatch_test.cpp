// Command dispatch: every id of the toolbar, the main window, the popup
// menus and the dialog windows reaches its action or the fallback box; the
// small actions of the dispatchers; run commands and data views taken only
// at a handled stop.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "menufix.h"
#include "sview/sview.h"
#include "ui/images.h"

namespace {

std::set<int64_t> Range(int64_t a, int64_t b) {
  std::set<int64_t> s;
  for (int64_t i = a; i <= b; i++) s.insert(i);
  return s;
}
void Add(std::set<int64_t>& s, const std::set<int64_t>& more) { s.insert(more.begin(), more.end()); }

// Every id there is: the main window and toolbar, the menu items and the
// last-executables popup, the dialog windows and the attach window.
std::set<int64_t> AllGadgetIds() {
  std::set<int64_t> s = {330, 331, 332};
  Add(s, Range(500, 503));
  Add(s, Range(505, 511));
  Add(s, Range(600, 613));
  Add(s, Range(615, 623));
  Add(s, Range(800, 869));
  Add(s, Range(870, 900));
  Add(s, Range(910, 938));
  Add(s, Range(940, 966));
  Add(s, Range(970, 982));
  Add(s, Range(990, 995));
  Add(s, {1400});
  Add(s, Range(1402, 1405));
  Add(s, Range(1500, 1509));
  return s;
}
std::set<int64_t> AllMenuIds() {
  std::set<int64_t> s = Range(1000, 1015);
  Add(s, Range(1050, 1073));
  Add(s, Range(1100, 1106));
  Add(s, {1150, 1151});
  Add(s, Range(1200, 1211));
  Add(s, Range(1250, 1261));
  Add(s, Range(1300, 1308));
  Add(s, Range(1350, 1359));
  return s;
}

// Ids that no dispatcher owns.
std::set<int64_t> Unowned() {
  std::set<int64_t> s = {1000, 1209, 1210, 609, 914, 915, 958, 959, 960, 962, 963, 964, 982};
  // Click-reporting labels, and gadgets that report nothing of use.
  Add(s, {1500, 1504, 1506, 864, 975, 976, 977, 990, 991, 1403});
  Add(s, Range(870, 880));
  Add(s, {332, 910, 918, 920, 923, 924, 925, 926, 927, 943, 949, 956, 961, 965, 966});
  return s;
}

// Ids whose feature comes with later work: the fallback box for now.
std::set<int64_t> Later() {
  std::set<int64_t> s = Range(1001, 1008);  // breakpoints
  Add(s, {1012, 1013, 1257, 1259, 1260, 612, 615});  // tools, chooser, attach
  Add(s, {1050, 1069, 511, 940, 942, 957});  // dump
  Add(s, Range(944, 948));
  Add(s, Range(950, 955));
  Add(s, Range(1052, 1057));  // break on value, conditional breakpoint
  Add(s, Range(618, 623));
  Add(s, Range(800, 863));
  Add(s, {866, 867, 993, 994});
  Add(s, {1058});  // array window
  Add(s, Range(881, 885));
  Add(s, Range(887, 900));
  Add(s, {1060});  // show/expand
  Add(s, Range(970, 974));
  Add(s, Range(978, 981));
  Add(s, {1061, 1062, 1300, 1301, 1302, 1306, 1307, 1308});  // watches
  Add(s, {1063, 1150, 1151, 1201});  // procedure list
  Add(s, Range(1200, 1208));  // threads and call chain
  Add(s, {1211, 1400});
  Add(s, {1404});               // attach window "Get ID"
  Add(s, {1502, 1503, 1505});   // value editing
  return s;
}

// Posts one event and returns the boxes it opened.
std::vector<TKITASK> Post(int code, int64_t id) {
  KIT_ASKED_CLEAR();
  KIT_POST_EVENT(code, HMAIN, id);
  MENUS_DRAIN();
  return KIT_ASKED();
}

bool IsFallbackOf(const TKITASK& a, int64_t id) {
  return a.kind == 1 && a.title == FALLBACKTITLE && a.text == FALLBACKTEXT + std::to_string(id) &&
         a.style == 0;
}

class MenusDispatch : public MenusTest {};

TEST_F(MenusDispatch, EveryIdReachesItsOwnerOrTheFallback) {
  std::set<int64_t> fallback = Unowned();
  Add(fallback, Later());
  struct {
    int code;
    std::set<int64_t> ids;
  } const groups[] = {{KEV_GADGET, AllGadgetIds()},
                      {KEV_MENU, AllMenuIds()},
                      // The shortcut ids of the run commands come as menu events.
                      {KEV_MENU, Range(600, 608)}};
  int owned = 0, fell = 0;
  for (const auto& g : groups) {
    for (int64_t id : g.ids) {
      SCOPED_TRACE("id " + std::to_string(id) + " event " + std::to_string(g.code));
      std::vector<TKITASK> asked = Post(g.code, id);
      int n = 0;
      for (const TKITASK& a : asked) n += a.title == FALLBACKTITLE;
      if (fallback.count(id)) {
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(IsFallbackOf(asked[0], id)) << asked[0].title << " / " << asked[0].text;
        fell++;
      } else {
        EXPECT_EQ(n, 0);
        owned++;
      }
      // Windows an action showed are hidden again for the next id.
      for (int64_t w : KIT_WINDOWS())
        if (w != HMAIN) HIDEWINDOW(w, 1);
    }
  }
  EXPECT_GT(owned, 100);
  EXPECT_GT(fell, 100);
}

TEST_F(MenusDispatch, MessagesOfUnfinishedItems) {
  struct {
    int64_t id;
    const char* title;
    const char* text;
  } const cases[] = {
      {1010, "Feature not yet implemented", "var_tip(WATCHED)"},
      {1064, "Feature not yet implemented", "char_sh(htviewvar)"},
      {1100, "Feature not yet implemented", "array_tracking(poption-MNTRCKIDX0)"},
      {1101, "Feature not yet implemented", "array_tracking(poption-MNTRCKIDX0)"},
      {1102, "Feature not yet implemented", "array_tracking(poption-MNTRCKIDX0)"},
      {1103, "Feature not yet implemented", "array_tracking(poption-MNTRCKIDX0)"},
      {1104, "Feature not yet implemented", "array_tracking(poption-MNTRCKIDX0)"},
      {1105, "Feature not yet implemented", "array_tracking(poption-MNTRCKIDX0)"},
      {1106, "Feature not yet implemented", "array_tracking(poption-MNTRCKIDX0)"},
      {1304, "Feature not yet implemented", "shwexp_new(htviewwch)"},
      {1305, "Feature not yet implemented", "edit_box"},
      {1253, "Help file", "feature not implemented"},
  };
  for (const auto& c : cases) {
    std::vector<TKITASK> asked = Post(KEV_MENU, c.id);
    ASSERT_EQ(asked.size(), 1u) << c.id;
    EXPECT_EQ(asked[0].title, c.title) << c.id;
    EXPECT_EQ(asked[0].text, c.text) << c.id;
    EXPECT_EQ(asked[0].style, 0) << c.id;
  }
  // F1 and "Expand one thread" as a user reaches them (the threads popup is
  // greyed while nothing is loaded).
  PRUN = 1;
  MENU_ENABLE();
  KIT_ASKED_CLEAR();
  ASSERT_EQ(KIT_USER_KEY(HMAIN, 0, KKEY_F1), 1);
  KIT_USER_MENU(HMENUTHD, 1209);
  MENUS_DRAIN();
  ASSERT_EQ(KIT_ASKED().size(), 2u);
  EXPECT_EQ(KIT_ASKED()[0].title, "Help file");
  EXPECT_TRUE(IsFallbackOf(KIT_ASKED()[1], 1209));
}

TEST_F(MenusDispatch, CompileInfoAndFastTimer) {
  EXPECT_TRUE(Post(KEV_MENU, 1252).empty());
  COMPILERVERSION = "FreeBASIC 1.10.1 (gas64)";
  std::vector<TKITASK> a = Post(KEV_MENU, 1252);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].title, "Compiler version");
  EXPECT_EQ(a[0].text, "Debuggee compiled by FreeBASIC 1.10.1 (gas64)");
  struct {
    double v;
    const char* text;
  } const timers[] = {{0, "Elapsed Time : 0"}, {1.5, "Elapsed Time : 1.5"},
                      {123456.7890123, "Elapsed Time : 123456.7890123"}};
  for (const auto& t : timers) {
    FASTTIMER = t.v;
    a = Post(KEV_MENU, 1261);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].title, "Fast run timer");
    EXPECT_EQ(a[0].text, t.text);
  }
}

TEST_F(MenusDispatch, LogWindowShownAndCleared) {
  VLOG = "main\r\n    a <long>=1\r\n";
  EXPECT_TRUE(Post(KEV_MENU, 1254).empty());
  EXPECT_EQ(ISWINDOWVISIBLE(HLOGBX), 1);
  EXPECT_EQ(GETGADGETTEXT(330), VLOG);
  // No keeps the text.
  KIT_SCRIPT_MESSBOX(7);
  std::vector<TKITASK> a = Post(KEV_MENU, 1255);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].title, "Reset log");
  EXPECT_EQ(a[0].text, "Are you sure ?");
  EXPECT_EQ(a[0].style, 4);
  EXPECT_EQ(VLOG, "main\r\n    a <long>=1\r\n");
  EXPECT_EQ(GETGADGETTEXT(330), VLOG);
  KIT_SCRIPT_MESSBOX(6);
  Post(KEV_MENU, 1255);
  EXPECT_EQ(VLOG, "");
  EXPECT_EQ(GETGADGETTEXT(330), "");
}

TEST_F(MenusDispatch, ToolsPopupEnablesTheLogItemsByLineCount) {
  SETSTATEMENU(HMENUTOOLS, 1254, 1);
  SETSTATEMENU(HMENUTOOLS, 1255, 1);
  SETGADGETTEXT(330, "");
  KIT_SET_MOUSE(300, 200);
  // An empty editor still counts one line.
  EXPECT_TRUE(Post(KEV_GADGET, 611).empty());
  EXPECT_EQ(KIT_LAST_POPUP(), HMENUTOOLS);
  EXPECT_EQ(GETSTATEMENU(HMENUTOOLS, 1254), 0);
  EXPECT_EQ(GETSTATEMENU(HMENUTOOLS, 1255), 0);
}

TEST_F(MenusDispatch, LastExecutablesPopup) {
  KIT_SET_MOUSE(900, 40);
  struct {
    std::vector<int> filled;
    std::vector<int64_t> ids;  // 0: separator
  } const cases[] = {
      {{0, 3, 7}, {1350, 0, 1353, 1357}},
      {{3, 7}, {1353, 1357}},
      {{0}, {1350, 0}},
      {{}, {}},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1350, 0, 1351, 1352, 1353, 1354, 1355, 1356, 1357, 1358, 1359}},
  };
  int64_t previous = 0;
  for (const auto& c : cases) {
    for (int n = 0; n <= EXEMAX; n++) SAVEXE[n].clear();
    for (int n : c.filled) SAVEXE[n] = "/home/user/exe" + std::to_string(n);
    EXPECT_TRUE(Post(KEV_GADGET, 616).empty());
    ASSERT_NE(HMENUEXE, 0);
    EXPECT_EQ(KIT_LAST_POPUP(), HMENUEXE);
    // Made anew each time; the previous one is gone.
    if (previous) {
      EXPECT_NE(HMENUEXE, previous);
      EXPECT_EQ(ISMENU(previous), 0);
    }
    previous = HMENUEXE;
    std::vector<TKITMENUROW> rows = KIT_MENU_ROWS(HMENUEXE);
    ASSERT_EQ(rows.size(), c.ids.size());
    for (size_t i = 0; i < rows.size(); i++) {
      if (c.ids[i] == 0) {
        EXPECT_TRUE(rows[i].separator) << i;
        continue;
      }
      EXPECT_EQ(rows[i].id, c.ids[i]);
      EXPECT_EQ(rows[i].label, SAVEXE[c.ids[i] - 1350]);
    }
  }
}

TEST_F(MenusDispatch, UpdateSwitchSwapsImageAndFlag) {
  ASSERT_EQ(FLAGUPDATE, 1);
  ASSERT_EQ(GETIMAGEGADGET(617), CATCH_IMAGE(BUTUPDATE));
  testing::internal::CaptureStdout();
  for (int round = 0; round < 2; round++) {
    EXPECT_TRUE(Post(KEV_GADGET, 617).empty());
    EXPECT_EQ(FLAGUPDATE, 0);
    EXPECT_EQ(GETIMAGEGADGET(617), CATCH_IMAGE(BUTNOUPDATE));
    EXPECT_TRUE(Post(KEV_GADGET, 617).empty());
    EXPECT_EQ(FLAGUPDATE, 1);
    EXPECT_EQ(GETIMAGEGADGET(617), CATCH_IMAGE(BUTUPDATE));
    // While the program runs the redraw waits for the next stop: nothing is
    // asked of the debug thread.
    PRUN = 1;
    RUNTYPE = RTRUN;
  }
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("refused"), std::string::npos) << out;
}

TEST_F(MenusDispatch, SourceInformation) {
  std::vector<TKITASK> a = Post(KEV_GADGET, 500);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].title, "");
  EXPECT_EQ(a[0].text, "\rdate=\rsize=");
  EXPECT_EQ(a[0].style, 0);
  SOURCE[2] = "/home/user/prog/module.bas";
  SRCNAME[2] = "module.bas";
  SRCDISPLAYED = 2;
  a = Post(KEV_GADGET, 500);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].title, "module.bas");
  EXPECT_EQ(a[0].text, "/home/user/prog/module.bas\rdate=\rsize=");
  SRCDISPLAYED = 0;
  SOURCE[2].clear();
  SRCNAME[2].clear();
}

TEST_F(MenusDispatch, PageChangeHidesTheDumpSettings) {
  for (int64_t page : {0, 1, 2, 3, 4}) {
    HIDEWINDOW(HDUMPBX, 0);
    PANELGADGETSETCURSEL(506, page);
    EXPECT_TRUE(Post(KEV_GADGET, 506).empty()) << page;
    EXPECT_EQ(ISWINDOWVISIBLE(HDUMPBX), 0) << page;
    EXPECT_EQ(PANELGADGETGETCURSEL(506), page);
  }
  PANELGADGETSETCURSEL(506, 0);
}

TEST_F(MenusDispatch, SettingsWindowTakesTheCommandLine) {
  CMDEXE[0] = "-v input.txt";
  EXPECT_TRUE(Post(KEV_MENU, 1251).empty());
  EXPECT_EQ(ISWINDOWVISIBLE(HSETTINGS), 1);
  EXPECT_EQ(GETGADGETTEXT(921), "-v input.txt");
  HIDEWINDOW(HSETTINGS, 1);
}

TEST_F(MenusDispatch, CollapseAndExpandOfTheVariablesTree) {
  int64_t a = ADDTREEVIEWITEM(507, "main", 0, 0, -1, 0);
  int64_t b = ADDTREEVIEWITEM(507, "T <udt>", 0, 0, -1, a);
  int64_t c = ADDTREEVIEWITEM(507, "f <long>=1", 0, 0, -1, b);
  int64_t d = ADDTREEVIEWITEM(507, "g <long>=2", 0, 0, -1, c);
  int64_t e = ADDTREEVIEWITEM(507, "other", 0, 0, -1, 0);
  int64_t f = ADDTREEVIEWITEM(507, "x <long>=3", 0, 0, -1, e);
  ADDTREEVIEWITEM(507, "y <long>=4", 0, 0, -1, f);
  // Nothing selected: the item commands do nothing.
  Post(KEV_MENU, 1071);
  EXPECT_EQ(ISTREEVIEWITEMEXPANDED(507, a), 0);
  SETSELECTTREEVIEWITEM(507, b);
  COLLAPSETREEVIEWITEMALL(507, 0);
  Post(KEV_MENU, 1071);  // b with all its descendants
  EXPECT_EQ(ISTREEVIEWITEMEXPANDED(507, b), 1);
  EXPECT_EQ(ISTREEVIEWITEMEXPANDED(507, c), 1);
  EXPECT_EQ(ISTREEVIEWITEMEXPANDED(507, e), 0);
  Post(KEV_MENU, 1070);  // b only
  EXPECT_EQ(ISTREEVIEWITEMEXPANDED(507, b), 0);
  Post(KEV_MENU, 1073);
  for (int64_t i : {a, b, c, e, f}) EXPECT_EQ(ISTREEVIEWITEMEXPANDED(507, i), 1) << i;
  Post(KEV_MENU, 1072);
  for (int64_t i : {a, b, c, e, f}) EXPECT_EQ(ISTREEVIEWITEMEXPANDED(507, i), 0) << i;
  (void)d;
  EXPECT_TRUE(KIT_ASKED().empty());
}

TEST_F(MenusDispatch, ListAndCopyOfTheVariablesTree) {
  int64_t a = ADDTREEVIEWITEM(507, "main", 0, 0, -1, 0);
  int64_t b = ADDTREEVIEWITEM(507, "first", 0, 0, -1, a);
  ADDTREEVIEWITEM(507, "inner", 0, 0, -1, b);
  ADDTREEVIEWITEM(507, "second", 0, 0, -1, a);
  SETSELECTTREEVIEWITEM(507, b);
  struct {
    int64_t id;
    bool clipboard;
    bool all;
  } const cases[] = {{1067, false, true}, {1068, false, false}, {1065, true, true}, {1066, true, false}};
  for (const auto& c : cases) {
    VLOG.clear();
    SETCLIPBOARDTEXT("");
    Post(KEV_MENU, c.id);
    std::string text = c.clipboard ? GETCLIPBOARDTEXT() : VLOG;
    EXPECT_NE(text.find("inner"), std::string::npos) << c.id << ": " << text;
    EXPECT_EQ(text.find("second") != std::string::npos, c.all) << c.id << ": " << text;
    EXPECT_EQ((c.clipboard ? VLOG : GETCLIPBOARDTEXT()).empty(), true) << c.id;
  }
}

TEST_F(MenusDispatch, FindWindowOnlyWithSources) {
  HIDEWINDOW(HFINDTEXTBX, 1);
  EXPECT_TRUE(Post(KEV_MENU, 1011).empty());
  EXPECT_EQ(ISWINDOWVISIBLE(HFINDTEXTBX), 0);
  // Ctrl+F with sources loaded and a selection in the view.
  SOURCENB = 0;
  FTEXT = 12;
  SETGADGETTEXT(1507, "old");
  static const char text[] = "dim as integer counter\nprint counter\n";
  SCI_SEND(HSCINT, SCI_SETTEXT, 0, reinterpret_cast<intptr_t>(text));
  SCI_SEND(HSCINT, SCI_SETSEL, 15, 22);
  ASSERT_EQ(KIT_USER_KEY(HMAIN, KMOD_CTRL, 'f'), 1);
  MENUS_DRAIN();
  EXPECT_EQ(ISWINDOWVISIBLE(HFINDTEXTBX), 1);
  EXPECT_EQ(GETGADGETTEXT(1507), "counter");
  EXPECT_EQ(GETFOCUS(), 1507);
  EXPECT_EQ(FTEXT, -1);
  EXPECT_TRUE(KIT_ASKED().empty());
  SOURCENB = -1;
  HIDEWINDOW(HFINDTEXTBX, 1);
}

// ---------------------------------------------------------------------------
// The About box and its page.

class MenusAbout : public MenusDispatch {
 protected:
  void SetUp() override {
    MenusDispatch::SetUp();
    dir_ = testing::TempDir() + "menus_about_" + std::to_string(getpid());
    std::filesystem::create_directories(dir_);
    out_ = dir_ + "/args";
    std::filesystem::remove(out_);
    // A stand-in for the browser: it writes its argument count and its
    // arguments, one a line.
    std::string fake = dir_ + "/" + ABOUTBROWSER;
    std::ofstream(fake) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > " << out_
                        << ".tmp && mv " << out_ << ".tmp " << out_ << "\n";
    chmod(fake.c_str(), 0755);
    const char* path = getenv("PATH");
    oldpath_ = path ? path : "";
    setenv("PATH", (dir_ + ":" + oldpath_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", oldpath_.c_str(), 1);
    std::filesystem::remove_all(dir_);
    MenusDispatch::TearDown();
  }
  // What the stand-in was given, "" when it did not run within the time.
  std::string Args(int ms) {
    for (int i = 0; i < ms / 20; i++) {
      std::ifstream f(out_);
      if (f) {
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "";
  }
  std::string dir_, out_, oldpath_;
};

TEST_F(MenusAbout, YesOpensThePageNoDoesNothing) {
  KIT_SCRIPT_MESSBOX(7);
  std::vector<TKITASK> a = Post(KEV_MENU, 1250);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].title, "QUINTREL (64bit) ");
  EXPECT_EQ(a[0].style, 4);
  const std::string tail = std::string("Select YES for accessing to the dedicated page on the forum\r") + ABOUTPAGE;
  ASSERT_GE(a[0].text.size(), tail.size());
  EXPECT_EQ(a[0].text.substr(a[0].text.size() - tail.size()), tail);
  EXPECT_NE(a[0].text.find("Quintrel"), std::string::npos);
  EXPECT_NE(a[0].text.find("Version 3.00 BETA g"), std::string::npos);
  EXPECT_EQ(Args(500), "");

  KIT_SCRIPT_MESSBOX(6);
  Post(KEV_MENU, 1250);
  // One argument, the page, as given: no shell came in between.
  EXPECT_EQ(Args(5000), std::string("1\n") + ABOUTPAGE + "\n");
}

// ---------------------------------------------------------------------------
// Run commands and data views by state.

// The run keys, but halt (it signals a running program's debug thread).
const int RUNKEYS[] = {KKEY_F2, KKEY_F3, KKEY_F4, KKEY_F6, KKEY_F7, KKEY_F8, KKEY_F9, KKEY_F10};

class MenusGuard : public MenusDispatch {
 protected:
  void SetUp() override {
    MenusDispatch::SetUp();
    // One line in one procedure, not its epilog.
    LINENB = 1;
    RLINE[1].adr = 0x401000;
    RLINE[1].line = 3;
    PROC[1].db = 0x400f00;
    PROC[1].epiladr = 0x401100;
    RLINECUR = 1;
    PROCSV = 1;
  }
  void TearDown() override {
    RLINE[1] = TRLINE{};
    PROC[1] = TPROC{};
    MenusDispatch::TearDown();
  }
  // A program loaded, the buttons set for `mode` after a stop.
  void Loaded(int64_t mode) {
    PRUN = 1;
    SHORTCUT_ENABLE();
    RUNTYPE = RTSTEP;
    BUT_ENABLE();
    RUNTYPE = mode;
    BUT_ENABLE();
  }
  // Presses a key; the boxes it opened.
  std::vector<TKITASK> Press(int key) {
    KIT_ASKED_CLEAR();
    KIT_USER_KEY(HMAIN, 0, key);
    MENUS_DRAIN();
    return KIT_ASKED();
  }
};

TEST_F(MenusGuard, RunKeysDoNothingOutsideAHandledStop) {
  struct {
    const char* name;
    int64_t mode;
    int32_t parked;
    int64_t event;  // a report waiting to be taken
    bool killable;  // the kill button stays usable
  } const cases[] = {
      {"running to cursor", RTRUN, PKRUN, 0, true},
      {"released", RTFREE, PKRUN, 0, true},
      {"auto stepping", RTAUTO, PKRUN, 0, false},
      {"auto stepping, paused at a stop", RTAUTO, PKSTOP, 0, false},
      {"stepping one line", RTSTEP, PKRUN, 0, true},
      {"first stop", RTSTEP, PKFIRST, 0, true},
      {"stop not yet handled", RTSTEP, PKSTOP, 1, true},
      {"terminated", RTEND, PKRUN, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded(c.mode);
    BRKOL[0].type = BPCURSOR;
    std::unique_ptr<TPARKED> parked;
    if (c.parked == PKSTOP) parked = std::make_unique<TPARKED>();
    PARKED = c.parked;
    DEBUGEVENT = c.event;
    // As after a handled stop: only the state named refuses.
    STOPWAITING = true;
    testing::internal::CaptureStdout();
    for (int key : RUNKEYS) {
      HIDEWINDOW(HCCHAINBX, 0);
      KIT_SCRIPT_MESSBOX(7);
      std::vector<TKITASK> a = Press(key);
      KIT_SCRIPT_CLEAR();
      EXPECT_EQ(ISWINDOWVISIBLE(HCCHAINBX), 1) << key;
      if (key == KKEY_F10 && c.killable) {
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0].title, "Kill current running Program ?");
      } else {
        EXPECT_TRUE(a.empty()) << key << " " << (a.empty() ? "" : a[0].title);
      }
    }
    // Data views wait for a stop too.
    for (int64_t id : {1014, 1059, 1303, 1051}) EXPECT_TRUE(Post(KEV_MENU, id).empty()) << id;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("exec_order refused"), std::string::npos) << out;
    if (parked) {
      EXPECT_TRUE(parked->Commands().empty());
    }
    DEBUGEVENT = 0;
    parked.reset();
  }
  // Nothing loaded: the keys are not bound, and their events alone do nothing.
  RUNSTATE_CLEAR();
  RUNTYPE = RTEND;
  SHORTCUT_ENABLE();
  BUT_ENABLE();
  for (int key : RUNKEYS) EXPECT_EQ(KIT_USER_KEY(HMAIN, 0, key), 0) << key;
  for (int64_t id = 600; id <= 610; id++) {
    HIDEWINDOW(HCCHAINBX, 0);
    EXPECT_TRUE(Post(KEV_MENU, id).empty() || id == 609) << id;
    EXPECT_EQ(ISWINDOWVISIBLE(HCCHAINBX), 1) << id;
  }
  EXPECT_EQ(GETSTATUSBARFIELD(332, 0), "Terminated");
}

TEST_F(MenusGuard, RunKeysActAtAHandledStop) {
  TPARKED parked;
  Loaded(RTSTEP);
  // The commands that hide the call-chain window when they are taken.
  for (int key : {KKEY_F2, KKEY_F3, KKEY_F4, KKEY_F6, KKEY_F7, KKEY_F8}) {
    SCOPED_TRACE(key);
    RUNTYPE = RTSTEP;
    BUT_ENABLE();
    parked.Park();
    DEBUGEVENT = 0;
    STOPWAITING = true;
    HIDEWINDOW(HCCHAINBX, 0);
    KIT_SCRIPT_MESSBOX(7);
    std::vector<TKITASK> a = Press(key);
    KIT_SCRIPT_CLEAR();
    EXPECT_EQ(ISWINDOWVISIBLE(HCCHAINBX), 0);
    EXPECT_EQ(FALLBACKS(), 0);
    // A step resumes the program.
    if (key == KKEY_F2) {
      std::vector<int64_t> cmds = parked.Commands();
      ASSERT_FALSE(cmds.empty());
      EXPECT_EQ(cmds.back(), KPT_CONTALL);
    }
  }
  // Kill asks first.
  RUNTYPE = RTSTEP;
  BUT_ENABLE();
  parked.Park();
  STOPWAITING = true;
  KIT_SCRIPT_MESSBOX(7);
  std::vector<TKITASK> a = Press(KKEY_F10);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].title, "Kill current running Program ?");
  EXPECT_EQ(a[0].style, 4);
  EXPECT_EQ(AFTERKILLED, -1);
  // Every request went to a parked debug thread.
  EXPECT_EQ(parked.Unparked(), 0);
}

TEST_F(MenusGuard, DataViewsAtAHandledStop) {
  TPARKED parked;
  Loaded(RTSTEP);
  STOPWAITING = true;
  // Registers: one request, and the text window.
  HIDEWINDOW(HEDITORBX, 1);
  EXPECT_TRUE(Post(KEV_MENU, 1014).empty());
  std::vector<int64_t> cmds = parked.Commands();
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0], KPT_GETREGS);
  EXPECT_EQ(ISWINDOWVISIBLE(HEDITORBX), 1);
  // Nothing selected: only the selection's own message.
  for (int64_t id : {1059, 1051}) {
    std::vector<TKITASK> a = Post(KEV_MENU, id);
    ASSERT_EQ(a.size(), 1u) << id;
    EXPECT_NE(a[0].title.find("Variable selection error"), std::string::npos) << a[0].title;
  }
  // A variable selected: editing it is later work.
  int64_t item = ADDTREEVIEWITEM(507, "a <long>=1", 0, 0, -1, 0);
  VRRNB = 1;
  VRR[1].treeitem = item;
  VRR[1].adr = 0x404000;
  VRR[1].decl = 1;
  SETSELECTTREEVIEWITEM(507, item);
  std::vector<TKITASK> a = Post(KEV_MENU, 1051);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_TRUE(IsFallbackOf(a[0], 1051));
  VRR[1] = TVRR{};
  VRRNB = 0;
  EXPECT_EQ(parked.Unparked(), 0);
}

}  // namespace
