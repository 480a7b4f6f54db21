/*
 * Drives the main window's one Scintilla view, in which each source is a separate document swapped
 * in by SCI_SETDOCPOINTER. The next line to execute arrives as an RLINE row: the old highlight is
 * cleared, the row's source shown, the line scrolled to and highlighted, and its text put in the
 * label. Browsing with the combo box moves SRCDISPLAYED but not SRCCUR, so the two can differ.
 * Messages act on whichever document is shown, and CREATE_SCIBX must run first because it sets
 * HSCINT.
 */
#include "ui/srcview.h"

#include <string>

#include "control/breaks.h"
#include "debuginfo/diag.h"
#include "debuginfo/tables.h"
#include "kit/kit.h"
#include "sview/sview.h"
#include "ui/dialogs.h"

int64_t HSCINT = 0;
int64_t WSCI = 0;
int64_t SRCDISPLAYED = 0;
int64_t NUMBOLD = -1;
int64_t SRCCOMBOCUR = -1;
int64_t SRCCUR = 0;
int64_t LINECUR = 0;
int64_t FTEXT = -1;

namespace {

// Find state kept between commands.
std::string TEXT;
int64_t TLEN = 0;
int64_t FIRST = 1;
int64_t LENTARGET = 0;
int64_t START = 0;
int64_t LEND = 0;

// Where the next-line highlight was last drawn (document and line), so that
// a document kept for a restart can lose it.
int64_t HLDOC = 0;
int64_t HLLINE = 0;

intptr_t SEND(unsigned int msg, uintptr_t wp = 0, intptr_t lp = 0) { return SCI_SEND(HSCINT, msg, wp, lp); }
uintptr_t W(int64_t v) { return static_cast<uintptr_t>(v); }
intptr_t L(int64_t v) { return static_cast<intptr_t>(v); }

bool SOURCEOK(int64_t n) { return n >= 0 && n <= SRCMAX && SOURCEPTR[n] != 0; }

// Shows a source's document without touching the label or the combo box.
void SHOWDOC(int64_t n) {
  if (SOURCEOK(n)) SEND(SCI_SETDOCPOINTER, 0, L(SOURCEPTR[n]));
}

// Bytes of one character at s[i]: a valid UTF-8 sequence, else one byte.
size_t CHARLEN(const std::string& s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes. A stray continuation
  // byte, a truncated sequence or a bad follower counts as one byte, so the caller's index cannot
  // pass the end.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  if (n == 1 || i + n > s.size()) return 1;
  for (size_t k = 1; k < n; k++) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

// The first `count` characters of a text.
std::string FIRSTCHARS(const std::string& s, size_t count) {
  size_t i = 0;
  for (size_t c = 0; c < count && i < s.size(); c++) i += CHARLEN(s, i);
  return s.substr(0, i);
}

// Pads a line with blanks to the next 14-column print zone.
void ZONE(std::string& s) { s.append(14 - s.size() % 14, ' '); }

void TRACE(const char* what) {
  std::string s = what + TEXT;
  ZONE(s);
  s += NUMTXT(TLEN);
  ZONE(s);
  s += HEXTXT(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(TEXT.c_str())));
  ZONE(s);
  s += "tpos=" + NUMTXT(FTEXT);
  ZONE(s);
  OUTPUT_LNX(s + NUMTXT(START) + " end=" + NUMTXT(LEND));
}

// One target search from a to b; the hit (or -1) goes to FTEXT.
void SEARCH(int64_t a, int64_t b) {
  // START and LEND are overwritten, so a caller that needs the old start must save it. Scintilla
  // searches backwards when the target start lies after its end.
  START = a;
  LEND = b;
  SEND(SCI_SETTARGETSTART, W(START));
  SEND(SCI_SETTARGETEND, W(LEND));
  FTEXT = SEND(SCI_SEARCHINTARGET, W(TLEN), reinterpret_cast<intptr_t>(TEXT.c_str()));
  TRACE("inside find_text2=");
}

}  // namespace

void CREATE_SCIBX(int64_t id, int x, int y, int w, int h) {
  if (HSCINT != 0) SV_FREE(HSCINT);  // a second start-up in one process (tests)
  TSVNEW n = SV_NEW();
  HSCINT = n.view;
  int64_t hwnd = CURRENTWINDOW();
  HOSTGADGET(id, x, y, w, h, n.widget);
  WSCI = n.widget ? static_cast<int64_t>(reinterpret_cast<intptr_t>(n.widget)) : GADGETID(id);
  SV_SETHOST(HSCINT, hwnd, id);
  SV_SETNOTIFY(HSCINT, GETMESSAGES, nullptr);
  HIDEWINDOW(hwnd, 0);
  SETFOCUS(id);

  SEND(SCI_SETREADONLY, 1);
  SEND(SCI_SETMARGINTYPEN, 0, SC_MARGIN_NUMBER);
  SEND(SCI_SETMARGINWIDTHN, 0, 40);
  SEND(SCI_SETMARGINTYPEN, 1, SC_MARGIN_SYMBOL);
  SEND(SCI_SETMARGINWIDTHN, 1, 12);
  SEND(SCI_STYLESETFORE, STYLE_DEFAULT, 0x404040);
  SEND(SCI_STYLESETBACK, STYLE_DEFAULT, 0xFFFFFF);
  SEND(SCI_STYLECLEARALL);
  static const int SYMBOL[9] = {0, SC_MARK_FULLRECT, SC_MARK_FULLRECT, SC_MARK_FULLRECT, SC_MARK_FULLRECT,
                                SC_MARK_FULLRECT, SC_MARK_FULLRECT, SC_MARK_CIRCLE, SC_MARK_ARROW};
  static const intptr_t COLOUR[9] = {0, 0x0000FF, 0xEB80EB, 0xEB80EB, 0xEBA200, 0x04A0FB, 0xC3C3C3, 0x0000FF, 0x00B700};
  for (uintptr_t m = 1; m <= 8; m++) SEND(SCI_MARKERDEFINE, m, SYMBOL[m]);
  for (uintptr_t m = 1; m <= 8; m++) {
    SEND(SCI_MARKERSETFORE, m, COLOUR[m]);
    SEND(SCI_MARKERSETBACK, m, COLOUR[m]);
  }
  SEND(SCI_SETMARGINMASKN, 1, -1);
  SEND(SCI_SETLEXER, SCLEX_FREEBASIC);
  SEND(SCI_STYLECLEARALL);
  SEND(SCI_SETCODEPAGE, SC_CP_UTF8);
  SEND(SCI_SETKEYWORDS, 0, reinterpret_cast<intptr_t>("sub function operator constructor destructor property"));
  // Set after the second SCI_STYLECLEARALL, which would otherwise reset this colour.
  SEND(SCI_STYLESETFORE, 3, 0x0000FF);
  SEND(SCI_SETCARETLINEVISIBLE, W(-1));
  SEND(SCI_SETCARETLINEBACK, 0xF0F0F0);
  SEND(SCI_INDICSETSTYLE, 0, INDIC_FULLBOX);
  SEND(SCI_INDICSETFORE, 0, 0x00FFFF);
  SEND(SCI_INDICSETUNDER, 0, -1);
  SEND(SCI_INDICSETALPHA, 0, 255);
  SEND(SCI_SETINDICATORVALUE, 0);
  SEND(SCI_USEPOPUP, 0);
  HLDOC = 0;
}

void GETMESSAGES(int64_t, int64_t, int notification, void*) {
  if (notification == SCN_CHARADDED) {
    // A read-only view takes no characters.
  }
}

void SOURCE_CHANGE(int64_t n) {
  if (n == -1) {
    NUMBOLD = -1;
    return;
  }
  // NUMBOLD is compared, not SRCDISPLAYED: LINECUR_CHANGE sets SRCDISPLAYED itself before coming
  // here, and the label and combo box would otherwise stay on the old source.
  if (n == NUMBOLD || !SOURCEOK(n)) return;
  NUMBOLD = n;
  SHOWDOC(n);
  SRCDISPLAYED = n;
  SETGADGETTEXT(500, ">> " + SRCNAME[n]);
  int64_t node = SRCLISTFIRST;
  int64_t count = 0;
  // Node n + 1 stands for source n, and the links followed to reach it give the combo position:
  // with nodes 3, 1, 2 in list order, source 1 gets position 2. The limits on node and count end
  // the walk on a bad link or a loop.
  while (node != n + 1 && node > 0 && node <= SRCMAX + 1 && count <= SOURCENB) {
    node = SRCLIST[node].next;
    count++;
  }
  SETITEMCOMBOBOX(501, count);
  SRCCOMBOCUR = count;
}

int64_t LINE_CURSOR() { return SEND(SCI_LINEFROMPOSITION, W(SEND(SCI_GETCURRENTPOS))) + 1; }

// The line is 1-based while Scintilla counts from 0, and its document must already be the shown
// one. Any non-zero flag gives the same highlight.
void LINE_COLOR(int64_t line, int64_t flag) {
  int64_t start = SEND(SCI_POSITIONFROMLINE, W(line - 1));
  int64_t len = SEND(SCI_GETLINEENDPOSITION, W(line - 1)) - start;
  int64_t doc = SEND(SCI_GETDOCPOINTER);
  if (flag != 0) {
    SEND(SCI_INDICATORFILLRANGE, W(start), L(len));
    HLDOC = doc;
    HLLINE = line;
  } else {
    SEND(SCI_INDICATORCLEARRANGE, W(start), L(len));
    if (doc == HLDOC && line == HLLINE) HLDOC = 0;
  }
}

void LINECUR_UNCOLOR() {
  if (HLDOC == 0) return;
  bool kept = false;
  // A document no longer in SOURCEPTR may have been released, so it must not be given to the view;
  // SOURCES_LOAD refills the table before calling.
  for (int64_t i = 0; i <= SOURCENB && i <= SRCMAX; i++) kept = kept || SOURCEPTR[i] == HLDOC;
  if (kept) {
    int64_t shown = SEND(SCI_GETDOCPOINTER);
    if (shown != HLDOC) SEND(SCI_SETDOCPOINTER, 0, L(HLDOC));
    LINE_COLOR(HLLINE, 0);
    if (shown != HLDOC) SEND(SCI_SETDOCPOINTER, 0, L(shown));
  }
  HLDOC = 0;
}

void LINE_DISPLAY(int64_t line, int64_t select) {
  SEND(SCI_SETFIRSTVISIBLELINE, W(line - 1));
  int64_t first = SEND(SCI_GETFIRSTVISIBLELINE);
  int64_t shown = SEND(SCI_LINESONSCREEN);
  SEND(SCI_LINESCROLL, 0, shown < line - first + 5 ? 5 : -5);
  if (select == 1) {
    SEND(SCI_SETSEL, W(SEND(SCI_POSITIONFROMLINE, W(line - 1))), SEND(SCI_GETLINEENDPOSITION, W(line - 1)));
  }
}

void LINECUR_DISPLAY() {
  SOURCE_CHANGE(SRCCUR);
  LINE_DISPLAY(LINECUR, 0);
}

std::string LINE_TEXT(int64_t line) {
  std::string b(static_cast<size_t>(SEND(SCI_LINELENGTH, W(line))), '\0');
  if (!b.empty()) SEND(SCI_GETLINE, W(line), reinterpret_cast<intptr_t>(b.data()));
  return b;
}

void LINECUR_CHANGE(int64_t row) {
  if (row < 0 || row > LINEMAX) return;
  // The old highlight is in SRCCUR's document, which the user may have left through the combo box;
  // LINE_COLOR can clear it only once that document is shown again.
  if (SRCCUR != SRCDISPLAYED) {
    SHOWDOC(SRCCUR);
    SRCDISPLAYED = SRCCUR;
  }
  LINE_COLOR(LINECUR, 0);
  if (RLINE[row].source != SRCDISPLAYED) {
    SRCCUR = RLINE[row].source;
    SHOWDOC(SRCCUR);
    SRCDISPLAYED = SRCCUR;
  }
  LINECUR = RLINE[row].line;
  LINECUR_DISPLAY();
  LINE_COLOR(LINECUR, 150);
  std::string text = LINE_TEXT(LINECUR - 1);
  size_t lead = text.find_first_not_of(" \t");
  text = lead == std::string::npos ? std::string() : text.substr(lead);
  SETGADGETTEXT(503, NEXTLINELABEL + FIRSTCHARS(text, 50));
}

// FTEXT carries the state between calls: -1 reads the text from gadget 1507 and starts at the
// caret, anything else continues from that hit. A failed search sets it back to -1.
void FIND_TEXT(int64_t direction) {
  if (FTEXT == -1) {
    TEXT = GETGADGETTEXT(1507);
    TLEN = static_cast<int64_t>(TEXT.size());
    if (TLEN == 0) {
      HIDEWINDOW(HFINDTEXTBX, 1);
      MESSBOX("Find text", "No text to be found", 0);
      return;
    }
    FIRST = 1;
    LENTARGET = SEND(SCI_GETTEXTLENGTH);
    START = SEND(SCI_GETCURRENTPOS);
    LEND = direction == 1 ? LENTARGET : 0;
    TRACE("inside find_text1=");
  }
  if (FIRST == 0) {
    if (direction == 1) {
      START = FTEXT + TLEN;
      LEND = LENTARGET;
      if (START >= LEND) {
        START = 0;
        OUTPUT_LNX("boucle");
      }
    } else {
      // A previous hit ends at or before the start of the last one.
      START = FTEXT;
      LEND = 0;
      if (FTEXT - TLEN < 0) {
        START = LENTARGET;
        OUTPUT_LNX("boucle");
      }
    }
  }
  int64_t from = START;
  SEARCH(START, LEND);
  if (FTEXT < 0) {
    if (FIRST == 1) {
      SEARCH(direction == 1 ? 0 : LENTARGET, from);
    } else {
      OUTPUT_LNX("boucle");
      // Takes the whole text, so a sole hit is found again: after three bytes found at 10, the
      // search from 13 fails and the one from 0 gives 10.
      SEARCH(direction == 1 ? 0 : LENTARGET, direction == 1 ? LENTARGET : 0);
    }
  }
  if (FTEXT < 0) {
    HIDEWINDOW(HFINDTEXTBX, 1);
    MESSBOX("Find text", TEXT + " not found", 0);
    FTEXT = -1;
    return;
  }
  FIRST = 0;
  OUTPUT_LNX("found=" + NUMTXT(FTEXT));
  SEND(SCI_GOTOPOS, W(FTEXT));
  SEND(SCI_SETSELECTIONSTART, W(FTEXT));
  SEND(SCI_SETSELECTIONEND, W(FTEXT + TLEN));
}

// Rows of one source are taken to be adjacent in RLINE. Rows 4 to 6 leave first at 4 and last at
// 7, one past the end; with no row for the source, only the box appears.
void MARK_EXEC() {
  int64_t src = SRCDISPLAYED;
  int64_t first = 1;
  while (first <= LINENB && RLINE[first].source != src) first++;
  int64_t last = first;
  for (; last <= LINENB && RLINE[last].source == src; last++) {
    SEND(SCI_MARKERDELETE, W(RLINE[last].line - 1), -1);
    SEND(SCI_MARKERADD, W(RLINE[last].line - 1), 8);
  }
  MESSBOX("Executable lines marked", "Ok to return normal view", 0);
  // A stop handled while the box was open may have shown another source:
  // the marks are taken off the document they were put on.
  int64_t shown = SRCDISPLAYED;
  bool moved = shown != src;
  if (moved) SOURCE_CHANGE(src);
  for (int64_t i = first; i < last; i++) SEND(SCI_MARKERDELETE, W(RLINE[i].line - 1), -1);
  // Deleting marker -1 removed every marker on those lines, breakpoints included, so they are
  // drawn again while their document is shown.
  for (int64_t r = 1; r <= BRKNB && r <= BRKMAX; r++) {
    if (BRKOL[r].source == src) BRK_MARKER(r);
  }
  if (moved) SOURCE_CHANGE(shown);
}

void SOURCE_COMBO() {
  int64_t p = GETGADGETSTATE(501);
  if (p < 0 || p == SRCCOMBOCUR) return;
  SRCCOMBOCUR = p;
  // Reverses the walk in SOURCE_CHANGE: position p is p links from the first node, and node - 1 is
  // the source.
  int64_t node = SRCLISTFIRST;
  for (int64_t i = 0; i < p && node > 0; i++) node = SRCLIST[node].next;
  if (node <= 0 || node > SRCMAX + 1) return;
  if (node - 1 != SRCDISPLAYED) SOURCE_CHANGE(node - 1);
}

void FIND_OPEN() {
  if (SOURCENB == -1) return;
  FTEXT = -1;
  if (SEND(SCI_GETSELECTIONEND) != SEND(SCI_GETSELECTIONSTART)) {
    // The first call only gives the size. One extra byte leaves room for the final zero, and the
    // text is cut to the length the second call returns.
    std::string sel(static_cast<size_t>(SEND(SCI_GETSELTEXT, 0, 0)) + 1, '\0');
    intptr_t n = SEND(SCI_GETSELTEXT, 0, reinterpret_cast<intptr_t>(sel.data()));
    sel.resize(static_cast<size_t>(n));
    SETGADGETTEXT(1507, sel);
  }
  HIDEWINDOW(HFINDTEXTBX, 0);
  SETFOCUS(1507);
  UPDATEINFOXSERVER(10000);
}
