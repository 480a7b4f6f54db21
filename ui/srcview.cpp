#include "ui/srcview.h"

int64_t HSCINT = 0;
int64_t WSCI = 0;
int64_t SRCDISPLAYED = 0;
int64_t NUMBOLD = -1;
int64_t SRCCOMBOCUR = -1;
int64_t SRCCUR = 0;
int64_t LINECUR = 0;
int64_t FTEXT = -1;

// Not built yet: the view is made with the source display.
void CREATE_SCIBX(int64_t, int, int, int, int) {}
void SOURCE_CHANGE(int64_t) {}
int64_t LINE_CURSOR() { return 0; }
void LINE_COLOR(int64_t, int64_t) {}
void LINE_DISPLAY(int64_t, int64_t) {}
void LINECUR_DISPLAY() {}
std::string LINE_TEXT(int64_t) { return ""; }
void LINECUR_CHANGE(int64_t) {}
void FIND_TEXT(int64_t) {}
void MARK_EXEC() {}
