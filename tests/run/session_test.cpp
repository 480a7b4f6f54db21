// A debugging session on each of the real compiler's samples: launched from
// the command line, loaded at its first stop, shown at its first line, run
// to its end.
#include <gtest/gtest.h>

#include "runfix.h"
#include "ui/srcload.h"

TEST(Session, EachSampleIsLoadedShownAndRunToItsEnd) {
  for (int k = 0; k < SAMPLES_COUNT; ++k) {
    SCOPED_TRACE(SAMPLES_NAMES[k]);
    TSESSION s;
    s.Launch(SAMPLE(SAMPLES_NAMES[k]));
    ASSERT_TRUE(RUNALIVE);
    EXPECT_EQ(TIMERINTERVAL(HMAIN, POLLTIMER), 100);
    EXPECT_EQ(SAVEXE[0], SAMPLE(SAMPLES_NAMES[k]));
    ASSERT_TRUE(s.Stop());
    // The records are read and the load completed at the first line stop.
    EXPECT_EQ(FIRSTTIME.load(), 2);
    EXPECT_GT(LINENB, 0);
    EXPECT_EQ(PRUN.load(), 1);
    // One row of the source combo box per source, sorted by file name.
    ASSERT_EQ(COUNTGADGETITEMS(501), SOURCENB + 1);
    for (int64_t i = 1; i <= SOURCENB; ++i)
      EXPECT_LE(GETGADGETITEMTEXT(501, i - 1), GETGADGETITEMTEXT(501, i));
    // The first stop is the first line after the prologue of the first
    // procedure run (main, or a module's own code run before it), with its
    // instance; main's comes after the globals' rows.
    EXPECT_EQ(RLINE[RLINECUR].adr, PROC[RLINE[RLINECUR].proc].firstadr);
    ASSERT_EQ(s.Instances(), std::vector<std::string>{s.Proc()});
    if (s.Proc() == "main") {
      EXPECT_EQ(PROCR[1].firstvrr, 1);
    }
    EXPECT_EQ(PROCR[2].firstvrr, VRRNB + 1);
    EXPECT_EQ(THREAD[0].state, TSSTOP);
    // The source view shows the line: the current source and line, the
    // label with the line's text; the status bar the process id.
    EXPECT_EQ(SRCCUR, s.CurSource());
    EXPECT_EQ(SRCDISPLAYED, s.CurSource());
    EXPECT_EQ(LINECUR, s.Line());
    EXPECT_EQ(GETGADGETTEXT(503).rfind("Next exec line : ", 0), 0u);
    EXPECT_GT(GETGADGETTEXT(503).size(), std::string("Next exec line : ").size());
    EXPECT_EQ(GETSTATUSBARFIELD(332, 1), "Pid " + std::to_string(PID.load()));
    EXPECT_NE(SOURCEPTR[s.CurSource()], 0);
    // To the end of the program: the run ends with the program's end.
    KIT_ASKED_CLEAR();
    // A thread made meanwhile stops the run at its first line ("thread
    // created"); the run then goes on.
    int runs = 0;
    for (; runs < 20 && !TSESSION::Ended(); ++runs) {
      RUN_XOP();
      s.Until([] { return TSESSION::Waiting() || TSESSION::Ended(); }, 60000);
      if (TSESSION::Waiting()) {
        EXPECT_TRUE(STOPCODE.load() == CSNEWTHRD || STOPCODE.load() == CSMULTI) << STOPCODE.load();
      }
    }
    ASSERT_TRUE(TSESSION::Ended()) << runs;
    EXPECT_EQ(DEBUGDATA.load(), 0);
    EXPECT_EQ(AFTERKILLED.load(), -1);
    EXPECT_FALSE(ISTIMER(HMAIN, POLLTIMER));
    ASSERT_FALSE(KIT_ASKED().empty());
    EXPECT_EQ(KIT_ASKED().back().text, "END OF DEBUGGED PROCESS afterkilled code=-1");
  }
}

// The kit's timers alone drive a run: the poll and its quick follow-up after
// each resume, inside the event loop.
TEST(Session, TheTimersAloneDriveTheRun) {
  TSESSION s;
  s.Launch(SAMPLE("02_procs"));
  EXPECT_TRUE(ISTIMER(HMAIN, POLLTIMER));
  auto loop = [](const std::function<bool()>& done) {
    for (int i = 0; i < 4000 && !done(); ++i)
      if (int code = WAITEVENT()) EVENT_HANDLE(code);
    return done();
  };
  ASSERT_TRUE(loop(TSESSION::Waiting));
  EXPECT_EQ(s.Line(), 47);
  RUN_STEP();
  EXPECT_TRUE(ISTIMER(HMAIN, FASTPOLLTIMER));
  ASSERT_TRUE(loop(TSESSION::Waiting));
  EXPECT_EQ(s.Line(), 48);
  EXPECT_FALSE(ISTIMER(HMAIN, FASTPOLLTIMER));
  RUN_XOP();
  ASSERT_TRUE(loop(TSESSION::Ended));
  EXPECT_FALSE(ISTIMER(HMAIN, POLLTIMER));
}
