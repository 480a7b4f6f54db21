// The command channel between the GUI thread and the debug thread, and the
// tracing primitives the debug thread runs for it: the request slot and its
// handshake, the command loop BRP_STOP, the memory copies on both sides and
// the trap-byte passes over the executable lines.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

// ---------------------------------------------------------------------------
// The request slot. MSGCMD, BOOL1 and BOOL2 are guarded by BLOCKER; MSGAD,
// MSGAD2 and MSGDATA may be written by the sender before it takes the lock
// and are read by the debug thread only after it has taken the command.
extern int64_t MSGCMD;
extern uint64_t MSGAD;
extern uint64_t MSGAD2;
extern int64_t MSGDATA;
extern uint8_t BOOL1;  // the command has been executed
extern uint8_t BOOL2;  // a command (or the first-stop release) is waiting
extern pthread_mutex_t BLOCKER;
extern pthread_cond_t CONDID;
// Outcome of KPT_READMEM / KPT_WRITEMEM, written before the acknowledgement.
extern int64_t MSGRESULT;

// Creates BLOCKER and CONDID; called once at start-up (and by tests).
// Calling it again does nothing.
void CHANNEL_CREATE();

// Where the debug thread is: PKRUN running (its event loop waits, no request
// may be sent), PKSTOP parked at a reported stop (requests are served),
// PKFIRST parked at the first stop of a program (only the bare release).
// Set by the debug thread before it publishes a report, cleared when it takes
// a command that leaves its command loop.
constexpr int32_t PKRUN = 0;
constexpr int32_t PKSTOP = 1;
constexpr int32_t PKFIRST = 2;
extern std::atomic<int32_t> PARKED;

// Result of KPT_SIGNAL: the thread id whose event was collected (0 nothing
// pending, -1 no traced thread left) and its wait status.
// (THREADSAVED and STATUSSAVED live with the run state in debuginfo/tables.h.)

// Address whose trap byte is put back when the pending single step ends
// (0: none); the stepping thread is kept with it.
extern std::atomic<uint64_t> SSADR;

// Linux error texts 1..34 (row 0 empty), each in a fixed field of 36 bytes.
extern const char ERRORLIBEL[35][36];
// The text of an error number, "" outside 1..34.
const char* ERRORTEXT(int64_t err);

// ---------------------------------------------------------------------------
// GUI thread side.

// Sends one command and returns when the debug thread has executed it.
// Refused (false, with a diagnostic line) unless the debug thread is parked
// at a reported stop.
bool EXEC_ORDER(int64_t command);

// Reads `count` bytes at `address` of the program into `buffer`: 1 when every
// word of the range was read, 0 when the address or buffer is 0, a word
// cannot be read (its bytes arrive as 0xFF) or the request is refused.
int64_t READPROCESSMEMORY(int32_t pid, uint64_t address, void* buffer, int32_t count,
                          int64_t unused = 0);
// Writes `count` bytes from `buffer` at `address` of the program; a partial
// last word keeps its other bytes. 1, or 0 when the request is refused.
int64_t WRITEPROCESSMEMORY(int32_t pid, uint64_t address, const void* buffer, int32_t count,
                           int64_t unused = 0);

// The release of the first stop of a program: no command, no
// acknowledgement. Does nothing (false) unless the debug thread waits there.
bool FIRSTSTOP_RELEASE();

// ---------------------------------------------------------------------------
// Debug thread side.

// Reports a stop or a thread's end and serves commands until one of them
// leaves the loop.
void BRP_STOP(int64_t row, int64_t code, int64_t data, int64_t event);

// Executors of KPT_READMEM / KPT_WRITEMEM, through thread `tid`.
int64_t READPROCESSMEMORY_TH2(int32_t tid, uint64_t address, void* buffer, int32_t count,
                              int64_t unused = 0);
int64_t WRITEPROCESSMEMORY_TH2(int32_t tid, uint64_t address, const void* buffer, int32_t count,
                               int64_t unused = 0);

// The 8-byte word at `address`, read through thread `tid`; no error check.
int64_t READMEMLONGINT(int32_t tid, uint64_t address);

// First placement of the trap bytes (first stop of a program).
void PUTBREAKS();
// Trap bytes on (flag non-zero: lines of enabled procedures) or off (every
// line) through thread `tid`.
void PUTREMOVE_BREAKS(int32_t tid, int64_t flag);
