// Loading the sources of the program under test into source-view documents.
#pragma once

#include <cstdint>

extern int64_t CURRENTDOC;    // document shown after a load
extern int64_t OLDSCINTILLA;  // document kept from the previous load until the next one is made

// Loads sources `first`..SOURCENB (one document each) at the first line stop;
// `exedate` is the executable's modification date.
void SOURCES_LOAD(int64_t first, double exedate);
// Releases the source documents (flag 1: all but the shown one).
void RELEASE_DOC(int64_t flag);
