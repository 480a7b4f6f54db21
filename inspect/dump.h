// The memory dump.
#pragma once

#include <cstdint>

// Address of the first byte of the dump's first line; 0 when no dump.
extern uint64_t DUMPADR;

// Redraws the memory dump (not built yet: nothing to draw).
void DUMP_SH();
