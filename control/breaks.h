// Breakpoints: the one-shot target of the run commands (row 0 of BRKOL) and
// the user's breakpoints, their markers and their trap bytes.
#pragma once

#include <cstdint>

// Sets, clears or changes a breakpoint of the given kind at the caret line;
// kinds 9..12 are the one-shot targets of the run commands (step over, run
// to the cursor, to the end of the procedure, to the end of the program).
void BRK_SET(int kind);
// Deletes row `row` of BRKOL (0: the one-shot target).
void BRK_DEL(int64_t row);
// Redraws the marker of a BRKOL row.
void BRK_MARKER(int64_t row);
// Trap bytes for a free run: only on the breakpoints and the one-shot target
// (every line while a break on value is set).
void BRK_UNSET(int64_t flag);
// The trap bytes written for a free run are gone (every line was armed or
// disarmed as a whole).
void BRK_ARMED_CLEAR();
// RLINE rows that carry a trap written for the last free run.
int64_t BRK_ARMED_COUNT();
// The saved breakpoints of the current executable applied / kept.
void BRK_APPLY();
void BRK_SAV();
