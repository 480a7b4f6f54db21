#include "control/breaks.h"

#include <algorithm>
#include <vector>

#include "control/channel.h"
#include "control/stop.h"
#include "debuginfo/tables.h"
#include "kit/kit.h"
#include "sview/sview.h"
#include "ui/dialogs.h"
#include "ui/menus.h"
#include "ui/srcview.h"

namespace {

constexpr uint8_t BREAKCPU = 0xCC;

// RLINE rows on which the last free run's traps were written one by one.
std::vector<int64_t> ARMED;

bool VALIDROW(int64_t row) { return row >= 1 && row <= LINENB && row <= LINEMAX; }

bool EPILOG_OF_ANY(uint64_t adr) {
  for (int64_t p = 1; p <= PROCNB && p <= PROCMAX; ++p)
    if (PROC[p].epiladr == adr) return true;
  return false;
}

// Fills `target` for a one-shot kind; false when the command is refused or
// cancelled (its message has been shown).
bool ONESHOT_TARGET(int kind, TBRKOL& target) {
  const int64_t cur = RLINECUR;
  switch (kind) {
    case BPCURSOR: {
      const int64_t L = LINE_CURSOR();
      const int64_t i = LINE_EXEC(L, "Run to cursor not possible, select an executable line");
      if (i == -1) return false;
      for (int64_t r = 1; r <= BRKNB && r <= BRKMAX; ++r) {
        if (BRKOL[r].type != 0 && BRKOL[r].adr == RLINE[i].adr) {
          MESSBOX("Run to cursor", "Impossible as a breakpoint is already set on this line", 0);
          return false;
        }
      }
      if (VALIDROW(cur) && RLINE[i].line == RLINE[cur].line &&
          RLINE[cur].source == SRCDISPLAYED) {
        if (MESSBOX("Run to cursor", "Same line, continue ?", 4) != 6) return false;
        // A stop may have been taken, or the program ended, inside the box.
        if (!RUN_ALLOWED()) return false;
      }
      target.adr = RLINE[i].adr;
      target.rline = i;
      target.source = static_cast<uint16_t>(SRCDISPLAYED);
      target.line = L;
      return true;
    }
    case BPSKIP: {
      if (!VALIDROW(cur)) return false;
      // The next line record must exist and belong to the same procedure:
      // the last line of a procedure has nothing to skip to.
      const int64_t next = cur + 1;
      if (EPILOG_OF_ANY(RLINE[cur].adr) || !VALIDROW(next) || RLINE[next].proc != RLINE[cur].proc) {
        MESSBOX("Skip line not possible", "Last line of proc", 0);
        return false;
      }
      target.adr = RLINE[next].adr;
      target.rline = next;
      target.source = static_cast<uint16_t>(SRCDISPLAYED);
      target.line = RLINE[next].line;
      return true;
    }
    case BPEOP: {
      const int64_t p = PROCSV;
      if (p < 1 || p > PROCNB) return false;
      const uint64_t epil = PROC[p].epiladr;
      int64_t row = -1;
      for (int64_t i = 1; i <= LINENB && i <= LINEMAX && row < 0; ++i)
        if (RLINE[i].adr == epil) row = i;
      if (row < 0) {
        // No line at the epilog (the main program's last line stays where
        // it is): its last line is the end.
        for (int64_t i = 1; i <= LINENB && i <= LINEMAX; ++i)
          if (RLINE[i].proc == p && (row < 0 || RLINE[i].adr > RLINE[row].adr)) row = i;
      }
      if (row < 0 || row == cur) return false;
      target.adr = RLINE[row].adr;
      target.rline = row;
      target.source = static_cast<uint16_t>(SRCDISPLAYED);
      target.line = RLINE[row].line;
      return true;
    }
    case BPXOP:
      if (PROCMAIN < 1 || PROCMAIN > PROCNB) return false;
      target.adr = PROC[PROCMAIN].endadr - 1;
      target.rline = 0;
      target.line = 0;
      return true;
    default:
      return false;
  }
}

void ONESHOT(int kind) {
  if (!RUN_ALLOWED()) return;
  TBRKOL target;
  if (!ONESHOT_TARGET(kind, target)) return;
  if (!RUN_ALLOWED()) return;
  if (BRKOL[0].type != 0) BRK_DEL(0);
  target.type = static_cast<uint8_t>(kind);
  BRKOL[0] = target;
  RUNTYPE = RTRUN;
  FASTTIMER = TIMER_NOW();
  BUT_ENABLE();
  if (kind != BPXOP) BRK_MARKER(0);
  BRK_UNSET(-1);
  RESUME_EXEC();
}

}  // namespace

void BRK_SET(int kind) {
  if (kind >= BPCURSOR && kind <= BPXOP) ONESHOT(kind);
  // Kinds 1..8, the user's breakpoints, are not built yet.
}

void BRK_DEL(int64_t row) {
  if (row < 0 || row > BRKMAX) return;
  BRKOL[row].type = 0;
  BRKOL[row].val2 = 0;
  BRK_MARKER(row);
  if (row == 0) return;
  if (row > BRKNB) return;
  for (int64_t r = row; r < BRKNB; ++r) BRKOL[r] = BRKOL[r + 1];
  BRKOL[BRKNB] = TBRKOL();
  BRKNB = BRKNB - 1;
  if (BRKNB == 0) {
    if (HMENUSOURCE != 0) SETSTATEMENU(HMENUSOURCE, 1008, 1);
    DISABLEGADGET(623, 1);
    HIDEWINDOW(HBRKBX, 1);
  }
}

void BRK_MARKER(int64_t row) {
  if (row < 0 || row > BRKMAX) return;
  const TBRKOL& b = BRKOL[row];
  if (b.line < 1) return;  // the end-of-program target has no line
  int marker = b.type;
  if (b.type > BPDISABLED) marker = 6;
  if (row == 0 && b.type != 0) marker = 7;
  const int64_t shown = SRCDISPLAYED;
  SOURCE_CHANGE(b.source);
  SCI_SEND(HSCINT, SCI_MARKERDELETE, static_cast<uintptr_t>(b.line - 1), -1);
  if (b.type != 0) SCI_SEND(HSCINT, SCI_MARKERADD, static_cast<uintptr_t>(b.line - 1), marker);
  SOURCE_CHANGE(shown);
}

void BRK_UNSET(int64_t) {
  if (BRKV.adr1 != 0) {
    // Every line stops, so that the value can be tested.
    if (CCSTATE.load() == 0) {
      MSGDATA = 1;
      EXEC_ORDER(KPT_CCALL);
      ARMED.clear();
    }
    return;
  }
  if (CCSTATE.load() == 1) {
    MSGDATA = 0;
    EXEC_ORDER(KPT_CCALL);
    ARMED.clear();
  }
  std::vector<int64_t> want;
  for (int64_t r = 1; r <= BRKNB && r <= BRKMAX; ++r)
    if (BRKOL[r].type >= 1 && BRKOL[r].type <= 49 && VALIDROW(BRKOL[r].rline)) want.push_back(BRKOL[r].rline);
  // The end-of-program target gets no trap: it is no line, and the run ends
  // with the program's end.
  const uint8_t t0 = BRKOL[0].type;
  if ((t0 == BPCURSOR || t0 == BPSKIP || t0 == BPEOP) && VALIDROW(BRKOL[0].rline))
    want.push_back(BRKOL[0].rline);
  // Traps left from an earlier free run that nothing wants any more (a
  // breakpoint removed or disabled, a target reached) get their code byte
  // back.
  for (int64_t row : ARMED) {
    if (std::find(want.begin(), want.end(), row) != want.end()) continue;
    WRITEPROCESSMEMORY(PID.load(), RLINE[row].adr, &RLINE[row].savedbyte, 1);
  }
  for (int64_t row : want) WRITEPROCESSMEMORY(PID.load(), RLINE[row].adr, &BREAKCPU, 1);
  ARMED = want;
}

void BRK_ARMED_CLEAR() { ARMED.clear(); }
int64_t BRK_ARMED_COUNT() { return static_cast<int64_t>(ARMED.size()); }

// The user's breakpoints kept per executable are not built yet.
void BRK_APPLY() {}
void BRK_SAV() {}
