// Halt of a program running freely, and attach to a running process.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "control/channel.h"
#include "control/debugthread.h"
#include "ctlprogs.h"
#include "debuginfo/tables.h"
#include "driver.h"
#include "elfsyms.h"

namespace {

// The halt command of a free run: the GUI's side.
bool Halt() {
  RUNTYPE = RTRUN;
  if (!SIGUSR_SEND()) return false;
  STOPCODE = CSHALT;
  return true;
}

// Takes stops until none is pending; each is handled as a line stop.
void Drain(TDRIVER& d, TEVT e) {
  for (;;) {
    d.Stop(e);
    if (!d.Pending()) return;
    ASSERT_TRUE(d.Expect(DESTOP, e));
  }
}

// Launches the program and runs it freely until its `threads` new threads
// are there (each ends the free run at the next line) and it runs quietly.
void RunWithThreads(TDRIVER& d, const std::string& path, int64_t threads) {
  d.Launch(path);
  TEVT e;
  ASSERT_TRUE(d.Expect(DESTOP, e));
  d.Stop(e);
  d.Run();
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (THREADNB.load() < threads && std::chrono::steady_clock::now() < limit) {
    if (!d.Next(e, 200)) continue;
    ASSERT_EQ(e.event, DESTOP);
    Drain(d, e);
    THREADNEWID = 0;
    d.Run();
  }
  ASSERT_EQ(THREADNB.load(), threads);
  while (d.Next(e, 300)) {
    Drain(d, e);
    d.Run();
  }
}

void ExpectQuiet() {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(DEBUGEVENT.load(), DENONE);
}

void ExpectRowsUnique() {
  std::set<int32_t> ids;
  for (int64_t r = 0; r <= THREADNB.load(); ++r) EXPECT_TRUE(ids.insert(THREAD[r].id).second) << r;
}

// Halts the free run (at the line `at` when given); the halt's stop and
// those around it are taken.
void HaltAndDrain(TDRIVER& d, TEVT& e, uint64_t at = 0) {
  ASSERT_TRUE(Halt());
  ASSERT_TRUE(d.Expect(DESTOP, e, 5000));
  ASSERT_EQ(e.code, CSHALT);
  if (at != 0) {
    EXPECT_EQ(static_cast<uint64_t>(e.data), at);
  }
  Drain(d, e);
}

// Sets one of the program's flags to 1.
void Raise(const std::string& path, const char* flag) {
  const long one = 1;
  ASSERT_TRUE(WRITEPROCESSMEMORY(PID, LABEL(path, flag), &one, sizeof one));
}

// Kills the program, whatever stop it is at or has to report.
void KillToEnd(TDRIVER& d, bool stopped) {
  kill(PID, SIGKILL);
  if (stopped) EXEC_ORDER(KPT_EXIT);
  TEVT e;
  while (!d.ended && d.Next(e, 5000)) {
    if (e.event == DESTOP || e.event == DETHRDEND) EXEC_ORDER(KPT_EXIT);
  }
  EXPECT_TRUE(d.ended);
}

}  // namespace

TEST(Halt, FreeRunAndReleasedProgramStopAtTheirNextLine) {
  TDRIVER d([] { FILL_FROM_LABELS(CTL_LOOP); });
  d.Launch(CTL_LOOP);
  TEVT e;
  ASSERT_TRUE(d.Expect(DESTOP, e));
  d.Stop(e);
  EXPECT_FALSE(SIGUSR_SEND());  // stopped: there is nothing to halt
  const uint64_t l2 = LABEL(CTL_LOOP, "QL_main_2"), l3 = LABEL(CTL_LOOP, "QL_main_3");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    if (round < 2) {
      d.Run();
    } else {
      // Released: every saved byte written back, the program runs on.
      for (int64_t i = 1; i <= LINENB; ++i) WRITEPROCESSMEMORY(PID, RLINE[i].adr, &RLINE[i].savedbyte, 1);
      CCSTATE = 0;
      RUNTYPE = RTFREE;
      EXEC_ORDER(KPT_CONTALL);
    }
    ExpectQuiet();
    ASSERT_TRUE(Halt());
    ASSERT_TRUE(d.Expect(DESTOP, e, 5000));
    EXPECT_EQ(e.code, CSHALT);
    EXPECT_STREQ(STOPLIBEL[e.code], "Halt by user");
    EXPECT_TRUE(static_cast<uint64_t>(e.data) == l2 || static_cast<uint64_t>(e.data) == l3);
    d.Stop(e);
    EXPECT_FALSE(d.Pending());
    EXPECT_EQ(THREADNB.load(), 0);
    // Stepping goes on line by line from there.
    for (int k = 0; k < 3; ++k) {
      d.Step();
      ASSERT_TRUE(d.Expect(DESTOP, e));
      EXPECT_EQ(e.code, CSSTEP);
      d.Stop(e);
    }
  }
  ASSERT_TRUE(EXEC_ORDER(KPT_KILL));
  ASSERT_TRUE(d.Next(e));
  EXPECT_EQ(e.event, DEEND);
  EXPECT_EQ(e.data, SIGKILL);
}

TEST(Halt, ManyThreadsNoStaleStopsNoDuplicateRows) {
  TDRIVER d([] { FILL_FROM_LABELS(CTL_SPIN); });
  ASSERT_NO_FATAL_FAILURE(RunWithThreads(d, CTL_SPIN, 3));
  TEVT e;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ExpectQuiet();
    ASSERT_TRUE(Halt());
    ASSERT_TRUE(d.Expect(DESTOP, e, 5000));
    EXPECT_EQ(e.code, CSHALT);
    EXPECT_NE(LINE_OF(static_cast<uint64_t>(e.data)), -1);
    Drain(d, e);
    EXPECT_EQ(THREADNB.load(), 3);
    ExpectRowsUnique();
    d.Run();
  }
  kill(PID, SIGKILL);
  ASSERT_TRUE(d.Next(e));
  EXPECT_EQ(e.event, DEEND);
  EXPECT_EQ(e.data, SIGKILL);
}

TEST(Halt, ALineHitBeforeTheRunGoesOnIsNotAStop) {
  // After the halt's stop, a thread passes a line while the traps are still
  // there; the run then goes on without them, and so does that thread.
  TDRIVER d([] { FILL_FROM_LABELS(CTL_WAKE); });
  ASSERT_NO_FATAL_FAILURE(RunWithThreads(d, CTL_WAKE, 1));
  TEVT e;
  ASSERT_NO_FATAL_FAILURE(HaltAndDrain(d, e, LABEL(CTL_WAKE, "QL_main_2")));
  Raise(CTL_WAKE, "qgo");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  d.Run();
  ExpectQuiet();
  long wakes = 0;
  for (int k = 0; k < 100 && wakes == 0; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Running: read beside the debugger.
    const std::string mem = "/proc/" + std::to_string(PID) + "/mem";
    const int fd = open(mem.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const off_t at = static_cast<off_t>(LABEL(CTL_WAKE, "qwakes"));
    EXPECT_EQ(pread(fd, &wakes, sizeof wakes, at), static_cast<ssize_t>(sizeof wakes));
    close(fd);
  }
  EXPECT_EQ(wakes, 1);
  KillToEnd(d, false);
}

TEST(Halt, TheNextFreeRunReportsANewThreadAsSuch) {
  TDRIVER d([] { FILL_FROM_LABELS(CTL_WAKE); });
  ASSERT_NO_FATAL_FAILURE(RunWithThreads(d, CTL_WAKE, 1));
  TEVT e;
  // The halt as the GUI asks it in a free run: the debug thread marks it.
  RUNTYPE = RTRUN;
  ASSERT_TRUE(SIGUSR_SEND());
  ASSERT_TRUE(d.Expect(DESTOP, e, 5000));
  ASSERT_EQ(e.code, CSHALT);
  Drain(d, e);
  Raise(CTL_WAKE, "qspawn");
  d.Run();
  ASSERT_TRUE(d.Expect(DESTOP, e, 5000));
  EXPECT_EQ(e.code, CSNEWTHRD);
  KillToEnd(d, true);
}

TEST(Halt, AThreadMadeDuringTheStopLeavesTheRegistersShown) {
  // At the halt's stop another thread makes a new one: taking its events
  // (the clone, the new thread's first stop) keeps the stopped thread's
  // registers, which the user sees and may change.
  TDRIVER d([] { FILL_FROM_LABELS(CTL_WAKE); });
  ASSERT_NO_FATAL_FAILURE(RunWithThreads(d, CTL_WAKE, 1));
  TEVT e;
  ASSERT_NO_FATAL_FAILURE(HaltAndDrain(d, e));
  ASSERT_TRUE(EXEC_ORDER(KPT_GETREGS));
  const TREGS shown = REGS;
  Raise(CTL_WAKE, "qspawn");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(EXEC_ORDER(KPT_SIGNAL));
  EXPECT_EQ(THREADNB.load(), 2);
  EXPECT_EQ(REGS.rip, shown.rip);
  EXPECT_EQ(REGS.rsp, shown.rsp);
  EXPECT_EQ(REGS.rbp, shown.rbp);
  KillToEnd(d, true);
}

TEST(Halt, ThreadsEndingAsTheHaltComesDoNotLoseIt) {
  // The halt is asked just after the first of twenty thread ends: the
  // others are collected around its stop.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    TDRIVER d([] { FILL_FROM_LABELS(CTL_BURST); });
    ASSERT_NO_FATAL_FAILURE(RunWithThreads(d, CTL_BURST, 20));
    TEVT e;
    ASSERT_NO_FATAL_FAILURE(HaltAndDrain(d, e));
    Raise(CTL_BURST, "qgo");
    d.Run();
    bool ends = false, asked = false;
    int64_t code = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (code < 0 && std::chrono::steady_clock::now() < until) {
      // Refused while the debug thread is not yet running again.
      if (ends && !asked) asked = Halt();
      if (!d.Next(e, 1)) continue;
      if (e.event == DETHRDEND) {
        d.ThreadEnd(e);
        ends = true;
      } else if (e.event == DESTOP) {
        code = e.code;
      }
    }
    ASSERT_TRUE(asked);
    EXPECT_EQ(code, CSHALT);  // no other reason, and not lost
    KillToEnd(d, code >= 0);
  }
}

TEST(Attach, RunningProgramIsFollowedLikeALaunchedOne) {
  // The program runs under a parent of its own, as a process started
  // elsewhere would; that parent exits with the signal that ended it.
  int32_t parent = 0;
  const int32_t child = START_ELSEWHERE(CTL_LOOP, parent);
  ASSERT_NE(child, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  {
    TDRIVER d([] { FILL_FROM_LABELS(EXENAME); });
    d.Attach(child);
    TEVT e;
    ASSERT_TRUE(d.Next(e));
    ASSERT_EQ(e.event, DELOAD);
    char real[PATH_MAX];
    ASSERT_NE(realpath(CTL_LOOP, real), nullptr);
    EXPECT_EQ(EXENAME, real);
    EXPECT_EQ(FLAGATTACH.load(), 1);
    EXPECT_EQ(PID.load(), child);
    d.Load();
    std::vector<int64_t> lines;
    for (int k = 0; k < 4; ++k) {
      ASSERT_TRUE(d.Expect(DESTOP, e));
      EXPECT_EQ(e.code, CSSTEP);
      lines.push_back(RLINE[d.Stop(e)].line);
      if (k < 3) d.Step();
    }
    EXPECT_EQ(lines[0] == 2 ? 3 : 2, lines[1]);
    EXPECT_EQ(lines[0], lines[2]);
    EXPECT_EQ(lines[1], lines[3]);
    ASSERT_TRUE(EXEC_ORDER(KPT_KILL));
    ASSERT_TRUE(d.Next(e));
    EXPECT_EQ(e.event, DEEND);
    EXPECT_EQ(e.data, SIGKILL);
  }
  int st = 0;
  ASSERT_EQ(waitpid(parent, &st, 0), parent);
  EXPECT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 128 + SIGKILL);
}
