// State kept by the debug thread for the program it traces. Only the debug
// thread touches it: in its event loop and while it executes a command of the
// GUI thread (the sender is then blocked in the handshake).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "debuginfo/tables.h"

struct TPENDSTEP {
  int32_t tid = 0;
  uint64_t adr = 0;  // line whose trap byte goes back when the step ends
  bool rearm = true;  // false once the traps were taken off meanwhile
};

struct TPENDSIG {
  int32_t tid = 0;
  int sig = 0;  // delivered when the thread is next resumed
};

struct TTRACESTATE {
  int32_t curtid = 0;                  // thread of the event being handled
  std::vector<TPENDSTEP> steps;        // pending single steps, one per thread
  std::vector<TPENDSIG> sigs;          // signals owed to stopped threads
  std::vector<int32_t> newpending;     // clone seen, first SIGSTOP still to come
  bool haltarm = false;                // re-arm every line when the halt's SIGSTOP comes
  bool haltasked = false;              // the next reported line is a halt
  std::unordered_map<uint64_t, int64_t> lineof;  // line address -> first RLINE row
  std::vector<uint8_t> trapok;         // per RLINE row: its code byte is saved
  std::vector<uint8_t> procon;         // PROC enabled flags, as last handed over
  TBRKOL brk[BRKMAX + 1];              // breakpoints, as last handed over
  int64_t brknb = 0;
  TBRKV brkv{};
  bool counters = false;               // counters changed since the last hand-over
  int32_t regstid = 0;                 // REGS hold this thread's registers (0: none)
  std::vector<std::pair<int32_t, int>> deferred;  // thread ends collected early
};
extern TTRACESTATE TRACE;

// Diagnostic lines of the debug thread, gathered and written in one go
// before it waits; numbers as NUMTXT and HEXTXT give them.
struct TDLOG {
  std::string buf;
  TDLOG& T(const char* s) {
    buf += s;
    return *this;
  }
  TDLOG& T(const std::string& s) {
    buf += s;
    return *this;
  }
  TDLOG& N(int64_t v);
  TDLOG& H(uint64_t v);
  void End() { buf += '\n'; }
  void Flush();
};
extern TDLOG DLOG;
inline void DLINE(const std::string& line) { DLOG.T(line).End(); }

// Set by the halt signal's handler (which has sent SIGSTOP to the thread in
// HALTSTOPTID), taken by the event loop.
extern std::atomic<int> HALTSIGNAL;
// A halt that came while a thread's end was reported: it is sent when the
// event loop goes on. PARKEDEND: the report waiting is a thread's end.
extern std::atomic<int> HALTWANTED;
extern std::atomic<bool> PARKEDEND;
// Stops the current thread for a halt (SIGSTOP, HALTSTOPTID, HALTSIGNAL);
// async-signal-safe.
void HALT_SEND();

// Clears the state for a new program.
void TRACE_RESET();
// Takes over what the GUI thread owns (counters back into BRKOL, then copies
// of BRKOL, BRKV and the enabled flags); called while the GUI thread waits.
void TRACE_SYNC();

// Trap-byte write: the word at `adr` is read and written back with its lowest
// byte replaced. 0, or -1 with errno set. A trap for a line that a thread is
// stepping over is not written now: it goes back when the step ends.
int TRAP_WRITE(int32_t tid, uint64_t adr, uint8_t byte);

// The same, giving the byte it replaced (-1 on failure).
int TRAP_SWAP(int32_t tid, uint64_t adr, uint8_t byte);

// Resumes one stopped thread: single step when one is pending for it, with
// the signal it is owed, if any.
long RESUME_TID(int32_t tid);

// Pending single step of a thread (its line address), 0 when none.
uint64_t STEP_OF(int32_t tid);
// Ends the pending step of a thread: its line gets its trap back unless the
// traps were taken off meanwhile or another thread still steps over it.
void STEP_END(int32_t tid);
// Steps pending over [adr, adr + n) learn the line's new byte.
void STEP_WRITTEN(uint64_t adr, uint64_t n);
void STEP_SET(int32_t tid, uint64_t adr);
void STEP_CLEAR(int32_t tid);
void SIG_OWE(int32_t tid, int sig);

// Handles an event collected while the GUI thread waits, when it is one
// that is never reported (a clone, a new thread's or the halt's SIGSTOP, the
// end of a single step, a signal for the program); the end of a thread is
// kept for the event loop. False when the event must go to the event loop.
bool TRACE_INTERNAL(int32_t tid, int st);

// Row of THREAD holding `tid`, -1 when none.
int64_t THREAD_ROW(int32_t tid);
// Thread id of row THREADCUR (the process id when the row is out of range).
int32_t CURRENT_TID();
