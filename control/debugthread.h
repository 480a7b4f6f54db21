// The debug thread: starts or attaches the program under test, takes its
// first stop, and runs the event loop that follows every traced thread and
// reports stops through the command channel. Every tracing request of the
// debugger is issued on this thread.
#pragma once

#include <signal.h>

#include <atomic>
#include <cstdint>
#include <string>

extern std::atomic<int32_t> DEBUGPID;   // the program's process id, as this thread uses it
extern std::atomic<int32_t> THREAD2;    // kernel thread id of the debug thread
extern std::atomic<int32_t> DBGPROCID;  // process chosen for an attach
extern int32_t NEWPID;                  // new thread added at its clone event, first stop to come
extern uint64_t BREAKADR;               // last trap address seen in run mode RTCRASH

// Why the last run could not start or go on ("" none): set by the debug
// thread before it posts event 4 for a launch or attach that failed, or for a
// taking event 4. FATALSTOP: the text of a fatal stop met on the debug thread
// (a full thread table); the program has been killed, and the GUI thread
// takes the fatal path (HARD_CLOSING) with it after taking event 4.
extern std::string STARTFAIL;
extern std::string FATALSTOP;

// Entries of the debug thread (the argument is ignored).
void START_PGM(int64_t unused = 0);
void ATTACH_DEBUGGEE(int64_t unused = 0);

// The event loop; returns when the end of the program has been posted.
void WAIT_SIGNAL();
// The first stop: event 2, the release, the trap bytes, the start.
void FIRST_SIGTRAP();

// The halt signal (SIGUSR1) and its handler, on the debug thread.
void SIG_INIT();
void SIG_HANDLER(int sig, siginfo_t* info, void* context);
// Thread stopped by the halt (its SIGSTOP still to come), 0 none.
extern std::atomic<int32_t> HALTSTOPTID;
// GUI thread: sends the halt signal to the debug thread. Refused (false)
// when the debug thread is not in its event loop with no report pending.
bool SIGUSR_SEND();

// Steps thread `tid` over line `line` (RLINE row).
void SINGLESTEP_ON(int64_t tid, int64_t line, int64_t restore);
// Adds a thread row.
void THREAD_NEW(int32_t tid);
