#include "ui/srcview.h"

int64_t WSCI = 0;

// Not built yet: the view is made with the source display.
void CREATE_SCIBX(int64_t, int, int, int, int) {}
