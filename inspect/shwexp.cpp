/*
 * Defines the one show/expand state, which starts with the window free.
 */
#include "inspect/shwexp.h"

TSHWEXP SHWEXP;
