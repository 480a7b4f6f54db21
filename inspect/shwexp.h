// The show/expand window.
#pragma once

#include <cstdint>

// State of the show/expand window.
struct TSHWEXP {
  int64_t nblines = 0;
  int64_t ixcur = 0;
  int64_t ixmin = 0;
  int64_t ixmax = 0;
  int64_t procr = 0;
  uint64_t dynptr = 0;
  int64_t storage = 0;
  int64_t vrb = 0;
  uint8_t free = 1;  // 1 the window is free, 0 in use
};
extern TSHWEXP SHWEXP;
