#include "ui/srcload.h"

int64_t CURRENTDOC = 0;
int64_t OLDSCINTILLA = 0;

// Not built yet.
void SOURCES_LOAD(int64_t, double) {}
void RELEASE_DOC(int64_t) {}
