// Inside the source view: documents, views, the display back-end hooks, the
// lexer and the mapping of source bytes to displayable UTF-8. No GTK here.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sview/sview.h"

struct TSVDOC {
  int64_t handle = 0;
  int refs = 0;
  int shownby = 0;                 // views showing it (each holds one of refs)
  std::string text;
  std::vector<int64_t> linestart;  // first position of each line
  bool readonly = false;
  std::map<int64_t, uint32_t> markers;                  // line -> mask of markers 0..31
  std::vector<std::pair<int64_t, int64_t>> indic;       // indicator 0: sorted [start, end)
  int64_t caret = 0;
  int64_t anchor = 0;
  int64_t tstart = 0;
  int64_t tend = 0;
  int64_t firstline = 0;
  // Change counters, so that a display can tell what it must redo.
  uint64_t textgen = 1;
  uint64_t indicgen = 1;
  uint64_t selgen = 1;
  uint64_t scrollgen = 1;
  uint64_t markgen = 1;
  void* native = nullptr;          // back-end data, given back through docfreed

  int64_t length() const { return static_cast<int64_t>(text.size()); }
  int64_t linecount() const { return static_cast<int64_t>(linestart.size()); }
  int64_t clampline(int64_t line) const;
  int64_t clamppos(int64_t pos) const;
  int64_t linefrompos(int64_t pos) const;
  int64_t lineend(int64_t line) const;    // position of the line end of a clamped line
  int64_t linenext(int64_t line) const;   // first position after its line end
};

struct TSVSTYLE {
  uint32_t fore = 0x000000;
  uint32_t back = 0xFFFFFF;
};

struct TSVMARKERDEF {
  int symbol = SC_MARK_CIRCLE;
  uint32_t fore = 0x000000;
  uint32_t back = 0xFFFFFF;
};

struct TSVMARGIN {
  int type = SC_MARGIN_SYMBOL;
  int width = 0;
  uint32_t mask = 0;
};

struct TSVVIEW {
  int64_t handle = 0;
  int64_t doc = 0;
  void* widget = nullptr;
  void* native = nullptr;          // back-end data of the view
  int64_t hwnd = 0;
  int64_t id = 0;
  SvNotify notify = nullptr;
  void* notifyuser = nullptr;
  TSVSTYLE styles[256];
  TSVMARKERDEF markerdefs[32];
  TSVMARGIN margins[5];
  int indicstyle = 0;
  uint32_t indicfore = 0x007F00;
  bool indicunder = false;
  int indicalpha = 255;
  int indicvalue = 1;
  bool caretlinevisible = false;
  uint32_t caretlineback = 0xFFFF00;
  int codepage = 0;
  bool usepopup = true;
  int lexer = 0;
  std::string keywords[9];
  uint64_t stylegen = 1;           // styles, margins, markers defs, lexer, keywords
};

// Display back end: told of every change so that it can bring its widget up
// to date; asked for what only a widget knows.
struct TSVBACKEND {
  virtual ~TSVBACKEND() = default;
  virtual void* create(TSVVIEW& v) = 0;                 // -> widget
  virtual void destroy(TSVVIEW& v) = 0;
  virtual void changed(TSVVIEW& v) = 0;                 // anything of the view or its document
  virtual int64_t linesonscreen(TSVVIEW& v) = 0;        // -1: not known
  virtual void docfreed(TSVDOC& d) = 0;
};
void SV_SETBACKEND(TSVBACKEND* backend);

TSVDOC* SV_DOCPTR(int64_t doc);     // nullptr when not alive
TSVVIEW* SV_VIEWPTR(int64_t view);  // nullptr when not alive

// Sets a document's text and rebuilds its line table.
void SV_DOCSETTEXT(TSVDOC& d, const char* text, size_t len);

// FreeBASIC lexing: the keyword ranges [start, end) of a text, for the words
// of a blank-separated list, matched whole and without case, outside comments
// and strings.
std::vector<std::pair<int64_t, int64_t>> SV_LEXKEYWORDS(const std::string& text, const std::string& words);

// Display text: valid UTF-8 stays as it is; every other byte (and the
// paragraph separator U+2029, which would split a line) becomes one character
// of its own (Windows-1252 meaning). Line ends stay where they are.
bool SV_ISDISPLAYCLEAN(const char* s, size_t len);  // the display text is the same bytes
std::string SV_DISPLAYTEXT(const char* s, size_t len);
// Within one line of source bytes: the display byte offset of a source
// offset (moved back to the start of its character), and the reverse.
int64_t SV_SRC2DISP(const char* line, int64_t len, int64_t off);
int64_t SV_DISP2SRC(const char* line, int64_t len, int64_t dispoff);
