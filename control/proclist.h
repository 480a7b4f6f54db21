// The procedures tab (tree 508) and the procedure commands.
#pragma once

#include <cstdint>

// 1: procedures sorted by name (the only order there is).
extern int64_t PROCSORT;

// Rebuilds the procedures tree.
void PROC_SH();
