// The memory dump.
#pragma once

#include <cstdint>

// Address of the first byte of the dump's first line; 0 when no dump.
extern uint64_t DUMPADR;
