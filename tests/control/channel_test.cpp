// Memory and registers of a stopped program through the command channel.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "control/channel.h"
#include "control/debugthread.h"
#include "ctlprogs.h"
#include "debuginfo/tables.h"
#include "driver.h"
#include "elfsyms.h"

namespace {

// ctl_lines stopped at its line 13, after its memory areas are set up.
class Stopped : public testing::Test {
 protected:
  void SetUp() override {
    d.Launch(CTL_LINES);
    const uint64_t at = LABEL(CTL_LINES, "QL_main_13");
    qbuf = LABEL(CTL_LINES, "qbuf");
    TEVT e;
    while (d.Expect(DESTOP, e)) {
      d.Stop(e);
      if (static_cast<uint64_t>(e.data) == at) break;
      d.Step();
    }
    ASSERT_EQ(static_cast<uint64_t>(e.data), at);
    uint64_t p = 0;
    ASSERT_EQ(READPROCESSMEMORY(PID, LABEL(CTL_LINES, "qedge"), &p, 8), 1);
    edge = p;
  }

  std::vector<uint8_t> Read(uint64_t adr, int n, int64_t* result = nullptr) {
    std::vector<uint8_t> b(static_cast<size_t>(n) + 8, 0x11);
    const int64_t r = READPROCESSMEMORY(PID, adr, b.data(), n);
    if (result) *result = r;
    return b;
  }

  TDRIVER d{[] { FILL_FROM_LABELS(CTL_LINES); }};
  uint64_t qbuf = 0;
  uint64_t edge = 0;  // 16 readable bytes A0..AF, then an unmapped page
};

}  // namespace

TEST_F(Stopped, ReadsCopyExactlyTheCount) {
  for (int n : {0, 1, 3, 8, 9, 16, 17, 64}) {
    int64_t r = 0;
    auto b = Read(qbuf, n, &r);
    EXPECT_EQ(r, 1) << n;
    for (int i = 0; i < n; ++i) EXPECT_EQ(b[i], i) << n;
    for (int i = n; i < n + 8; ++i) EXPECT_EQ(b[i], 0x11) << n << " byte " << i;
  }
}

TEST_F(Stopped, UnreadableWordsComeAs0xFFWithResult0) {
  int64_t r = 0;
  auto b = Read(edge, 16, &r);  // two whole readable words
  EXPECT_EQ(r, 1);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(b[i], 0xA0 + i);
  b = Read(edge + 15, 1, &r);  // the last readable byte: its word reaches the hole
  EXPECT_EQ(r, 0);
  EXPECT_EQ(b[0], 0xFF);
  b = Read(edge + 4, 16, &r);  // first word readable, second not
  EXPECT_EQ(r, 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(b[i], 0xA4 + i);
  for (int i = 8; i < 16; ++i) EXPECT_EQ(b[i], 0xFF);
  EXPECT_EQ(b[16], 0x11);
  // A large read that runs into the hole keeps what lies before it.
  const int big = 4096;
  b = Read(edge + 16 - big, big, &r);
  EXPECT_EQ(r, 1);
  b = Read(edge + 16 - big + 8, big, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(b[big - 16 - 8], 0xA0);
  EXPECT_EQ(b[big - 8 - 1], 0xAF);
  for (int i = big - 8; i < big; ++i) EXPECT_EQ(b[i], 0xFF);
  // Address 0: nothing is read.
  b = Read(0, 8, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(b[0], 0x11);
}

TEST_F(Stopped, WritesChangeExactlyTheCount) {
  std::vector<uint8_t> orig(64);
  std::iota(orig.begin(), orig.end(), 0);
  for (int n : {0, 1, 3, 8, 9, 11, 16, 40}) {
    ASSERT_EQ(WRITEPROCESSMEMORY(PID, qbuf, orig.data(), 64), 1);
    std::vector<uint8_t> pat(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i) pat[i] = static_cast<uint8_t>(0xE0 + i);
    EXPECT_EQ(WRITEPROCESSMEMORY(PID, qbuf + 8, pat.data(), n), 1);
    auto b = Read(qbuf, 64);
    for (int i = 0; i < 64; ++i) {
      const uint8_t want = (i >= 8 && i < 8 + n) ? pat[i - 8] : orig[i];
      EXPECT_EQ(b[i], want) << "count " << n << " byte " << i;
    }
  }
  // Address 0: nothing is written.
  EXPECT_EQ(WRITEPROCESSMEMORY(PID, 0, orig.data(), 8), 1);
}

TEST_F(Stopped, RegistersReadSetAndNextLineChanged) {
  ASSERT_TRUE(EXEC_ORDER(KPT_GETREGS));
  EXPECT_EQ(REGS.rip, LABEL(CTL_LINES, "QL_main_13"));
  const uint64_t rsp = REGS.rsp;
  REGS.r12 = 0x123456789ABCDEF0ULL;
  ASSERT_TRUE(EXEC_ORDER(KPT_SETREGS));
  REGS = TREGS{};
  ASSERT_TRUE(EXEC_ORDER(KPT_GETREGS));
  EXPECT_EQ(REGS.r12, 0x123456789ABCDEF0ULL);
  EXPECT_EQ(REGS.rsp, rsp);
  // The next line becomes line 14: line 13 is skipped, and line 14, resumed
  // from its first byte, runs to the end without a further stop.
  MSGAD = LABEL(CTL_LINES, "QL_main_14");
  ASSERT_TRUE(EXEC_ORDER(KPT_XIP));
  ASSERT_TRUE(EXEC_ORDER(KPT_GETREGS));
  EXPECT_EQ(REGS.rip, MSGAD);
  THREAD[0].nextline = LINE_OF(MSGAD);
  d.Step();
  EXPECT_EQ(d.StepAll(), (std::vector<int64_t>{}));
  EXPECT_EQ(d.end.data, 3);
}

TEST_F(Stopped, TrapsOffEverywhereOnForEnabledProceduresOnly) {
  auto byte = [](int64_t i) {
    uint8_t b = 0;
    READPROCESSMEMORY(PID, RLINE[i].adr, &b, 1);
    return b;
  };
  MSGDATA = 0;
  ASSERT_TRUE(EXEC_ORDER(KPT_CCALL));
  EXPECT_EQ(CCSTATE.load(), 0);
  for (int64_t i = 1; i <= LINENB; ++i) EXPECT_EQ(byte(i), RLINE[i].savedbyte);
  int64_t twice = 0;
  for (int64_t p = 1; p <= PROCNB; ++p)
    if (PROC[p].name == "twice") twice = p;
  ASSERT_GT(twice, 0);
  PROC[twice].enabled = 0;
  MSGDATA = 1;
  ASSERT_TRUE(EXEC_ORDER(KPT_CCALL));
  EXPECT_EQ(CCSTATE.load(), 1);
  for (int64_t i = 1; i <= LINENB; ++i) {
    EXPECT_EQ(byte(i), RLINE[i].proc == twice ? RLINE[i].savedbyte : 0xCC) << RLINE[i].line;
  }
  // One trap put back by address.
  MSGAD = RLINE[1].adr;
  MSGDATA = 0;
  ASSERT_TRUE(EXEC_ORDER(KPT_CCALL));
  ASSERT_TRUE(EXEC_ORDER(KPT_CCSET));
  EXPECT_EQ(byte(1), 0xCC);
  EXPECT_EQ(byte(2), RLINE[2].savedbyte);
}

TEST_F(Stopped, PendingPollAndKill) {
  ASSERT_TRUE(EXEC_ORDER(KPT_SIGNAL));
  EXPECT_EQ(THREADSAVED.load(), 0);
  EXPECT_EQ(PARKED.load(), PKSTOP);  // the poll stays in the loop
  ASSERT_TRUE(EXEC_ORDER(KPT_KILL));
  EXPECT_EQ(PRUN.load(), 0);
  EXPECT_EQ(PARKED.load(), PKRUN);
  TEVT e;
  ASSERT_TRUE(d.Next(e));
  EXPECT_EQ(e.event, DEEND);
  EXPECT_EQ(e.data, SIGKILL);
}
