#include "control/proclist.h"

// The procedure list is not built yet.
void PROC_SH() {}
