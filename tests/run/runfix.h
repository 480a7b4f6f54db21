// A headless debugger session for the tests: the user interface started on
// the kit model, a sample launched as from the command line, the poll run
// as its timer would run it, and the state of the run read back.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "control/channel.h"
#include "control/closing.h"
#include "control/debugrun.h"
#include "control/debugthread.h"
#include "control/procs.h"
#include "control/stop.h"
#include "debuginfo/tables.h"
#include "kit/kit.h"
#include "samples.h"
#include "sview/sview.h"
#include "ui/dialogs.h"
#include "ui/mainwin.h"
#include "ui/settings.h"
#include "ui/srcview.h"
#include "ui/startup.h"

struct TCLOSED {
  int status;
};
inline void THROW_CLOSED(int status) { throw TCLOSED{status}; }

inline std::string SAMPLE(const std::string& name) { return std::string(SAMPLES_BIN_DIR) + "/" + name; }

// A stop shown to the user: the line number and the procedure's name.
struct TSEEN {
  int64_t line;
  std::string proc;
  int64_t instances;
  bool operator==(const TSEEN&) const = default;
};

class TSESSION {
 public:
  TSESSION() {
    KIT_RESET();
    EXENAME.clear();
    for (auto& s : SAVEXE) s.clear();
    CMDEXE[0].clear();
    EXEDATE = 0;
    FLAGRESTART = -1;
    FLAGWTCH = 0;
    AUTOSTEP = 50;
    HATTACHBX = 0;
    CLOSE_ALL_EXIT = THROW_CLOSED;
    HARD_CLOSING_EXIT = THROW_CLOSED;
    // A settings folder of the test's own, emptied: a fresh debugger.
    INIDIR = "/tmp/quintrel-run-" + std::to_string(getpid());
    mkdir(INIDIR.c_str(), 0700);
    unlink((INIDIR + "/quintrel.ini").c_str());
    unlink((INIDIR + "/quintrelsav.ini").c_str());
    static char arg0[] = "quintrel";
    static char* argv[] = {arg0, nullptr};
    STARTUP(1, argv);
  }
  ~TSESSION() {
    End();
    unlink((INIDIR + "/quintrel.ini").c_str());
    unlink((INIDIR + "/quintrelsav.ini").c_str());
    rmdir(INIDIR.c_str());
    INIDIR.clear();
  }

  // The executable as the first command-line argument.
  void Launch(const std::string& path) {
    CMDARGS = {path};
    EXTERNAL_LAUNCH();
  }

  // Runs the poll (and the other timers that fall due) until `done` holds.
  bool Until(const std::function<bool()>& done, int ms = 30000) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      if (DEBUGEVENT.load() == DESTOP) codes.push_back(STOPCODE.load());
      DEBUG_EVENT();
      Seen();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > limit) return false;
      if (HMAIN != 0 && ISTIMER(HMAIN, AUTOTIMER)) {
        if (int code = WAITEVENT()) EVENT_HANDLE(code);
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
  }

  static bool Waiting() { return RUN_ALLOWED(); }
  static bool Ended() { return !RUNALIVE && RUNTYPE.load() == RTEND; }

  // Waits for the program to stop for the user; false when it ended.
  bool Stop(int ms = 30000) { return Until([] { return Waiting() || Ended(); }, ms) && Waiting(); }

  static int64_t Line() { return RLINECUR >= 1 ? RLINE[RLINECUR].line : -1; }
  static std::string Proc() { return RLINECUR >= 1 ? PROC[RLINE[RLINECUR].proc].name : ""; }
  static TSEEN Here() { return {Line(), Proc(), PROCRNB}; }

  // The names of the instances, oldest first.
  static std::vector<std::string> Instances() {
    std::vector<std::string> v;
    for (int64_t r = 1; r <= PROCRNB; ++r) v.push_back(PROC[PROCR[r].proc].name);
    return v;
  }

  // A run command, then the next stop.
  bool Do(void (*command)(), int ms = 30000) {
    command();
    return Stop(ms);
  }

  // Steps until `done` holds or the program ends; the stops seen.
  std::vector<TSEEN> StepUntil(const std::function<bool()>& done, size_t limit = 2000) {
    std::vector<TSEEN> seen;
    while (seen.size() < limit) {
      if (!Do(RUN_STEP)) break;
      seen.push_back(Here());
      if (done()) break;
    }
    return seen;
  }

  // Puts the caret of the source view on a line of a source.
  static void Caret(int64_t source, int64_t line) {
    SOURCE_CHANGE(source);
    const intptr_t pos = SCI_SEND(HSCINT, SCI_POSITIONFROMLINE, static_cast<uintptr_t>(line - 1), 0);
    SCI_SEND(HSCINT, SCI_GOTOPOS, static_cast<uintptr_t>(pos), 0);
  }
  // The source shown at the current line.
  static int64_t CurSource() { return RLINECUR >= 1 ? RLINE[RLINECUR].source : -1; }

  // 09_crash, launched without an argument, stepped to its branch on line
  // 17; its faulting line `line` is then made the next one.
  void CrashBranch(int64_t line) {
    Launch(SAMPLE("09_crash"));
    ASSERT_TRUE(Stop());
    StepUntil([] { return Line() == 17; });
    ASSERT_EQ(Line(), 17);
    Caret(CurSource(), line);
    EXEC_MOD();
    ASSERT_EQ(Line(), line);
  }

  // The one permanent breakpoint, on line row `row`; Unbreak() clears it.
  static void Break(int64_t row) {
    BRKNB = 1;
    BRKOL[1] = TBRKOL();
    BRKOL[1].type = BPPERM;
    BRKOL[1].rline = row;
    BRKOL[1].adr = RLINE[row].adr;
    BRKOL[1].line = RLINE[row].line;
    BRKOL[1].source = RLINE[row].source;
  }
  static void Unbreak() {
    BRKNB = 0;
    BRKOL[1] = TBRKOL();
  }

  // Every distinct stop while the poll runs: lines reached by automatic
  // stepping, for instance.
  void Seen() {
    if (RLINECUR != lastrow) {
      lastrow = RLINECUR;
      if (RLINECUR >= 1) trail.push_back(Here());
    }
  }

  // A program still there is killed (confirmed), and its end taken.
  void End() {
    if (!RUNALIVE) return;
    KIT_SCRIPT_CLEAR();
    if (PRUN.load() == 1) {
      KIT_SCRIPT_MESSBOX(6);
      AFTERKILLED = -1;
      KILL_PROCESS("test end");
    } else {
      const int32_t pid = PID.load();
      if (pid > 0) kill(pid, SIGKILL);
      if (PARKED.load() == PKFIRST) FIRSTSTOP_RELEASE();
    }
    Until([] { return !RUNALIVE; }, 20000);
    KIT_SCRIPT_CLEAR();
  }

  // The stop reasons of the reports taken, as the debug thread gave them.
  std::vector<int64_t> codes;
  int64_t lastrow = -1;
  std::vector<TSEEN> trail;
};

// The trap bytes of every line of the program are its own code bytes.
inline bool NO_TRAP_LEFT() {
  for (int64_t i = 1; i <= LINENB; ++i) {
    if (PROC[RLINE[i].proc].line == -1) continue;
    uint8_t b = 0;
    if (READPROCESSMEMORY(PID.load(), RLINE[i].adr, &b, 1) != 1) return false;
    if (b == 0xCC) return false;
  }
  return true;
}

// Bytes of the program read beside the debugger (while it runs).
inline bool PEEK(uint64_t adr, void* buf, size_t n) {
  struct iovec local = {buf, n};
  struct iovec remote = {reinterpret_cast<void*>(adr), n};
  return process_vm_readv(PID.load(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(n);
}
