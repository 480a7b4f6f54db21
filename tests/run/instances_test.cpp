// Procedure instances: one per active call while stepping, rebuilt from the
// stack after a free run, kept per thread, and removed without disturbing
// the rows of the others.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>

#include <set>

#include "control/procs.h"
#include "control/threads.h"
#include "inspect/shwexp.h"
#include "runfix.h"

namespace {

// The frames of the current thread's calls in the program's own code, read
// from its stack beside the debugger: innermost first.
std::vector<uint64_t> REAL_FRAMES() {
  std::vector<uint64_t> frames;
  uint64_t fb = REGS.rbp;
  for (int depth = 0; depth < 100000; ++depth) {
    uint64_t w[2];
    if (!PEEK(fb, w, sizeof w)) break;
    frames.push_back(fb);
    bool inprog = false;
    for (int64_t p = 1; p <= PROCNB; ++p)
      if (PROC[p].db <= w[1] && w[1] <= PROC[p].epiladr) inprog = true;
    if (!inprog || w[0] <= fb) break;
    fb = w[0];
  }
  return frames;
}

// The current thread's instances match its real frames, outermost first,
// each with its own return address.
void EXPECT_INSTANCES_ARE_THE_STACK() {
  std::vector<uint64_t> frames = REAL_FRAMES();
  std::vector<uint64_t> mine;
  const int32_t tid = THREAD[THREADCUR.load()].id;
  for (int64_t r = 1; r <= PROCRNB; ++r) {
    if (PROCR[r].tid != tid) continue;
    mine.push_back(PROCR[r].frame);
    uint64_t ret = 0;
    ASSERT_TRUE(PEEK(PROCR[r].frame + 8, &ret, 8));
    EXPECT_EQ(ret, PROCR[r].retadr) << r;
  }
  std::reverse(frames.begin(), frames.end());
  EXPECT_EQ(mine, frames);
}

// As above, and each instance is of the procedure the program is in there:
// the innermost that of the current line (unless the stop is a call's entry,
// before its frame is made), each caller's the one its callee returns into.
void EXPECT_INSTANCES_ARE_THE_CALLS() {
  EXPECT_INSTANCES_ARE_THE_STACK();
  const int32_t tid = THREAD[THREADCUR.load()].id;
  std::vector<int64_t> mine;
  for (int64_t r = 1; r <= PROCRNB; ++r)
    if (PROCR[r].tid == tid) mine.push_back(r);
  ASSERT_FALSE(mine.empty());
  if (RLINE[RLINECUR].adr != PROC[PROCSV].db) {
    EXPECT_EQ(PROC[PROCR[mine.back()].proc].name, PROC[PROCSV].name);
  }
  for (size_t k = 1; k < mine.size(); ++k) {
    const TPROC& caller = PROC[PROCR[mine[k - 1]].proc];
    const uint64_t ret = PROCR[mine[k]].retadr;
    EXPECT_TRUE(caller.db <= ret && ret <= caller.endadr)
        << PROC[PROCR[mine[k]].proc].name << " returns outside " << caller.name;
  }
}

}  // namespace

TEST(Instances, EveryStepFollowsTheCallsOfTheSamples) {
  // Calls one after another on one line, overloads, operators, empty
  // bodies, member procedures, nested scopes.
  for (const char* name : {"02_procs", "05_pointers", "06_oop", "07_include", "11_scopes"}) {
    SCOPED_TRACE(name);
    TSESSION s;
    s.Launch(SAMPLE(name));
    ASSERT_TRUE(s.Stop());
    const auto* result = testing::UnitTest::GetInstance()->current_test_info()->result();
    const int before = result->total_part_count();
    int steps = 0;
    while (steps < 3000 && s.Do(RUN_STEP)) {
      ++steps;
      SCOPED_TRACE(s.Proc() + " line " + std::to_string(s.Line()));
      EXPECT_INSTANCES_ARE_THE_CALLS();
      if (result->total_part_count() != before) break;  // the first wrong stop tells
    }
    EXPECT_TRUE(TSESSION::Ended()) << steps;
  }
  // fact(20) returns straight into fib(20) on one line.
  TSESSION s;
  s.Launch(SAMPLE("10_recursion"));
  ASSERT_TRUE(s.Stop());
  TSESSION::Caret(TSESSION::CurSource(), 24);
  ASSERT_TRUE(s.Do(RUN_CURSOR));
  bool fib = false;
  for (int i = 0; i < 400 && !fib && s.Do(RUN_STEP); ++i) {
    SCOPED_TRACE(s.Proc() + " line " + std::to_string(s.Line()));
    EXPECT_INSTANCES_ARE_THE_CALLS();
    fib = s.Proc() == "FIB" && RLINE[RLINECUR].adr == PROC[PROCSV].firstadr;
  }
  ASSERT_TRUE(fib);
  EXPECT_EQ(s.Instances(), (std::vector<std::string>{"main", "FIB"}));
}

TEST(Instances, ACallWhoseEntryPassedUnseenGetsItsOwnFrame) {
  // As when another thread went over an entry while its trap was lifted:
  // each call is first seen at its first line.
  TSESSION s;
  s.Launch(SAMPLE("02_procs"));
  ASSERT_TRUE(s.Stop());
  for (int64_t i = 1; i <= LINENB; ++i) {
    const TPROC& p = PROC[RLINE[i].proc];
    if (RLINE[i].adr != p.db || p.name == "main") continue;
    ASSERT_TRUE(WRITEPROCESSMEMORY(PID.load(), RLINE[i].adr, &RLINE[i].savedbyte, 1));
  }
  const auto* result = testing::UnitTest::GetInstance()->current_test_info()->result();
  int steps = 0, calls = 0;
  while (steps < 3000 && s.Do(RUN_STEP)) {
    ++steps;
    SCOPED_TRACE(s.Proc() + " line " + std::to_string(s.Line()));
    if (s.Proc() != "main") ++calls;
    EXPECT_INSTANCES_ARE_THE_STACK();
    if (result->Failed()) break;
  }
  EXPECT_GT(calls, 0);
  EXPECT_TRUE(TSESSION::Ended()) << steps;
}

TEST(Instances, AStepOverStoppedInsideTheCallShowsItsInstance) {
  TSESSION s;
  s.Launch(SAMPLE("02_procs"));
  ASSERT_TRUE(s.Stop());
  TSESSION::Caret(TSESSION::CurSource(), 54);
  ASSERT_TRUE(s.Do(RUN_CURSOR));
  ASSERT_EQ(s.Line(), 54);
  // A breakpoint inside GREET, which line 54 calls twice.
  int64_t row = -1;
  for (int64_t r = 1; r <= LINENB && row < 0; ++r)
    if (RLINE[r].line == 27 && PROC[RLINE[r].proc].name == "GREET") row = r;
  ASSERT_GE(row, 1);
  TSESSION::Break(row);
  ASSERT_TRUE(s.Do(RUN_OVER));
  EXPECT_EQ(s.Here(), (TSEEN{27, "GREET", 2}));
  EXPECT_INSTANCES_ARE_THE_CALLS();
  TSESSION::Unbreak();
}

TEST(Instances, OnePerActiveCallOfARecursionEachRemovedAtItsReturn) {
  TSESSION s;
  s.Launch(SAMPLE("10_recursion"));
  ASSERT_TRUE(s.Stop());
  int64_t deepest = 0;
  bool returned = false;
  for (int i = 0; i < 160 && TSESSION::Waiting(); ++i) {
    const int64_t before = PROCRNB;
    const bool leaving = RLINE[RLINECUR].adr == PROC[PROCSV].epiladr;
    ASSERT_TRUE(s.Do(RUN_STEP));
    EXPECT_INSTANCES_ARE_THE_STACK();
    if (leaving) {
      // The return removes the inner instance only.
      EXPECT_EQ(PROCRNB, before - 1);
      returned = true;
    }
    deepest = std::max(deepest, PROCRNB);
  }
  EXPECT_TRUE(returned);
  EXPECT_EQ(deepest, 12);  // main and hanoi(10) .. hanoi(0)
}

TEST(Instances, RebuiltFromTheStackAfterAFreeRunOutermostFirst) {
  TSESSION s;
  s.Launch(SAMPLE("10_recursion"));
  ASSERT_TRUE(s.Stop());
  const int64_t src = TSESSION::CurSource();
  TSESSION::Caret(src, 18);
  ASSERT_TRUE(s.Do(RUN_CURSOR));
  // hanoi(0) has returned into hanoi(1): main and hanoi(10) .. hanoi(1).
  EXPECT_EQ(s.Line(), 18);
  ASSERT_EQ(PROCRNB, 11);
  EXPECT_EQ(PROC[PROCR[1].proc].name, "main");
  for (int64_t r = 2; r <= PROCRNB; ++r) {
    EXPECT_EQ(PROC[PROCR[r].proc].name, "HANOI");
    EXPECT_LT(PROCR[r].frame, PROCR[r - 1].frame);
    EXPECT_EQ(RLINE[PROCR[r].callline].line, r == 2 ? 23 : 17);
  }
  EXPECT_INSTANCES_ARE_THE_STACK();
  // Again and again: instances that ended go, those reached are made, none
  // twice.
  for (int i = 0; i < 6; ++i) {
    KIT_SCRIPT_MESSBOX(6);  // "Same line, continue ?"
    ASSERT_TRUE(s.Do(RUN_CURSOR));
    KIT_SCRIPT_CLEAR();
    EXPECT_EQ(s.Line(), 18);
    EXPECT_INSTANCES_ARE_THE_STACK();
    std::set<uint64_t> frames;
    for (int64_t r = 1; r <= PROCRNB; ++r) frames.insert(PROCR[r].frame);
    EXPECT_EQ(static_cast<int64_t>(frames.size()), PROCRNB);
  }
  // Stepping on from there keeps following the calls.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(s.Do(RUN_STEP));
    EXPECT_INSTANCES_ARE_THE_STACK();
  }
}

TEST(Instances, ADisabledProcedureInTheChainMakesNoDuplicate) {
  TSESSION s;
  s.Launch(SAMPLE("05_pointers"));
  ASSERT_TRUE(s.Stop());
  // APPLY disabled: no instance, no trap on its lines.
  int64_t apply = 0;
  for (int64_t p = 1; p <= PROCNB; ++p)
    if (PROC[p].name == "APPLY") apply = p;
  ASSERT_GT(apply, 0);
  PROC[apply].enabled = 0;
  for (int64_t i = 1; i <= LINENB; ++i)
    if (RLINE[i].proc == apply) WRITEPROCESSMEMORY(PID.load(), RLINE[i].adr, &RLINE[i].savedbyte, 1);
  const int64_t src = TSESSION::CurSource();
  // TWICE is called twice from main, then through APPLY.
  TSESSION::Caret(src, 12);
  ASSERT_TRUE(s.Do(RUN_CURSOR));
  for (int i = 0; i < 2; ++i) {
    KIT_SCRIPT_MESSBOX(6);
    ASSERT_TRUE(s.Do(RUN_CURSOR));
  }
  EXPECT_EQ(s.Instances(), (std::vector<std::string>{"main", "TWICE"}));
  // Its caller's frame lies between main's and its own.
  ASSERT_EQ(REAL_FRAMES().size(), 3u);
  // Once more, with TWICE's instance there: found again, not made twice.
  TSESSION::Caret(src, 13);
  ASSERT_TRUE(s.Do(RUN_CURSOR));
  EXPECT_EQ(s.Line(), 13);
  EXPECT_EQ(s.Instances(), (std::vector<std::string>{"main", "TWICE"}));
  // Its calling line is the disabled procedure's line that called it.
  EXPECT_EQ(RLINE[PROCR[2].callline].line, 16);
}

TEST(Instances, EachThreadKeepsItsOwn) {
  TSESSION s;
  s.Launch(SAMPLE("08_threads"));
  ASSERT_TRUE(s.Stop());
  const int32_t pid = PID.load();
  auto workers = [] {
    std::set<int64_t> tids;
    for (int64_t r = 1; r <= PROCRNB; ++r)
      if (PROC[PROCR[r].proc].name == "WORKER") tids.insert(PROCR[r].tid);
    return tids.size();
  };
  s.StepUntil([&] { return workers() >= 2; }, 3000);
  ASSERT_GE(workers(), 2u);
  std::set<int64_t> seen;
  for (int64_t r = 1; r <= PROCRNB; ++r) {
    const TPROCR& p = PROCR[r];
    if (PROC[p.proc].name == "main") {
      EXPECT_EQ(p.tid, pid);
    } else {
      EXPECT_EQ(PROC[p.proc].name, "WORKER");
      EXPECT_NE(p.tid, pid);
      // One instance per worker thread, made first for it: its item names
      // the thread, and the thread has its root item.
      EXPECT_TRUE(seen.insert(p.tid).second);
      EXPECT_EQ(GETTEXTTREEVIEW(507, p.treeitem).rfind("ThID=" + std::to_string(p.tid) + " WORKER:", 0), 0u)
          << GETTEXTTREEVIEW(507, p.treeitem);
      const int64_t h = THREAD_SELECT(p.tid);
      ASSERT_GT(h, 0);
      EXPECT_NE(THREAD[h].treeitem, 0);
      EXPECT_EQ(THREAD[h].lastinst, p.treeitem);
      EXPECT_NE(GETTEXTTREEVIEW(509, THREAD[h].treeitem).find("threadID=" + std::to_string(p.tid)),
                std::string::npos);
    }
  }
  // The current thread's instances are its own calls, with its own frames.
  EXPECT_INSTANCES_ARE_THE_STACK();
}

// Removing an instance below the newest: the other instances keep exactly
// their own running variables, and every holder of a row follows it.
TEST(Instances, RemovalInTheMiddleRebasesEveryHolder) {
  KIT_RESET();
  TREEVIEWGADGET(507, 0, 0, 10, 10);
  TREEVIEWGADGET(509, 0, 0, 10, 10);
  PROCNB = 3;
  PROC[1].name = "main";
  PROC[2].name = "A";
  PROC[3].name = "B";
  THREADNB = 1;
  THREAD[0] = TTHREAD();
  THREAD[0].id = 100;
  THREAD[1] = TTHREAD();
  THREAD[1].id = 200;
  // Globals 1..2; main 3..4 (firstvrr 1); A of thread 100: 5..7; B of
  // thread 200: 8..9.
  GBLVRR = 2;
  VRRNB = 9;
  for (int64_t v = 1; v <= VRRNB; ++v) VRR[v] = TVRR(), VRR[v].adr = 1000 + v;
  PROCRNB = 3;
  const int64_t procs[] = {0, 1, 2, 3}, tids[] = {0, 100, 100, 200}, first[] = {0, 1, 5, 8};
  for (int64_t r = 1; r <= 3; ++r) {
    PROCR[r] = TPROCR();
    PROCR[r].proc = procs[r];
    PROCR[r].tid = tids[r];
    PROCR[r].firstvrr = first[r];
    PROCR[r].frame = 5000 - 100 * r;
    PROCR[r].treeitem = ADDTREEVIEWITEM(507, PROC[procs[r]].name, 0, 0, -1, 0);
  }
  PROCR[4].firstvrr = VRRNB + 1;
  THREAD[0].lastinst = PROCR[2].treeitem;
  THREAD[1].lastinst = PROCR[3].treeitem;
  WTCHCPT = 2;
  WTCH[0].vrr = 6;  // A's: its watch waits for the next A
  WTCH[0].state = static_cast<int64_t>(PROCR[2].frame);
  WTCH[1].vrr = 9;  // B's
  BRKNB = 1;
  BRKOL[1].vrr1 = 8;
  BRKOL[1].vrr2 = 3;
  VARFIND.vrr = 9;
  BRKV.adr1 = 1;
  BRKV.vrr1 = 9;
  SHWEXP.free = 0;
  SHWEXP.procr = 3;
  SHWEXP.storage = SKLOCAL;
  PROC_DEL(2, 1);
  ASSERT_EQ(PROCRNB, 2);
  EXPECT_EQ(VRRNB, 6);
  EXPECT_EQ(PROCR[1].firstvrr, 1);
  EXPECT_EQ(PROCR[2].firstvrr, 5);
  EXPECT_EQ(PROCR[3].firstvrr, 7);
  EXPECT_EQ(VRR[5].adr, 1008u);
  EXPECT_EQ(VRR[6].adr, 1009u);
  EXPECT_EQ(WTCH[0].state, WSPENDING);
  EXPECT_EQ(WTCH[1].vrr, 6);
  EXPECT_EQ(BRKOL[1].vrr1, 5);
  EXPECT_EQ(BRKOL[1].vrr2, 3);
  EXPECT_EQ(VARFIND.vrr, 6);
  EXPECT_EQ(BRKV.vrr1, 6);
  EXPECT_EQ(SHWEXP.procr, 2);
  EXPECT_EQ(THREAD[0].lastinst, PROCR[1].treeitem);
  EXPECT_EQ(THREAD[0].lastframe, PROCR[1].frame);
  // main's end takes its own rows only: the globals stay.
  PROC_DEL(1, 1);
  EXPECT_EQ(VRRNB, 4);
  EXPECT_EQ(VRR[1].adr, 1001u);
  EXPECT_EQ(VRR[2].adr, 1002u);
  EXPECT_EQ(VRR[3].adr, 1008u);
  EXPECT_EQ(PROCR[1].firstvrr, 3);
  EXPECT_EQ(PROCR[2].firstvrr, 5);
  EXPECT_EQ(BRKOL[1].vrr2, 0);  // main's row went
  EXPECT_EQ(WTCH[1].vrr, 4);
  // A break on a value of B's ends with B's instance (row 1 now).
  ASSERT_EQ(PROCRNB, 1);
  PROC_DEL(1, 1);
  EXPECT_EQ(BRKV.adr1, 0u);
  EXPECT_EQ(BRKV.vrr1, 0);
  for (auto& w : WTCH) w = TWTCH();
  WTCHCPT = 0;
  BRKOL[1] = TBRKOL();
  BRKNB = 0;
  SHWEXP = TSHWEXP();
  PROCRNB = 0;
  VRRNB = 0;
  GBLVRR = 0;
  THREADNB = -1;
}

// An attached program: its executable is remembered, and its instances are
// built from the stack of the thread that stops first.
TEST(Instances, AnAttachedProgramsInstancesComeFromItsStack) {
  const std::string path = SAMPLE("08_threads");
  const pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execl(path.c_str(), path.c_str(), "300000000", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(child, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  {
    TSESSION s;
    DBGPROCID = child;
    ATTACH_OK();
    EXPECT_TRUE(RUNALIVE);
    ASSERT_TRUE(s.Stop());
    EXPECT_EQ(EXENAME, path);
    EXPECT_EQ(SAVEXE[0], path);
    EXPECT_EQ(FLAGATTACH.load(), 0);
    // The thread that stopped first has its calls as instances; each
    // instance holds its frame's return address.
    ASSERT_GE(PROCRNB, 1);
    for (int64_t r = 1; r <= PROCRNB; ++r) {
      uint64_t ret = 0;
      ASSERT_TRUE(PEEK(PROCR[r].frame + 8, &ret, 8));
      EXPECT_EQ(ret, PROCR[r].retadr);
      EXPECT_GE(THREAD_INDEX(PROCR[r].tid), 0);
      EXPECT_TRUE(PROCR[r].tid == child || THREAD_INDEX(PROCR[r].tid) > 0);
    }
    const int32_t first = static_cast<int32_t>(PROCR[1].tid);
    for (int i = 0; i < 400 && THREAD[THREADCUR.load()].id != first; ++i) ASSERT_TRUE(s.Do(RUN_STEP));
    ASSERT_EQ(THREAD[THREADCUR.load()].id, first);
    EXPECT_INSTANCES_ARE_THE_STACK();
  }
  int st = 0;
  waitpid(child, &st, 0);
  DBGPROCID = 0;
}
