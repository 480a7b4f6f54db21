#include "control/brkcond.h"

// The condition list of the window is filled by the conditional breakpoint
// command, which is not built yet: no item can be taken.
void BRC_CHECK() {}
