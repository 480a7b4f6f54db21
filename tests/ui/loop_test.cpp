// The start-up sequence and the routing of the event loop, on the kit model.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "uifix.h"
#include "control/channel.h"

namespace {

// Every test here drives the user interface in-process: SetUp starts it afresh, the test queues
// user actions through the kit, and UI_DRAIN runs the handlers. The results are read back from the
// program's own globals, the gadgets and the recorded message boxes.
class Loop : public ::testing::Test {
 protected:
  void SetUp() override {
    UI_START();
    KIT_ASKED_CLEAR();
    KIT_SCRIPT_CLEAR();
  }
  // These globals outlive a test, so a run state, a pending kill action or a dump address left
  // behind would change how the next test's events are routed. Other globals a test changes must
  // be put back by that test.
  void TearDown() override {
    PRUN = 0;
    RUNTYPE = RTNONE;
    AFTERKILLED = -1;
    DUMPADR = 0;
  }
};

TEST_F(Loop, StartupWithoutArgumentsIsReadyAndEmpty) {
  EXPECT_EQ(GETSTATUSBARFIELD(332, 0), "Ready");
  EXPECT_EQ(GETSTATUSBARTOOLTIP(332, 0), "Ready");
  EXPECT_EQ(FONTNAME, "Courier new");
  EXPECT_EQ(SLASH, "/");
  // The debugger runs inside the test process, so its recorded pid is the test's own.
  EXPECT_EQ(DBGPID, getpid());
  EXPECT_EQ(UDT[1].name, "long");
  EXPECT_EQ(UDT[16].name, "Boolean");
  EXPECT_EQ(PRUN, 0);
  EXPECT_EQ(RUNTYPE, RTNONE);
  EXPECT_EQ(SOURCENB, -1);
  EXPECT_EQ(THREADNB, -1);
  EXPECT_EQ(SHWEXP.free, 1);
  EXPECT_TRUE(CMDARGS.empty());
  EXPECT_TRUE(KIT_ASKED().empty());
  // The channel's mutex exists.
  ASSERT_EQ(pthread_mutex_trylock(&BLOCKER), 0);
  // The trylock above took the mutex; keeping it would leave it locked for whatever uses it later
  // in this process.
  pthread_mutex_unlock(&BLOCKER);
  // Only the main window is shown.
  for (int64_t w : {HLOGBX, HEDITORBX, HEDITBX, HFINDTEXTBX, HINDEXBX, HBRKBX, HBRKVBX, HBPCONDBX,
                    HCCHAINBX, HSHWEXPBX, HDUMPBX, HSETTINGS})
    EXPECT_EQ(ISWINDOWVISIBLE(w), 0) << GETWINDOWTEXT(w);
  EXPECT_EQ(ISWINDOWVISIBLE(HMAIN), 1);
}

// Each case sets CMDARGS and calls the launch directly, without going through the start-up. A
// refusal must give exactly one message and leave PRUN at 0.
TEST_F(Loop, CommandLineRefusals) {
  struct {
    std::string arg;
    const char* title;
    std::string text;
  } cases[4];
  char self[4096];
  // readlink does not terminate the string, so the returned length n is what bounds it in both
  // uses below.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  std::string dir(self, static_cast<size_t>(n));
  dir = dir.substr(0, dir.rfind('/'));
  // A bare name is looked up beside the debugger, not in the current folder.
  cases[0] = {"no_such_prog_q", "File as parameter", "File =" + dir + "/no_such_prog_q doesn't exist"};
  std::string elf32 = testing::TempDir() + "ui_elf32";
  if (FILE* f = std::fopen(elf32.c_str(), "wb")) {
    // Seven bytes are enough: the ELF magic, then the class byte, where 1 means 32-bit. The
    // literal is split because "\x7fELF" would take the E as a further hex digit.
    std::fwrite("\x7f" "ELF\x01\x01\x01", 1, 7, f);
    std::fclose(f);
  }
  cases[1] = {elf32, "Quintrel 64bit", "can not be used for debugging 32bit exe..."};
  // A file without any header gets the same refusal as a 32-bit one.
  std::string empty = testing::TempDir() + "ui_empty";
  std::fclose(std::fopen(empty.c_str(), "wb"));
  cases[2] = {empty, "Quintrel 64bit", "can not be used for debugging 32bit exe..."};
  // A FIFO is refused at once, never waited for.
  std::string fifo = testing::TempDir() + "ui_fifo_" + std::to_string(getpid());
  // mkfifo fails if the name exists, so a leftover from an earlier run with the same pid has to go
  // first.
  unlink(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  cases[3] = {fifo, "Quintrel 64bit", "can not be used for debugging 32bit exe..."};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    KIT_ASKED_CLEAR();
    CMDARGS = {c.arg};
    EXTERNAL_LAUNCH();
    ASSERT_EQ(KIT_ASKED().size(), 1u);
    EXPECT_EQ(KIT_ASKED()[0].title, c.title);
    EXPECT_EQ(KIT_ASKED()[0].text, c.text);
    EXPECT_EQ(PRUN, 0);
  }
  // A 64-bit executable passes the check without a message (its launch is
  // the run control's, tested with the real programs).
  KIT_ASKED_CLEAR();
  EXPECT_EQ(CHECK_BITNESS(std::string(self, static_cast<size_t>(n))), -1);
  EXPECT_TRUE(KIT_ASKED().empty());
  CMDARGS.clear();
  unlink(fifo.c_str());
}

TEST_F(Loop, StartupPassesTheArguments) {
  // argv holds pointers to writable char, which string literals do not convert to, hence the
  // arrays. The null entry closes the list as it does for main.
  static char a0[] = "quintrel", a1[] = "no_such_prog_q", a2[] = "-x", a3[] = "y";
  static char* argv[] = {a0, a1, a2, a3, nullptr};
  // SetUp has already started the interface once, so the kit is reset before STARTUP builds it
  // again.
  KIT_RESET();
  KIT_ASKED_CLEAR();
  STARTUP(4, argv);
  // Four entries less the program name leave three, and the first of them is taken as the file to
  // launch, which the message confirms.
  ASSERT_EQ(CMDARGS.size(), 3u);
  EXPECT_EQ(CMDARGS[0], "no_such_prog_q");
  ASSERT_EQ(KIT_ASKED().size(), 1u);
  EXPECT_EQ(KIT_ASKED()[0].title, "File as parameter");
  // The loop is entered in every case: the start-up has finished.
  EXPECT_EQ(GETSTATUSBARFIELD(332, 0), "Ready");
  CMDARGS.clear();
}

TEST_F(Loop, CloseOnADialogHidesItAndKeepsIt) {
  HIDEWINDOW(HBRKBX, 0);
  // This text serves as a marker: finding it again after the close and the second showing proves
  // that the window was hidden and not rebuilt.
  SETGADGETTEXT(840, "1 main.bas line 12");
  KIT_USER_CLOSE(HBRKBX);
  UI_DRAIN();
  EXPECT_EQ(ISWINDOW(HBRKBX), 1);
  EXPECT_EQ(ISWINDOWVISIBLE(HBRKBX), 0);
  HIDEWINDOW(HBRKBX, 0);
  EXPECT_EQ(GETGADGETTEXT(840), "1 main.bas line 12");
  EXPECT_TRUE(KIT_ASKED().empty());
  // The text windows too.
  HIDEWINDOW(HLOGBX, 0);
  KIT_USER_CLOSE(HLOGBX);
  UI_DRAIN();
  EXPECT_EQ(ISWINDOWVISIBLE(HLOGBX), 0);
  EXPECT_EQ(ISWINDOW(HLOGBX), 1);
}

// The delay is accepted from 50 to 10000, both included, and is clamped outside that range: 20
// becomes 50 and 20000 becomes 10000, each with a message. The corrected value is also written
// back to the field. Closing only hides the window, so each round can show it again.
TEST_F(Loop, CloseOnSettingsAppliesThemEachTime) {
  struct {
    const char* typed;
    int64_t autostep;
    const char* shown;
    const char* message;
  } const cases[] = {
      {"20", 50, "50", "Too small, reset to 50"},
      {"20000", 10000, "10000", "Too big, reset to 10000"},
      {"50", 50, "50", nullptr},
      {"10000", 10000, "10000", nullptr},
      {"300", 300, "300", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    KIT_ASKED_CLEAR();
    HIDEWINDOW(HSETTINGS, 0);
    SETGADGETTEXT(919, c.typed);
    KIT_USER_CLOSE(HSETTINGS);
    UI_DRAIN();
    EXPECT_EQ(ISWINDOWVISIBLE(HSETTINGS), 0);
    EXPECT_EQ(AUTOSTEP, c.autostep);
    EXPECT_EQ(GETGADGETTEXT(919), c.shown);
    if (c.message) {
      ASSERT_EQ(KIT_ASKED().size(), 1u);
      EXPECT_EQ(KIT_ASKED()[0].title, "Delay for autostepping");
      EXPECT_EQ(KIT_ASKED()[0].text, c.message);
    } else {
      EXPECT_TRUE(KIT_ASKED().empty());
    }
  }
  // The command line is kept only with "Keep cmdl", which is then cleared.
  SETGADGETTEXT(921, "-a 1");
  KIT_USER_CLOSE(HSETTINGS);
  UI_DRAIN();
  EXPECT_EQ(CMDEXE[0], "");
  // The previous close, with this box unticked, left CMDEXE[0] empty. This one stores the text and
  // unticks the box, so keeping another command line needs a new tick.
  SETGADGETSTATE(922, 1);
  KIT_USER_CLOSE(HSETTINGS);
  UI_DRAIN();
  EXPECT_EQ(CMDEXE[0], "-a 1");
  EXPECT_EQ(GETGADGETSTATE(922), 0);
  // TearDown touches neither CMDEXE nor AUTOSTEP, so both are put back by hand.
  CMDEXE[0].clear();
  AUTOSTEP = 50;
}

TEST_F(Loop, CloseOnShowExpandFreesIt) {
  // 0 marks the slot as in use; the close has to hide the window and also set this back to 1.
  SHWEXP.free = 0;
  HIDEWINDOW(HSHWEXPBX, 0);
  KIT_USER_CLOSE(HSHWEXPBX);
  UI_DRAIN();
  EXPECT_EQ(ISWINDOWVISIBLE(HSHWEXPBX), 0);
  EXPECT_EQ(SHWEXP.free, 1);
}

// Unlike the other dialogs, this window is destroyed with its gadgets. The second round shows that
// the same gadget numbers can then be used again.
TEST_F(Loop, CloseOnAttachDestroysIt) {
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    HATTACHBX = OPENWINDOW("Attach", 300, 10, 650, 500, 0);
    EDITORGADGET(1402, 0, 0, 600, 400, "");
    TEXTCLICKGADGET(1403, 0, 410, 200, 30, "");
    BUTTONGADGET(1404, 210, 410, 80, 30, "Refresh");
    BUTTONGADGET(1405, 300, 410, 80, 30, "Attach");
    // The close handler sets HATTACHBX to 0, so the handle is copied to be able to ask about the
    // window afterwards.
    int64_t w = HATTACHBX;
    KIT_USER_CLOSE(w);
    UI_DRAIN();
    EXPECT_EQ(ISWINDOW(w), 0);
    EXPECT_EQ(HATTACHBX, 0);
    for (int64_t id : {1402, 1403, 1404, 1405}) EXPECT_EQ(ISGADGET(id), 0) << id;
  }
}

// IWPREV and IHPREV hold the last size handled, so an event for another window must leave them and
// the gadgets alone. For 1300 by 700, gadget 506 becomes 748 wide and 630 high, and gadget 511
// becomes 625 high.
TEST_F(Loop, ResizeOnlyForTheMainWindow) {
  KIT_POST_EVENT(KEV_SIZE, HSETTINGS, 0);
  UI_DRAIN();
  EXPECT_EQ(IWPREV, 0);
  EXPECT_EQ(GADGETHEIGHT(506), 535);
  RESIZEWINDOW(HMAIN, KIT_KEEP, KIT_KEEP, 1300, 700);
  KIT_POST_EVENT(KEV_SIZE, HMAIN, 0);
  UI_DRAIN();
  EXPECT_EQ(IWPREV, 1300);
  EXPECT_EQ(IHPREV, 700);
  EXPECT_EQ(GADGETWIDTH(506), 1300 - 552);
  EXPECT_EQ(GADGETHEIGHT(506), 700 - 70);
  EXPECT_EQ(GADGETHEIGHT(511), 700 - 75);
}

// An id without a feature behind it falls through to one message that names the id, which shows
// that the event reached its dispatcher with the id intact.
TEST_F(Loop, MenuAndGadgetEventsReachTheDispatchers) {
  struct {
    int code;
    int64_t id;
  } const cases[] = {{KEV_MENU, 1000}, {KEV_MENU, 1210}, {KEV_GADGET, 958}, {KEV_GADGET, 609}};
  for (const auto& c : cases) {
    KIT_ASKED_CLEAR();
    KIT_POST_EVENT(c.code, HMAIN, c.id);
    UI_DRAIN();
    ASSERT_EQ(KIT_ASKED().size(), 1u) << c.id;
    EXPECT_EQ(KIT_ASKED()[0].title, "Gadget/menu/button feature not implemented");
    EXPECT_EQ(KIT_ASKED()[0].text, "sorry option=" + std::to_string(c.id));
    EXPECT_EQ(KIT_ASKED()[0].style, 0);
  }
  // The kit's own shortcut F1 and a user's click arrive the same way.
  KIT_ASKED_CLEAR();
  EXPECT_EQ(KIT_USER_KEY(HMAIN, 0, KKEY_F1), 1);
  KIT_USER_CLICK(960);
  UI_DRAIN();
  ASSERT_EQ(KIT_ASKED().size(), 2u);
  EXPECT_EQ(KIT_ASKED()[0].title, "Help file");
  EXPECT_EQ(KIT_ASKED()[1].text, "sorry option=960");
}

// Pops the next event; for a left press, runs its routing.
int64_t NextLeftPress() {
  for (;;) {
    int code = WINDOWEVENT();
    // -1 means that the queue ran out, which keeps it apart from the 0 that LEFTDOWN_ACTION
    // returns for a press it does not route.
    if (code == 0) return -1;
    if (code == KEV_LEFTDOWN) return LEFTDOWN_ACTION();
  }
}

TEST_F(Loop, LeftPressRouting) {
  int64_t item = ADDTREEVIEWITEM(869, "a <long>=1", 0, 0, -1, 0);
  ADDTREEVIEWITEM(507, "main", 0, 0, -1, 0);
  KIT_USER_TREE_PRESS(869, item, 1);
  EXPECT_EQ(NextLeftPress(), 869);
  KIT_USER_LIST_PRESS(886, -1, -1, 0, 1);
  EXPECT_EQ(NextLeftPress(), 886);
  KIT_USER_TREE_PRESS(507, GETFIRSTITEMTREEVIEW(507), 1);
  EXPECT_EQ(NextLeftPress(), 0);
  KIT_USER_LIST_PRESS(511, -1, -1, 0, 1);
  EXPECT_EQ(NextLeftPress(), 0);
  // The grid wins over a press on the condition tree that was not taken yet;
  // that press is not taken later either.
  KIT_USER_TREE_PRESS(869, item, 1);
  while (int code = WINDOWEVENT()) (void)code;
  KIT_USER_LIST_PRESS(886, -1, -1, 0, 1);
  EXPECT_EQ(NextLeftPress(), 886);
  // A press on a tree with no routing of its own gives 0 here; 869 would mean that the skipped
  // press had been kept and taken late.
  KIT_USER_TREE_PRESS(507, GETFIRSTITEMTREEVIEW(507), 1);
  EXPECT_EQ(NextLeftPress(), 0);
  // Through the loop's handler nothing is asked.
  KIT_USER_TREE_PRESS(869, item, 1);
  KIT_USER_LIST_PRESS(886, -1, -1, 0, 1);
  while (int code = WINDOWEVENT())
    if (code == KEV_LEFTDOWN) EVENT_HANDLE(code);
  EXPECT_TRUE(KIT_ASKED().empty());
}

// Adds the popup menus, which are distinct handles, so a test can tell from the handle alone which
// region or page was hit.
class ContextMenu : public Loop {
 protected:
  void SetUp() override {
    Loop::SetUp();
    HMENUSOURCE = CREATEPOPMENU();
    HMENUVAR = CREATEPOPMENU();
    HMENUPRC = CREATEPOPMENU();
    HMENUTHD = CREATEPOPMENU();
    HMENUWCH = CREATEPOPMENU();
    sentinel_ = CREATEPOPMENU();
  }
  void TearDown() override {
    HMENUSOURCE = HMENUVAR = HMENUPRC = HMENUTHD = HMENUWCH = 0;
    Loop::TearDown();
  }
  // Right release at (x, y) of the main window's client area; the menu that
  // popped up, 0 when none.
  int64_t At(int x, int y) {
    // The kit remembers the last popup across calls. Showing the sentinel first means that a
    // release which opens nothing still reads as the sentinel, and not as the menu of an earlier
    // call.
    DISPLAYPOPUPMENU(sentinel_, 0, 0);
    KIT_SET_MOUSE(WINDOWX(HMAIN) + x, WINDOWY(HMAIN) + y + 20);
    KIT_POST_EVENT(KEV_RIGHTUP, HMAIN, 0);
    UI_DRAIN();
    int64_t m = KIT_LAST_POPUP();
    return m == sentinel_ ? 0 : m;
  }
  int64_t sentinel_ = 0;
};

// The cases come in pairs on either side of an edge, since the limits are inclusive: y 106 opens
// the source menu and 105 does not, x 552 opens the variable menu and 551 does not.
TEST_F(ContextMenu, RegionsByGeometry) {
  int cap = GETWINDOWSCAPTIONBORDERSIZE(HMAIN).first;
  int h = WINDOWCLIENTHEIGHT(HMAIN);
  int right = 2 + 515 - cap;
  struct {
    int x, y;
    int64_t* menu;  // nullptr: nothing
  } const cases[] = {
      {2, 106, &HMENUSOURCE},        {right, 300, &HMENUSOURCE},
      {300, 61 + h - 85, &HMENUSOURCE}, {1, 300, nullptr},
      {right + 1, 300, nullptr},     {300, 105, nullptr},
      {300, 61 + h - 84, nullptr},   {552, 60, &HMENUVAR},
      {1152, 30 + h - 65, &HMENUVAR}, {800, 59, nullptr},
      {1153, 300, nullptr},          {800, 30 + h - 64, nullptr},
      {551, 300, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(At(c.x, c.y), c.menu ? *c.menu : 0) << c.x << "," << c.y;
  }
  // The pages choose the menu.
  int64_t* bypage[4] = {&HMENUVAR, &HMENUPRC, &HMENUTHD, &HMENUWCH};
  // The page decides only for the right-hand panel; the source area gives its own menu whichever
  // page is selected.
  for (int p = 0; p < 4; p++) {
    PANELGADGETSETCURSEL(506, p);
    EXPECT_EQ(At(800, 300), *bypage[p]) << p;
    EXPECT_EQ(At(300, 300), HMENUSOURCE) << p;
  }
  EXPECT_TRUE(KIT_ASKED().empty());
}

// This page has no popup menu, so At returns 0 throughout and the visible effect is the dump
// settings window. It opens only with a nonzero DUMPADR and a release inside the page.
TEST_F(ContextMenu, MemoryPageShowsDumpSettingsOnlyWithADump) {
  PANELGADGETSETCURSEL(506, 4);
  EXPECT_EQ(At(800, 300), 0);
  EXPECT_EQ(ISWINDOWVISIBLE(HDUMPBX), 0);
  DUMPADR = 0x404000;
  EXPECT_EQ(At(800, 40), 0);  // the tab row
  EXPECT_EQ(ISWINDOWVISIBLE(HDUMPBX), 0);
  EXPECT_EQ(At(800, 300), 0);
  EXPECT_EQ(ISWINDOWVISIBLE(HDUMPBX), 1);
}

TEST_F(ContextMenu, RegionsFollowTheResize) {
  RESIZEWINDOW(HMAIN, KIT_KEEP, KIT_KEEP, 1400, 800);
  // Called directly instead of through a size event. At height 800 the panel is 800 - 70 = 730
  // high from y 30, so 760 is its last row and 761 is outside.
  SIZE_CHANGED();
  EXPECT_EQ(At(1399, 300), HMENUVAR);
  EXPECT_EQ(At(1399, 30 + 800 - 70), HMENUVAR);
  EXPECT_EQ(At(1399, 30 + 800 - 69), 0);
  EXPECT_EQ(At(300, 61 + 800 - 85), HMENUSOURCE);
}

TEST_F(ContextMenu, NoMenuBuiltShowsNothing) {
  HMENUSOURCE = HMENUVAR = 0;
  EXPECT_EQ(At(300, 300), 0);
  EXPECT_EQ(At(800, 300), 0);
  EXPECT_TRUE(KIT_ASKED().empty());
}

TEST_F(Loop, ClosingTheMainWindowAsksFirst) {
  // The scripted answer must be set before the close is handled. 7 refuses and leaves the window
  // up, while 6 accepts.
  KIT_SCRIPT_MESSBOX(7);
  KIT_USER_CLOSE(HMAIN);
  UI_DRAIN();
  ASSERT_EQ(KIT_ASKED().size(), 1u);
  EXPECT_EQ(KIT_ASKED()[0].title, "Quit Quintrel");
  EXPECT_EQ(KIT_ASKED()[0].text, "Are you sure ?");
  EXPECT_EQ(KIT_ASKED()[0].style, 4);
  EXPECT_EQ(ISWINDOWVISIBLE(HMAIN), 1);
  KIT_SCRIPT_MESSBOX(6);
  KIT_USER_CLOSE(HMAIN);
  // The end of the program arrives as a thrown TCLOSED carrying the exit status, so the test
  // survives it. If UI_DRAIN returns normally, FAIL reports it.
  try {
    UI_DRAIN();
    FAIL() << "the debugger did not end";
  } catch (const TCLOSED& c) {
    EXPECT_EQ(c.status, 0);
  }
}

// With a program running, the kill question takes the place of the quit question. A real child
// process stands in for that program, so the kill can be checked through the system.
TEST_F(Loop, ClosingWithAProgramUnderControlKillsItFirst) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child must never leave this loop, or it would return into the test runner and carry on
    // with the tests as a second copy.
    for (;;) pause();
  }
  PRUN = 1;
  RUNTYPE = RTRUN;
  THREAD[0].id = child;
  const std::string kill_text =
      "Closing debugger\n\nUSE CARREFULLY SYSTEM CAN BECOME UNSTABLE, LOSS OF DATA, MEMORY "
      "LEAK\nTry to close your program first";
  // Refused: both stay as they were.
  KIT_SCRIPT_MESSBOX(7);
  KIT_USER_CLOSE(HMAIN);
  UI_DRAIN();
  ASSERT_EQ(KIT_ASKED().size(), 1u);
  EXPECT_EQ(KIT_ASKED()[0].title, "Kill current running Program ?");
  EXPECT_EQ(KIT_ASKED()[0].text, kill_text);
  EXPECT_EQ(AFTERKILLED, -1);
  EXPECT_EQ(FLAGKILL, 0);
  int status = 0;
  // With WNOHANG, 0 means that the child exists and has not ended, so the refusal did not touch
  // it.
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0);
  // Accepted: the running program is killed and the debugger ends.
  KIT_SCRIPT_MESSBOX(6);
  KIT_USER_CLOSE(HMAIN);
  EXPECT_THROW(UI_DRAIN(), TCLOSED);
  EXPECT_EQ(AFTERKILLED, 10);
  EXPECT_EQ(FLAGKILL, 1);
  // This waits for the child to end and also reaps it, so no zombie remains; the status then shows
  // that SIGKILL ended it.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  // TearDown does not reset these two, and a stale id would name a process that is gone.
  THREAD[0].id = 0;
  FLAGKILL = 0;
}

}  // namespace
