// Stop handling and run commands: each reported stop is handled here on the
// GUI thread, and the toolbar's run commands become requests of the channel.
#pragma once

#include <cstdint>
#include <string>

// Handles a stop at `address`; `row` is its RLINE row, -1 when it must be
// searched.
void GEST_BRK(uint64_t address, int64_t row);
// The display after a stop: current line, variables, watches, buttons.
void DSP_CHANGE(int64_t row);
// Resume operations.
void THREAD_RSM_ONE();
void THREAD_RSM();
void SINGLESTEP_RSM(int64_t row);
void RESUME_EXEC();
// RLINE row of an executable line of the shown source, -1 after the message
// "Line not executable" under `title`.
int64_t LINE_EXEC(int64_t line, const std::string& title);
// RLINE row of the line that holds a code address.
int64_t LINE_CALL(uint64_t address);
// Changes the next line to execute (button 608, F9).
void EXEC_MOD();

// A handled stop waits for the user's next command: set when the stop
// handling leaves the program stopped, cleared when a report is taken and
// by every command that resumes the program.
extern bool STOPWAITING;
// True when a run command may be sent now: a program is stopped at a stop
// that has been handled, its debug thread parked in its command loop, and
// no report is waiting to be taken.
bool RUN_ALLOWED();

// Timer of the automatic-step pause, on HMAIN.
constexpr int64_t AUTOTIMER = 1410;

// Run commands of the toolbar (each does nothing outside the states it is
// taken in).
void RUN_STEP();     // 600, F2
void RUN_OVER();     // 601, F3
void RUN_AUTO();     // 602, F4
void RUN_HALT();     // 603, F5
void RUN_CURSOR();   // 604, F6
void RUN_EOP();      // 605, F7
void RUN_XOP();      // 606, F8
void RUN_KILL();     // 607, F10
void RUN_CRASH();    // 609, no action of its own
void RUN_RELEASE();  // 610
// The run command of toolbar button `id` (600..610); false for another id.
bool RUN_BUTTON(int64_t id);

// Frame bases taken at the entry lines, per thread, and the start of a free
// run; cleared for a new program.
void STOP_RESET();
// Seconds on a monotonic clock (start and length of a free run).
double TIMER_NOW();
