// The array index window.
#pragma once

// A left press on the grid 886.
void INDEX_CELL();
