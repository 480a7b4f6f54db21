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

// Run commands of the toolbar (each does nothing outside the states it is
// taken in).
void RUN_STEP();     // 600, F2
void RUN_AUTO();     // 602, F4
void RUN_HALT();     // 603, F5
void RUN_RELEASE();  // 610
