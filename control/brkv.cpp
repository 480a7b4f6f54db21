#include "control/brkv.h"

#include "debuginfo/tables.h"

// The break on value is not built yet: clearing it is all there is.
void BRKV_SET(int mode) {
  if (mode == 0) BRKV = TBRKV();
}
