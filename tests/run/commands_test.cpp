// The run commands, checked by the lines and instances they lead to on the
// real compiler's samples.
#include <gtest/gtest.h>

#include <algorithm>

#include "runfix.h"

namespace {

bool Asked(const std::string& title, const std::string& text) {
  for (const auto& a : KIT_ASKED())
    if (a.title == title && a.text == text) return true;
  return false;
}

using V = std::vector<TSEEN>;

}  // namespace

TEST(Commands, StepIntoAndOverCallsEndOfProcedureAndItsRefusals) {
  TSESSION s;
  s.Launch(SAMPLE("02_procs"));
  ASSERT_TRUE(s.Stop());
  EXPECT_EQ(s.Here(), (TSEEN{47, "main", 1}));
  // Into a call and out of it: the callee's instance lives from its first
  // line to its return.
  V seen = s.StepUntil([] { return TSESSION::Line() == 49; });
  EXPECT_EQ(seen, (V{{48, "main", 1}, {8, "INC_BYREF", 2}, {9, "INC_BYREF", 2}, {49, "main", 1}}));
  EXPECT_EQ(s.Instances(), std::vector<std::string>{"main"});
  // Over a call: the next line of main, nothing shown inside the callee.
  ASSERT_TRUE(s.Do(RUN_OVER));
  EXPECT_EQ(s.Here(), (TSEEN{50, "main", 1}));
  EXPECT_EQ(BRKOL[0].type, 0);  // the target is gone once reached
  ASSERT_TRUE(s.Do(RUN_STEP));
  ASSERT_TRUE(s.Do(RUN_STEP));
  ASSERT_TRUE(s.Do(RUN_STEP));
  EXPECT_EQ(s.Here(), (TSEEN{17, "ADD3", 2}));
  // On the last line of a procedure: step over is refused, run to its end
  // does nothing; the program stays where it is.
  KIT_ASKED_CLEAR();
  RUN_OVER();
  EXPECT_TRUE(Asked("Skip line not possible", "Last line of proc"));
  RUN_EOP();
  EXPECT_TRUE(TSESSION::Waiting());
  EXPECT_EQ(s.Here(), (TSEEN{17, "ADD3", 2}));
  // To the end of a procedure from its first line.
  s.StepUntil([] { return TSESSION::Proc() == "SCALE"; });
  EXPECT_EQ(s.Here(), (TSEEN{20, "SCALE", 2}));
  ASSERT_TRUE(s.Do(RUN_EOP));
  EXPECT_EQ(s.Here(), (TSEEN{22, "SCALE", 2}));
  EXPECT_EQ(STOPCODE.load(), CSLINE);
  ASSERT_TRUE(s.Do(RUN_STEP));
  EXPECT_EQ(s.Here(), (TSEEN{54, "main", 1}));
}

TEST(Commands, RunToTheCursorAndChangeOfTheNextLine) {
  TSESSION s;
  s.Launch(SAMPLE("02_procs"));
  ASSERT_TRUE(s.Stop());
  const int64_t src = TSESSION::CurSource();
  // A line that is no executable line is refused.
  KIT_ASKED_CLEAR();
  TSESSION::Caret(src, 1);
  RUN_CURSOR();
  EXPECT_TRUE(Asked("Run to cursor not possible, select an executable line", "Line not executable"));
  EXPECT_TRUE(TSESSION::Waiting());
  // The current line asks first; No runs nothing.
  TSESSION::Caret(src, 47);
  KIT_SCRIPT_MESSBOX(7);
  RUN_CURSOR();
  EXPECT_TRUE(Asked("Run to cursor", "Same line, continue ?"));
  EXPECT_TRUE(TSESSION::Waiting());
  EXPECT_EQ(s.Here(), (TSEEN{47, "main", 1}));
  // A line further down: the calls on the way run through.
  TSESSION::Caret(src, 55);
  ASSERT_TRUE(s.Do(RUN_CURSOR));
  EXPECT_EQ(s.Here(), (TSEEN{55, "main", 1}));
  EXPECT_EQ(STOPCODE.load(), CSLINE);
  EXPECT_EQ(BRKOL[0].type, 0);
  // Into a procedure: its instance is built from the stack.
  TSESSION::Caret(src, 34);
  ASSERT_TRUE(s.Do(RUN_CURSOR));
  EXPECT_EQ(s.Here(), (TSEEN{34, "MAKE_PAIR", 2}));
  EXPECT_EQ(s.Instances(), (std::vector<std::string>{"main", "MAKE_PAIR"}));
  EXPECT_GE(FASTTIMER, 0.0);
  // The next line changed within the procedure, and refused outside it.
  KIT_ASKED_CLEAR();
  TSESSION::Caret(src, 8);
  EXEC_MOD();
  EXPECT_TRUE(Asked("Changing next executed line", "Not possible : only inside the current procedure"));
  TSESSION::Caret(src, 36);
  EXEC_MOD();
  EXPECT_EQ(s.Line(), 36);
  EXPECT_EQ(REGS.rip, RLINE[RLINECUR].adr);
  // Back in main after the call's line: the next line with a trap.
  ASSERT_TRUE(s.Do(RUN_STEP));
  EXPECT_EQ(s.Here(), (TSEEN{56, "main", 1}));
}

TEST(Commands, AutomaticSteppingStoppedByHalt) {
  TSESSION s;
  AUTOSTEP = 50;
  s.Launch(SAMPLE("10_recursion"));
  ASSERT_TRUE(s.Stop());
  s.trail.clear();
  RUN_AUTO();
  EXPECT_EQ(RUNTYPE.load(), RTAUTO);
  // The pause between lines is a timer: the poll and the window go on.
  ASSERT_TRUE(s.Until([&] { return s.trail.size() >= 6; }, 20000));
  EXPECT_TRUE(ISTIMER(HMAIN, AUTOTIMER) || PARKED.load() != PKSTOP || DEBUGEVENT.load() != 0);
  const size_t before = s.trail.size();
  RUN_HALT();
  ASSERT_TRUE(s.Stop());
  EXPECT_EQ(RUNTYPE.load(), RTSTEP);
  EXPECT_EQ(STOPCODE.load(), CSHALT);
  EXPECT_EQ(std::string(STOPLIBEL[STOPCODE.load()]), "Halt by user");
  EXPECT_GE(s.trail.size(), before + 1);
  EXPECT_LE(s.trail.size(), before + 3);
  // It stays: nothing more comes.
  const TSEEN here = s.Here();
  s.Until([] { return false; }, 300);
  EXPECT_EQ(s.Here(), here);
  EXPECT_TRUE(TSESSION::Waiting());
}

TEST(Commands, KillAsksFirst) {
  TSESSION s;
  s.Launch(SAMPLE("02_procs"));
  ASSERT_TRUE(s.Stop());
  KIT_ASKED_CLEAR();
  KIT_SCRIPT_MESSBOX(7);
  RUN_KILL();
  ASSERT_FALSE(KIT_ASKED().empty());
  EXPECT_EQ(KIT_ASKED()[0].title, "Kill current running Program ?");
  EXPECT_EQ(KIT_ASKED()[0].text.substr(0, 56), "Terminate immediatly no saved data, other option Release");
  EXPECT_TRUE(TSESSION::Waiting());
  KIT_SCRIPT_MESSBOX(6);
  RUN_KILL();
  ASSERT_TRUE(s.Until(TSESSION::Ended));
  EXPECT_EQ(DEBUGDATA.load(), 9);
  EXPECT_EQ(AFTERKILLED.load(), -1);
  EXPECT_EQ(PRUN.load(), 0);
}

TEST(Commands, ReleaseLetsTheProgramRunToItsEndWithoutATrap) {
  TSESSION s;
  s.Launch(SAMPLE("08_threads"));
  ASSERT_TRUE(s.Stop());
  ASSERT_TRUE(s.Do(RUN_STEP));
  KIT_ASKED_CLEAR();
  KIT_SCRIPT_MESSBOX(6);
  RUN_RELEASE();
  EXPECT_EQ(KIT_ASKED().at(0).title, "FREE");
  EXPECT_EQ(KIT_ASKED().at(0).text, "Release debugged prgm");
  EXPECT_EQ(RUNTYPE.load(), RTFREE);
  EXPECT_EQ(CCSTATE.load(), 0);
  // Every line holds its own code byte again, while the program runs on,
  // its threads too.
  int traps = 0;
  for (int64_t i = 1; i <= LINENB; ++i) {
    if (PROC[RLINE[i].proc].line == -1) continue;
    uint8_t b = 0;
    if (PEEK(RLINE[i].adr, &b, 1) && b == 0xCC) ++traps;
  }
  EXPECT_EQ(traps, 0);
  ASSERT_TRUE(s.Until(TSESSION::Ended, 120000));
  EXPECT_EQ(DEBUGDATA.load(), 0);
}

TEST(Commands, RunUntilACrashShowsTheFault) {
  // The program gets no argument under the debugger: the fault is reached
  // by making its line the next one.
  const struct {
    int64_t line;
    const char* proc;
    int64_t code;
    int64_t sig;
  } cases[] = {{21, "POKE_NULL", CSACCVIOL, 11}, {19, "DIVIDE", CSEXCEPT, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proc);
    TSESSION s;
    ASSERT_NO_FATAL_FAILURE(s.CrashBranch(c.line));
    RUN_CRASH();  // no action of its own
    EXPECT_TRUE(TSESSION::Waiting());
    ASSERT_TRUE(s.Do(RUN_XOP));
    EXPECT_EQ(STOPCODE.load(), c.code);
    EXPECT_EQ(s.Proc(), c.proc);
    EXPECT_EQ(RUNTYPE.load(), RTSTEP);
    // Resumed, the program meets the fault as it would alone.
    ASSERT_TRUE(s.Do(RUN_STEP) == false);
    ASSERT_TRUE(TSESSION::Ended());
    EXPECT_EQ(DEBUGDATA.load(), c.sig);
  }
}

TEST(Commands, NoRequestReachesAProgramThatIsNotParkedAtAHandledStop) {
  TSESSION s;
  s.Launch(SAMPLE("10_recursion"));
  ASSERT_TRUE(s.Stop());
  // F2 pressed again and again before the stop is taken: one step.
  RUN_STEP();
  for (int i = 0; i < 50; ++i) {
    RUN_STEP();
    RUN_OVER();
    RUN_EOP();
    RUN_XOP();
    EXEC_MOD();
    RUN_RELEASE();
  }
  // The stop reported but not taken yet: still nothing is sent.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (DEBUGEVENT.load() == DENONE && std::chrono::steady_clock::now() < limit)
    std::this_thread::yield();
  ASSERT_EQ(DEBUGEVENT.load(), DESTOP);
  RUN_STEP();
  RUN_AUTO();
  EXPECT_EQ(DEBUGEVENT.load(), DESTOP);
  EXPECT_EQ(RUNTYPE.load(), RTSTEP);
  ASSERT_TRUE(s.Stop());
  EXPECT_EQ(s.Here(), (TSEEN{23, "main", 1}));
  // A data request while a step is under way returns at once.
  RUN_STEP();
  uint64_t w = 0;
  if (PARKED.load() == PKRUN) {
    EXPECT_EQ(READPROCESSMEMORY(PID.load(), PROCR[1].frame, &w, 8), 0);
  }
  // Kill (confirmed) while the step is under way: the program ends.
  KIT_SCRIPT_MESSBOX(6);
  RUN_KILL();
  ASSERT_TRUE(s.Until(TSESSION::Ended));
  // After the end nothing is sent either.
  RUN_STEP();
  RUN_HALT();
  EXPECT_EQ(READPROCESSMEMORY(PID.load(), PROCR[1].frame, &w, 8), 0);
}

namespace {

// 08_threads to the line after its threads are made, in main, once all
// three have been seen at their first line.
bool AFTER_THREADS(TSESSION& s) {
  s.StepUntil(
      [] {
        return TSESSION::Line() >= 34 && TSESSION::Proc() == "main" && THREADNB.load() == 3;
      },
      3000);
  return TSESSION::Waiting() && s.Line() >= 34 && THREADNB.load() == 3;
}

bool IS_LINE_OF_PROGRAM() {
  return RLINECUR >= 1 && (TSESSION::Proc() == "main" || TSESSION::Proc() == "WORKER");
}

}  // namespace

TEST(Commands, HaltStopsAFreeRunAndAReleasedProgram) {
  TSESSION s;
  s.Launch(SAMPLE("08_threads"));
  ASSERT_TRUE(s.Stop());
  ASSERT_TRUE(AFTER_THREADS(s));
  // Running to the end, halted: the program stops for the user (at the
  // next line reached, or at a stop already under way: a line trap that
  // another thread met while the program was stepped).
  RUN_XOP();
  ASSERT_EQ(RUNTYPE.load(), RTRUN);
  RUN_HALT();
  ASSERT_TRUE(s.Stop());
  EXPECT_EQ(RUNTYPE.load(), RTSTEP);
  EXPECT_TRUE(IS_LINE_OF_PROGRAM()) << s.Proc();
  EXPECT_GE(PROCRNB, 1);
  // Released, then halted: no trap is left in the program, so what stops it
  // is the halt, reported as such, and it is traced again from there. (A
  // line trap met before the release may still come first: released again.)
  // A released program may also reach its end before the halt lands (on a
  // slow machine): it is then launched again to the same place.
  bool halted = false;
  for (int i = 0; i < 20 && !halted; ++i) {
    if (TSESSION::Ended()) {
      s.Launch(SAMPLE("08_threads"));
      ASSERT_TRUE(s.Stop());
      ASSERT_TRUE(AFTER_THREADS(s));
    }
    s.codes.clear();
    KIT_SCRIPT_MESSBOX(6);
    RUN_RELEASE();
    ASSERT_EQ(RUNTYPE.load(), RTFREE);
    RUN_HALT();
    if (!s.Stop()) {
      ASSERT_TRUE(TSESSION::Ended());
      continue;
    }
    EXPECT_EQ(RUNTYPE.load(), RTSTEP);
    EXPECT_TRUE(IS_LINE_OF_PROGRAM()) << s.Proc();
    halted = std::find(s.codes.begin(), s.codes.end(), CSHALT) != s.codes.end();
  }
  ASSERT_TRUE(halted);
  EXPECT_EQ(CCSTATE.load(), 1);
  // And stepping goes on from there.
  ASSERT_TRUE(s.Do(RUN_STEP));
  EXPECT_TRUE(IS_LINE_OF_PROGRAM());
}

// A report that comes while another handler waits in a modal box is taken
// once that handler is done.
TEST(Commands, AReportWaitsForAHandlerInAModalBox) {
  TSESSION s;
  s.Launch(SAMPLE("02_procs"));
  ASSERT_TRUE(s.Stop());
  const TSEEN at = s.Here();
  RUN_STEP();
  {
    THANDLERSCOPE handler;  // as inside the loop's handler of an event
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (DEBUGEVENT.load() == DENONE && std::chrono::steady_clock::now() < limit)
      std::this_thread::yield();
    ASSERT_EQ(DEBUGEVENT.load(), DESTOP);
    DEBUG_EVENT();  // the poll inside the handler's box
    EXPECT_EQ(DEBUGEVENT.load(), DESTOP);
    EXPECT_EQ(s.Here(), at);
    EXPECT_FALSE(TSESSION::Waiting());
  }
  ASSERT_TRUE(s.Stop());
  EXPECT_EQ(s.Here(), (TSEEN{48, "main", 1}));
}

TEST(Commands, OneShotTargetsStayInsideTheProgramAndLeaveNoTrap) {
  TSESSION s;
  s.Launch(SAMPLE("02_procs"));
  ASSERT_TRUE(s.Stop());
  // Step over on main's last line: the next line record is another
  // procedure's, so there is nothing to skip to.
  s.StepUntil([] { return TSESSION::Line() == 58 && TSESSION::Proc() == "main"; });
  ASSERT_EQ(s.Here(), (TSEEN{58, "main", 1}));
  KIT_ASKED_CLEAR();
  RUN_OVER();
  EXPECT_TRUE(Asked("Skip line not possible", "Last line of proc"));
  EXPECT_TRUE(TSESSION::Waiting());
  EXPECT_EQ(BRKOL[0].type, 0);
  // To the end of the program: its target carries no trap byte.
  const uint64_t end = PROC[PROCMAIN].endadr - 1;
  uint8_t before = 0;
  ASSERT_EQ(READPROCESSMEMORY(PID.load(), end, &before, 1), 1);
  RUN_XOP();
  EXPECT_EQ(BRKOL[0].type, BPXOP);
  EXPECT_EQ(BRKOL[0].adr, end);
  uint8_t now = 0;
  if (PEEK(end, &now, 1)) {
    EXPECT_EQ(now, before);
    EXPECT_NE(now, 0xCC);
  }
  ASSERT_TRUE(s.Until(TSESSION::Ended));
}

TEST(Commands, AFreeRunLeavesNoStoppedThreadBehind) {
  TSESSION s;
  s.Launch(SAMPLE("08_threads"));
  ASSERT_TRUE(s.Stop());
  ASSERT_TRUE(AFTER_THREADS(s));
  // A breakpoint on the current line stays armed for the free run, and
  // every stopped thread goes on with it, not only the current one.
  TSESSION::Break(RLINECUR);
  int stopped = 0;
  for (int64_t r = 0; r <= THREADNB.load(); ++r) stopped += THREAD[r].state == TSSTOP;
  EXPECT_GE(stopped, 1);
  RUN_XOP();
  for (int64_t r = 0; r <= THREADNB.load(); ++r) EXPECT_NE(THREAD[r].state, TSSTOP) << r;
  // The line runs once: the run ends at a trap another thread met while the
  // program was stepped, or with the program's end.
  ASSERT_TRUE(s.Until([] { return TSESSION::Waiting() || TSESSION::Ended(); }));
  TSESSION::Unbreak();
}

TEST(Commands, AStopOutsideTheProgramsCodeLetsTheThreadGoOn) {
  TSESSION s;
  s.Launch(SAMPLE("02_procs"));
  ASSERT_TRUE(s.Stop());
  const TSEEN at = s.Here();
  THREAD[THREADCUR.load()].state = TSRUN;  // not yet marked, as when just reported
  GEST_BRK(PROCFN + 16, -1);
  EXPECT_EQ(s.Here(), at);  // nothing shown
  EXPECT_FALSE(TSESSION::Waiting());
  ASSERT_TRUE(s.Stop());  // the thread went on to its next line
  EXPECT_EQ(s.Here(), (TSEEN{48, "main", 1}));
}
