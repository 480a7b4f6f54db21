// The source view (gadget 502) and the display of sources and lines.
#pragma once

#include <cstdint>

// The source view's native widget (0 until made).
extern int64_t WSCI;

// Creates and sets up the source view in the current window.
void CREATE_SCIBX(int64_t id, int x, int y, int w, int h);
