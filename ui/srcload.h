// Loading the sources of the program under test into source-view documents.
#pragma once

#include <cstdint>
#include <string>

extern int64_t CURRENTDOC;    // document shown after a load
extern int64_t OLDSCINTILLA;  // document kept from the previous load until the next one is made

// Largest source file loaded; the buffer has room for its final zero byte.
constexpr int64_t SOURCEMAX = 5000000;
extern char SOURCEBUF[SOURCEMAX + 1];

// Loads sources `first`..SOURCENB (one document each) at the first line stop;
// `exedate` is the executable's modification date (FILE_DATE).
void SOURCES_LOAD(int64_t first, double exedate);
// Releases the source documents (flag 1: all but the shown one).
void RELEASE_DOC(int64_t flag);
// Modification date of a file in seconds since the epoch, with its
// fraction; 0 when the file cannot be reached.
double FILE_DATE(const std::string& path);
