// The break on a variable's value.
#pragma once

// Sets or clears (0) the break on value.
void BRKV_SET(int mode);
