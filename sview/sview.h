// The source view: a read-only text view driven by numbered messages, with
// documents that carry reference counts. Every operation goes through
// SCI_SEND(view, message, wparam, lparam) on the GUI thread.
//
// Text and positions are bytes: a position is a byte offset in the shown
// document, lines count from 0, line ends are "\n", "\r\n" or "\r". Line and
// position arguments out of range are clamped. A stale view or document
// handle and an unknown message are logged no-ops that return 0.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// Messages. Arguments are (wparam, lparam); "text" is a const char*, "buffer"
// a char* that may be 0 to ask for the length only.
constexpr unsigned int SCI_GOTOPOS = 2025;              // (pos, 0): caret there, no selection, scrolled into view
constexpr unsigned int SCI_GETCURLINE = 2027;           // (size, buffer): caret line, at most size-1 bytes and a 0; -> caret offset in it (buffer 0: line length)
constexpr unsigned int SCI_SETCODEPAGE = 2037;          // (65001, 0)
constexpr unsigned int SCI_MARKERDEFINE = 2040;         // (marker, symbol)
constexpr unsigned int SCI_MARKERSETFORE = 2041;        // (marker, 0xBBGGRR)
constexpr unsigned int SCI_MARKERSETBACK = 2042;        // (marker, 0xBBGGRR)
constexpr unsigned int SCI_MARKERADD = 2043;            // (line, marker) -> >= 0, or -1 when refused
constexpr unsigned int SCI_MARKERDELETE = 2044;         // (line, marker or -1 for all)
constexpr unsigned int SCI_STYLECLEARALL = 2050;        // (0, 0): every style takes STYLE_DEFAULT's colours
constexpr unsigned int SCI_STYLESETFORE = 2051;         // (style, 0xBBGGRR)
constexpr unsigned int SCI_STYLESETBACK = 2052;         // (style, 0xBBGGRR)
constexpr unsigned int SCI_INDICSETSTYLE = 2080;        // (indicator, style)
constexpr unsigned int SCI_INDICSETFORE = 2082;         // (indicator, 0xBBGGRR)
constexpr unsigned int SCI_SETCARETLINEVISIBLE = 2096;  // (flag, 0)
constexpr unsigned int SCI_SETCARETLINEBACK = 2098;     // (0xBBGGRR, 0)
constexpr unsigned int SCI_SETSELECTIONSTART = 2142;    // (pos, 0): anchor there, caret kept at or after it
constexpr unsigned int SCI_GETSELECTIONSTART = 2143;    // -> start of the selection
constexpr unsigned int SCI_SETSELECTIONEND = 2144;      // (pos, 0): caret there, anchor kept at or before it
constexpr unsigned int SCI_GETSELECTIONEND = 2145;      // -> end of the selection
constexpr unsigned int SCI_GETFIRSTVISIBLELINE = 2152;  // -> line at the top of the view
constexpr unsigned int SCI_GETLINECOUNT = 2154;         // -> number of lines (at least 1)
constexpr unsigned int SCI_SETSEL = 2160;               // (anchor, caret): caret -1 = end of text, anchor -1 = no selection
constexpr unsigned int SCI_GETSELTEXT = 2161;           // (0, buffer): selected bytes and a 0; -> their length
constexpr unsigned int SCI_LINESCROLL = 2168;           // (columns, lines): scrolls by that many lines
constexpr unsigned int SCI_SETREADONLY = 2171;          // (flag, 0) on the shown document
constexpr unsigned int SCI_SETTEXT = 2181;              // (0, text): the shown document's text, up to its 0 byte
constexpr unsigned int SCI_GETTEXTLENGTH = 2183;        // -> length in bytes
constexpr unsigned int SCI_SETTARGETSTART = 2190;       // (pos, 0)
constexpr unsigned int SCI_SETTARGETEND = 2192;         // (pos, 0)
constexpr unsigned int SCI_SEARCHINTARGET = 2197;       // (length, text) -> position of the hit or -1
constexpr unsigned int SCI_SETMARGINTYPEN = 2240;       // (margin, type)
constexpr unsigned int SCI_SETMARGINWIDTHN = 2242;      // (margin, pixels)
constexpr unsigned int SCI_SETMARGINMASKN = 2244;       // (margin, marker mask)
constexpr unsigned int SCI_GETDOCPOINTER = 2357;        // -> the shown document (no reference added)
constexpr unsigned int SCI_SETDOCPOINTER = 2358;        // (0, document or 0 for a new empty one)
constexpr unsigned int SCI_LINESONSCREEN = 2370;        // -> lines the view shows at once
constexpr unsigned int SCI_USEPOPUP = 2371;             // (flag, 0); 0: the right release goes to the kit
constexpr unsigned int SCI_ADDREFDOCUMENT = 2376;       // (0, document)
constexpr unsigned int SCI_RELEASEDOCUMENT = 2377;      // (0, document): freed when no reference is left
constexpr unsigned int SCI_SETINDICATORVALUE = 2502;    // (value, 0)
constexpr unsigned int SCI_INDICSETUNDER = 2510;        // (indicator, flag)
constexpr unsigned int SCI_INDICSETALPHA = 2523;        // (indicator, 0..255)
constexpr unsigned int SCI_SETFIRSTVISIBLELINE = 2613;  // (line, 0)
constexpr unsigned int SCI_SETLEXER = 4001;             // (lexer, 0)
constexpr unsigned int SCI_SETKEYWORDS = 4005;          // (set, text of blank-separated words)

constexpr unsigned int SCI_GETCURRENTPOS = 2801;        // -> caret position
constexpr unsigned int SCI_LINEFROMPOSITION = 2802;     // (pos, 0) -> line holding it
constexpr unsigned int SCI_POSITIONFROMLINE = 2803;     // (line, 0) -> its first position
constexpr unsigned int SCI_GETLINEENDPOSITION = 2804;   // (line, 0) -> position of its line end
constexpr unsigned int SCI_LINELENGTH = 2805;           // (line, 0) -> its length with the line end
constexpr unsigned int SCI_GETLINE = 2806;              // (line, buffer): the line with its line end, no 0 added; -> its length
constexpr unsigned int SCI_INDICATORFILLRANGE = 2807;   // (pos, length): indicator 0 over the range
constexpr unsigned int SCI_INDICATORCLEARRANGE = 2808;  // (pos, length)

// Values of the messages' arguments.
constexpr int SC_MARGIN_SYMBOL = 0;
constexpr int SC_MARGIN_NUMBER = 1;
constexpr int STYLE_DEFAULT = 32;
constexpr int SC_MARK_CIRCLE = 0;
constexpr int SC_MARK_ARROW = 2;
constexpr int SC_MARK_FULLRECT = 26;
constexpr int INDIC_FULLBOX = 16;
constexpr int SCLEX_FREEBASIC = 75;
constexpr int SC_CP_UTF8 = 65001;
constexpr int SCN_CHARADDED = 2001;

// Lines a view reports on screen while it has no realised widget.
constexpr int SV_HEADLESS_LINES = 30;

intptr_t SCI_SEND(int64_t view, unsigned int message, uintptr_t wparam, intptr_t lparam);

// A new view showing a new empty document. widget is its GtkWidget* when the
// GTK back end is installed, nullptr otherwise.
struct TSVNEW {
  int64_t view;
  void* widget;
};
TSVNEW SV_NEW();

// Tells the view the window and gadget id it is placed as, for the events it
// raises (the right-button release reaches the kit as event 517 with them).
void SV_SETHOST(int64_t view, int64_t hwnd, int64_t id);

// Notification hook, in the manner of "sci-notify": called with the view, its
// gadget id, a notification code and the user data. A read-only view raises
// none today; the hook may do nothing.
using SvNotify = void (*)(int64_t view, int64_t id, int notification, void* user);
void SV_SETNOTIFY(int64_t view, SvNotify hook, void* user);

// Ends a view: its reference to the shown document is given back and its
// widget destroyed.
void SV_FREE(int64_t view);

// The document registry: documents alive now, and a document's reference
// count (0 when it is not alive).
int SV_DOCSALIVE();
int SV_DOCREFS(int64_t doc);
std::vector<std::pair<int64_t, int>> SV_DOCLIST();
