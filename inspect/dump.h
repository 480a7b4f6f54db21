// The memory dump.
#pragma once

#include <cstdint>

// Address of the first byte of the dump's first line; 0 when no dump.
extern uint64_t DUMPADR;
// Value columns of the grid 511 after its address column.
extern int64_t DUMPNBCOL;

// Redraws the memory dump (not built yet: nothing to draw).
void DUMP_SH();
