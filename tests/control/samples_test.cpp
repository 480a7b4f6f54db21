// The real compiler's samples under the debugger: stepped line by line,
// crashing, with threads, attached while running.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "control/channel.h"
#include "control/debugthread.h"
#include "debuginfo/reader.h"
#include "debuginfo/tables.h"
#include "driver.h"
#include "oracle.h"

#ifdef QUINTREL_HAVE_SAMPLES
#include "samples.h"
#endif

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

#ifdef QUINTREL_HAVE_SAMPLES
std::string Bin(const char* name) { return std::string(SAMPLES_BIN_DIR) + "/" + name; }
std::string Expected(const char* name) {
  return ReadFile(std::string(SAMPLES_SRC_DIR) + name + ".out.txt");
}
#endif

// The program's standard output goes to a file of its own: standard output
// is that file while the program is started, and is given back once the
// program has reached its first stop (before it has run).
class ProgramOutput {
 public:
  ProgramOutput() {
    path_ = testing::TempDir() + "ctl_prog_" + std::to_string(getpid());
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    const int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDOUT_FILENO);
    close(fd);
  }
  ~ProgramOutput() {
    GiveBack();
    unlink(path_.c_str());
  }
  void GiveBack() {
    if (saved_ < 0) return;
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
  }
  // What the program wrote: the end of the file, after the debugger's lines
  // written before the first stop.
  bool EndsWith(const std::string& want) {
    const std::string all = ReadFile(path_);
    return all.size() >= want.size() && all.compare(all.size() - want.size(), want.size(), want) == 0;
  }

 private:
  std::string path_;
  int saved_ = -1;
};

}  // namespace

TEST(Samples, SteppedLineByLineInProgramOrderWithTheirOutput) {
#ifndef QUINTREL_HAVE_SAMPLES
  GTEST_SKIP() << "samples not built";
#else
  for (const char* name : SAMPLES_NAMES) {
    if (std::string(name) == "08_threads") continue;  // long loops: followed freely below
    SCOPED_TRACE(name);
    RESET_RUN();
    ELF_EXTRACT(Bin(name));
    // A long run (the recursion sample) is compared over its first lines.
    constexpr size_t kMost = 4000;
    std::vector<int64_t> want = ORACLE_LINES(Bin(name));
    ASSERT_FALSE(want.empty());
    const bool whole = want.size() <= kMost;
    if (!whole) want.resize(kMost);
    TDRIVER d;
    ProgramOutput out;
    d.Launch(Bin(name));
    TEVT e;
    ASSERT_TRUE(d.Next(e));
    ASSERT_EQ(e.event, DELOAD);
    out.GiveBack();
    d.Load();
    const std::vector<int64_t> lines = d.StepAll(nullptr, kMost);
    EXPECT_EQ(lines, want);
    if (!whole) continue;
    ASSERT_TRUE(d.ended);
    EXPECT_EQ(d.end.data, 0);
    EXPECT_TRUE(out.EndsWith(Expected(name)));
  }
#endif
}

TEST(Samples, CrashSampleFaultsAreStopsThenEnds) {
#ifndef QUINTREL_HAVE_SAMPLES
  GTEST_SKIP() << "samples not built";
#else
  // Started without arguments, the sample takes no faulting branch: the next
  // line is moved onto the faulting one, as the user would.
  struct Case {
    int64_t line;  // the line to run next
    int64_t code;
    int sig;
  };
  for (const Case& c : {Case{19, CSEXCEPT, SIGFPE}, Case{21, CSACCVIOL, SIGSEGV}}) {
    SCOPED_TRACE(c.line);
    TDRIVER d;
    d.Launch(Bin("09_crash"));
    TEVT e;
    bool moved = false, crashed = false;
    while (d.Expect(DESTOP, e)) {
      if (e.code == c.code) {
        crashed = true;
        THREAD[THREADCUR.load()].state = TSSTOP;
        EXEC_ORDER(KPT_CONTALL);
        continue;
      }
      ASSERT_EQ(e.code, CSSTEP);
      const int64_t row = d.Stop(e);
      if (row > 0 && !moved && PROC[RLINE[row].proc].name == "main" && RLINE[row].line == 18) {
        int64_t to = -1;
        for (int64_t i = 1; i <= LINENB; ++i)
          if (RLINE[i].line == c.line && PROC[RLINE[i].proc].name == "main") to = i;
        ASSERT_GT(to, 0);
        MSGAD = RLINE[to].adr;
        ASSERT_TRUE(EXEC_ORDER(KPT_XIP));
        THREAD[THREADCUR.load()].nextline = to;
        moved = true;
      }
      if (row != -2) d.Step();
    }
    EXPECT_TRUE(moved);
    EXPECT_TRUE(crashed);
    ASSERT_TRUE(d.ended);
    EXPECT_EQ(d.end.data, c.sig);
  }
#endif
}

namespace {

// Follows a run freely: every stop (new threads end a free run) is taken
// and the run goes on; thread ends are removed.
struct FreeRun {
  std::set<int32_t> rows, newids, ended;
  int stops = 0;
  void Follow(TDRIVER& d) {
    TEVT e;
    while (!d.ended && d.Next(e, 60000)) {
      if (e.event == DELOAD) {
        d.Load();
      } else if (e.event == DETHRDEND) {
        ended.insert(static_cast<int32_t>(e.data));
        d.ThreadEnd(e);
      } else if (e.event == DESTOP) {
        ++stops;
        for (int64_t r = 1; r <= THREADNB.load(); ++r) rows.insert(THREAD[r].id);
        if (THREADNEWID.load() != 0) {
          newids.insert(THREADNEWID.load());
          THREADNEWID = 0;
          THREADNEWIDCOUNT = 0;
        }
        d.Stop(e);
        if (!d.Pending()) d.Run();
      }
    }
  }
};

}  // namespace

TEST(Samples, ThreadsSampleFollowedInAFreeRun) {
#ifndef QUINTREL_HAVE_SAMPLES
  GTEST_SKIP() << "samples not built";
#else
  TDRIVER d;
  ProgramOutput out;
  d.Launch(Bin("08_threads"));
  TEVT e;
  ASSERT_TRUE(d.Next(e));
  ASSERT_EQ(e.event, DELOAD);
  out.GiveBack();
  d.Load();
  ASSERT_TRUE(d.Expect(DESTOP, e));
  d.Stop(e);
  d.Run();
  FreeRun f;
  f.Follow(d);
  ASSERT_TRUE(d.ended);
  EXPECT_EQ(d.end.data, 0);
  EXPECT_EQ(f.rows.size(), 3u);  // every new thread got its row
  EXPECT_FALSE(f.newids.empty());  // the set-up of a new thread was announced
  for (int32_t id : f.newids) EXPECT_EQ(f.rows.count(id), 1u);
  EXPECT_EQ(f.ended, f.rows);  // each end posted
  EXPECT_TRUE(out.EndsWith(Expected("08_threads")));
#endif
}

TEST(Samples, ThreadsSampleAttachedWhileRunning) {
#ifndef QUINTREL_HAVE_SAMPLES
  GTEST_SKIP() << "samples not built";
#else
  // Started elsewhere, under a parent of its own that keeps its output and
  // exits with its end.
  const std::string outfile = testing::TempDir() + "ctl_attached_" + std::to_string(getpid());
  int32_t parent = 0;
  const int32_t child = START_ELSEWHERE(Bin("08_threads"), parent, outfile);
  ASSERT_NE(child, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  {
    TDRIVER d;
    d.Attach(child);
    TEVT e;
    ASSERT_TRUE(d.Next(e));
    ASSERT_EQ(e.event, DELOAD);
    EXPECT_EQ(EXENAME, Bin("08_threads"));
    d.Load();
    // A few stops line by line, then freely to the end.
    for (int k = 0; k < 5; ++k) {
      ASSERT_TRUE(d.Expect(DESTOP, e));
      EXPECT_NE(LINE_OF(static_cast<uint64_t>(e.data)), -1);
      d.Stop(e);
      if (!d.Pending()) d.Step();
    }
    ASSERT_TRUE(d.Expect(DESTOP, e));
    d.Stop(e);
    d.Run();
    FreeRun f;
    f.Follow(d);
    ASSERT_TRUE(d.ended);
    EXPECT_EQ(d.end.data, 0);
  }
  int st = 0;
  ASSERT_EQ(waitpid(parent, &st, 0), parent);
  EXPECT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);
  EXPECT_EQ(ReadFile(outfile), Expected("08_threads"));
  unlink(outfile.c_str());
#endif
}
