// The proc/var tree of a real session, stop after stop through the real stop
// handling: every row's address and value against the program's memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "runfix.h"
#include "tests/inspect/memcheck.h"

namespace {

// Checks the whole tree at the current stop; false once a check failed (the
// first wrong stop tells, with its line in the trace).
bool CHECK_HERE(TCHECK& check) {
  SCOPED_TRACE(TSESSION::Proc() + " line " + std::to_string(TSESSION::Line()));
  const auto* result = testing::UnitTest::GetInstance()->current_test_info()->result();
  const int before = result->total_part_count();
  check.All();
  return result->total_part_count() == before;
}

// Steps the session until the program ends, `limit` stops or a failed
// check; the stops checked.
int STEP_CHECKING(TSESSION& s, TCHECK& check, int limit) {
  int stops = 0;
  while (stops < limit && s.Do(RUN_STEP)) {
    ++stops;
    if (!CHECK_HERE(check)) break;
  }
  return stops;
}

}  // namespace

TEST(Values, EveryRowAtEveryStepOfTheSamplesIsTheProgramsMemory) {
  for (const char* name : SAMPLES_NAMES) {
    const std::string sample = name;
    // Its other threads run on while one is stopped: no stable memory.
    if (sample == "08_threads") continue;
    SCOPED_TRACE(sample);
    TSESSION s;
    FLAGUPDATE = 1;
    s.Launch(SAMPLE(sample));
    ASSERT_TRUE(s.Stop());
    TCHECK check;
    ASSERT_TRUE(CHECK_HERE(check));
    int stops = 1;
    if (sample == "10_recursion") {
      // Down and up hanoi's calls for a while, then over the rest of them
      // to the line of fact and fib, and down fact(20).
      stops += STEP_CHECKING(s, check, 3000);
      ASSERT_TRUE(TSESSION::Waiting());
      TSESSION::Caret(TSESSION::CurSource(), 24);
      ASSERT_TRUE(s.Do(RUN_CURSOR));
      ASSERT_EQ(s.Here(), (TSEEN{24, "main", 1}));
      ASSERT_TRUE(CHECK_HERE(check));
      int64_t deepest = 0;
      for (int i = 0; i < 200 && deepest < 21 && s.Do(RUN_STEP); ++i, ++stops) {
        if (!CHECK_HERE(check)) break;
        deepest = std::max(deepest, PROCRNB);
      }
      EXPECT_EQ(deepest, 21);  // main and fact(20) .. fact(1)
      s.End();
    } else {
      stops += STEP_CHECKING(s, check, 3000);
      EXPECT_TRUE(TSESSION::Ended()) << stops;
    }
    EXPECT_GT(stops, 5);
    EXPECT_GT(check.checked, 20);
  }
}

// At a fault the tree shows the faulting procedure's values as they are.
TEST(Values, TheTreeAtAFaultStop) {
  const struct {
    int64_t line;
    const char* proc;
    int64_t code;
  } cases[] = {{21, "POKE_NULL", CSACCVIOL}, {19, "DIVIDE", CSEXCEPT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proc);
    TSESSION s;
    FLAGUPDATE = 1;
    ASSERT_NO_FATAL_FAILURE(s.CrashBranch(c.line));
    ASSERT_TRUE(s.Do(RUN_XOP));
    ASSERT_EQ(STOPCODE.load(), c.code);
    ASSERT_EQ(s.Proc(), c.proc);
    ASSERT_EQ(PROCRNB, 2);
    TCHECK check;
    EXPECT_TRUE(CHECK_HERE(check));
    EXPECT_GT(check.checked, 3);
  }
}
