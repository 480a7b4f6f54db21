#include "control/proclist.h"

int64_t PROCSORT = 1;

// The procedure list is not built yet.
void PROC_SH() {}
