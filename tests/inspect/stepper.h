// Steps a real program line by line under the debugger and keeps its
// procedure instances the way the stop handling does: the globals at the
// first line, an instance with its running variables at the first line
// after each prologue (frame base from the registers), instances closed
// when the thread is back in an outer frame; the tree refreshed at every
// stop while updating is on.
#pragma once

#include <sys/uio.h>

#include <functional>
#include <string>

#include "control/channel.h"
#include "control/procnames.h"
#include "debuginfo/tables.h"
#include "driver.h"
#include "inspect/vars.h"
#include "kit/kit.h"

struct TSTEPPER {
  // Called at each line stop after the refresh: the line number and the
  // procedure of the line; false ends the run.
  std::function<bool(int64_t line, int64_t proc)> at;
  bool loaded = false;
  int64_t stops = 0;

  static void CloseTop() {
    const int64_t r = PROCRNB;
    DELETETREEVIEWITEM(507, PROCR[r].treeitem);
    VRRNB = PROCR[r].firstvrr - 1;
    --PROCRNB;
    PROCR[PROCRNB + 1].firstvrr = VRRNB + 1;
  }

  static void Instances(int64_t row) {
    const uint64_t rbp = REGS.rbp;
    const int64_t proc = RLINE[row].proc;
    while (PROCRNB >= 1 && PROCR[PROCRNB].frame < rbp) CloseTop();
    if (RLINE[row].adr != PROC[proc].firstadr) return;
    if (PROCRNB >= 1 && PROCR[PROCRNB].frame == rbp) {
      if (PROC[proc].name == "main" && PROCR[PROCRNB].proc == proc) return;
      CloseTop();
    }
    const int64_t n = ++PROCRNB;
    PROCR[n] = TPROCR();
    PROCR[n].frame = rbp;
    PROCR[n].proc = proc;
    PROCR[n].tid = THREAD[THREADCUR.load()].id;
    PROCR[n].firstvrr = VRRNB + 1;
    PROCR[n].treeitem = ADDTREEVIEWITEM(507, PROC[proc].name + ":" + PROC_RETVAL(proc), 0, 0, -1, 0);
    VAR_INI(n, PROC[proc].firstlocal, PROC[proc + 1].firstlocal - 1, 1);
    PROCR[n + 1].firstvrr = VRRNB + 1;
    if (PROC[proc].name == "main") PROCR[n].firstvrr = 1;
  }

  // Runs `path` to its end (or until `at` says stop); the driver is left
  // with the ended (or killed) run.
  void Run(TDRIVER& d, const std::string& path) {
    d.Launch(path);
    TEVT e;
    while (!d.ended && d.Next(e)) {
      if (e.event == DELOAD) {
        d.Load();
        continue;
      }
      if (e.event == DETHRDEND) {
        d.ThreadEnd(e);
        continue;
      }
      if (e.event != DESTOP) continue;
      const int64_t row = d.Stop(e);
      if (row == -2) continue;
      if (row > 0) {
        if (!loaded) {
          GLOBALS_LOAD(0);
          loaded = true;
        }
        Instances(row);
        ++stops;
        if (FLAGUPDATE == 1) VAR_SH();
        if (at && !at(RLINE[row].line, RLINE[row].proc)) {
          d.Finish();
          return;
        }
      }
      if (!d.Pending()) d.Step();
    }
  }
};

// Bytes of the program read without the debugger's channel.
inline bool PEEK(uint64_t adr, void* buf, size_t n) {
  struct iovec local = {buf, n};
  struct iovec remote = {reinterpret_cast<void*>(adr), n};
  return process_vm_readv(PID.load(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(n);
}
