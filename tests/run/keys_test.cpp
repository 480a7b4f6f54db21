// The run commands reached the way the user reaches them: keys on the main
// window and toolbar clicks, taken by the event loop's handler, during a
// real session.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "runfix.h"

namespace {

// Hands every queued event to the loop's handler, as the event loop does.
void DRAIN() {
  while (int code = WINDOWEVENT()) EVENT_HANDLE(code);
}

// A key pressed on the main window (true when a shortcut took it) and its
// events handled.
bool PRESS(int key, int mask = 0) {
  const int taken = KIT_USER_KEY(HMAIN, mask, key);
  DRAIN();
  return taken == 1;
}

// A key, then the next stop.
bool KEY_STOP(TSESSION& s, int key) { return PRESS(key) && s.Stop(); }

bool Asked(const std::string& title) {
  for (const auto& a : KIT_ASKED())
    if (a.title == title) return true;
  return false;
}

// The program's main thread is running, not stopped by the tracer.
bool RUNNING() {
  const int32_t pid = PID.load();
  std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(f, stat);
  const size_t paren = stat.rfind(')');
  if (paren == std::string::npos || paren + 2 >= stat.size()) return false;
  const char state = stat[paren + 2];
  return state == 'R' || state == 'S';
}

// Every run key and the toolbar button it stands for.
const struct {
  int key;
  int64_t id;
} RUNKEYS[] = {{KKEY_F2, 600}, {KKEY_F3, 601}, {KKEY_F4, 602}, {KKEY_F5, 603}, {KKEY_F6, 604},
               {KKEY_F7, 605}, {KKEY_F8, 606}, {KKEY_F9, 608}, {KKEY_F10, 607}};

}  // namespace

TEST(Keys, EachRunKeyReachesItsCommandAtAStop) {
  TSESSION s;
  // Nothing loaded: the run keys are not bound.
  for (const auto& k : RUNKEYS) EXPECT_FALSE(PRESS(k.key)) << k.id;
  s.Launch(SAMPLE("02_procs"));
  ASSERT_TRUE(s.Stop());
  ASSERT_EQ(s.Here(), (TSEEN{47, "main", 1}));
  for (const auto& k : RUNKEYS) EXPECT_EQ(GETKEYBOARDSHORTCUT(HMAIN, 0, k.key), k.id);
  // F2 steps into the call and out of it.
  std::vector<TSEEN> seen;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(KEY_STOP(s, KKEY_F2));
    seen.push_back(s.Here());
  }
  EXPECT_EQ(seen, (std::vector<TSEEN>{{48, "main", 1}, {8, "INC_BYREF", 2}, {9, "INC_BYREF", 2}, {49, "main", 1}}));
  // F3 steps over one.
  ASSERT_TRUE(KEY_STOP(s, KKEY_F3));
  EXPECT_EQ(s.Here(), (TSEEN{50, "main", 1}));
  // F3 on the last line of a procedure is refused, F7 there does nothing.
  ASSERT_TRUE(KEY_STOP(s, KKEY_F2));
  ASSERT_TRUE(KEY_STOP(s, KKEY_F2));
  ASSERT_TRUE(KEY_STOP(s, KKEY_F2));
  ASSERT_EQ(s.Here(), (TSEEN{17, "ADD3", 2}));
  KIT_ASKED_CLEAR();
  EXPECT_TRUE(PRESS(KKEY_F3));
  EXPECT_TRUE(Asked("Skip line not possible"));
  EXPECT_TRUE(PRESS(KKEY_F7));
  EXPECT_TRUE(TSESSION::Waiting());
  EXPECT_EQ(s.Here(), (TSEEN{17, "ADD3", 2}));
  // F7 from a procedure's first line runs to its end.
  while (TSESSION::Proc() != "SCALE") ASSERT_TRUE(KEY_STOP(s, KKEY_F2));
  ASSERT_EQ(s.Here(), (TSEEN{20, "SCALE", 2}));
  ASSERT_TRUE(KEY_STOP(s, KKEY_F7));
  EXPECT_EQ(s.Here(), (TSEEN{22, "SCALE", 2}));
  // F6 runs to the line of the caret, into a procedure too.
  const int64_t src = TSESSION::CurSource();
  TSESSION::Caret(src, 55);
  ASSERT_TRUE(KEY_STOP(s, KKEY_F6));
  EXPECT_EQ(s.Here(), (TSEEN{55, "main", 1}));
  TSESSION::Caret(src, 34);
  ASSERT_TRUE(KEY_STOP(s, KKEY_F6));
  EXPECT_EQ(s.Here(), (TSEEN{34, "MAKE_PAIR", 2}));
  // F9 makes the caret's line the next one.
  TSESSION::Caret(src, 36);
  EXPECT_TRUE(PRESS(KKEY_F9));
  EXPECT_EQ(s.Here(), (TSEEN{36, "MAKE_PAIR", 2}));
  EXPECT_EQ(REGS.rip, RLINE[RLINECUR].adr);
  ASSERT_TRUE(KEY_STOP(s, KKEY_F2));
  EXPECT_EQ(s.Here(), (TSEEN{56, "main", 1}));
  // F10 asks first: No keeps the program, Yes ends it.
  KIT_ASKED_CLEAR();
  KIT_SCRIPT_MESSBOX(7);
  EXPECT_TRUE(PRESS(KKEY_F10));
  EXPECT_TRUE(Asked("Kill current running Program ?"));
  EXPECT_TRUE(TSESSION::Waiting());
  KIT_SCRIPT_MESSBOX(6);
  EXPECT_TRUE(PRESS(KKEY_F10));
  ASSERT_TRUE(s.Until(TSESSION::Ended));
  EXPECT_EQ(DEBUGDATA.load(), 9);
  // Ended: the keys are unbound again.
  for (const auto& k : RUNKEYS) EXPECT_FALSE(PRESS(k.key)) << k.id;
}

TEST(Keys, TheReleaseButtonLetsTheProgramRunToItsEnd) {
  TSESSION s;
  s.Launch(SAMPLE("02_procs"));
  ASSERT_TRUE(s.Stop());
  ASSERT_TRUE(KEY_STOP(s, KKEY_F2));
  KIT_ASKED_CLEAR();
  KIT_SCRIPT_MESSBOX(6);
  KIT_USER_CLICK(610);
  DRAIN();
  EXPECT_TRUE(Asked("FREE"));
  EXPECT_EQ(RUNTYPE.load(), RTFREE);
  ASSERT_TRUE(s.Until(TSESSION::Ended));
  EXPECT_EQ(DEBUGDATA.load(), 0);
}

TEST(Keys, AutomaticSteppingByF4HaltedByF5) {
  TSESSION s;
  AUTOSTEP = 50;
  s.Launch(SAMPLE("10_recursion"));
  ASSERT_TRUE(s.Stop());
  s.trail.clear();
  EXPECT_TRUE(PRESS(KKEY_F4));
  EXPECT_EQ(RUNTYPE.load(), RTAUTO);
  // Stepping on its own, F2 greyed.
  ASSERT_TRUE(s.Until([&] { return s.trail.size() >= 3; }, 20000));
  EXPECT_EQ(ISGADGETDISABLED(600), 1);
  EXPECT_TRUE(PRESS(KKEY_F5));
  ASSERT_TRUE(s.Stop());
  EXPECT_EQ(RUNTYPE.load(), RTSTEP);
  EXPECT_EQ(STOPCODE.load(), CSHALT);
  const TSEEN here = s.Here();
  s.Until([] { return false; }, 300);
  EXPECT_EQ(s.Here(), here);
  ASSERT_TRUE(KEY_STOP(s, KKEY_F2));
  EXPECT_EQ(ISGADGETDISABLED(600), 0);
}

TEST(Keys, WhileTheProgramRunsOnlyHaltAndKillAreTaken) {
  TSESSION s;
  // Loops ten times the usual length: the program runs on, however slowly
  // the keys come; F10 ends it.
  CMDARGS = {SAMPLE("08_threads"), "300000000"};
  EXTERNAL_LAUNCH();
  ASSERT_TRUE(s.Stop());
  // To main's own long loop, its threads made.
  for (int i = 0; i < 3000 && !(TSESSION::Line() >= 34 && TSESSION::Proc() == "main"); ++i)
    ASSERT_TRUE(KEY_STOP(s, KKEY_F2));
  ASSERT_EQ(s.Proc(), "main");
  // F8 runs it freely: the other run keys and the release button are
  // refused by their greyed buttons, and the program runs on.
  EXPECT_TRUE(PRESS(KKEY_F8));
  ASSERT_EQ(RUNTYPE.load(), RTRUN);
  ASSERT_TRUE(RUNNING());
  KIT_ASKED_CLEAR();
  KIT_SCRIPT_MESSBOX(6);
  for (const auto& k : RUNKEYS) {
    if (k.id == 603 || k.id == 607) continue;  // halt and kill
    EXPECT_EQ(ISGADGETDISABLED(k.id), 1) << k.id;
    PRESS(k.key);
  }
  EXPECT_EQ(ISGADGETDISABLED(610), 1);
  KIT_USER_CLICK(610);
  DRAIN();
  EXPECT_TRUE(KIT_ASKED().empty());
  KIT_SCRIPT_CLEAR();
  ASSERT_TRUE(RUNNING()) << "the free run ended before the keys were pressed";
  EXPECT_EQ(RUNTYPE.load(), RTRUN);
  EXPECT_EQ(BRKOL[0].type, BPXOP);
  EXPECT_FALSE(TSESSION::Waiting());
  // F5 is taken: the program stops for the user.
  EXPECT_EQ(ISGADGETDISABLED(603), 0);
  EXPECT_TRUE(PRESS(KKEY_F5));
  ASSERT_TRUE(s.Stop());
  EXPECT_EQ(RUNTYPE.load(), RTSTEP);
  EXPECT_TRUE(s.Proc() == "main" || s.Proc() == "WORKER") << s.Proc();
  // F8 again, and F10 (confirmed) ends it while it runs.
  EXPECT_TRUE(PRESS(KKEY_F8));
  ASSERT_EQ(RUNTYPE.load(), RTRUN);
  EXPECT_EQ(ISGADGETDISABLED(607), 0);
  KIT_SCRIPT_MESSBOX(6);
  EXPECT_TRUE(PRESS(KKEY_F10));
  ASSERT_TRUE(s.Until(TSESSION::Ended));
  EXPECT_EQ(DEBUGDATA.load(), 9);
}
