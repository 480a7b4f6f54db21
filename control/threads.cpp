/*
 * Looks up, labels and removes the rows of the THREAD table, which run from 0 to THREADNB
 * inclusive, and keeps the threads tree in step with them. Both lookups fall back to row 0, a row
 * that removal never takes out. Removal moves the later rows down, so a row number kept across
 * THREAD_DEL may afterwards name another thread.
 */
#include "control/threads.h"

#include <string>

#include "control/procs.h"
#include "control/stop.h"
#include "debuginfo/tables.h"
#include "kit/kit.h"

namespace {
constexpr int64_t TREETHD = 509;

int64_t LASTROW() {
  const int64_t nb = THREADNB.load();
  return nb > THREADMAX ? THREADMAX : nb;
}
}  // namespace

void THREAD_RESUME() { THREAD_RSM(); }

int64_t THREAD_INDEX(int64_t tid) {
  for (int64_t r = 0; r <= LASTROW(); ++r)
    if (THREAD[r].id == tid) return r;
  // An unknown id also gives 0, so a caller cannot tell it from a match at row 0.
  return 0;
}

int64_t THREAD_SELECT(int64_t tid) {
  if (tid == 0) {
    // The thread whose root item lies above the selected item: found by the
    // item itself, so that an id of any length is found.
    int64_t item = GETITEMTREEVIEW(TREETHD);
    if (item <= 0) return 0;
    for (int64_t up = GETPARENTITEMTREEVIEW(TREETHD, item); up != 0;
         up = GETPARENTITEMTREEVIEW(TREETHD, item))
      item = up;
    for (int64_t r = 0; r <= LASTROW(); ++r)
      if (THREAD[r].treeitem == item) return r;
    return 0;
  }
  for (int64_t r = 0; r <= LASTROW(); ++r)
    if (THREAD[r].id == tid) return r;
  return 0;
}

void THREAD_TEXT(int64_t row) {
  auto one = [](int64_t r) {
    const TTHREAD& t = THREAD[r];
    if (t.treeitem == 0) return;
    static const char* const prefix[] = {"R> ", "S> ", "B> ", "?> ", "O> "};
    // A state outside 0 to 4 takes the "?> " mark instead of reading past the table.
    const char* pre = (t.state >= 0 && t.state <= 4) ? prefix[t.state] : "?> ";
    std::string id = std::to_string(t.id);
    id.resize(6, ' ');
    const int64_t inst = PROC_FIND(t.id, 2);
    const int64_t proc = PROCR[inst].proc;
    const std::string name = (proc >= 0 && proc <= PROCMAX) ? PROC[proc].name : "";
    SETTEXTITEMTREEVIEW(TREETHD, t.treeitem, pre + std::string("threadID=") + id + " : " + name);
    EXPANDTREEVIEWITEM(TREETHD, t.treeitem);
  };
  if (row == -1) {
    for (int64_t r = 0; r <= LASTROW(); ++r) one(r);
  } else if (row >= 0 && row <= LASTROW()) {
    one(row);
  }
}

void THREAD_DEL(int64_t tid) {
  const int64_t nb = LASTROW();
  for (int64_t r = 1; r <= nb; ++r) {
    if (THREAD[r].id != tid) continue;
    TTHREAD& t = THREAD[r];
    if (t.nextline != -1) {
      for (int64_t k = PROCRNB; k >= 2; --k)
        if (PROCR[k].tid == tid) PROC_DEL(k, 1);
      if (t.treeitem != 0) DELETETREEVIEWITEM(TREETHD, t.treeitem);
      t.treeitem = 0;
    }
    t.lastinst = 0;
    t.procexit = 0;
    // Read before the shift: a current row r + 1 also becomes r below and would pass for the
    // removed one.
    const bool wascur = THREADCUR.load() == r;
    // With last row 3 and r = 1, rows 2 and 3 move to 1 and 2, row 3 is emptied and THREADNB
    // becomes 2.
    for (int64_t k = r; k < nb; ++k) {
      THREAD[k] = THREAD[k + 1];
      if (THREADCUR.load() == k + 1) THREADCUR = static_cast<int32_t>(k);
    }
    THREAD[nb] = TTHREAD();
    THREADNB = nb - 1;
    if (wascur) {
      THREADCUR = 0;
      THREADSEL = 0;
      const int64_t line = THREAD[0].nextline;
      if (line >= 1 && line <= LINENB) DSP_CHANGE(line);
    }
    return;
  }
}
