// New threads followed through their clone events, thread ends, and the
// full thread table.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "capture.h"
#include "control/channel.h"
#include "control/debugthread.h"
#include "control/trace.h"
#include "ctlprogs.h"
#include "debuginfo/tables.h"
#include "driver.h"
#include "elfsyms.h"

namespace {

// No two rows of the thread table hold the same id.
void ExpectRowsUnique() {
  // THREADNB is the index of the last row and not a count, so the loop includes it and also covers
  // row 0, the first thread. The second insert of an id returns false, which names the repeating
  // row.
  std::set<int32_t> ids;
  for (int64_t r = 0; r <= THREADNB.load(); ++r) EXPECT_TRUE(ids.insert(THREAD[r].id).second) << r;
}

}  // namespace

// Each mode launches the program afresh and answers every event until it ends. Stops collect
// thread ids and lines, thread ends collect ids, and the two sets are compared afterwards.
TEST(Threads, TwoCreatedBackToBackAreBothFollowed) {
  for (bool stepped : {true, false}) {
    SCOPED_TRACE(stepped ? "stepped" : "free run");
    TDRIVER d([] { FILL_FROM_LABELS(CTL_THREADS2); });
    Capture out;
    d.Launch(CTL_THREADS2);
    std::map<int32_t, std::vector<int64_t>> lines;
    std::set<int32_t> created, ended;
    int64_t maxrows = 0;
    int newthread = 0;
    TEVT e;
    while (!d.ended && d.Next(e)) {
      if (e.event == DELOAD) {
        d.Load();
      } else if (e.event == DETHRDEND) {
        ended.insert(static_cast<int32_t>(e.data));
        EXPECT_EQ(e.code, CSSTEP);
        d.ThreadEnd(e);
      } else if (e.event == DESTOP) {
        ExpectRowsUnique();
        maxrows = std::max<int64_t>(maxrows, THREADNB.load());
        for (int64_t r = 1; r <= THREADNB.load(); ++r) created.insert(THREAD[r].id);
        if (THREADNEWID.load() != 0) {
          EXPECT_EQ(THREADNEWIDCOUNT.load(), 2);
          EXPECT_GE(THREAD_ROW(THREADNEWID.load()), 1);
          // Both values are set back once checked, so later stops don't test the same pair again.
          THREADNEWID = 0;
          THREADNEWIDCOUNT = 0;
        }
        if (e.code == CSNEWTHRD) ++newthread;
        // The id is read before Stop handles the event, so the line is filed under the thread that
        // was current on arrival.
        const int32_t tid = THREAD[THREADCUR.load()].id;
        const int64_t row = d.Stop(e);
        if (row > 0) lines[tid].push_back(RLINE[row].line);
        // With another event waiting, the program is not resumed; that event is taken first.
        if (d.Pending()) continue;
        if (stepped) {
          d.Step();
        } else {
          d.Run();
        }
      }
    }
    const std::string text = out.Text();
    ASSERT_TRUE(d.ended);
    EXPECT_EQ(d.end.data, 0);
    EXPECT_NE(text.find("sum=3\n"), std::string::npos);
    EXPECT_EQ(ended.size(), 2u);  // both followed to their end
    // In a free run a thread may start and end between two stops and never enter created, so only
    // stepping can require equal sets.
    for (int32_t id : created) EXPECT_EQ(ended.count(id), 1u);
    if (stepped) {
      EXPECT_EQ(created, ended);
      EXPECT_EQ(maxrows, 2);
      EXPECT_EQ(lines.size(), 3u);
      for (int32_t tid : created) EXPECT_EQ(lines[tid], (std::vector<int64_t>{21, 22, 23})) << tid;
    } else {
      EXPECT_GE(newthread, 1);  // a free run stops at the first line after a new thread
    }
  }
}

TEST(Threads, FullTableTakesTheFatalPathOnTheGuiSide) {
  TDRIVER d([] { FILL_FROM_LABELS(CTL_MANY); });
  d.Launch(CTL_MANY);
  TEVT e;
  ASSERT_TRUE(d.Expect(DESTOP, e));
  d.Stop(e);
  d.Run();
  // Thread ends need only ThreadEnd; resuming is done at stops, and only when nothing is pending.
  while (!d.ended && d.Next(e)) {
    if (e.event == DETHRDEND) d.ThreadEnd(e);
    if (e.event == DESTOP) {
      d.Stop(e);
      if (!d.Pending()) d.Run();
    }
  }
  ASSERT_TRUE(d.ended);
  EXPECT_EQ(d.end.data, SIGKILL);
  EXPECT_EQ(THREADNB.load(), THREADMAX);  // the 51st thread is row 50
  EXPECT_EQ(FATALSTOP,
            "Number of threads (51) exceeded , change the THREADMAX value.\n\nCLOSING QUINTREL, SORRY");
  ExpectRowsUnique();
}
