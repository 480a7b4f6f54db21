#include "control/threads.h"

// Not built yet.
void THREAD_RESUME() {}
int64_t THREAD_INDEX(int64_t) { return 0; }
int64_t THREAD_SELECT(int64_t) { return 0; }
void THREAD_TEXT(int64_t) {}
void THREAD_DEL(int64_t) {}
