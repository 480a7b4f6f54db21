#include "inspect/arraywin.h"

// The grid is filled by the array window, which is not built yet: no cell
// can be taken.
void INDEX_CELL() {}

void INDEX_FULLUPDATE() {}
