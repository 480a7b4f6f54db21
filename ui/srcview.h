// The source view (gadget 502) of the main window: the shown source, the
// next-line highlight, the find command and the marking of executable lines.
#pragma once

#include <cstdint>
#include <string>

extern int64_t HSCINT;        // the view every message goes to
extern int64_t WSCI;          // its native widget (0 until made)
extern int64_t SRCDISPLAYED;  // source whose document is shown
extern int64_t NUMBOLD;       // source last shown through SOURCE_CHANGE, -1 none
extern int64_t SRCCOMBOCUR;   // position of the shown source in combo 501, -1 none
extern int64_t SRCCUR;        // source of the next line to execute
extern int64_t LINECUR;       // its line number (1-based)
extern int64_t FTEXT;         // position of the last find hit, -1 new search

// Text of label 503 before the next line's text.
constexpr const char* NEXTLINELABEL = "Next exec line : ";

// Creates and sets up the source view in the current window.
void CREATE_SCIBX(int64_t id, int x, int y, int w, int h);
// Shows a source (-1 forgets which one is shown).
void SOURCE_CHANGE(int64_t source);
// 1-based line of the caret.
int64_t LINE_CURSOR();
// Highlights (flag non-zero) or clears the next-line indicator on a line.
void LINE_COLOR(int64_t line, int64_t flag);
// Scrolls a line into view; select 1 also selects it.
void LINE_DISPLAY(int64_t line, int64_t select);
void LINECUR_DISPLAY();
// A line (0-based) of the shown document with its line end.
std::string LINE_TEXT(int64_t line);
// Makes an RLINE row the next line to execute.
void LINECUR_CHANGE(int64_t row);
// One find command: 1 next, 0 previous.
void FIND_TEXT(int64_t direction);
// Marks the executable lines until a message box is closed.
void MARK_EXEC();
// Handler of the view's notifications; does nothing.
void GETMESSAGES(int64_t view, int64_t id, int notification, void* user);

// Gadget 501 changed: shows the source chosen in the combo box.
void SOURCE_COMBO();
// Menu item 1011 (Ctrl+F): opens the find window with the selection, if
// any, as the text to find; nothing while no source is loaded.
void FIND_OPEN();
// Removes the next-line highlight wherever it was last drawn (a document
// kept for a restart), and forgets it.
void LINECUR_UNCOLOR();
