#include "control/procs.h"

#include <string>
#include <vector>

#include "control/brkv.h"
#include "control/channel.h"
#include "control/closing.h"
#include "control/procnames.h"
#include "control/stop.h"
#include "control/threads.h"
#include "debuginfo/diag.h"
#include "debuginfo/tables.h"
#include "inspect/format.h"
#include "inspect/shwexp.h"
#include "inspect/varfind.h"
#include "inspect/vars.h"
#include "inspect/watch.h"
#include "kit/kit.h"
#include "ui/dialogs.h"

uint8_t FLAGTRACE = 0;
int64_t GBLVRR = 0;

namespace {

constexpr int64_t TREEVAR = 507;
constexpr int64_t TREETHD = 509;

int64_t CURROW() {
  const int32_t c = THREADCUR.load();
  return (c < 0 || c > THREADMAX) ? 0 : c;
}

uint64_t WORD_AT(uint64_t adr) {
  uint64_t w = 0;
  READPROCESSMEMORY(PID.load(), adr, &w, 8);
  return w;
}

std::string ITEM_TEXT(int64_t proc) {
  std::string t = PROC[proc].name + ":" + PROC_RETVAL(proc);
  if (FLAGVERBOSE != 0) t += " [" + std::to_string(PROC[proc].db) + "]";
  return t;
}

// The running variables of instance n, its end mark and its watches.
void INSTANCE_VARS(int64_t n, int64_t proc, int64_t entry) {
  const int64_t last = proc < PROCMAX + 1 ? PROC[proc + 1].firstlocal - 1 : 0;
  VAR_INI(n, PROC[proc].firstlocal, last, entry);
  PROCR[n + 1].firstvrr = VRRNB + 1;
  if (PROC[proc].name == "main") PROCR[n].firstvrr = 1;
  PROC_WATCH(n);
}

// The first procedure whose code holds `adr`, 0 none.
int64_t PROC_OF(uint64_t adr) {
  for (int64_t i = 1; i <= PROCNB && i <= PROCMAX; ++i)
    if (PROC[i].db <= adr && adr <= PROC[i].epiladr) return i;
  return 0;
}

bool IS_MAIN_ROW(int64_t r) {
  return PROCR[r].firstvrr == 1 && PROCR[r].proc >= 1 && PROCR[r].proc <= PROCMAX &&
         PROC[PROCR[r].proc].name == "main";
}

// Holders of running-variable rows follow the rows moved down by `count`
// from `first`; a holder of a removed row lets it go.
void VRR_REBASE(int64_t& vrr, int64_t first, int64_t count, bool& gone) {
  if (vrr < first) return;
  if (vrr < first + count) {
    vrr = 0;
    gone = true;
  } else {
    vrr -= count;
  }
}

void ROWS_GONE(int64_t first, int64_t count) {
  if (count <= 0) return;
  bool gone = false;
  for (auto& w : WTCH) VRR_REBASE(w.vrr, first, count, gone);
  for (int64_t r = 0; r <= BRKNB && r <= BRKMAX; ++r) {
    VRR_REBASE(BRKOL[r].vrr1, first, count, gone);
    VRR_REBASE(BRKOL[r].vrr2, first, count, gone);
  }
  bool bvgone = false;
  VRR_REBASE(BRKV.vrr1, first, count, bvgone);
  VRR_REBASE(BRKV.vrr2, first, count, bvgone);
  // A break on a value of the ended instance has nothing left to test.
  if (bvgone) BRKV_SET(0);
  VARFIND_ROWSGONE(first, count);
}

}  // namespace

void PROC_NEW() {
  if (PROCRNB >= PROCRMAX) HARD_CLOSING("Max number of sub/func reached limit=50000");
  const int64_t n = PROCRNB + 1;
  PROCRNB = n;
  TTHREAD& t = THREAD[CURROW()];
  TPROCR& r = PROCR[n];
  r.firstvrr = VRRNB + 1;
  r.frame = PROCSK;
  r.retadr = WORD_AT(PROCSK + 8);
  r.tid = t.id;
  r.proc = PROCSV;
  std::string text;
  if (t.lastinst == 0) {
    r.callline = -1;
    text = "ThID=" + std::to_string(t.id) + " ";
    t.treeitem = ADDTREEVIEWITEM(TREETHD, "", 0, 0, -1, 0);
    t.lastnode = t.treeitem;
    THREAD_TEXT(-1);
  } else {
    r.callline = t.callline;
  }
  if (FLAGTRACE != 0) OUTPUT_LNX("NEW proc" + NUMTXT(PROCSV) + PROC[PROCSV].name);
  text += ITEM_TEXT(PROCSV);
  r.treeitem = ADDTREEVIEWITEM(TREEVAR, text, 0, 0, -1, 0);
  t.lastinst = r.treeitem;
  t.lastnode = ADDTREEVIEWITEM(TREETHD, "Proc : " + PROC[PROCSV].name, 0, 0, 0, t.lastnode);
  t.lastframe = PROCSK;
  THREAD_TEXT(CURROW());
  INSTANCE_VARS(n, PROCSV, 1);
  PANELGADGETSETCURSEL(506, 0);
}

void PROC_RUNNEW() {
  EXEC_ORDER(KPT_GETREGS);
  struct TENTRY {
    uint64_t frame, ret;
    int64_t proc;
  };
  std::vector<TENTRY> chain;
  uint64_t fb = REGS.rbp;
  uint64_t code = REGS.rip;
  const uint64_t top = REGS.rsp;
  // Innermost frame first; the chain must go up the stack, and it is no
  // deeper than the instance table.
  while (static_cast<int64_t>(chain.size()) < PROCRMAX) {
    const int64_t i = PROC_OF(code);
    if (i == 0) break;
    uint64_t w[2] = {0, 0};
    READPROCESSMEMORY(PID.load(), fb, w, 16);
    chain.push_back({fb, w[1], i});
    if (w[0] <= fb) break;
    code = w[1];
    fb = w[0];
  }
  TTHREAD& t = THREAD[CURROW()];
  // Instances whose return-address slot changed have ended; those still
  // there match their frame in the chain, wherever a frame without an
  // instance (a disabled procedure) lies between them.
  std::vector<uint8_t> matched(chain.size(), 0);
  // A frame of the current thread below its stack pointer has been popped,
  // even when its return-address slot still holds the old value.
  for (int64_t k = 1; k <= PROCRNB;) {
    const bool popped = PROCR[k].tid == t.id && PROCR[k].frame < top;
    if (popped || WORD_AT(PROCR[k].frame + 8) != PROCR[k].retadr) {
      PROC_DEL(k, 1);
      continue;
    }
    if (PROCR[k].tid == t.id) {
      for (size_t e = 0; e < chain.size(); ++e) {
        if (!matched[e] && chain[e].frame == PROCR[k].frame && chain[e].ret == PROCR[k].retadr) {
          matched[e] = 1;
          break;
        }
      }
    }
    ++k;
  }
  for (size_t e = chain.size(); e-- > 0;) {
    if (matched[e]) continue;
    if (PROCRNB >= PROCRMAX) HARD_CLOSING("Max number of sub/func reached");
    const TENTRY& en = chain[e];
    if (PROC[en.proc].enabled == 0) continue;
    const int64_t n = PROCRNB + 1;
    PROCRNB = n;
    TPROCR& r = PROCR[n];
    r.firstvrr = VRRNB + 1;
    r.frame = en.frame;
    r.retadr = en.ret;
    r.tid = t.id;
    r.proc = en.proc;
    t.lastframe = en.frame;
    std::string text;
    if (t.lastinst == 0) {
      t.treeitem = ADDTREEVIEWITEM(TREETHD, "", 0, 0, -1, 0);
      t.lastnode = t.treeitem;
      THREAD_TEXT(CURROW());
      t.createline = 0;
      r.callline = -1;
      text = "ThID=" + std::to_string(t.id) + " ";
    } else {
      // The call instruction ends just before the return address, which may
      // already be the next line's first byte.
      r.callline = LINE_CALL(en.ret - 1);
    }
    if (FLAGTRACE != 0) OUTPUT_LNX("NEW proc" + NUMTXT(en.proc) + PROC[en.proc].name);
    text += ITEM_TEXT(en.proc);
    r.treeitem = ADDTREEVIEWITEM(TREEVAR, text, 0, 0, -1, 0);
    t.lastinst = r.treeitem;
    t.lastnode = ADDTREEVIEWITEM(TREETHD, PROC[en.proc].name, 0, 0, 0, t.lastnode);
    INSTANCE_VARS(n, en.proc, 0);
  }
}

void PROC_END() {
  const TTHREAD& t = THREAD[CURROW()];
  const int32_t id = t.id;
  // The procedure the thread has just left: its newest instance, when it is
  // that procedure's, is the call that returned.
  const int64_t pl = t.prevline;
  const int64_t left = pl >= 1 && pl <= LINENB && pl <= LINEMAX ? RLINE[pl].proc : -1;
  int64_t newest = -1, start = -1;
  for (int64_t r = PROCRNB; r >= 1; --r) {
    if (PROCR[r].tid != id) continue;
    if (newest < 0) newest = start = r;
    if (PROCR[r].proc == PROCSV) {
      start = r == newest ? r : r + 1;
      break;
    }
  }
  if (newest < 0) return;
  // The outer frames are alive, and so is the frame the thread stands in
  // now unless a new call is entering it: a return from a call that had no
  // instance removes none of them.
  auto alive = [](const TPROCR& r) {
    if (PROCSK == 0) return false;
    if (r.frame > PROCSK) return true;
    const TPROC& p = PROC[PROCSV];
    return r.frame == PROCSK && PROCCURAD != p.firstadr && PROCCURAD != p.db;
  };
  for (int64_t r = PROCRNB; r >= start; --r) {
    if (PROCR[r].tid != id) continue;
    if (!alive(PROCR[r]) || (r == newest && PROCR[r].proc == left)) PROC_DEL(r, 1);
  }
  if (FLAGTRACE != 0) OUTPUT_LNX("RETURN to proc " + PROC[PROCSV].name);
}

void PROC_DEL(int64_t row, int64_t mode) {
  if (row < 1 || row > PROCRNB) return;
  const TPROCR inst = PROCR[row];
  DELETETREEVIEWITEM(TREEVAR, inst.treeitem);
  for (auto& w : WTCH)
    if (w.state > 0 && static_cast<uint64_t>(w.state) == inst.frame) w.state = WSPENDING;
  if (SHWEXP.free == 0 && SHWEXP.procr == row && SHWEXP.storage != SKSTATIC) {
    HIDEWINDOW(HSHWEXPBX, 1);
    SHWEXP.free = 1;
  }
  // The instance's own rows; those of the globals, below main's, stay.
  int64_t first = inst.firstvrr;
  if (IS_MAIN_ROW(row) && GBLVRR > 0) first = GBLVRR + 1;
  const int64_t end = PROCR[row + 1].firstvrr;
  const int64_t c = end > first ? end - first : 0;
  VRRNB -= c;
  for (int64_t r = first; r <= VRRNB; ++r) VRR[r] = VRR[r + c];
  ROWS_GONE(first, c);
  const int64_t h = THREAD_SELECT(inst.tid);
  TTHREAD& t = THREAD[h];
  if (mode == 1 && t.lastnode != 0 && t.lastnode != t.treeitem) {
    const int64_t parent = GETPARENTITEMTREEVIEW(TREETHD, t.lastnode);
    DELETETREEVIEWITEM(TREETHD, t.lastnode);
    t.lastnode = parent != 0 ? parent : t.treeitem;
    THREAD_TEXT(h);
  }
  PROCRNB -= 1;
  for (int64_t r = row; r <= PROCRNB + 1; ++r) {
    const bool main = IS_MAIN_ROW(r + 1);
    PROCR[r] = PROCR[r + 1];
    if (!main) PROCR[r].firstvrr -= c;
  }
  // Holders of instance rows follow the renumbering.
  if (SHWEXP.procr > row) SHWEXP.procr -= 1;
  // The thread's newest instance is now the one below; so is its latest
  // frame, so that the next call made at the same depth gets its instance.
  t.lastinst = 0;
  t.lastframe = 0;
  for (int64_t r = PROCRNB; r >= 1; --r) {
    if (PROCR[r].tid == inst.tid) {
      t.lastinst = PROCR[r].treeitem;
      t.lastframe = PROCR[r].frame;
      break;
    }
  }
}

int64_t PROC_FIND(int64_t tid, uint8_t direction) {
  if (direction == 1) {
    for (int64_t r = 1; r <= PROCRNB; ++r)
      if (PROCR[r].tid == tid) return r;
  } else {
    for (int64_t r = PROCRNB; r >= 1; --r)
      if (PROCR[r].tid == tid) return r;
  }
  return 0;
}

int64_t PROC_VERIF(int64_t proc) {
  for (int64_t r = 1; r <= PROCRNB; ++r)
    if (PROCR[r].proc == proc) return 1;
  return 0;
}

void PROC_WATCH(int64_t row) {
  if (WTCHCPT == 0 || row < 1 || row > PROCRNB) return;
  const TPROCR& r = PROCR[row];
  for (int64_t s = 0; s <= WTCHMAX; ++s) {
    TWTCH& w = WTCH[s];
    if (w.proc != r.proc) continue;
    if (w.state == WSPENDING) {
      const int64_t v = r.firstvrr + w.rowofs;
      if (v < 1 || v > VRRNB) continue;
      w.vrr = v;
      w.adr = VRR[v].adr;
      w.state = static_cast<int64_t>(r.frame);
    } else if (w.state == WSRESTORED) {
      const int64_t v = VAR_SEARCH(row, w.names, w.levels, w.isarray, w.ptrlevel);
      if (v > 0) {
        VAR_FILL(v);
        WATCH_ADD(w.mode, s);
      } else {
        MESSBOX("Proc watch", "Running var not found", 0);
      }
    }
  }
}
