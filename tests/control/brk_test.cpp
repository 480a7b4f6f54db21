// What the debug thread decides at a trap in a free run or while stepping
// automatically: counters, conditions, break on value, the one-shot target.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "control/brktest.h"
#include "control/channel.h"
#include "control/debugthread.h"
#include "ctlprogs.h"
#include "debuginfo/tables.h"
#include "driver.h"
#include "elfsyms.h"

namespace {

uint64_t Bits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, 8);
  return u;
}
uint64_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return 0xDEADBEEF00000000ULL | u;  // the upper half is not part of a Single
}

}  // namespace

TEST(BrkCompare, TypesAndComparisonCodes) {
  struct Case {
    uint64_t a, b;
    int64_t type;
    uint8_t cmp;
    bool want;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {0xFF, 0x01, TYPEBYTE, CMPLT, true},          // -1 < 1 signed
      {0xFF, 0x01, TYPEUBYTE, CMPGT, true},         // 255 > 1
      {0x1FF, 0xFF, TYPEUBYTE, CMPEQ, true},        // low 8 bits only
      {0x8000, 0x0001, TYPESHORT, CMPLT, true},
      {0x8000, 0x0001, TYPEUSHORT, CMPGE, true},
      {0x7FFFFFFF00000005ULL, 5, TYPELONG, CMPEQ, true},  // 4 bytes, whatever follows
      {0xFFFFFFFF, 0, TYPELONG, CMPLE, true},
      {0xFFFFFFFF, 0, TYPEULONG, CMPNE, true},
      {0xFFFFFFFF, 0, TYPEULONG, CMPLE, false},
      {static_cast<uint64_t>(-5), 3, TYPEINTEGER, CMPLT, true},
      {static_cast<uint64_t>(-5), 3, TYPEUINTEGER, CMPGT, true},
      {7, 7, TYPEINTEGER, CMPGE, true},
      {7, 7, TYPEINTEGER, CMPNE, false},
      {Bits(1.5f), Bits(2.5f), TYPESINGLE, CMPLT, true},
      {Bits(2.5f), Bits(2.5f), TYPESINGLE, CMPEQ, true},
      {Bits(-0.5), Bits(0.25), TYPEDOUBLE, CMPLE, true},
      {Bits(nan), Bits(1.0), TYPEDOUBLE, CMPLT, true},  // unordered counts as less
      {Bits(nan), Bits(1.0), TYPEDOUBLE, CMPEQ, false},
      {Bits(1.0), Bits(nan), TYPEDOUBLE, CMPNE, true},
      {1, 1, TYPESTRING, CMPEQ, false},  // no comparison for other types
      {1, 1, TYPEINTEGER, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BRK_COMPARE(c.a, c.b, c.type, c.cmp), c.want)
        << std::hex << c.a << " " << c.b << " type " << std::dec << c.type << " cmp " << int(c.cmp);
  }
}

namespace {

// ctl_loop10 stopped at its first line, the breakpoint rows prepared by the
// case, then run freely (or stepped automatically).
class Loop10 : public testing::Test {
 protected:
  void SetUp() override {
    d.Launch(CTL_LOOP10);
    TEVT e;
    ASSERT_TRUE(d.Expect(DESTOP, e));
    d.Stop(e);
    l2 = LABEL(CTL_LOOP10, "QL_main_2");
    l3 = LABEL(CTL_LOOP10, "QL_main_3");
    l4 = LABEL(CTL_LOOP10, "QL_main_4");
    counter = LABEL(CTL_LOOP10, "qcounter");
  }
  void Set(int64_t row, uint8_t type, uint64_t adr) {
    TBRKOL& b = BRKOL[row];
    b = TBRKOL();
    b.type = type;
    b.adr = adr;
    b.rline = LINE_OF(adr);
    b.line = RLINE[b.rline].line;
    if (row > BRKNB) BRKNB = row;
  }
  int64_t Counter() {
    int64_t v = -1;
    READPROCESSMEMORY(PID, counter, &v, 8);
    return v;
  }
  TEVT Next() {
    TEVT e;
    EXPECT_TRUE(d.Expect(DESTOP, e));
    return e;
  }
  TDRIVER d{[] { FILL_FROM_LABELS(CTL_LOOP10); }};
  uint64_t l2 = 0, l3 = 0, l4 = 0, counter = 0;
};

}  // namespace

TEST_F(Loop10, CounterLetsTheLinePassNTimes) {
  Set(1, BPCOUNT, l2);
  BRKOL[1].val1 = BRKOL[1].val2 = 3;
  d.Run();
  TEVT e = Next();
  EXPECT_EQ(e.code, CSCOUNT);
  EXPECT_EQ(e.data, 1);
  d.Stop(e);
  EXPECT_EQ(Counter(), 3);       // passed three times, stopped at the fourth
  EXPECT_EQ(BRKOL[1].val1, 0);   // the count, handed back with the first request
  BRKOL[1].val1 = 2;
  d.Run();
  e = Next();
  EXPECT_EQ(e.code, CSCOUNT);
  d.Stop(e);
  EXPECT_EQ(Counter(), 6);
  d.Run();
  e = Next();  // a spent counter stops at every arrival
  EXPECT_EQ(e.code, CSCOUNT);
  d.Stop(e);
  EXPECT_EQ(Counter(), 7);
}

TEST_F(Loop10, ConditionsAgainstAConstantAndAVariable) {
  Set(1, BPCONDVAL, l3);
  BRKOL[1].val1 = static_cast<int64_t>(counter);
  BRKOL[1].datatype = TYPEINTEGER;
  const int64_t seven = 7;
  std::memcpy(BRKOL[1].value, &seven, 8);
  BRKOL[1].cmp = CMPEQ;
  d.Run();
  TEVT e = Next();
  EXPECT_EQ(e.code, CSCOND);
  EXPECT_EQ(e.data, 1);
  d.Stop(e);
  EXPECT_EQ(Counter(), 7);
  // Only the breakpoint carries a trap in the free run; the passes left it there.
  uint8_t b2 = 0, b3 = 0;
  READPROCESSMEMORY(PID, l2, &b2, 1);
  READPROCESSMEMORY(PID, l3, &b3, 1);
  EXPECT_EQ(b2, RLINE[LINE_OF(l2)].savedbyte);
  EXPECT_EQ(b3, 0xCC);
  // Against a variable: the counter equals the limit at the last pass.
  BRKOL[1].type = BPCONDVAR;
  BRKOL[1].val2 = static_cast<int64_t>(LABEL(CTL_LOOP10, "qlimit"));
  d.Run();
  e = Next();
  EXPECT_EQ(e.code, CSCOND);
  d.Stop(e);
  EXPECT_EQ(Counter(), 10);
}

TEST_F(Loop10, BreakOnValueStopsAtTheNextLine) {
  for (int64_t vrr : {0, 7}) {
    BRKV = TBRKV();
    BRKV.adr1 = counter;
    BRKV.datatype = TYPEINTEGER;
    const int64_t limit = vrr == 0 ? 5 : 8;
    std::memcpy(BRKV.value, &limit, 8);
    BRKV.cmp = CMPGE;
    BRKV.vrr1 = vrr;
    Set(1, BPPERM, l2);  // not looked at while the value is watched
    d.Run();
    TEVT e = Next();
    EXPECT_EQ(e.code, vrr == 0 ? CSMEM : CSVAR);
    EXPECT_EQ(static_cast<uint64_t>(e.data), l3);
    d.Stop(e);
    EXPECT_EQ(Counter(), limit);
  }
}

TEST_F(Loop10, OneShotTargetAndAutoStepping) {
  Set(0, BPCURSOR, l4);
  d.Run();
  TEVT e = Next();
  EXPECT_EQ(e.code, CSLINE);
  EXPECT_EQ(e.data, 0);
  d.Stop(e);
  EXPECT_EQ(Counter(), 10);
  EXPECT_EQ(RLINE[THREAD[0].nextline].adr, l4);
}

TEST_F(Loop10, AutoSteppingSkipsFreedAndDisabledRows) {
  Set(0, BPCURSOR, l2);
  BRKOL[0].type = 0;           // a finished one-shot target keeps its address
  Set(1, BPPERM + BPDISABLED, l3);
  auto autostep = [&] {
    STOPCODE = CSSTEP;
    RUNTYPE = RTAUTO;
    EXEC_ORDER(KPT_CONTALL);
    return Next();
  };
  for (int k = 0; k < 4; ++k) {
    TEVT e = autostep();
    EXPECT_EQ(e.code, CSSTEP);
    EXPECT_EQ(RUNTYPE.load(), RTAUTO);
    d.Stop(e);
    RUNTYPE = RTAUTO;
  }
  BRKOL[1].type = BPPERM;
  TEVT e;
  for (;;) {
    e = autostep();
    if (e.code != CSSTEP) break;
    d.Stop(e);
  }
  EXPECT_EQ(e.code, CSBRK);
  EXPECT_EQ(e.data, 1);
  EXPECT_EQ(RUNTYPE.load(), RTRUN);  // a breakpoint row ends the automatic stepping
}
