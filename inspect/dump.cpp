/*
 * Gives the dump state its storage, starting with no dump.
 */
#include "inspect/dump.h"

uint64_t DUMPADR = 0;
int64_t DUMPNBCOL = 0;

void DUMP_SH() {}
