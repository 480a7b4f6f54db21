#include "inspect/watch.h"

// The watches are not built yet.
void WATCH_ARRAY() {}
void WATCH_SH(int64_t) {}
int64_t WATCH_FIND() { return -1; }
void WATCH_CHECK(const std::string*, int64_t) {}
void WATCH_SAV() {}
void WATCH_DEL(int64_t) {}
void WATCH_ADD(int64_t, int64_t) {}
