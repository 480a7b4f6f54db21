#include "control/stop.h"

// Not built yet: the stop handling comes with the run commands.
void GEST_BRK(uint64_t, int64_t) {}
void DSP_CHANGE(int64_t) {}
void THREAD_RSM_ONE() {}
void THREAD_RSM() {}
void SINGLESTEP_RSM(int64_t) {}
void RESUME_EXEC() {}
int64_t LINE_EXEC(int64_t, const std::string&) { return -1; }
int64_t LINE_CALL(uint64_t) { return 0; }
void EXEC_MOD() {}
void RUN_STEP() {}
void RUN_AUTO() {}
void RUN_HALT() {}
void RUN_RELEASE() {}
