// The array index window.
#pragma once

// A left press on the grid 886.
void INDEX_CELL();

// Refreshes the array window when its auto update is on.
void INDEX_FULLUPDATE();
