// Launch, line-by-line stepping, the ends of a program and the faults of a
// launch, on real traced programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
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
#include "elfsyms.h"

namespace {

TDRIVER::Loader Labels(const std::string& path) {
  return [path] { FILL_FROM_LABELS(path); };
}

// Sends standard output (the debugger's and the program's) to a file while
// alive; Text() gives what was written.
class Capture {
 public:
  Capture() {
    std::fflush(stdout);
    path_ = testing::TempDir() + "ctl_capture_" + std::to_string(getpid());
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    saved_ = dup(STDOUT_FILENO);
    dup2(fd_, STDOUT_FILENO);
  }
  ~Capture() { Restore(); }
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    close(fd_);
    saved_ = -1;
  }
  std::string Text() {
    Restore();
    std::ifstream f(path_);
    std::stringstream s;
    s << f.rdbuf();
    unlink(path_.c_str());
    return s.str();
  }

 private:
  std::string path_;
  int fd_ = -1;
  int saved_ = -1;
};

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
