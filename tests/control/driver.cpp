/*
 * Plays the user interface's side of a debugging run for the tests, while the debug thread runs on
 * th. Next takes events from DEBUGEVENT, STOPCODE and DEBUGDATA; orders go back through
 * EXEC_ORDER, with arguments in MSGAD and MSGDATA. A test launches or attaches, takes a stop,
 * hands it to Stop and only then resumes with Step or Run. The run state is global, so
 * constructing a driver resets it and two drivers cannot be used at once.
 */
#include "driver.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "control/channel.h"
#include "control/debugthread.h"
#include "debuginfo/reader.h"
#include "debuginfo/tables.h"

void RESET_RUN() {
  CHANNEL_CREATE();
  DBGPID = getpid();
  LOAD_RESET();
  PRUN = 0;
  RUNTYPE = RTNONE;
  STOPCODE = 0;
  FIRSTTIME = 0;
  VRRNB = PROCRNB = 0;
  PROCR[1].firstvrr = 1;
  FLAGATTACH = 0;
  FLAGKILL = 0;
  for (auto& t : THREAD) t = TTHREAD();
  // This is the last used row, not a count: -1 is an empty table, 0 means one thread, in row 0.
  THREADNB = -1;
  THREADCUR = 0;
  THREADNEWID = 0;
  THREADNEWIDCOUNT = 0;
  for (auto& b : BRKOL) b = TBRKOL();
  BRKNB = 0;
  BRKV = TBRKV();
  CCSTATE = 0;
  DEBUGEVENT = DENONE;
  DEBUGDATA = 0;
  AFTERKILLED = -1;
  PID = 0;
}

int64_t LINE_OF(uint64_t adr) {
  for (int64_t i = 1; i <= LINENB; ++i)
    if (RLINE[i].adr == adr) return i;
  return -1;
}

TDRIVER::TDRIVER(Loader l) : load(std::move(l)) {
  RESET_RUN();
  if (!load) load = [] {
    SRCSTART = SOURCENB + 1;
    ELF_EXTRACT(EXENAME);
  };
}

TDRIVER::~TDRIVER() { Finish(); }

void TDRIVER::Launch(const std::string& path) {
  EXENAME = path;
  th = std::thread(START_PGM, 0);
}

void TDRIVER::Attach(int32_t pid) {
  DBGPROCID = pid;
  th = std::thread(ATTACH_DEBUGGEE, 0);
}

bool TDRIVER::Next(TEVT& e, int timeout_ms) {
  const auto start = std::chrono::steady_clock::now();
  const auto limit = start + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // The exchange reads and empties the slot in one step, so an event is taken once; code and
    // data are read only after it.
    const int64_t ev = DEBUGEVENT.exchange(DENONE, std::memory_order_acq_rel);
    if (ev != DENONE) {
      resumed = false;
      e.event = ev;
      e.code = STOPCODE.load();
      e.data = DEBUGDATA.load();
      if (ev == DEEND) {
        ended = true;
        end = e;
      }
      return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now > limit) return false;
    // A stop follows a resume closely while stepping: look again at once
    // for a moment, then less often.
    if (now - start < std::chrono::milliseconds(2)) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
}

bool TDRIVER::Expect(int64_t event, TEVT& e, int timeout_ms) {
  for (;;) {
    // The timeout starts afresh for each event, so a first stop followed by a line stop may take
    // twice timeout_ms.
    if (!Next(e, timeout_ms)) return false;
    if (e.event == event) return true;
    if (e.event == DELOAD) {
      Load();
      continue;
    }
    return false;
  }
}

void TDRIVER::Load() {
  load();
  FIRSTSTOP_RELEASE();
}

int64_t TDRIVER::Stop(const TEVT& e) {
  // For these codes data is a BRKOL row, not an address: CSCOUNT with data 1 means the line at
  // BRKOL[1].adr.
  const bool byrow = e.code == CSLINE || e.code == CSBRK || e.code == CSCOND || e.code == CSCOUNT;
  const uint64_t a = byrow ? BRKOL[e.data].adr : static_cast<uint64_t>(e.data);
  const int64_t row = LINE_OF(a);
  TTHREAD& t = THREAD[THREADCUR.load()];
  t.prevline = t.nextline;
  t.nextline = row;
  EXEC_ORDER(KPT_GETREGS);
  if (row >= 0) {
    // An executed 0xCC leaves rip one byte past the line's start; resuming there would run from
    // the middle of the instruction.
    REGS.rip = a;
    EXEC_ORDER(KPT_SETREGS);
  }
  if (row >= 0 && a == PROC[RLINE[row].proc].db) {
    // An entry line never stops: only this thread goes on. The line it came
    // from gets its trap back first, or a call made again from it (a loop,
    // a recursion) would pass it unseen.
    if (t.prevline > 0 && RUNTYPE.load() != RTRUN) {
      MSGAD = RLINE[t.prevline].adr;
      EXEC_ORDER(KPT_CCSET);
    }
    // nextline already names this entry row, so while stepping the thread's next stop finds it in
    // prevline and arms it again.
    MSGAD = a;
    MSGDATA = RLINE[row].savedbyte;
    EXEC_ORDER(KPT_RESTORE);
    resumed = true;
    return -2;
  }
  t.state = TSSTOP;
  // After a free run the previous line is not re-armed: a trap there could arm a line without a
  // breakpoint. The switch to RTSTEP makes later stops count as stepping.
  if (RUNTYPE.load() == RTRUN) {
    RUNTYPE = RTSTEP;
  } else if (t.prevline > 0) {
    MSGAD = RLINE[t.prevline].adr;
    EXEC_ORDER(KPT_CCSET);
  }
  return row;
}

bool TDRIVER::Pending() {
  // After a passed entry line the thread is running again, so the caller must wait for an event,
  // not resume.
  if (resumed) return true;
  EXEC_ORDER(KPT_SIGNAL);
  if (THREADSAVED.load() <= 0) return false;
  EXEC_ORDER(KPT_EXIT);
  return true;
}

void TDRIVER::Step() {
  if (resumed) return;
  STOPCODE = CSSTEP;
  RUNTYPE = RTSTEP;
  if (CCSTATE.load() == 0) {
    MSGDATA = 1;
    EXEC_ORDER(KPT_CCALL);
  }
  EXEC_ORDER(KPT_CONTALL);
}

void TDRIVER::Run() {
  if (resumed) return;
  if (BRKV.adr1 == 0) {
    // All traps go first; done after the loop below, this would wipe out the breakpoints just
    // written.
    if (CCSTATE.load() == 1) {
      MSGDATA = 0;
      EXEC_ORDER(KPT_CCALL);
    }
    const uint8_t cc = 0xCC;
    for (int64_t r = 0; r <= BRKNB; ++r) {
      // A freed row has type 0 but may still hold its old address; types above 49 are disabled.
      if (BRKOL[r].type == 0 || BRKOL[r].type > 49) continue;
      WRITEPROCESSMEMORY(PID, BRKOL[r].adr, &cc, 1);
    }
  } else if (CCSTATE.load() == 0) {
    MSGDATA = 1;
    EXEC_ORDER(KPT_CCALL);
  }
  RUNTYPE = RTRUN;
  // A breakpoint on the current line stays armed, and so does every line
  // while a value is watched: the current line is stepped over.
  const TTHREAD& t = THREAD[THREADCUR.load()];
  bool keep = BRKV.adr1 != 0;
  for (int64_t r = 1; r <= BRKNB && t.nextline > 0; ++r) {
    keep = keep || (BRKOL[r].type != 0 && BRKOL[r].type <= 49 && BRKOL[r].adr == RLINE[t.nextline].adr);
  }
  if (keep && t.nextline > 0) {
    MSGAD = RLINE[t.nextline].adr;
    MSGDATA = RLINE[t.nextline].savedbyte;
    EXEC_ORDER(KPT_SSTEP);
    return;
  }
  EXEC_ORDER(KPT_CONTALL);
}

void TDRIVER::ThreadEnd(const TEVT& e) {
  const int64_t nb = THREADNB.load();
  for (int64_t r = 1; r <= nb; ++r) {
    if (THREAD[r].id != static_cast<int32_t>(e.data)) continue;
    // Later rows move down to close the gap: with THREADNB 3 and row 2 ending, row 3 becomes row 2
    // and THREADNB 2.
    for (int64_t k = r; k < nb; ++k) THREAD[k] = THREAD[k + 1];
    THREADNB = nb - 1;
    break;
  }
  THREADCUR = 0;
  EXEC_ORDER(KPT_EXIT);
}

std::vector<int64_t> TDRIVER::StepAll(std::vector<int32_t>* tids, size_t limit) {
  std::vector<int64_t> lines;
  TEVT e;
  // The loop waits before it resumes anything, so a program already stopped and handled needs a
  // Step first.
  while (!ended && Next(e)) {
    if (e.event == DELOAD) {
      Load();
    } else if (e.event == DETHRDEND) {
      ThreadEnd(e);
    } else if (e.event == DESTOP) {
      const int64_t row = Stop(e);
      if (row == -2) continue;
      if (row > 0) {
        lines.push_back(RLINE[row].line);
        if (tids) tids->push_back(THREAD[THREADCUR.load()].id);
        if (lines.size() >= limit) break;
      }
      if (!Pending()) Step();
    }
  }
  return lines;
}

void TDRIVER::Finish() {
  if (!th.joinable()) return;
  if (!ended) {
    const int32_t pid = PID.load();
    if (pid > 0) kill(pid, SIGKILL);
    // A stop already taken waits for its answer.
    if (PARKED.load() == PKSTOP) EXEC_ORDER(KPT_EXIT);
    if (PARKED.load() == PKFIRST) FIRSTSTOP_RELEASE();
    TEVT e;
    while (!ended && Next(e, 20000)) {
      if (e.event == DELOAD) FIRSTSTOP_RELEASE();
      if (e.event == DESTOP || e.event == DETHRDEND) EXEC_ORDER(KPT_EXIT);
    }
  }
  if (ended) {
    th.join();
  } else {
    // Without an end event a join could block forever, and destroying a joinable std::thread would
    // terminate the test program.
    th.detach();
  }
}

int32_t START_ELSEWHERE(const std::string& exe, int32_t& parent, const std::string& outfile) {
  int pfd[2];
  parent = 0;
  if (pipe(pfd) != 0) return 0;
  const pid_t p = fork();
  if (p == 0) {
    const pid_t child = fork();
    if (child == 0) {
      if (!outfile.empty()) {
        const int fd = open(outfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
      }
      execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ssize_t w = write(pfd[1], &child, sizeof child);
    (void)w;
    int st = 0;
    waitpid(child, &st, 0);
    // A program killed by SIGKILL (9) gives exit status 137, which the caller collects with
    // waitpid on parent.
    _exit(WIFSIGNALED(st) ? 128 + WTERMSIG(st) : WEXITSTATUS(st));
  }
  pid_t child = 0;
  if (p < 0 || read(pfd[0], &child, sizeof child) != static_cast<ssize_t>(sizeof child)) child = 0;
  close(pfd[0]);
  close(pfd[1]);
  parent = p > 0 ? p : 0;
  return child;
}
