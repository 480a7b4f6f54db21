// Watched variables (tree 510): up to twenty variables or addresses, traced
// to standard output and kept per executable.
#pragma once

#include <cstdint>
#include <string>

void WATCH_ARRAY();
void WATCH_SH(int64_t slot);
// Slot of the selected watch, -1 none.
int64_t WATCH_FIND();
// Re-binds the saved watch lines of the current executable.
void WATCH_CHECK(const std::string* lines, int64_t count);
void WATCH_SAV();
void WATCH_DEL(int64_t slot);
void WATCH_ADD(int64_t mode, int64_t slot);
