// Launch, line-by-line stepping, the ends of a program and the faults of a
// launch, on real traced programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "control/channel.h"
#include "control/debugthread.h"
#include "ctlprogs.h"
#include "debuginfo/tables.h"
#include "driver.h"
#include "capture.h"
#include "elfsyms.h"

namespace {

TDRIVER::Loader Labels(const std::string& path) {
  return [path] { FILL_FROM_LABELS(path); };
}

}  // namespace

TEST(Launch, FirstStopReleaseTrapsAndEveryLineInOrder) {
  TDRIVER d(Labels(CTL_LINES));
  Capture out;
  d.Launch(CTL_LINES);
  TEVT e;
  ASSERT_TRUE(d.Next(e));
  EXPECT_EQ(e.event, DELOAD);
  EXPECT_EQ(PARKED.load(), PKFIRST);
  EXPECT_FALSE(EXEC_ORDER(KPT_GETREGS));  // only the bare release is taken here
  d.Load();
  ASSERT_TRUE(d.Expect(DESTOP, e));
  EXPECT_EQ(e.code, CSSTEP);
  EXPECT_EQ(static_cast<uint64_t>(e.data), LABEL(CTL_LINES, "QL_main_10"));
  EXPECT_EQ(FIRSTTIME.load(), 1);
  EXPECT_EQ(PRUN.load(), 1);
  EXPECT_EQ(CCSTATE.load(), 1);
  // A trap byte on every line, the replaced byte kept.
  for (int64_t i = 1; i <= LINENB; ++i) {
    uint8_t b = 0;
    EXPECT_EQ(READPROCESSMEMORY(PID, RLINE[i].adr, &b, 1), 1);
    EXPECT_EQ(b, 0xCC) << "line " << RLINE[i].line;
    EXPECT_EQ(RLINE[i].savedbyte, FILE_BYTE(CTL_LINES, RLINE[i].adr)) << "line " << RLINE[i].line;
  }
  std::vector<int64_t> lines = {RLINE[d.Stop(e)].line};
  d.Step();
  for (int64_t l : d.StepAll()) lines.push_back(l);
  EXPECT_EQ(lines, (std::vector<int64_t>{10, 11, 12, 21, 22, 13, 14}));
  ASSERT_TRUE(d.ended);
  EXPECT_EQ(d.end.data, 3);
  EXPECT_EQ(PRUN.load(), 0);
  EXPECT_EQ(AFTERKILLED.load(), -1);
  EXPECT_NE(out.Text().find("twice=42 value=1122334455667788\n"), std::string::npos);
  // Nothing is served once the program has ended.
  EXPECT_FALSE(EXEC_ORDER(KPT_GETREGS));
  uint8_t b = 0x5A;
  EXPECT_EQ(READPROCESSMEMORY(PID, RLINE[1].adr, &b, 1), 0);
  EXPECT_EQ(b, 0x5A);
}

// The end of a program, whichever way it comes, is event 4.
TEST(Ends, ExitCodesSignalsAndKills) {
  struct Case {
    const char* path;
    int how;  // 0 step to the end, 1 kill request at the first stop, 2 SIGKILL while running freely
    int64_t data;
  };
  const Case cases[] = {
      {CTL_LINES, 0, 3},
      {CTL_TERM, 0, SIGTERM},
      {CTL_LOOP, 1, SIGKILL},
      {CTL_LOOP, 2, SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.how));
    TDRIVER d([p = std::string(c.path)] { FILL_FROM_LABELS(p); });
    d.Launch(c.path);
    TEVT e;
    ASSERT_TRUE(d.Expect(DESTOP, e));
    d.Stop(e);
    if (c.how == 0) {
      d.Step();
      d.StepAll();
    } else if (c.how == 1) {
      AFTERKILLED = 4;
      ASSERT_TRUE(EXEC_ORDER(KPT_KILL));
      ASSERT_TRUE(d.Next(e));
    } else {
      AFTERKILLED = 4;
      d.Run();
      usleep(100000);
      EXPECT_EQ(DEBUGEVENT.load(), DENONE);
      kill(PID, SIGKILL);
      ASSERT_TRUE(d.Next(e));
    }
    ASSERT_TRUE(d.ended);
    EXPECT_EQ(d.end.data, c.data);
    EXPECT_EQ(PRUN.load(), 0);
    EXPECT_EQ(AFTERKILLED.load(), c.how == 0 ? -1 : 4);
    AFTERKILLED = -1;
  }
}

// A crash is a stop the user sees; resumed, the program ends by its signal.
TEST(Ends, CrashIsReportedThenEndsTheProgram) {
  struct Case {
    const char* path;
    int64_t code;
    int sig;
  };
  for (const Case& c : {Case{CTL_SEGV, CSACCVIOL, SIGSEGV}, Case{CTL_FPE, CSEXCEPT, SIGFPE}}) {
    SCOPED_TRACE(c.path);
    TDRIVER d([p = std::string(c.path)] { FILL_FROM_LABELS(p); });
    d.Launch(c.path);
    TEVT e;
    bool crashed = false;
    while (d.Expect(DESTOP, e)) {
      if (e.code == c.code) {
        crashed = true;
        EXPECT_STREQ(STOPLIBEL[e.code], c.code == CSACCVIOL ? "Access violation" : "Exception");
        ASSERT_TRUE(EXEC_ORDER(KPT_GETREGS));
        EXPECT_EQ(REGS.rip, static_cast<uint64_t>(e.data));
        EXPECT_EQ(LINE_OF(REGS.rip), -1);  // inside line 2, not on a line start
        THREAD[THREADCUR.load()].state = TSSTOP;
        EXEC_ORDER(KPT_CONTALL);
        continue;
      }
      EXPECT_EQ(e.code, CSSTEP);
      d.Stop(e);
      d.Step();
    }
    EXPECT_TRUE(crashed);
    ASSERT_TRUE(d.ended);
    EXPECT_EQ(d.end.data, c.sig);
  }
}

// Signals the program handles reach it as without the debugger, stepped
// line by line and running freely.
TEST(Ends, SignalsReachTheProgram) {
  for (bool stepped : {true, false}) {
    SCOPED_TRACE(stepped ? "stepped" : "free");
    TDRIVER d([] { FILL_FROM_LABELS(CTL_SIGNALS); });
    Capture out;
    d.Launch(CTL_SIGNALS);
    TEVT e;
    ASSERT_TRUE(d.Expect(DESTOP, e));
    d.Stop(e);
    std::vector<int64_t> lines;
    if (stepped) {
      d.Step();
      lines = d.StepAll();
    } else {
      d.Run();
      ASSERT_TRUE(d.Next(e, 10000));
    }
    const std::string text = out.Text();
    ASSERT_TRUE(d.ended);
    EXPECT_EQ(d.end.data, 4);
    EXPECT_NE(text.find("usr2=1 chld=1 alrm=1\n"), std::string::npos);
    if (stepped) {
      EXPECT_EQ(lines, (std::vector<int64_t>{2, 3, 4, 5}));
    }
  }
}

// A program that replaces itself by another run goes on as it would without
// the debugger: the kernel's trap after the exec is not its signal.
TEST(Ends, AProgramReplacedByExecRunsOn) {
  for (bool stepped : {true, false}) {
    SCOPED_TRACE(stepped ? "stepped" : "free");
    TDRIVER d([] { FILL_FROM_LABELS(CTL_EXEC); });
    Capture out;
    d.Launch(CTL_EXEC);
    TEVT e;
    ASSERT_TRUE(d.Expect(DESTOP, e));
    d.Stop(e);
    if (stepped) {
      d.Step();
      EXPECT_EQ(d.StepAll(), (std::vector<int64_t>{2}));
    } else {
      d.Run();
      ASSERT_TRUE(d.Next(e, 10000));
    }
    ASSERT_TRUE(d.ended);
    EXPECT_EQ(d.end.data, 3);
    const std::string text = out.Text();
    EXPECT_NE(text.find("replaced\n"), std::string::npos) << text;
  }
}

// Only the program's own processes are waited for: a child of another
// thread of the debugger keeps its status for its parent.
TEST(Ends, OtherChildrenAreNotReaped) {
  const pid_t other = fork();
  if (other == 0) {
    usleep(200000);
    _exit(7);
  }
  {
    TDRIVER d([] { FILL_FROM_LABELS(CTL_LINES); });
    d.Launch(CTL_LINES);
    TEVT e;
    ASSERT_TRUE(d.Expect(DESTOP, e));
    d.Stop(e);
    usleep(400000);  // the other child has ended meanwhile
    d.Step();
    d.StepAll();
    ASSERT_TRUE(d.ended);
    EXPECT_EQ(d.end.data, 3);
  }
  int st = 0;
  ASSERT_EQ(waitpid(other, &st, 0), other);
  EXPECT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 7);
}

// A launch or attach that cannot work ends the run with a report; the next
// run goes as usual.
TEST(StartFaults, ReportedAsEndAndTheNextRunWorks) {
  const std::string dir = testing::TempDir();
  const std::string text = dir + "ctl_not_executable.txt";
  const std::string junk = dir + "ctl_junk_exe";
  std::ofstream(text) << "not a program\n";
  std::ofstream(junk) << "\x01\x02junk that is no program\n";
  chmod(text.c_str(), 0644);
  chmod(junk.c_str(), 0755);
  // A process traced by someone else cannot be attached.
  const pid_t traced = fork();
  if (traced == 0) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
    _exit(0);
  }
  int st = 0;
  waitpid(traced, &st, WUNTRACED);
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, &st, 0);

  struct Case {
    std::string path;  // launch, or attach when empty
    pid_t pid;
    std::string text;
  };
  const Case cases[] = {
      {text, 0, "Permission denied"},
      {junk, 0, "Exec format error"},
      {dir + "ctl_no_such_file", 0, "No such file or directory"},
      {"", gone, "Attachment error = No such process"},
      {"", traced, "Attachment error = Operation not permitted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.empty() ? std::to_string(c.pid) : c.path);
    {
      TDRIVER d([] { FILL_FROM_LABELS(CTL_LINES); });
      if (c.path.empty()) {
        d.Attach(c.pid);
      } else {
        d.Launch(c.path);
      }
      TEVT e;
      ASSERT_TRUE(d.Next(e, 10000));
      EXPECT_EQ(e.event, DEEND);
      EXPECT_NE(STARTFAIL.find(c.text), std::string::npos) << STARTFAIL;
      EXPECT_EQ(PRUN.load(), 0);
      EXPECT_EQ(PARKED.load(), PKRUN);
    }
    TDRIVER next([] { FILL_FROM_LABELS(CTL_LINES); });
    next.Launch(CTL_LINES);
    next.StepAll();
    ASSERT_TRUE(next.ended);
    EXPECT_EQ(next.end.data, 3);
    EXPECT_TRUE(STARTFAIL.empty());
  }
  kill(traced, SIGKILL);
  ptrace(PTRACE_CONT, traced, nullptr, nullptr);
  waitpid(traced, &st, 0);
}
