// The condition test of conditional breakpoints and of the break on value;
// runs on the debug thread.
#pragma once

#include <cstdint>

// Compares the 8 bytes at `adr1` with those at `adr2` (or, when `adr2` is 0,
// with the 8 bytes at `value`) as type `datatype`; true when the comparison
// code `cmp` has a bit of the outcome (less 0x15, greater 0x1A, equal 0x23).
// The program's memory is read through the thread of the current event.
bool BRK_TEST(uint64_t adr1, uint64_t adr2, int64_t datatype, const uint8_t* value, uint8_t cmp);

// The comparison itself, on two 8-byte values already read.
bool BRK_COMPARE(uint64_t v1, uint64_t v2, int64_t datatype, uint8_t cmp);
