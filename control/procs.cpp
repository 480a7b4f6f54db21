#include "control/procs.h"

// Not built yet: instances come with the stop handling.
void PROC_NEW() {}
void PROC_RUNNEW() {}
void PROC_END() {}
void PROC_DEL(int64_t, int64_t) {}
int64_t PROC_FIND(int64_t, uint8_t) { return 0; }
int64_t PROC_VERIF(int64_t) { return 0; }
void PROC_WATCH(int64_t) {}
