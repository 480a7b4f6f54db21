#include "control/debugrun.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "control/breaks.h"
#include "control/brkv.h"
#include "control/channel.h"
#include "control/closing.h"
#include "control/debugthread.h"
#include "control/procs.h"
#include "control/proclist.h"
#include "control/stop.h"
#include "control/threads.h"
#include "debuginfo/diag.h"
#include "debuginfo/reader.h"
#include "debuginfo/tables.h"
#include "inspect/dump.h"
#include "inspect/shwexp.h"
#include "inspect/vars.h"
#include "inspect/watch.h"
#include "kit/kit.h"
#include "ui/dialogs.h"
#include "ui/mainwin.h"
#include "ui/menus.h"
#include "ui/settings.h"
#include "ui/srcload.h"
#include "ui/srcview.h"

std::vector<std::string> CMDARGS;
int64_t HANDLERDEPTH = 0;
bool RUNALIVE = false;

static void DefaultExit(int status) {
  std::fflush(stdout);
  _exit(status);
}
CloseAllExit CLOSE_ALL_EXIT = DefaultExit;

namespace {

// Directory of the debugger's own executable, without the final "/".
std::string OWN_DIR() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, static_cast<size_t>(n));
  size_t s = p.rfind('/');
  return s == std::string::npos ? "." : p.substr(0, s);
}

void* LAUNCH_BODY(void*) {
  START_PGM(0);
  return nullptr;
}

void* ATTACH_BODY(void*) {
  ATTACH_DEBUGGEE(0);
  return nullptr;
}

void DEBUG_TICK() { DEBUG_EVENT(); }

double FASTUNTIL = 0;

void FAST_TICK() {
  if (DEBUGEVENT.load() != DENONE) DEBUG_EVENT();
  // Done once the program waits for the user, or has ended, or after a
  // while without a report (a long line, a free run).
  if (STOPWAITING || !RUNALIVE || TIMER_NOW() > FASTUNTIL) {
    if (HMAIN != 0 && ISTIMER(HMAIN, FASTPOLLTIMER)) KILLTIMER(HMAIN, FASTPOLLTIMER);
  }
}

bool ADDRESS_CODE(int64_t code) {
  return code == CSSTEP || code == CSVAR || code == CSMEM || code == CSHALT || code == CSNEWTHRD ||
         code == CSACCVIOL || code == CSEXCEPT;
}

// A run whose program is not loaded yet (its first stop not reached or not
// taken) is ended: its end then comes as event 4.
void ABORT_START() {
  const int32_t pid = PID.load();
  if (pid > 0) kill(pid, SIGKILL);
  if (PARKED.load() == PKFIRST) FIRSTSTOP_RELEASE();
}

}  // namespace

// ---------------------------------------------------------------------------
// The poll.

int64_t DEBUG_EVENT() {
  // Inside the modal box of another handler: the report waits for the poll
  // after that handler.
  if (HANDLERDEPTH > 0) return -1;
  const int64_t ev = DEBUGEVENT.exchange(DENONE, std::memory_order_acq_rel);
  if (ev == DENONE) return -1;
  STOPWAITING = false;
  switch (ev) {
    case DESTOP: {
      const int64_t code = STOPCODE.load();
      const int64_t data = DEBUGDATA.load();
      if (ADDRESS_CODE(code)) {
        GEST_BRK(static_cast<uint64_t>(data), -1);
      } else {
        const int64_t r = (data >= 0 && data <= BRKMAX) ? data : 0;
        GEST_BRK(BRKOL[r].adr, BRKOL[r].rline);
      }
      break;
    }
    case DELOAD:
      // An attached program's executable joins the remembered list before
      // its first line stop loads what was kept for it.
      if (FLAGATTACH.load() == 1) EXE_SAV(EXENAME, "");
      SRCSTART = SOURCENB + 1;
      ELF_EXTRACT(EXENAME);
      FIRSTSTOP_RELEASE();
      break;
    case DEEND:
      RUNALIVE = false;
      if (!FATALSTOP.empty()) HARD_CLOSING(FATALSTOP);
      // A launch or attach that failed says why before the end.
      if (!STARTFAIL.empty()) MESSBOX("Debuggee not running", STARTFAIL, 0);
      PROCESS_TERMINATED();
      break;
    case DETHRDEND:
      THREAD_DEL(DEBUGDATA.load());
      EXEC_ORDER(KPT_EXIT);
      break;
    default:
      // New-thread questions, libraries and exceptions are never posted here.
      OUTPUT_LNX("debug event not handled=" + NUMTXT(ev));
      break;
  }
  // The program goes on: its next report is taken soon.
  if (RUNALIVE && PARKED.load() != PKSTOP) POLL_SOON();
  return -1;
}

void POLL_SOON() {
  if (HMAIN == 0) return;
  FASTUNTIL = TIMER_NOW() + 0.5;
  if (!ISTIMER(HMAIN, FASTPOLLTIMER)) SETTIMER(HMAIN, FASTPOLLTIMER, 2, FAST_TICK);
}

// ---------------------------------------------------------------------------
// Starting a run.

bool RUN_START(int ms, bool attach) {
  SETTIMER(HMAIN, POLLTIMER, ms, DEBUG_TICK);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t th;
  const int r = pthread_create(&th, &attr, attach ? ATTACH_BODY : LAUNCH_BODY, nullptr);
  pthread_attr_destroy(&attr);
  if (r != 0) {
    if (ISTIMER(HMAIN, POLLTIMER)) KILLTIMER(HMAIN, POLLTIMER);
    MESSBOX("Debuggee not running", "ERROR unable to start the thread managing the debuggee", 0);
    return false;
  }
  RUNALIVE = true;
  POLL_SOON();
  return true;
}

void EXTERNAL_LAUNCH() {
  if (CMDARGS.empty()) return;
  std::string path = CMDARGS[0];
  if (path.find('/') == std::string::npos) path = OWN_DIR() + "/" + path;
  if (access(path.c_str(), F_OK) != 0) {
    MESSBOX("File as parameter", "File =" + path + " doesn't exist", 0);
    return;
  }
  if (!CHECK_BITNESS(path)) return;
  std::string rest;
  for (size_t i = 1; i < CMDARGS.size(); ++i) {
    if (i > 1) rest += " ";
    rest += CMDARGS[i];
  }
  EXENAME = path;
  EXE_SAV(EXENAME, rest);
  RUN_START(100);
}

void RESTART(int64_t n) {
  if (n < 0 || n > EXEMAX) return;
  if (PRUN.load() == 1) {
    AFTERKILLED = n;
    if (KILL_PROCESS("Trying to launch but debuggee still running") == 0) {
      AFTERKILLED = -1;
      OUTPUT_LNX("in restart false ?????");
      return;
    }
    BRK_SAV();
    return;
  }
  if (RUNALIVE) {
    // A run still starting: it ends first, and its end starts the new one.
    AFTERKILLED = n;
    ABORT_START();
    return;
  }
  RESTART_EXE(n);
}

void RESTART_EXE(int64_t n) {
  if (n < 0 || n > EXEMAX) return;
  if (RUNALIVE) return;  // one debug thread at a time
  if (n > 0) {
    EXENAME = SAVEXE[n];
    // Another executable: its sources are loaded anew.
    FLAGRESTART = -1;
    EXE_SAV(EXENAME, CMDEXE[n]);
  } else {
    const double date = FILE_DATE(EXENAME);
    if (EXEDATE != 0) {
      FLAGRESTART = date == EXEDATE ? SOURCENB : -1;
    } else {
      EXEDATE = date;
    }
    if (date == EXEDATE) {
      if (WTCHCPT > 0) FLAGWTCH = 1;
    } else {
      // Rebuilt since: its watches go, and the new date is the one kept.
      WATCH_DEL(WTCHALL);
      FLAGWTCH = 0;
      EXEDATE = date;
    }
  }
  if (!CHECK_BITNESS(EXENAME)) return;
  REINIT();
  SETTITLE();
  RUN_START(100);
}

void ATTACH_OK() {
  if (DBGPROCID.load() != 0) {
    REINIT();
    RUN_START(100, true);
  }
  for (int64_t id : {1402, 1403, 1404, 1405})
    if (ISGADGET(id)) FREEGADGET(id);
  if (HATTACHBX != 0) CLOSE_WINDOW(HATTACHBX);
  HATTACHBX = 0;
}

// ---------------------------------------------------------------------------
// The first line stop.

void INIT_DEBUGGEE(int64_t first) {
  GLOBALS_LOAD(0);
  GBLVRR = VRRNB;
  if (PROCRNB == 0) {
    if (FLAGWTCH == 0 && !WTCHEXE[0][0].empty()) WATCH_CHECK(WTCHEXE[0], WTCHMAX + 1);
    FLAGWTCH = 0;
  }
  CLEARGADGETITEMS(501);
  int64_t guard = 0;
  for (int64_t k = SRCLISTFIRST; k >= 1 && k <= SRCMAX + 1 && guard <= SRCMAX + 1;
       k = SRCLIST[k].next, ++guard) {
    const int64_t s = k - 1;
    if (s > SOURCENB) break;
    ADDGADGETITEM(501, -1, SRCNAME[s]);
  }
  SOURCES_LOAD(first, FILE_DATE(EXENAME));
  BUT_ENABLE();
  MENU_ENABLE();
  SHORTCUT_ENABLE();
  BRK_APPLY();
}

// ---------------------------------------------------------------------------
// The end of a program.

void PROCESS_TERMINATED() {
  if (HMAIN != 0 && ISTIMER(HMAIN, POLLTIMER)) KILLTIMER(HMAIN, POLLTIMER);
  if (HMAIN != 0 && ISTIMER(HMAIN, FASTPOLLTIMER)) KILLTIMER(HMAIN, FASTPOLLTIMER);
  STOP_RESET();
  WATCH_SAV();
  BRK_SAV();
  RUNTYPE = RTEND;
  BUT_ENABLE();
  MENU_ENABLE();
  SHORTCUT_ENABLE();
  MESSBOX("", "END OF DEBUGGED PROCESS afterkilled code=" + std::to_string(AFTERKILLED.load()), 0);
  const int64_t follow = AFTERKILLED.load();
  if (follow == -1) {
  } else if (follow >= 0 && follow <= 9) {
    RESTART_EXE(follow);
  } else if (follow == 10) {
    CLOSE_ALL();
  } else {
    MESSBOX("", "Afterkilled not handled", 0);
  }
  AFTERKILLED = -1;
}

int KILL_PROCESS(const std::string& reason) {
  if (PRUN.load() == 0) return -1;
  std::string text = reason + "\n" + "\n" +
                     "USE CARREFULLY SYSTEM CAN BECOME UNSTABLE, LOSS OF DATA, MEMORY LEAK" + "\n" +
                     "Try to close your program first";
  if (MESSBOX("Kill current running Program ?", text, 4) != 6) return 0;
  // The program may have ended, or stopped, inside the box.
  if (PRUN.load() == 0) return -1;
  FLAGKILL = 1;
  // Through the channel only while the debug thread waits there; a program
  // that runs (a step under way, a line that blocks) gets the signal.
  if (PARKED.load() == PKSTOP && EXEC_ORDER(KPT_KILL)) return -1;
  const int32_t pid = PID.load() > 0 ? PID.load() : THREAD[0].id;
  if (pid > 0) kill(pid, SIGKILL);
  if (PARKED.load() == PKFIRST) FIRSTSTOP_RELEASE();
  return -1;
}

void CLOSES_DEBUGGER() {
  if (PRUN.load() == 1) {
    AFTERKILLED = 10;
    if (KILL_PROCESS("Closing debugger") == -1) {
      CLOSE_ALL();
    } else {
      AFTERKILLED = -1;
    }
    return;
  }
  if (MESSBOX("Quit Quintrel", "Are you sure ?", 4) == 6) CLOSE_ALL();
}

void CLOSE_ALL() {
  // A parked debug thread is woken. The mutex and the condition variable are
  // not destroyed: a debug thread that was just told to kill its program may
  // still be inside them; they go with the process.
  pthread_mutex_lock(&BLOCKER);
  pthread_cond_signal(&CONDID);
  pthread_mutex_unlock(&BLOCKER);
  RELEASE_DOC(1);
  if (SOURCENB != -1) {
    WATCH_SAV();
    BRK_SAV();
  }
  INI_WRITE();
  CLOSE_ALL_EXIT(0);
  std::abort();
}

// ---------------------------------------------------------------------------
// Reset and the remembered executables.

void REINIT() {
  PRUN = 0;
  RUNTYPE = RTNONE;
  STOPCODE = 0;
  FIRSTTIME = 0;
  // The documents of the sources go, the shown one's reference passing to
  // OLDSCINTILLA (held by the source loading until the next load shows a
  // document of its own): a document the loading never made is never
  // released here.
  if (FLAGRESTART == -1 && CURRENTDOC != 0) RELEASE_DOC(1);
  CLEARGADGETITEMS(501);
  SRCCOMBOCUR = -1;
  if (SOURCENB != -1) BRK_DEL(0);
  // The debug-information counters, from VRBGBL to PROCLISTFIRST.
  LOAD_RESET();
  VRRNB = 0;
  PROCRNB = 0;
  PROCR[1].firstvrr = 1;
  PROCSORT = 1;
  FLAGTRACE = 0;
  FLAGATTACH = 0;
  FLAGKILL = 0;
  SHWEXP.free = 1;
  THREADSEL = 0;
  for (int64_t t = 0; t <= THREADNB && t <= THREADMAX; t++) {
    THREAD[t].lastinst = 0;
    THREAD[t].procexit = 0;
  }
  THREADNB = -1;
  // Left by a run that ended inside a thread's set-up or a halt.
  THREADNEWID = 0;
  THREADNEWIDCOUNT = 0;
  FLAGHALT = 0;
  RLINECUR = 0;
  GBLVRR = 0;
  STOP_RESET();
  BRK_ARMED_CLEAR();
  DUMPADR = 0;
  BRKV_SET(0);
  BRKNB = 0;
  DELETEALLTREEVIEWITEM(507);
  PANELGADGETSETCURSEL(506, 0);
  DELETEALLTREEVIEWITEM(509);
  HIDEWINDOW(HSHWEXPBX, 1);
  for (int64_t c = 0; c < DUMPNBCOL; ++c) DELETELISTVIEWCOLUMN(511, 1);
  DUMPNBCOL = 0;
  DELETEALLLISTVIEWITEMS(511);
  SOURCE_CHANGE(-1);
  SRCCUR = 0;
  SRCDISPLAYED = 0;
  LINECUR = 0;
  MENU_ENABLE();
}

int CHECK_BITNESS(const std::string& path) {
  // The ELF magic and the class byte (2: 64-bit).
  // Only a regular file is read, never waited for (a FIFO, a device).
  unsigned char id[5] = {0, 0, 0, 0, 0};
  ssize_t got = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = ::read(fd, id, sizeof id);
    ::close(fd);
  }
  if (got == static_cast<ssize_t>(sizeof id) && id[0] == 0x7F && id[1] == 'E' && id[2] == 'L' && id[3] == 'F' && id[4] == 2)
    return -1;
  MESSBOX("Quintrel 64bit", "can not be used for debugging 32bit exe...", 0);
  return 0;
}

void EXE_SAV(const std::string& pathref, const std::string& cmdref) {
  // Copies: the arguments may be entries of the list being rotated.
  const std::string path = pathref, cmdline = cmdref;
  const double date = FILE_DATE(path);
  if (!(FLAGWTCH != 0 && date == EXEDATE)) WATCH_DEL(WTCHALL);
  EXEDATE = date;
  for (int64_t i = 1; i <= EXEMAX && SAVEXE[0] != path; ++i) {
    std::swap(SAVEXE[0], SAVEXE[i]);
    std::swap(CMDEXE[0], CMDEXE[i]);
    for (int64_t k = 0; k <= WTCHMAX; ++k) std::swap(WTCHEXE[0][k], WTCHEXE[i][k]);
    for (int64_t k = 0; k <= BRKMAX; ++k) std::swap(BRKEXE[0][k], BRKEXE[i][k]);
  }
  if (SAVEXE[0] != path) {
    // A new executable: the entry that dropped out of the list leaves it
    // nothing (command line, watches, breakpoints).
    CMDEXE[0].clear();
    for (auto& w : WTCHEXE[0]) w.clear();
    for (auto& b : BRKEXE[0]) b.clear();
  }
  SAVEXE[0] = path;
  if (!cmdline.empty()) CMDEXE[0] = cmdline;
  DISABLEGADGET(613, 0);
  SETTOOLTIPTEXT(613, 614, path);
  SETTITLE();
  INI_WRITE();
}
