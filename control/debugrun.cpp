#include "control/debugrun.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "control/channel.h"
#include "debuginfo/tables.h"
#include "inspect/dump.h"
#include "inspect/shwexp.h"
#include "kit/kit.h"
#include "ui/dialogs.h"
#include "ui/menus.h"
#include "ui/settings.h"

std::vector<std::string> CMDARGS;

static void DefaultExit(int status) { std::exit(status); }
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

}  // namespace

void REINIT() {
  // The steps whose state exists so far; the source documents, the one-shot
  // target, the break on value and the dump columns join with their owners.
  VRBGBL = 0;
  VRBLOC = 3000;
  PRUN = 0;
  RUNTYPE = RTNONE;
  STOPCODE = 0;
  FIRSTTIME = 0;
  FLAGMAIN = 1;
  CLEARGADGETITEMS(501);
  SOURCENB = -1;
  DLLNB = 0;
  VRRNB = 0;
  PROCNB = 0;
  PROCRNB = 0;
  LINENB = 0;
  CUDTNB = 0;
  ARRNB = 0;
  PROCR[1].firstvrr = 1;
  PROCFN = 0;
  PROCNEW = -1;
  PROC[1].firstlocal = 3001;
  UDTCPT = 0;
  UDTMAX = 0;
  FLAGATTACH = 0;
  FLAGKILL = 0;
  SHWEXP.free = 1;
  THREADSEL = 0;
  for (int64_t t = 0; t <= THREADNB && t <= THREADMAX; t++) {
    THREAD[t].lastinst = 0;
    THREAD[t].procexit = 0;
  }
  THREADNB = -1;
  DUMPADR = 0;
  BRKNB = 0;
  DELETEALLTREEVIEWITEM(507);
  PANELGADGETSETCURSEL(506, 0);
  DELETEALLTREEVIEWITEM(509);
  HIDEWINDOW(HSHWEXPBX, 1);
  DELETEALLLISTVIEWITEMS(511);
  MENU_ENABLE();
  PROCLISTFIRST = -1;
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
  // Remembering the executable and starting the debug thread with its
  // polling timer come with the run control.
}

int CHECK_BITNESS(const std::string& path) {
  int cls = -1;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    if (std::fseek(f, 4, SEEK_SET) == 0) cls = std::fgetc(f);
    std::fclose(f);
  }
  if (cls == 2) return -1;
  MESSBOX("Quintrel 64bit", "can not be used for debugging 32bit exe...", 0);
  return 0;
}

int KILL_PROCESS(const std::string& reason) {
  if (PRUN == 0) return -1;
  std::string text = reason + "\n" + "\n" +
                     "USE CARREFULLY SYSTEM CAN BECOME UNSTABLE, LOSS OF DATA, MEMORY LEAK" + "\n" +
                     "Try to close your program first";
  if (MESSBOX("Kill current running Program ?", text, 4) != 6) return 0;
  FLAGKILL = 1;
  if (RUNTYPE == RTSTEP)
    EXEC_ORDER(KPT_KILL);
  else if (THREAD[0].id > 0)
    kill(THREAD[0].id, SIGKILL);
  return -1;
}

void CLOSES_DEBUGGER() {
  if (PRUN == 1) {
    AFTERKILLED = 10;
    if (KILL_PROCESS("Closing debugger") == -1)
      CLOSE_ALL();
    else
      AFTERKILLED = -1;
    return;
  }
  if (MESSBOX("Quit Quintrel", "Are you sure ?", 4) == 6) CLOSE_ALL();
}

void CLOSE_ALL() {
  // A parked debug thread is woken; the mutex and the condition variable
  // are left to the end of the process, since a thread that was just killed
  // may still be leaving them.
  pthread_mutex_lock(&BLOCKER);
  pthread_cond_signal(&CONDID);
  pthread_mutex_unlock(&BLOCKER);
  // The source documents, watches and breakpoints are kept here by their
  // owners once they exist.
  INI_WRITE();
  CLOSE_ALL_EXIT(0);
  std::abort();
}

// Not built yet: the run control.
int64_t DEBUG_EVENT() { return -1; }
void RESTART(int64_t) {}
void RESTART_EXE(int64_t) {}
void ATTACH_OK() {}
void INIT_DEBUGGEE(int64_t) {}
void PROCESS_TERMINATED() {}
void EXE_SAV(const std::string&, const std::string&) {}
