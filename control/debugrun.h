// The GUI thread's side of a debugging run: start, events, end, reset, kill
// and the end of the debugger.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The debugger's own command-line arguments after the program name.
extern std::vector<std::string> CMDARGS;

// The polling timer of a run: timer 1401 of HMAIN, callback DEBUG_EVENT.
constexpr int64_t POLLTIMER = 1401;

// After the program was resumed the poll also runs every 2 ms for a
// moment (timer 1411 of HMAIN), so that a step is shown as soon as it
// stops; the 100 ms poll goes on beside it.
constexpr int64_t FASTPOLLTIMER = 1411;
void POLL_SOON();

// Handlers of user events in progress (the event loop raises it around each
// one). A report that arrives while such a handler waits in a modal box is
// left for the poll after it: the handler's view of the tables stays valid.
extern int64_t HANDLERDEPTH;
struct THANDLERSCOPE {
  THANDLERSCOPE() { ++HANDLERDEPTH; }
  ~THANDLERSCOPE() { --HANDLERDEPTH; }
  THANDLERSCOPE(const THANDLERSCOPE&) = delete;
  THANDLERSCOPE& operator=(const THANDLERSCOPE&) = delete;
};

// A debug thread exists (created, its program's end not yet taken).
extern bool RUNALIVE;

// The polling timer's callback (timer 1401 of HMAIN); always -1.
int64_t DEBUG_EVENT();
// Restarts entry n (0..9) of the remembered executables.
void RESTART(int64_t n);
void RESTART_EXE(int64_t n);
// The "Attach" button of the attach window.
void ATTACH_OK();
// Completes the load at the program's first line stop.
void INIT_DEBUGGEE(int64_t first);
// The program has ended (event 4).
void PROCESS_TERMINATED();
// Moves an executable to the head of the remembered ten.
void EXE_SAV(const std::string& path, const std::string& cmdline);
// Resets every table and state of a program under test.
void REINIT();
// Launches the executable named by the first command-line argument, if any.
void EXTERNAL_LAUNCH();
// Starts the polling timer (`ms` milliseconds) and the debug thread on
// START_PGM (attach: ATTACH_DEBUGGEE); false after the failure message.
bool RUN_START(int ms, bool attach = false);
// -1: a 64-bit ELF file; 0: refused (a message was shown).
int CHECK_BITNESS(const std::string& path);
// -1: killed, or nothing loaded; 0: the user refused.
int KILL_PROCESS(const std::string& reason);
// The close button of the main window.
void CLOSES_DEBUGGER();
// The orderly end; never returns.
[[noreturn]] void CLOSE_ALL();

// Seam for tests: how the orderly end leaves the process (default: the
// standard output flushed, then _exit with the given status, so that no
// table is destroyed under a debug thread). A test may install a function
// that throws.
using CloseAllExit = void (*)(int status);
extern CloseAllExit CLOSE_ALL_EXIT;
