#include "control/stop.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "control/breaks.h"
#include "control/channel.h"
#include "control/debugrun.h"
#include "control/debugthread.h"
#include "control/proclist.h"
#include "control/procs.h"
#include "control/threads.h"
#include "debuginfo/diag.h"
#include "debuginfo/tables.h"
#include "inspect/arraywin.h"
#include "inspect/dump.h"
#include "inspect/vars.h"
#include "inspect/watch.h"
#include "kit/kit.h"
#include "ui/dialogs.h"
#include "ui/mainwin.h"
#include "ui/menus.h"
#include "ui/srcview.h"

bool STOPWAITING = false;

namespace {

// Frame base that the entry line of the procedure being entered set up,
// per thread id: taken again at that thread's first line after the
// prologue, whatever other threads stopped in between.
std::unordered_map<int32_t, uint64_t> ENTRYSK;

int64_t CURROW() {
  const int32_t c = THREADCUR.load();
  return (c < 0 || c > THREADMAX) ? 0 : c;
}

bool VALIDROW(int64_t row) { return row >= 1 && row <= LINENB && row <= LINEMAX; }

// The line whose address is `a`: the guess after the thread's current line,
// then a bisection on the addresses, then a scan; -1 when none.
int64_t FIND_LINE(uint64_t a, const TTHREAD& t) {
  const int64_t guess = t.nextline + 1;
  if (VALIDROW(guess) && RLINE[guess].adr == a) return guess;
  int64_t lo = 1, hi = LINENB + 1, prev = -1;
  for (;;) {
    const int64_t mid = (lo + hi) / 2;
    if (mid == prev || !VALIDROW(mid)) break;
    prev = mid;
    if (RLINE[mid].adr == a) return mid;
    if (RLINE[mid].adr < a) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  for (int64_t i = 1; i <= LINENB && i <= LINEMAX; ++i)
    if (RLINE[i].adr == a) return i;
  return -1;
}

// The program's line that holds a code address, -1 outside its code.
int64_t LINE_HOLDING(uint64_t a) {
  if (LINENB < 1 || a >= PROCFN) return -1;
  const int64_t row = LINE_CALL(a);
  if (!VALIDROW(row) || RLINE[row].adr > a) return -1;
  const TPROC& p = PROC[RLINE[row].proc];
  if (a < p.db || (p.endadr != 0 && a >= p.endadr)) return -1;
  return row;
}

void TRAP_BACK(int64_t line) {
  if (!VALIDROW(line)) return;
  MSGAD = RLINE[line].adr;
  EXEC_ORDER(KPT_CCSET);
}

void STAY() {
  if (RUNTYPE.load() == RTRUN) RUNTYPE = RTSTEP;
  STOPWAITING = true;
}

void AUTO_TICK();

// The pause between two lines of automatic stepping runs on a timer, so
// that the window stays alive; the next line follows when it ends.
void AUTO_NEXT() {
  if (AUTOSTEP <= 0 || HMAIN == 0) {
    THREAD_RESUME();
    return;
  }
  SETTIMER(HMAIN, AUTOTIMER, static_cast<int>(AUTOSTEP), AUTO_TICK);
}

void AUTO_TICK() {
  if (ISTIMER(HMAIN, AUTOTIMER)) KILLTIMER(HMAIN, AUTOTIMER);
  // The program may have been killed or a report taken meanwhile.
  if (PRUN.load() == 0 || PARKED.load() != PKSTOP || DEBUGEVENT.load() != DENONE) return;
  const int64_t mode = RUNTYPE.load();
  if (mode == RTAUTO) {
    THREAD_RESUME();
  } else if (mode == RTSTEP && FLAGHALT.load() != 0) {
    // Halted during the pause: one more line, which then stays.
    FLAGHALT = 0;
    STOPCODE = CSHALT;
    THREAD_RESUME();
  } else {
    STAY();
  }
}

// A crash (access violation, exception): shown at the line that holds the
// faulting address, or at the thread's last line when the fault lies outside
// the program's own code; the thread stays stopped with the signal it gets
// when resumed.
void CRASH_STOP(uint64_t address, TTHREAD& t) {
  int64_t row = LINE_HOLDING(address);
  if (row < 0) row = VALIDROW(t.nextline) ? t.nextline : -1;
  if (row >= 1 && row != t.nextline) {
    t.prevline = t.nextline;
    t.nextline = row;
  }
  t.state = TSSTOP;
  if (row >= 1) {
    RLINECUR = row;
    PROCSV = RLINE[row].proc;
  }
  const int64_t mode = RUNTYPE.load();
  if (mode == RTRUN) {
    FASTTIMER = TIMER_NOW() - FASTTIMER;
    PROC_RUNNEW();
    // With updating on, the display below refreshes the variables.
    if (FLAGUPDATE != 1 || row < 1) VAR_SH();
  }
  if (mode != RTSTEP) RUNTYPE = RTSTEP;
  FLAGHALT = 0;
  if (row >= 1) {
    DSP_CHANGE(row);
  } else {
    BUT_ENABLE();
  }
  STOPWAITING = true;
}

}  // namespace

double TIMER_NOW() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void STOP_RESET() {
  ENTRYSK.clear();
  STOPWAITING = false;
  if (HMAIN != 0 && ISTIMER(HMAIN, AUTOTIMER)) KILLTIMER(HMAIN, AUTOTIMER);
}

bool RUN_ALLOWED() {
  return PRUN.load() == 1 && RUNTYPE.load() == RTSTEP && STOPWAITING &&
         PARKED.load() == PKSTOP && DEBUGEVENT.load() == DENONE;
}

// Whether the thread's newest instance has that frame.
static bool NEWEST_AT(int32_t tid, uint64_t frame) {
  for (int64_t r = PROCRNB; r >= 1; --r)
    if (PROCR[r].tid == tid) return PROCR[r].frame == frame;
  return false;
}

void GEST_BRK(uint64_t address, int64_t row) {
  STOPWAITING = false;
  const int64_t code = STOPCODE.load();
  const bool crash = code == CSACCVIOL || code == CSEXCEPT;
  const int64_t tr = CURROW();
  TTHREAD& t = THREAD[tr];
  if (!crash && address >= PROCFN) {
    // Outside the program's own procedures: nothing is shown. The reporting
    // thread counts as stopped, so that it goes on with the others.
    t.state = TSSTOP;
    THREAD_RESUME();
    return;
  }
  if (FIRSTTIME.load() == 1) {
    FIRSTTIME = 2;
    INIT_DEBUGGEE(SRCSTART);
  }
  // A released program that stops (halted) ends its free run like any
  // other: it then waits for the user.
  if (RUNTYPE.load() == RTFREE) RUNTYPE = RTRUN;
  PROCCURAD = address;
  if (crash) {
    CRASH_STOP(address, t);
    return;
  }
  if (row == -1) row = FIND_LINE(address, t);
  OUTPUT_LNX("rln=" + NUMTXT(row) + NUMTXT(t.nextline + 1) + HEXTXT(address));
  if (!VALIDROW(row)) {
    // No line at that address: the thread stays at its last known line.
    t.state = TSSTOP;
    if (VALIDROW(t.nextline)) {
      if (RUNTYPE.load() == RTRUN) RUNTYPE = RTSTEP;
      DSP_CHANGE(t.nextline);
      STAY();
    } else {
      THREAD_RESUME();
    }
    return;
  }
  RLINECUR = row;
  t.prevline = t.nextline;
  t.nextline = row;
  PROCSV = RLINE[row].proc;
  EXEC_ORDER(KPT_GETREGS);
  OUTPUT_LNX("gest_brk xip=" + HEXTXT(REGS.rip) + " " + HEXTXT(REGS.rsp));
  const TPROC& p = PROC[PROCSV];
  const int32_t tid = t.id;
  const bool entry = address == p.db;
  OUTPUT_LNX("test proccurad=proc(procsv).db" + HEXTXT(address) + " " + HEXTXT(p.db));
  if (entry) {
    t.callline = t.prevline;
    if (RLINE[row].savedbyte == 0x55) {
      PROCSK = REGS.rsp - 8;
    } else if (PROCRNB != 0) {
      PROCSK = REGS.rsp;
      t.entrysp = REGS.rsp;
    } else {
      MESSBOX("Main procedure problem", "No standard prologue --> random behaviour", 0);
      PROCSK = REGS.rsp - 8;
    }
    ENTRYSK[tid] = PROCSK;
  } else if (t.entrysp != 0 && REGS.rsp > t.entrysp) {
    t.procexit = -1;
    t.entrysp = 0;
  }
  REGS.rip = address;
  OUTPUT_LNX("in gest_brk setregs xip=" + HEXTXT(REGS.rip));
  EXEC_ORDER(KPT_SETREGS);
  if (t.procexit != 0) {
    if (!entry) PROCSK = REGS.rbp;
    PROC_END();
    t.procexit = 0;
  }
  if (entry) {
    OUTPUT_LNX("new thread beginning of proc");
    if (THREADNEWID.load() != 0) THREADNEWIDCOUNT = THREADNEWIDCOUNT.load() - 1;
    // The line it came from keeps its trap for a call made again from it.
    if (RUNTYPE.load() != RTRUN && RUNTYPE.load() != RTFREE) TRAP_BACK(t.prevline);
    THREAD_RSM_ONE();
    return;
  }
  t.state = TSSTOP;
  if (RUNTYPE.load() != RTRUN) {
    if (FLAGATTACH.load() == 1) {
      OUTPUT_LNX("in gest_brk runnew");
      PROC_RUNNEW();
      FLAGATTACH = 0;
    } else {
      // Another thread going over a line lifts its trap for a moment, so a
      // call's entry or first line may pass unseen. With a standard prologue
      // the frame is then the one it has made.
      const bool seen = VALIDROW(t.prevline) && RLINE[t.prevline].adr == p.db;
      auto standard = [&] {
        const int64_t er = seen ? t.prevline : FIND_LINE(p.db, t);
        return VALIDROW(er) && RLINE[er].savedbyte == 0x55;
      };
      if (address == p.firstadr) {
        auto sk = ENTRYSK.find(tid);
        if (seen && sk != ENTRYSK.end()) {
          PROCSK = sk->second;
        } else if (standard()) {
          PROCSK = REGS.rbp;
        } else if (sk != ENTRYSK.end()) {
          PROCSK = sk->second;
        }
        if (t.lastframe != PROCSK) {
          OUTPUT_LNX("going to proc_new");
          PROC_NEW();
        }
      } else if (!NEWEST_AT(tid, REGS.rbp) && standard()) {
        OUTPUT_LNX("first line passed unseen, instances rebuilt");
        PROC_RUNNEW();
      }
      // An empty body: its first line is its epilog too.
      if (address == p.epiladr) t.procexit = -1;
    }
    DSP_CHANGE(row);
    if (VALIDROW(t.prevline)) {
      OUTPUT_LNX("restoring 01 CC01 ad=" + HEXTXT(RLINE[t.prevline].adr));
      TRAP_BACK(t.prevline);
    }
  } else {
    FASTTIMER = TIMER_NOW() - FASTTIMER;
    // A skip over that reached its target is still in the same procedure;
    // any other stop (a breakpoint or halt inside a call) rebuilds.
    const bool skipped = BRKOL[0].type == BPSKIP && code == CSLINE && row == BRKOL[0].rline;
    if (!skipped) PROC_RUNNEW();
    // With updating on, DSP_CHANGE refreshes the variables itself.
    if (FLAGUPDATE != 1) VAR_SH();
    RUNTYPE = RTSTEP;
    DSP_CHANGE(row);
    // A free run that ends on the epilog line leaves the procedure at the
    // next stop, as a step onto it does.
    if (address == p.epiladr) t.procexit = -1;
    if (code == CSLINE) {
      BRK_DEL(0);
    } else if (code == CSBRK) {
      for (int64_t r = 1; r <= BRKNB && r <= BRKMAX; ++r) {
        if (BRKOL[r].rline == row && BRKOL[r].type == BPTEMPO) {
          BRK_DEL(r);
          break;
        }
      }
    }
  }
  const int32_t newid = THREADNEWID.load();
  if (newid != 0) {
    OUTPUT_LNX("new thread threadnewidcount=" + NUMTXT(THREADNEWIDCOUNT.load()));
    int64_t nrow = -1;
    for (int64_t r = 0; r <= THREADNB.load() && r <= THREADMAX && nrow < 0; ++r)
      if (THREAD[r].id == newid) nrow = r;
    if (nrow >= 0 && nrow == tr) {
      // Every state is written before the program may run again; a thread
      // made meanwhile (seen while pending events are taken) keeps its mark.
      THREADNEWID = 0;
      THREADNEWIDCOUNT = 0;
      THREAD[tr].state = TSSTOP;
      EXEC_ORDER(KPT_SIGNAL);
      if (THREADSAVED.load() > 0) {
        OUTPUT_LNX("signal pending exit br_stop");
        EXEC_ORDER(KPT_EXIT);
        return;
      }
      if (RUNTYPE.load() == RTAUTO) {
        OUTPUT_LNX("auto resume all 01");
        AUTO_NEXT();
        return;
      }
      STAY();
      return;
    }
    // Another thread stopped before the new one reached its first line: it
    // waits only when that line's report is already there to be taken
    // (the new thread may block or run untrapped; holding this one until
    // then could hang the program).
    OUTPUT_LNX("count=" + NUMTXT(THREADNEWIDCOUNT.load()) + "check signal pending");
    EXEC_ORDER(KPT_SIGNAL);
    if (THREADSAVED.load() > 0) {
      OUTPUT_LNX("OTHER signal pending exit br_stop=" + NUMTXT(THREADSAVED.load()));
      EXEC_ORDER(KPT_EXIT);
      return;
    }
    OUTPUT_LNX("no signal pending so new thread out of scope");
    if (nrow > 0) THREAD[nrow].state = TSOUT;
    if (THREADNEWID.load() == newid) {
      THREADNEWID = 0;
      THREADNEWIDCOUNT = 0;
    }
    if (RUNTYPE.load() == RTAUTO) {
      OUTPUT_LNX("auto resume all 00");
      AUTO_NEXT();
      return;
    }
    STAY();
    return;
  }
  EXEC_ORDER(KPT_SIGNAL);
  if (THREADSAVED.load() > 0) {
    OUTPUT_LNX("in gest brk exiting loop br_stop cur/new?");
    EXEC_ORDER(KPT_EXIT);
    return;
  }
  const int64_t mode = RUNTYPE.load();
  if (mode == RTAUTO) {
    OUTPUT_LNX("auto resume all 02");
    AUTO_NEXT();
    return;
  }
  if (mode == RTSTEP && FLAGHALT.load() != 0) {
    // The halt mark: one more line, reported as the halt, then it stays.
    OUTPUT_LNX("step resume all");
    FLAGHALT = 0;
    STOPCODE = CSHALT;
    THREAD_RESUME();
    return;
  }
  if (mode == RTRUN) OUTPUT_LNX("rtrun changed in rtstep (no more signal)");
  STAY();
}

void DSP_CHANGE(int64_t row) {
  LINECUR_CHANGE(row);
  const int64_t mode = RUNTYPE.load();
  if (mode == RTAUTO) {
    WATCH_ARRAY();
    WATCH_SH(WTCHALL);
    return;
  }
  if (mode != RTSTEP) return;
  if (FLAGUPDATE == 1) {
    VAR_SH();
    DUMP_SH();
  }
  WATCH_ARRAY();
  WATCH_SH(WTCHALL);
  int64_t stopped = 0;
  for (int64_t r = 0; r <= THREADNB.load() && r <= THREADMAX; ++r)
    if (THREAD[r].state == TSSTOP) ++stopped;
  if (stopped > 1) STOPCODE = CSMULTI;
  BUT_ENABLE();
  const int64_t tab = PANELGADGETGETCURSEL(506);
  if (tab == 1) PROC_SH();
  if (tab == 2) THREAD_TEXT(-1);
  INDEX_FULLUPDATE();
}

// ---------------------------------------------------------------------------
// Resume operations.

void THREAD_RSM_ONE() {
  const TTHREAD& t = THREAD[CURROW()];
  if (!VALIDROW(t.nextline)) return;
  MSGAD = RLINE[t.nextline].adr;
  MSGDATA = RLINE[t.nextline].savedbyte;
  STOPWAITING = false;
  if (EXEC_ORDER(KPT_RESTORE)) POLL_SOON();
}

void THREAD_RSM() {
  OUTPUT_LNX("in thread_rsm executing KPT_CONTALL");
  STOPWAITING = false;
  if (EXEC_ORDER(KPT_CONTALL)) POLL_SOON();
}

void SINGLESTEP_RSM(int64_t row) {
  if (!VALIDROW(row)) return;
  OUTPUT_LNX("in singlestep_rsm=" + HEXTXT(RLINE[row].adr));
  MSGAD = RLINE[row].adr;
  MSGDATA = RLINE[row].savedbyte;
  STOPWAITING = false;
  if (EXEC_ORDER(KPT_SSTEP)) POLL_SOON();
}

void RESUME_EXEC() {
  // A breakpoint on the current line stays armed: the debug thread steps
  // each stopped thread over a line that carries its trap and puts the trap
  // back. Every stopped thread goes on, not only the current one.
  THREAD_RSM();
}

// ---------------------------------------------------------------------------
// Line lookups.

int64_t LINE_EXEC(int64_t line, const std::string& title) {
  int64_t row = -1;
  for (int64_t i = 1; i <= LINENB && i <= LINEMAX; ++i) {
    if (RLINE[i].line == line && RLINE[i].source == SRCDISPLAYED) {
      row = i;
      break;
    }
  }
  if (row > 0) {
    for (int64_t p = 1; p <= PROCNB && p <= PROCMAX; ++p) {
      if (PROC[p].db == RLINE[row].adr) {
        row = -1;
        break;
      }
    }
  }
  if (row < 0) MESSBOX(title, "Line not executable", 0);
  return row;
}

int64_t LINE_CALL(uint64_t address) {
  for (int64_t i = 1; i <= LINENB && i <= LINEMAX; ++i) {
    if (RLINE[i].adr >= address) return RLINE[i].adr == address ? i : i - 1;
  }
  return LINENB;
}

void EXEC_MOD() {
  if (!RUN_ALLOWED()) return;
  const int64_t i =
      LINE_EXEC(LINE_CURSOR(), "Changing next executed line not possible, select an executable line");
  if (i == -1 || i == RLINECUR) return;
  if (!RUN_ALLOWED()) return;
  const TPROC& p = PROC[PROCSV];
  const uint64_t a = RLINE[i].adr;
  if (!(a > p.db && a <= p.epiladr)) {
    MESSBOX("Changing next executed line", "Not possible : only inside the current procedure", 0);
    return;
  }
  TTHREAD& t = THREAD[CURROW()];
  if (a == p.epiladr) t.procexit = -1;
  t.prevline = t.nextline;
  t.nextline = i;
  MSGAD = a;
  EXEC_ORDER(KPT_XIP);
  LINECUR_CHANGE(i);
  RLINECUR = i;
}

// ---------------------------------------------------------------------------
// Run commands.

void RUN_STEP() {
  if (!RUN_ALLOWED()) return;
  HIDEWINDOW(HCCHAINBX, 1);
  STOPCODE = CSSTEP;
  RUNTYPE = RTSTEP;
  if (CCSTATE.load() == 0) {
    MSGDATA = 1;
    EXEC_ORDER(KPT_CCALL);
    BRK_ARMED_CLEAR();
  }
  THREAD_RESUME();
}

void RUN_OVER() {
  if (!RUN_ALLOWED()) return;
  HIDEWINDOW(HCCHAINBX, 1);
  BRK_SET(BPSKIP);
}

void RUN_AUTO() {
  if (!RUN_ALLOWED()) return;
  HIDEWINDOW(HCCHAINBX, 1);
  RUNTYPE = RTAUTO;
  BUT_ENABLE();
  STOPCODE = CSSTEP;
  if (CCSTATE.load() == 0) {
    MSGDATA = 1;
    EXEC_ORDER(KPT_CCALL);
    BRK_ARMED_CLEAR();
  }
  THREAD_RESUME();
}

void RUN_HALT() {
  if (PRUN.load() == 0) return;
  const int64_t mode = RUNTYPE.load();
  if (mode == RTRUN || mode == RTFREE) {
    // A stop already reported answers the halt.
    if (PARKED.load() != PKRUN || DEBUGEVENT.load() != DENONE) return;
    RUNTYPE = RTRUN;
    // The debug thread stops the program, puts the traps back and reports
    // the next line reached as "Halt by user".
    SIGUSR_SEND();
  } else if (mode == RTAUTO || mode == RTSTEP) {
    FLAGHALT = -1;
    RUNTYPE = RTSTEP;
    // Written only while the debug thread is parked with no report waiting;
    // otherwise the stop handling writes it when it takes the next stop.
    if (PARKED.load() == PKSTOP && DEBUGEVENT.load() == DENONE) STOPCODE = CSHALT;
  }
}

void RUN_CURSOR() {
  if (!RUN_ALLOWED()) return;
  HIDEWINDOW(HCCHAINBX, 1);
  BRK_SET(BPCURSOR);
}

void RUN_EOP() {
  if (!RUN_ALLOWED()) return;
  HIDEWINDOW(HCCHAINBX, 1);
  if (VALIDROW(RLINECUR) && RLINE[RLINECUR].adr == PROC[PROCSV].epiladr) return;
  BRK_SET(BPEOP);
}

void RUN_XOP() {
  if (!RUN_ALLOWED()) return;
  HIDEWINDOW(HCCHAINBX, 1);
  BRK_SET(BPXOP);
}

void RUN_KILL() {
  if (PRUN.load() == 0) return;
  AFTERKILLED = -1;
  KILL_PROCESS("Terminate immediatly no saved data, other option Release");
}

void RUN_CRASH() {}

void RUN_RELEASE() {
  if (!RUN_ALLOWED()) return;
  if (MESSBOX("FREE", "Release debugged prgm", 4) != 6) return;
  // A stop may have been taken, or the program ended, inside the box.
  if (!RUN_ALLOWED()) return;
  // Every line gets its own code byte back (the debug thread writes the
  // byte it saved on each line that carries a trap).
  MSGDATA = 0;
  EXEC_ORDER(KPT_CCALL);
  BRK_ARMED_CLEAR();
  CCSTATE = 0;
  RUNTYPE = RTFREE;
  BUT_ENABLE();
  THREAD_RESUME();
}

bool RUN_BUTTON(int64_t id) {
  switch (id) {
    case 600: RUN_STEP(); return true;
    case 601: RUN_OVER(); return true;
    case 602: RUN_AUTO(); return true;
    case 603: RUN_HALT(); return true;
    case 604: RUN_CURSOR(); return true;
    case 605: RUN_EOP(); return true;
    case 606: RUN_XOP(); return true;
    case 607: RUN_KILL(); return true;
    case 608: EXEC_MOD(); return true;
    case 609: RUN_CRASH(); return true;
    case 610: RUN_RELEASE(); return true;
    default: return false;
  }
}
