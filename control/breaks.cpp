#include "control/breaks.h"

// Not built yet.
void BRK_SET(int) {}
void BRK_DEL(int64_t) {}
void BRK_MARKER(int64_t) {}
void BRK_UNSET(int64_t) {}
void BRK_APPLY() {}
void BRK_SAV() {}
