#include "control/debugthread.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <cstring>

#include "control/brktest.h"
#include "control/channel.h"
#include "control/trace.h"
#include "debuginfo/diag.h"
#include "debuginfo/tables.h"

std::atomic<int32_t> DEBUGPID{0};
std::atomic<int32_t> THREAD2{0};
std::atomic<int32_t> DBGPROCID{0};
std::atomic<int32_t> HALTSTOPTID{0};
std::atomic<int> HALTSIGNAL{0};
std::atomic<int> HALTWANTED{0};
std::atomic<bool> PARKEDEND{false};
int32_t NEWPID = 0;
uint64_t BREAKADR = 0;
std::string STARTFAIL;
std::string FATALSTOP;

// New threads are followed; an exec is an event of its own, not a SIGTRAP
// the program would receive.
constexpr long TRACEOPTIONS = PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC;

namespace {

// Only the debug thread's own children and tracees: never a child that
// another thread of the debugger started.
constexpr int KWAITALL = __WALL | __WNOTHREAD;

bool ATTACHING = false;  // the run started by an attach

int32_t GETTID() { return static_cast<int32_t>(syscall(SYS_gettid)); }

std::string ERRTXT(int e) {
  char buf[128];
  const char* t = strerror_r(e, buf, sizeof buf);
  return t;
}

// Console output for the child between fork and exec, and for the signal
// handler: no allocation, one write(2).
struct RawLine {
  char buf[512];
  size_t n = 0;
  RawLine& Text(const char* s) {
    while (*s && n < sizeof buf - 1) buf[n++] = *s++;
    return *this;
  }
  RawLine& Num(long v) {
    char d[24];
    int k = 0;
    const bool neg = v < 0;
    unsigned long u = neg ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    do {
      d[k++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (n < sizeof buf - 1) buf[n++] = neg ? '-' : ' ';
    while (k > 0 && n < sizeof buf - 1) buf[n++] = d[--k];
    if (n < sizeof buf - 1) buf[n++] = ' ';
    return *this;
  }
  void Put() {
    buf[n++] = '\n';
    ssize_t r = ::write(STDOUT_FILENO, buf, n);
    (void)r;
  }
};

// Posts the end of the program: DEBUGDATA, then DEBUGEVENT. Nothing shared
// is touched after it.
void POST_END(int64_t data) {
  DLOG.Flush();
  PRUN = 0;
  PARKED = PKRUN;
  DEBUGDATA = data;
  DEBUGEVENT.store(DEEND, std::memory_order_release);
}

// After the end of the program: whatever is left of it is collected, so
// that nothing of it stays for the next run.
void REAP_REST() {
  for (;;) {
    int st = 0;
    pid_t r = waitpid(-1, &st, WNOHANG | KWAITALL);
    if (r > 0) continue;
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return;  // no child or tracee left
    // Something of the program is still there: it goes too.
    kill(DEBUGPID.load(), SIGKILL);
    r = waitpid(-1, &st, KWAITALL);
    if (r < 0 && errno != EINTR) return;
  }
}

void START_FAILED(const std::string& text, int64_t data) {
  DLINE(text);
  STARTFAIL = text;
  POST_END(data);
}

void STOP(int64_t code, int64_t data) { BRP_STOP(THREADCUR.load(), code, data, DESTOP); }

void HALT_REARM_ON(int32_t tid) {
  HALTSTOPTID = tid;
  TRACE.haltarm = true;
  TRACE.haltasked = true;
  if (syscall(SYS_tgkill, DEBUGPID.load(), tid, SIGSTOP) != 0) HALTSTOPTID = 0;
}

// A thread or the whole program ended; true when the program did.
bool THREAD_END(int32_t tid, int st) {
  STEP_CLEAR(tid);
  auto& sg = TRACE.sigs;
  sg.erase(std::remove_if(sg.begin(), sg.end(), [tid](const TPENDSIG& s) { return s.tid == tid; }),
           sg.end());
  auto& np = TRACE.newpending;
  np.erase(std::remove(np.begin(), np.end(), tid), np.end());
  if (tid == DEBUGPID.load()) {
    int64_t data;
    if (WIFEXITED(st)) {
      data = WEXITSTATUS(st);
      DLINE("normal exit with status=" + NUMTXT(data));
      AFTERKILLED = -1;
    } else {
      data = WTERMSIG(st);
      DLINE("Killed by=" + NUMTXT(data));
    }
    HALTSTOPTID = 0;
    PRUN = 0;
    REAP_REST();
    POST_END(data);
    return true;
  }
  if (HALTSTOPTID.load() == tid) {
    // The halted thread is gone before its stop: another one is stopped.
    HALTSTOPTID = 0;
    if (TRACE.haltarm) HALT_REARM_ON(DEBUGPID.load());
  }
  if (WIFSIGNALED(st)) {
    // The whole program is being killed: its main thread's end follows.
    DLINE("thread=" + NUMTXT(tid) + " killed by=" + NUMTXT(WTERMSIG(st)));
    return false;
  }
  DLINE("thread=" + NUMTXT(tid) + " exit with status=" + NUMTXT(WEXITSTATUS(st)));
  if (THREAD_ROW(tid) < 0) return false;
  BRP_STOP(0, CSSTEP, tid, DETHRDEND);
  return false;
}

void CLONE_EVENT(int32_t tid) {
  unsigned long msg = 0;
  ptrace(PTRACE_GETEVENTMSG, tid, nullptr, &msg);
  const int32_t newid = static_cast<int32_t>(msg);
  ptrace(PTRACE_GETREGS, tid, nullptr, &REGS);
  TRACE.regstid = tid;
  NEWPID = newid;
  if (THREAD_ROW(newid) >= 0) {
    NEWPID = 0;
    DLINE("NEW thread already created current xip=" + NUMTXT(newid));
  } else {
    DLINE("NEW thread created current xip=" + NUMTXT(newid) + HEXTXT(REGS.rip));
    THREAD_NEW(newid);
    TRACE.newpending.push_back(newid);
  }
  RESUME_TID(tid);
}

void STOP_EVENT(int32_t tid, int64_t row) {
  DLINE("SIGSTOP");
  if (tid == HALTSTOPTID.load()) {
    HALTSTOPTID = 0;
    if (TRACE.haltarm) {
      DLINE("restoring saved byte on every line=" + NUMTXT(tid));
      PUTREMOVE_BREAKS(tid, 1);
      TRACE.haltarm = false;
    }
    RESUME_TID(tid);
    return;
  }
  auto& np = TRACE.newpending;
  auto it = std::find(np.begin(), np.end(), tid);
  if (it == np.end() && row >= 0) {
    // Sent by someone else to a thread already followed: not delivered.
    DLINE("SIGSTOP not delivered, thread=" + NUMTXT(tid));
    RESUME_TID(tid);
    return;
  }
  // The first stop of a new thread.
  DLINE("threadcur, id, sig=" + NUMTXT(THREADCUR.load()) + NUMTXT(CURRENT_TID()) +
             NUMTXT(tid));
  if (it != np.end()) {
    np.erase(it);
    NEWPID = 0;
  } else {
    DLINE("executing thread_new as signal 3057F missing for =" + NUMTXT(tid));
    THREAD_NEW(tid);
    if (THREAD_ROW(tid) < 0) return;  // table full: the program is being killed
  }
  if (ptrace(PTRACE_GETREGS, tid, nullptr, &REGS) == 0) TRACE.regstid = tid;
  DLINE("ptrace get bis regs= xip=" + HEXTXT(REGS.rip));
  if (RUNTYPE.load() != RTFREE) {
    THREADNEWID = tid;
    THREADNEWIDCOUNT = 2;
    PUTREMOVE_BREAKS(tid, 1);
  }
  RESUME_TID(tid);
}

void CRASH_EVENT(int32_t tid, int sig) {
  ptrace(PTRACE_GETREGS, tid, nullptr, &REGS);
  TRACE.regstid = tid;
  const char* name = sig == SIGSEGV ? "sigsegv=" : sig == SIGILL ? "sigill=" : sig == SIGFPE ? "sigfpe=" : "sigbus=";
  DLINE(name + HEXTXT(REGS.rip));
  siginfo_t si;
  std::memset(&si, 0, sizeof si);
  ptrace(PTRACE_GETSIGINFO, tid, nullptr, &si);
  DLINE("siginfo=" + NUMTXT(si.si_signo) + NUMTXT(si.si_errno) + NUMTXT(si.si_code) +
             HEXTXT(reinterpret_cast<uint64_t>(si.si_addr)));
  // Shown as a stop; when resumed the thread gets its signal, as it would
  // without the debugger.
  SIG_OWE(tid, sig);
  STOP(sig == SIGSEGV || sig == SIGBUS ? CSACCVIOL : CSEXCEPT, static_cast<int64_t>(REGS.rip));
}

// A trap byte executed, or the end of a single step.
void TRAP_EVENT(int32_t tid) {
  DLOG.T("-------------  EXCEPTION_BREAKPOINT   ------------------------------").End();
  const uint64_t sadr = STEP_OF(tid);
  if (sadr != 0) {
    DLOG.T("handling single step=").H(sadr).N(THREADCUR.load()).N(tid).End();
    STEP_END(tid);
    RESUME_TID(tid);
    return;
  }
  if (TRACE.regstid != tid) {
    ptrace(PTRACE_GETREGS, tid, nullptr, &REGS);
    TRACE.regstid = tid;
  }
  const uint64_t a = REGS.rip - 1;
  auto found = TRACE.lineof.find(a);
  if (found == TRACE.lineof.end()) {
    // No trap of the debugger: the program's own.
    DLINE("sigtrap not set by the debugger, passed to the program=" + HEXTXT(a));
    SIG_OWE(tid, SIGTRAP);
    RESUME_TID(tid);
    return;
  }
  const int64_t line = found->second;
  const int64_t mode = RUNTYPE.load();
  DLOG.T("xip=").H(a).T(" runtype=").N(mode).T("RTRUN=").N(RTRUN).T("RTSTEP=").N(RTSTEP).End();
  // The GUI marks a halt in STOPCODE only for a step; in a free run the mark
  // left by the last stop means nothing.
  const bool halt = TRACE.haltasked || (mode == RTSTEP && STOPCODE.load() == CSHALT);
  if (mode == RTRUN || mode == RTAUTO) {
    const TBRKV& bv = TRACE.brkv;
    if (bv.adr1 != 0) {
      if (BRK_TEST(bv.adr1, bv.adr2, bv.datatype, bv.value, bv.cmp)) {
        STOP(bv.vrr1 == 0 ? CSMEM : CSVAR, static_cast<int64_t>(a));
        return;
      }
      if (!halt) {
        SINGLESTEP_ON(tid, line, 1);
        return;
      }
    }
    int64_t r = -1;
    const TBRKOL& b0 = TRACE.brk[0];
    if (b0.type >= BPCURSOR && b0.type <= BPXOP && b0.adr == a) r = 0;
    for (int64_t k = 1; r < 0 && k <= TRACE.brknb; ++k) {
      const TBRKOL& b = TRACE.brk[k];
      if (b.type >= 1 && b.type <= BPDISABLED && b.adr == a) r = k;
    }
    if (r >= 0) {
      TBRKOL& b = TRACE.brk[r];
      DLOG.T("BP found idx=").N(r).T("typ=").N(b.type).End();
      RUNTYPE = RTRUN;
      if (r == 0) {
        DLINE("BP on line");
        STOP(CSLINE, 0);
      } else if (b.type == BPCONDVAL || b.type == BPCONDVAR) {
        if (BRK_TEST(static_cast<uint64_t>(b.val1), static_cast<uint64_t>(b.val2), b.datatype,
                     b.value, b.cmp)) {
          STOP(CSCOND, r);
        } else {
          SINGLESTEP_ON(tid, line, 1);
        }
      } else if (b.type == BPCOUNT) {
        DLOG.T("counter=").N(r).N(b.val1).End();
        if (b.val1 != 0) {
          b.val1 -= 1;
          TRACE.counters = true;
          DLOG.T("decrement counter=").N(b.val1).End();
          SINGLESTEP_ON(tid, line, 1);
        } else {
          STOP(CSCOUNT, r);
        }
      } else {
        STOP(CSBRK, r);
      }
      return;
    }
    if (halt) {
      STOP(CSHALT, static_cast<int64_t>(a));
    } else if (mode == RTRUN && (READMEMLONGINT(tid, a) & 0xFF) != 0xCC) {
      // Hit before its trap was taken away (a halt's traps, collected after
      // the stop): the line's own byte is back, the thread just goes on.
      DLINE("stale trap, thread goes on=" + NUMTXT(tid) + HEXTXT(a));
      REGS.rip = a;
      ptrace(PTRACE_SETREGS, tid, nullptr, &REGS);
      RESUME_TID(tid);
    } else if (mode == RTAUTO) {
      STOP(CSSTEP, static_cast<int64_t>(a));
    } else {
      DLINE("STOPPED without UBP CSNEWTHRD=" + NUMTXT(tid) + HEXTXT(a));
      STOP(CSNEWTHRD, static_cast<int64_t>(a));
    }
    return;
  }
  if (mode == RTCRASH) {
    BREAKADR = a;
    SINGLESTEP_ON(tid, line, 1);
    return;
  }
  if (halt) {
    STOP(CSHALT, static_cast<int64_t>(a));
  } else {
    DLINE("CSSTEP");
    STOP(CSSTEP, static_cast<int64_t>(a));
  }
}

// The loop's handling of one event; true when the program has ended.
bool DISPATCH(pid_t tid, int st) {
  DLOG.T("======================================== pid=").N(tid).T(" ======== status=").H(static_cast<uint32_t>(st)).End();
  TRACE.curtid = tid;
  if (WIFEXITED(st) || WIFSIGNALED(st)) return THREAD_END(tid, st);
  if (!WIFSTOPPED(st)) {
    DLINE("Status not handled=" + HEXTXT(static_cast<uint32_t>(st)));
    return false;
  }
  const int sig = WSTOPSIG(st);
  const int event = (st >> 16) & 0xFFFF;
  DLOG.T("signal stop=").N(sig).End();
  const int64_t row = THREAD_ROW(tid);
  if (tid != CURRENT_TID()) {
    DLOG.T("Thread signal <> current thread=").N(THREADCUR.load()).T(" sig=").N(tid).End();
    if (sig != SIGSTOP && row >= 0) {
      THREADCUR = static_cast<int32_t>(row);
      DLOG.T("thread changed index, pid=").N(row).N(tid).End();
    }
  }
  if (sig == SIGTRAP && event == PTRACE_EVENT_CLONE) {
    CLONE_EVENT(tid);
  } else if (sig == SIGTRAP && event == PTRACE_EVENT_EXEC) {
    // The program goes on as another image, with none of the trap bytes.
    DLINE("exec by the program, thread=" + NUMTXT(tid));
    TRACE.regstid = 0;
    RESUME_TID(tid);
  } else if (sig == SIGTRAP && event == 0) {
    TRAP_EVENT(tid);
  } else if (sig == SIGSTOP) {
    STOP_EVENT(tid, row);
  } else if (sig == SIGSEGV || sig == SIGILL || sig == SIGFPE || sig == SIGBUS) {
    CRASH_EVENT(tid, sig);
  } else {
    if (sig == SIGCHLD) DLINE("sigchld=");
    if (sig == SIGCONT) DLINE("SIGCONT");
    // Any other signal reaches the program as it would without the debugger.
    DLINE("signal passed to the program=" + NUMTXT(sig));
    SIG_OWE(tid, event == 0 ? sig : 0);
    RESUME_TID(tid);
  }
  return false;
}

void LOOP() {
  for (;;) {
    int st = 0;
    pid_t tid;
    if (THREADSAVED.load() > 0) {
      tid = THREADSAVED.load();
      st = STATUSSAVED.load();
      THREADSAVED = 0;
      STATUSSAVED = 0;
      DLINE("Using saved data thread=" + NUMTXT(tid) + "status=" + HEXTXT(static_cast<uint32_t>(st)));
    } else if (!TRACE.deferred.empty()) {
      tid = TRACE.deferred.front().first;
      st = TRACE.deferred.front().second;
      TRACE.deferred.erase(TRACE.deferred.begin());
    } else {
      DLOG.Flush();
      tid = waitpid(-1, &st, KWAITALL);
      if (tid == -1) {
        const int e = errno;
        DLINE("thread =-1 so errno=" + NUMTXT(e));
        if (e == EINTR) continue;
        // Nothing traced is left and its end was not seen.
        PRUN = 0;
        POST_END(0);
        return;
      }
    }
    if (HALTSIGNAL.exchange(0) != 0) {
      // The handler has stopped a thread; its SIGSTOP re-arms every line.
      TRACE.haltarm = true;
      TRACE.haltasked = true;
    }
    if (DISPATCH(tid, st)) return;
  }
}

void SIG_TRAMPOLINE(int sig, siginfo_t* info, void* context) { SIG_HANDLER(sig, info, context); }

// The other threads of an attached process are attached too, before any
// trap byte is written: a trap met by a thread nobody traces would end the
// program.
void ATTACH_THREADS(int32_t pid) {
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(TRACEOPTIONS));
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  for (bool more = true; more;) {
    more = false;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return;
    while (const dirent* ent = readdir(d)) {
      const int32_t tid = static_cast<int32_t>(std::strtol(ent->d_name, nullptr, 10));
      if (tid <= 0 || THREAD_ROW(tid) >= 0) continue;
      if (ptrace(PTRACE_ATTACH, tid, nullptr, nullptr) == -1) continue;
      int st = 0;
      while (waitpid(tid, &st, __WALL) == -1 && errno == EINTR) {
      }
      if (!WIFSTOPPED(st)) continue;
      ptrace(PTRACE_SETOPTIONS, tid, nullptr, reinterpret_cast<void*>(TRACEOPTIONS));
      DLINE("attached thread=" + NUMTXT(tid));
      THREAD_NEW(tid);
      more = true;
    }
    closedir(d);
  }
}

}  // namespace

bool TRACE_INTERNAL(int32_t tid, int st) {
  if (WIFEXITED(st) && tid != DEBUGPID.load()) {
    DLINE("thread end kept for later=" + NUMTXT(tid));
    TRACE.deferred.emplace_back(tid, st);
    return true;
  }
  if (!WIFSTOPPED(st)) return false;
  const int sig = WSTOPSIG(st);
  const int event = (st >> 16) & 0xFFFF;
  const bool internal = (sig == SIGTRAP && event == PTRACE_EVENT_CLONE) || sig == SIGSTOP ||
                        (sig == SIGTRAP && event == 0 && STEP_OF(tid) != 0) ||
                        (sig != SIGTRAP && sig != SIGSEGV && sig != SIGILL && sig != SIGFPE &&
                         sig != SIGBUS);
  if (!internal) return false;
  // The reported stop stays the current one, with the registers read for it
  // (another thread's events use REGS too).
  const int32_t cur = THREADCUR.load();
  const int32_t curtid = TRACE.curtid;
  const TREGS regs = REGS;
  const int32_t regstid = TRACE.regstid;
  DISPATCH(tid, st);
  THREADCUR = cur;
  TRACE.curtid = curtid;
  REGS = regs;
  TRACE.regstid = regstid;
  return true;
}

// ---------------------------------------------------------------------------

void SIG_INIT() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = SIG_TRAMPOLINE;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO;  // no SA_RESTART: the loop's wait is interrupted
  const int r = sigaction(SIGUSR1, &sa, nullptr);
  DLINE("sigaction USR" + NUMTXT(r) + "errno=" + NUMTXT(r == 0 ? 0 : errno));
}

void SIG_HANDLER(int, siginfo_t*, void*) {
  // Runs on the debug thread. Only while the program runs freely under the
  // event loop; a stop already reported answers the halt, a thread's end
  // does not: the halt waits for the loop to go on.
  if (PRUN.load() == 0) return;
  if (PARKED.load() != PKRUN) {
    if (PARKED.load() == PKSTOP && PARKEDEND.load()) HALTWANTED = 1;
    return;
  }
  HALT_SEND();
}

void HALT_SEND() {
  if (HALTSTOPTID.load() != 0) {
    // The stop of an earlier halt is still to come: it serves this one.
    HALTSIGNAL = 1;
    return;
  }
  const int saved = errno;
  RawLine().Text("stop running debuggee").Put();
  const int32_t pid = DEBUGPID.load();
  int32_t t = pid;
  const int32_t cur = THREADCUR.load();
  if (cur >= 0 && cur <= THREADMAX && cur <= THREADNB.load() && THREAD[cur].id > 0) t = THREAD[cur].id;
  HALTSTOPTID = t;
  if (syscall(SYS_tgkill, pid, t, SIGSTOP) != 0) {
    HALTSTOPTID = pid;
    if (syscall(SYS_tgkill, pid, pid, SIGSTOP) != 0) HALTSTOPTID = 0;
  }
  if (HALTSTOPTID.load() != 0) HALTSIGNAL = 1;
  errno = saved;
}

bool SIGUSR_SEND() {
  if (PRUN.load() == 0 || PARKED.load() != PKRUN || DEBUGEVENT.load() != DENONE) {
    OUTPUT_LNX("sigusr1 not sent, no program running freely");
    return false;
  }
  OUTPUT_LNX("sigusr1 to be sent=" + NUMTXT(SYS_tgkill) + NUMTXT(DBGPID) + NUMTXT(THREAD2.load()) +
             NUMTXT(SIGUSR1));
  const long r = syscall(SYS_tgkill, DBGPID, THREAD2.load(), SIGUSR1);
  OUTPUT_LNX("sigusr1 sent with return code=" + NUMTXT(r));
  return r == 0;
}

void THREAD_NEW(int32_t tid) {
  if (THREADNB.load() >= THREADMAX) {
    // The fatal path is the GUI thread's: the program goes, then event 4.
    FATALSTOP = "Number of threads (51) exceeded , change the THREADMAX value.\n\nCLOSING QUINTREL, SORRY";
    DLINE(FATALSTOP);
    kill(DEBUGPID.load(), SIGKILL);
    return;
  }
  const int64_t n = THREADNB.load() + 1;
  const int32_t cur = THREADCUR.load();
  const int64_t createline = (cur >= 0 && cur < n) ? THREAD[cur].prevline : 0;
  TTHREAD& t = THREAD[n];
  t = TTHREAD();
  t.id = tid;
  t.procexit = 0;
  t.nextline = -1;
  t.lastinst = 0;
  t.createline = createline;
  t.treeitem = 0;
  t.state = TSNEW;
  THREADNB = n;
  DLINE("new thread nb=" + NUMTXT(n) + "pid=" + NUMTXT(tid));
}

void SINGLESTEP_ON(int64_t tid64, int64_t line, int64_t restore) {
  const int32_t tid = static_cast<int32_t>(tid64);
  const int64_t row = THREAD_ROW(tid);
  if (row >= 0) THREADCUR = static_cast<int32_t>(row);
  if (line < 1 || line > LINENB) return;
  const uint64_t adr = RLINE[line].adr;
  if (restore != 0) {
    if (TRACE.regstid != tid) ptrace(PTRACE_GETREGS, tid, nullptr, &REGS);
    TRAP_WRITE(tid, adr, RLINE[line].savedbyte);
    REGS.rip = adr;  // back onto the line's first instruction
    ptrace(PTRACE_SETREGS, tid, nullptr, &REGS);
    TRACE.regstid = tid;
    DLOG.T("single step restoring old value on=").H(adr).T(" new xip=").H(REGS.rip).End();
  }
  STEP_SET(tid, adr);
  DLOG.T("single step defined=").H(adr).End();
  RESUME_TID(tid);
}

void FIRST_SIGTRAP() {
  THREADCUR = 0;
  THREAD[0].id = DEBUGPID.load();
  DLINE("thread(threadcur).id=" + NUMTXT(THREAD[0].id));
  const long r = ptrace(PTRACE_GETREGS, DEBUGPID.load(), nullptr, &REGS);
  DLINE("get regs in first=" + NUMTXT(r) + "xip=" + HEXTXT(REGS.rip));
  DLOG.Flush();
  PARKED = PKFIRST;
  DEBUGEVENT.store(DELOAD, std::memory_order_release);
  // The release: no command and no acknowledgement.
  pthread_mutex_lock(&BLOCKER);
  while (BOOL2 != 1) pthread_cond_wait(&CONDID, &BLOCKER);
  BOOL2 = 0;
  TRACE_SYNC();
  PARKED = PKRUN;
  pthread_mutex_unlock(&BLOCKER);
  PUTBREAKS();
  FIRSTTIME = 1;
  PRUN = 1;
  RUNTYPE = RTSTEP;
  ptrace(PTRACE_SETOPTIONS, DEBUGPID.load(), nullptr, reinterpret_cast<void*>(TRACEOPTIONS));
  ptrace(PTRACE_CONT, DEBUGPID.load(), nullptr, nullptr);
  // Threads attached with an attached process go on too.
  for (int64_t r = 1; r <= THREADNB.load(); ++r) {
    THREAD[r].state = TSRUN;
    RESUME_TID(THREAD[r].id);
  }
}

void WAIT_SIGNAL() {
  SIG_INIT();
  const int32_t pid = PID.load();
  DEBUGPID = pid;
  TRACE_RESET();
  NEWPID = 0;
  HALTSTOPTID = 0;
  HALTSIGNAL = 0;
  THREADSAVED = 0;
  STATUSSAVED = 0;
  THREAD[0] = TTHREAD();
  THREAD[0].id = pid;
  THREAD[0].nextline = -1;
  THREADNB = 0;
  THREADCUR = 0;
  DLINE("debugpid in scope debugger =" + NUMTXT(pid));
  DLINE("Debugger pid (+thread) = " + NUMTXT(getpid()) + NUMTXT(THREAD2.load()));
  int st = 0;
  pid_t r;
  DLOG.Flush();
  do {
    r = waitpid(pid, &st, __WALL);
  } while (r == -1 && errno == EINTR);
  if (r == -1 || !WIFSTOPPED(st)) {
    const int64_t data = r == -1 ? 0 : WIFEXITED(st) ? WEXITSTATUS(st) : WTERMSIG(st);
    if (STARTFAIL.empty()) START_FAILED("debuggee ended before its first stop, status=" + HEXTXT(static_cast<uint32_t>(st)), data);
    else POST_END(data);
    return;
  }
  if (ATTACHING) ATTACH_THREADS(pid);
  FIRST_SIGTRAP();
  DLINE("entering in loop");
  LOOP();
}

void START_PGM(int64_t) {
  ATTACHING = false;
  THREAD2 = GETTID();
  DLINE("current pid=" + NUMTXT(THREAD2.load()));
  STARTFAIL.clear();
  FATALSTOP.clear();
  // Everything the child needs is made before the fork.
  const std::string path = EXENAME;
  char* const argv[] = {nullptr};
  int pfd[2] = {-1, -1};
  if (pipe2(pfd, O_CLOEXEC) != 0) pfd[0] = pfd[1] = -1;
  DLOG.Flush();
  const pid_t child = fork();
  if (child == 0) {
    RawLine().Text("Debuggee pid = ").Num(getpid()).Num(GETTID()).Put();
    int err = 0;
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == -1) {
      err = errno;
      RawLine().Text("error traceme").Put();
    } else {
      RawLine().Text("name=").Text(path.c_str()).Put();
      execv(path.c_str(), argv);
      err = errno;
      RawLine().Text("error on starting debuggee=").Num(err).Put();
    }
    if (pfd[1] >= 0) {
      ssize_t w = ::write(pfd[1], &err, sizeof err);
      (void)w;
    }
    _exit(127);
  }
  DLINE("lpid=" + NUMTXT(child));
  if (pfd[1] >= 0) close(pfd[1]);
  if (child == -1) {
    const int e = errno;
    if (pfd[0] >= 0) close(pfd[0]);
    DLINE("error child not created");
    START_FAILED("Debuggee not started, error child not created : " + ERRTXT(e), e);
    return;
  }
  PID = child;
  DLOG.Flush();
  int err = 0;
  if (pfd[0] >= 0) {
    ssize_t n;
    do {
      n = read(pfd[0], &err, sizeof err);
    } while (n == -1 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof err)) err = 0;  // end of file: the exec went through
    close(pfd[0]);
  }
  if (err != 0) {
    int st = 0;
    while (waitpid(child, &st, __WALL) == -1 && errno == EINTR) {
    }
    START_FAILED("Debuggee not started, " + path + " : " + ERRTXT(err), err);
    return;
  }
  WAIT_SIGNAL();
}

void ATTACH_DEBUGGEE(int64_t) {
  ATTACHING = true;
  THREAD2 = GETTID();
  DLINE("current pid=" + NUMTXT(THREAD2.load()));
  STARTFAIL.clear();
  FATALSTOP.clear();
  const int32_t pid = DBGPROCID.load();
  PID = pid;
  if (pid <= 0 || ptrace(PTRACE_ATTACH, pid, nullptr, nullptr) == -1) {
    const int e = pid <= 0 ? ESRCH : errno;
    DLINE("error attach =" + NUMTXT(e));
    START_FAILED("Attachment error = " + ERRTXT(e), e);
    return;
  }
  char buf[4096];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
  if (n > 0) {
    EXENAME.assign(buf, static_cast<size_t>(n));
  } else {
    DLINE("executable of the process not found, errno=" + NUMTXT(errno));
    EXENAME.clear();
  }
  DLINE("name=" + EXENAME);
  // The remembered list is the GUI thread's: it records EXENAME when it takes
  // the first stop with FLAGATTACH set.
  RUNTYPE = RTSTEP;
  FLAGATTACH = 1;
  WAIT_SIGNAL();
}
