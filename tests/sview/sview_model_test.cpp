// The source view's model without a display: documents and their reference
// counts, lines and positions, markers, indicator, search, scrolling, lexer
// and the display form of bytes that are not UTF-8.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sview/sview.h"
#include "sview/svmodel.h"

namespace {

intptr_t S(int64_t v, unsigned int m, uintptr_t w = 0, intptr_t l = 0) { return SCI_SEND(v, m, w, l); }
intptr_t T(const char* s) { return reinterpret_cast<intptr_t>(s); }

struct View {
  int64_t v;
  View() : v(SV_NEW().view) {}
  ~View() { SV_FREE(v); }
  int64_t doc() const { return S(v, SCI_GETDOCPOINTER); }
  void text(const std::string& t) { S(v, SCI_SETTEXT, 0, T(t.c_str())); }
  std::string line(int64_t n) const {
    std::string b(static_cast<size_t>(S(v, SCI_GETLINE, static_cast<uintptr_t>(n), 0)), '?');
    S(v, SCI_GETLINE, static_cast<uintptr_t>(n), T(b.data()));
    return b;
  }
};

// Makes and fills documents the way source loading does: the view's first
// document serves source 0, each later one is made current after a reference
// was added to the one before; at the end the first is shown again.
std::vector<int64_t> load(View& view, const std::vector<std::string>& texts, bool reusecurrent) {
  std::vector<int64_t> docs;
  for (size_t i = 0; i < texts.size(); i++) {
    if (i > 0 || !reusecurrent) {
      S(view.v, SCI_ADDREFDOCUMENT, 0, view.doc());
      S(view.v, SCI_SETDOCPOINTER, 0, 0);
    }
    docs.push_back(view.doc());
    S(view.v, SCI_SETREADONLY, 0);
    view.text(texts[i]);
    S(view.v, SCI_SETREADONLY, 1);
  }
  return docs;
}

TEST(SvDocuments, NewViewHoldsOneEmptyDocument) {
  int before = SV_DOCSALIVE();
  {
    View view;
    EXPECT_EQ(SV_DOCSALIVE(), before + 1);
    EXPECT_EQ(SV_DOCREFS(view.doc()), 1);
    EXPECT_EQ(S(view.v, SCI_GETLINECOUNT), 1);
    EXPECT_EQ(S(view.v, SCI_GETTEXTLENGTH), 0);
  }
  EXPECT_EQ(SV_DOCSALIVE(), before);
}

TEST(SvDocuments, SetDocPointerZeroMakesNewDocumentAndReleasesOld) {
  View view;
  int64_t first = view.doc();
  S(view.v, SCI_SETDOCPOINTER, 0, 0);
  EXPECT_NE(view.doc(), first);
  EXPECT_EQ(SV_DOCREFS(first), 0);  // its only reference was the view's
  EXPECT_EQ(SV_DOCREFS(view.doc()), 1);
}

// Load, reset and load again the way the loader and the reset do it, with
// the view left on another source than the first at the reset: the second
// load's final switch names a document the reset freed. It must be a logged
// no-op that leaves the view on a live document.
TEST(SvDocuments, LoadResetLoadNeverUsesFreedDocument) {
  int before = SV_DOCSALIVE();
  View view;
  std::vector<int64_t> a = load(view, {"a0\n", "a1\n", "a2\n"}, true);
  int64_t currentdoc = a[0];
  S(view.v, SCI_ADDREFDOCUMENT, 0, a[2]);
  S(view.v, SCI_SETDOCPOINTER, 0, currentdoc);
  // Each document: one reference for the table; the shown one also the view's.
  EXPECT_EQ(SV_DOCREFS(a[0]), 2);
  EXPECT_EQ(SV_DOCREFS(a[1]), 1);
  EXPECT_EQ(SV_DOCREFS(a[2]), 1);

  S(view.v, SCI_SETDOCPOINTER, 0, a[1]);  // the user looks at source 1
  EXPECT_EQ(SV_DOCREFS(a[1]), 2);

  // Reset: every document but the shown one is given back.
  int64_t shown = view.doc();
  for (int64_t d : a) {
    if (d != shown) S(view.v, SCI_RELEASEDOCUMENT, 0, d);
  }
  int64_t old = shown;
  EXPECT_EQ(SV_DOCREFS(a[0]), 0);
  EXPECT_EQ(SV_DOCREFS(a[2]), 0);

  // Second load: the kept document is not reused.
  std::vector<int64_t> b = load(view, {"b0\n", "b1\n"}, false);
  S(view.v, SCI_ADDREFDOCUMENT, 0, b[1]);
  testing::internal::CaptureStdout();
  S(view.v, SCI_SETDOCPOINTER, 0, currentdoc);  // freed by the reset
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("sview stale document"), std::string::npos) << out;
  EXPECT_EQ(view.doc(), b[1]);
  EXPECT_GT(SV_DOCREFS(view.doc()), 0);
  S(view.v, SCI_RELEASEDOCUMENT, 0, old);

  // A stale handle in every document message stays a no-op.
  testing::internal::CaptureStdout();
  S(view.v, SCI_ADDREFDOCUMENT, 0, a[0]);
  S(view.v, SCI_RELEASEDOCUMENT, 0, a[2]);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
  EXPECT_EQ(view.line(0), "b1\n");

  // Showing a live document again after switching away works.
  S(view.v, SCI_SETDOCPOINTER, 0, b[0]);
  EXPECT_EQ(view.line(0), "b0\n");
  S(view.v, SCI_SETDOCPOINTER, 0, b[1]);
  EXPECT_EQ(view.line(0), "b1\n");
  for (int64_t d : b) S(view.v, SCI_RELEASEDOCUMENT, 0, d);
  S(view.v, SCI_RELEASEDOCUMENT, 0, old);  // the reference the second load added to it
  EXPECT_EQ(SV_DOCREFS(b[0]), 0);
  EXPECT_EQ(SV_DOCREFS(old), 0);
  EXPECT_EQ(SV_DOCSALIVE(), before + 1);  // only the shown one, held by the view
}

TEST(SvDocuments, ReleaseCannotTakeTheViewsReference) {
  View view;
  int64_t d = view.doc();
  testing::internal::CaptureStdout();
  S(view.v, SCI_RELEASEDOCUMENT, 0, d);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("sview release refused"), std::string::npos);
  EXPECT_EQ(SV_DOCREFS(d), 1);
  view.text("still here");
  EXPECT_EQ(S(view.v, SCI_GETTEXTLENGTH), 10);
}

TEST(SvDocuments, EachDocumentKeepsItsStateAcrossSwitches) {
  View view;
  int64_t d1 = view.doc();
  view.text("one\ntwo\nthree\nfour\n");
  S(view.v, SCI_ADDREFDOCUMENT, 0, d1);
  S(view.v, SCI_MARKERADD, 1, 1);
  S(view.v, SCI_MARKERADD, 1, 7);
  S(view.v, SCI_MARKERADD, 3, 8);
  S(view.v, SCI_INDICATORFILLRANGE, 4, 3);
  S(view.v, SCI_GOTOPOS, 9);
  S(view.v, SCI_SETREADONLY, 1);

  S(view.v, SCI_SETDOCPOINTER, 0, 0);
  int64_t d2 = view.doc();
  view.text("other\n");
  S(view.v, SCI_MARKERADD, 0, 5);
  EXPECT_EQ(SV_DOCPTR(d2)->markers.size(), 1u);

  S(view.v, SCI_ADDREFDOCUMENT, 0, d2);
  S(view.v, SCI_SETDOCPOINTER, 0, d1);
  TSVDOC* p = SV_DOCPTR(d1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->markers.at(1), (1u << 1) | (1u << 7));
  EXPECT_EQ(p->markers.at(3), 1u << 8);
  EXPECT_EQ(p->indic, (std::vector<std::pair<int64_t, int64_t>>{{4, 7}}));
  EXPECT_EQ(S(view.v, SCI_GETCURRENTPOS), 9);
  EXPECT_TRUE(p->readonly);
  EXPECT_FALSE(SV_DOCPTR(d2)->readonly);

  S(view.v, SCI_MARKERDELETE, 1, 7);
  EXPECT_EQ(p->markers.at(1), 1u << 1);
  S(view.v, SCI_MARKERDELETE, 1, static_cast<intptr_t>(-1));
  EXPECT_EQ(p->markers.count(1), 0u);
  EXPECT_EQ(S(view.v, SCI_MARKERADD, 99, 1), -1);  // no such line
  EXPECT_EQ(S(view.v, SCI_MARKERADD, static_cast<uintptr_t>(-1), 1), -1);
  EXPECT_EQ(p->markers.size(), 1u);
  S(view.v, SCI_RELEASEDOCUMENT, 0, d2);
  S(view.v, SCI_RELEASEDOCUMENT, 0, d1);
}

TEST(SvText, ReadOnlyStillTakesSetText) {
  View view;
  S(view.v, SCI_SETREADONLY, 1);
  view.text("abc\n");
  EXPECT_EQ(view.line(0), "abc\n");
  EXPECT_TRUE(SV_DOCPTR(view.doc())->readonly);
}

// Lines of a text with every kind of line end; out-of-range lines clamp.
TEST(SvText, LineQueriesClamp) {
  View view;
  view.text("ab\r\ncd\ref\n\ngh");  // lines: "ab\r\n" "cd\r" "ef\n" "\n" "gh"
  EXPECT_EQ(S(view.v, SCI_GETLINECOUNT), 5);
  struct Case {
    int64_t line;
    intptr_t start, end, length;
    const char* text;
  };
  const Case cases[] = {
      {-5, 0, 2, 4, "ab\r\n"}, {0, 0, 2, 4, "ab\r\n"}, {1, 4, 6, 3, "cd\r"}, {2, 7, 9, 3, "ef\n"},
      {3, 10, 10, 1, "\n"},    {4, 11, 13, 2, "gh"},   {5, 11, 13, 2, "gh"}, {1000, 11, 13, 2, "gh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    uintptr_t l = static_cast<uintptr_t>(c.line);
    EXPECT_EQ(S(view.v, SCI_POSITIONFROMLINE, l), c.start);
    EXPECT_EQ(S(view.v, SCI_GETLINEENDPOSITION, l), c.end);
    EXPECT_EQ(S(view.v, SCI_LINELENGTH, l), c.length);
    EXPECT_EQ(view.line(c.line), c.text);
  }
  const std::pair<int64_t, intptr_t> pos[] = {{-3, 0}, {0, 0}, {3, 0}, {4, 1}, {6, 1}, {7, 2}, {10, 3}, {13, 4}, {99, 4}};
  for (auto [p, line] : pos) {
    EXPECT_EQ(S(view.v, SCI_LINEFROMPOSITION, static_cast<uintptr_t>(p)), line) << p;
  }
  // A text that ends with a line end has an empty last line.
  view.text("x\n");
  EXPECT_EQ(S(view.v, SCI_GETLINECOUNT), 2);
  EXPECT_EQ(view.line(1), "");
  view.text("a\r\r\nb\r");
  EXPECT_EQ(S(view.v, SCI_GETLINECOUNT), 4);
  EXPECT_EQ(view.line(0), "a\r");
  EXPECT_EQ(view.line(1), "\r\n");
  EXPECT_EQ(view.line(2), "b\r");
  EXPECT_EQ(S(view.v, SCI_GETLINEENDPOSITION, 1), 2);
}

TEST(SvText, CaretAndSelectionClamp) {
  View view;
  view.text("first line\n  second line\nthird");
  S(view.v, SCI_GOTOPOS, 1000);
  EXPECT_EQ(S(view.v, SCI_GETCURRENTPOS), 30);
  S(view.v, SCI_GOTOPOS, static_cast<uintptr_t>(-7));
  EXPECT_EQ(S(view.v, SCI_GETCURRENTPOS), 0);

  S(view.v, SCI_GOTOPOS, 16);  // inside "second"
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(S(view.v, SCI_GETCURLINE, sizeof buf, T(buf)), 5);  // offset of the caret in its line
  EXPECT_STREQ(buf, "  secon");                                  // at most size - 1 bytes and a 0
  char big[64];
  S(view.v, SCI_GETCURLINE, sizeof big, T(big));
  EXPECT_STREQ(big, "  second line\n");
  EXPECT_EQ(S(view.v, SCI_GETCURLINE, 0, 0), 14);

  S(view.v, SCI_SETSEL, 13, 19);
  EXPECT_EQ(S(view.v, SCI_GETSELECTIONSTART), 13);
  EXPECT_EQ(S(view.v, SCI_GETSELECTIONEND), 19);
  ASSERT_EQ(S(view.v, SCI_GETSELTEXT, 0, 0), 6);
  std::string sel(7, '?');
  EXPECT_EQ(S(view.v, SCI_GETSELTEXT, 0, T(sel.data())), 6);
  EXPECT_STREQ(sel.c_str(), "second");
  S(view.v, SCI_SETSEL, 19, 13);  // anchor after caret: the same range
  EXPECT_EQ(S(view.v, SCI_GETSELECTIONSTART), 13);
  EXPECT_EQ(S(view.v, SCI_GETCURRENTPOS), 13);
  S(view.v, SCI_SETSEL, 0, static_cast<intptr_t>(-1));  // to the end
  EXPECT_EQ(S(view.v, SCI_GETSELECTIONEND), 30);
  S(view.v, SCI_SETSEL, 5, 500);
  EXPECT_EQ(S(view.v, SCI_GETSELECTIONEND), 30);

  // A hit selected the way find does it.
  S(view.v, SCI_GOTOPOS, 20);
  S(view.v, SCI_SETSELECTIONSTART, 20);
  S(view.v, SCI_SETSELECTIONEND, 24);
  EXPECT_EQ(S(view.v, SCI_GETSELECTIONSTART), 20);
  EXPECT_EQ(S(view.v, SCI_GETSELECTIONEND), 24);
  EXPECT_EQ(S(view.v, SCI_GETCURRENTPOS), 24);
}

TEST(SvSearch, TargetSearchBothWays) {
  View view;
  const std::string text = "Dim x\nx = FIND(1)\n' find\nprint Find\n";
  view.text(text);
  const int64_t len = static_cast<int64_t>(text.size());
  struct Case {
    int64_t start, end;
    const char* what;
    intptr_t hit;
  };
  const Case cases[] = {
      {0, len, "find", 10},      // forwards, without case
      {11, len, "find", 20},     // from after the first hit
      {21, len, "FIND", 31},
      {32, len, "find", -1},     // nothing after the last
      {21, 34, "find", -1},      // range end cuts the last hit
      {len, 0, "find", 31},      // backwards: the last hit
      {34, 0, "find", 20},       // a hit crossing the start is outside the range
      {19, 0, "find", 10},
      {13, 0, "find", -1},       // wrap case: rest before the first hit
      {len, 11, "find", 31},     // previous, wrapped from the end
      {0, len, "absent", -1},
      {0, len, "", -1},
      {-10, 1000, "dim", 0},     // range clamped to the text
      {1000, -10, "PRINT", 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.end) + " " + c.what);
    S(view.v, SCI_SETTARGETSTART, static_cast<uintptr_t>(c.start));
    S(view.v, SCI_SETTARGETEND, static_cast<uintptr_t>(c.end));
    EXPECT_EQ(S(view.v, SCI_SEARCHINTARGET, std::strlen(c.what), T(c.what)), c.hit);
  }
  view.text("");
  S(view.v, SCI_SETTARGETSTART, 0);
  S(view.v, SCI_SETTARGETEND, 0);
  EXPECT_EQ(S(view.v, SCI_SEARCHINTARGET, 1, T("a")), -1);
}

TEST(SvIndicator, FillAndClearRanges) {
  View view;
  view.text("0123456789\nabcdefghij\n");
  TSVDOC* d = SV_DOCPTR(view.doc());
  using R = std::vector<std::pair<int64_t, int64_t>>;
  S(view.v, SCI_INDICATORFILLRANGE, 11, 10);  // line 1 without its line end
  EXPECT_EQ(d->indic, (R{{11, 21}}));
  S(view.v, SCI_INDICATORFILLRANGE, 2, 3);
  S(view.v, SCI_INDICATORFILLRANGE, 4, 4);  // overlaps: merged
  EXPECT_EQ(d->indic, (R{{2, 8}, {11, 21}}));
  S(view.v, SCI_INDICATORCLEARRANGE, 11, 10);
  EXPECT_EQ(d->indic, (R{{2, 8}}));
  S(view.v, SCI_INDICATORCLEARRANGE, 4, 2);  // splits
  EXPECT_EQ(d->indic, (R{{2, 4}, {6, 8}}));
  S(view.v, SCI_INDICATORFILLRANGE, 15, 1000);  // clamped to the text
  EXPECT_EQ(d->indic.back(), (std::pair<int64_t, int64_t>{15, 22}));
  S(view.v, SCI_INDICATORFILLRANGE, 0, 0);  // empty: nothing
  EXPECT_EQ(d->indic.size(), 3u);
}

std::string lines(int n) {
  std::string t;
  for (int i = 1; i <= n; i++) t += "line " + std::to_string(i) + "\n";
  return t;
}

TEST(SvScroll, FirstVisibleLineWithoutWidget) {
  View view;
  view.text(lines(200));  // 201 lines
  EXPECT_EQ(S(view.v, SCI_LINESONSCREEN), SV_HEADLESS_LINES);
  S(view.v, SCI_SETFIRSTVISIBLELINE, 99);
  EXPECT_EQ(S(view.v, SCI_GETFIRSTVISIBLELINE), 99);
  S(view.v, SCI_LINESCROLL, 0, -5);
  EXPECT_EQ(S(view.v, SCI_GETFIRSTVISIBLELINE), 94);
  S(view.v, SCI_SETFIRSTVISIBLELINE, static_cast<uintptr_t>(-4));
  EXPECT_EQ(S(view.v, SCI_GETFIRSTVISIBLELINE), 0);
  S(view.v, SCI_SETFIRSTVISIBLELINE, 5000);  // the last lines fill the view
  EXPECT_EQ(S(view.v, SCI_GETFIRSTVISIBLELINE), 201 - SV_HEADLESS_LINES);
  S(view.v, SCI_LINESCROLL, 0, 5);
  EXPECT_EQ(S(view.v, SCI_GETFIRSTVISIBLELINE), 201 - SV_HEADLESS_LINES);

  // A caret moved out of view brings its line in.
  S(view.v, SCI_SETFIRSTVISIBLELINE, 0);
  S(view.v, SCI_GOTOPOS, static_cast<uintptr_t>(S(view.v, SCI_POSITIONFROMLINE, 120)));
  int64_t first = S(view.v, SCI_GETFIRSTVISIBLELINE);
  EXPECT_LE(first, 120);
  EXPECT_GT(first + SV_HEADLESS_LINES, 120);
  S(view.v, SCI_GOTOPOS, 0);
  EXPECT_EQ(S(view.v, SCI_GETFIRSTVISIBLELINE), 0);
}

TEST(SvMessages, UnknownMessageAndStaleViewAreLoggedNoOps) {
  View view;
  view.text("abc");
  testing::internal::CaptureStdout();
  EXPECT_EQ(S(view.v, 9999, 1, 2), 0);
  EXPECT_EQ(S(view.v + 1000, SCI_GETTEXTLENGTH), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("sview message unknown 9999 "), std::string::npos) << out;
  EXPECT_NE(out.find("sview stale view"), std::string::npos) << out;
  EXPECT_EQ(S(view.v, SCI_GETTEXTLENGTH), 3);

  // A freed view's handle stays stale.
  int64_t gone = SV_NEW().view;
  SV_FREE(gone);
  testing::internal::CaptureStdout();
  EXPECT_EQ(S(gone, SCI_GETDOCPOINTER), 0);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("sview stale view"), std::string::npos);
}

TEST(SvMessages, SetUpOfTheSourceView) {
  View view;
  S(view.v, SCI_SETMARGINTYPEN, 0, SC_MARGIN_NUMBER);
  S(view.v, SCI_SETMARGINWIDTHN, 0, 40);
  S(view.v, SCI_SETMARGINTYPEN, 1, SC_MARGIN_SYMBOL);
  S(view.v, SCI_SETMARGINWIDTHN, 1, 12);
  S(view.v, SCI_STYLESETFORE, STYLE_DEFAULT, 0x404040);
  S(view.v, SCI_STYLESETBACK, STYLE_DEFAULT, 0xFFFFFF);
  S(view.v, SCI_STYLECLEARALL);
  S(view.v, SCI_MARKERDEFINE, 4, SC_MARK_FULLRECT);
  S(view.v, SCI_MARKERSETFORE, 4, 0xEBA200);
  S(view.v, SCI_SETMARGINMASKN, 1, -1);
  S(view.v, SCI_SETLEXER, SCLEX_FREEBASIC);
  S(view.v, SCI_SETKEYWORDS, 0, T("sub function"));
  S(view.v, SCI_STYLESETFORE, 3, 0x0000FF);
  TSVVIEW* v = SV_VIEWPTR(view.v);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->margins[0].width, 40);
  EXPECT_EQ(v->margins[1].type, SC_MARGIN_SYMBOL);
  EXPECT_EQ(v->margins[1].mask, 0xFFFFFFFFu);
  EXPECT_EQ(v->styles[7].fore, 0x404040u);
  EXPECT_EQ(v->styles[3].fore, 0x0000FFu);
  EXPECT_EQ(v->markerdefs[4].symbol, SC_MARK_FULLRECT);
  EXPECT_EQ(v->markerdefs[4].fore, 0xEBA200u);
  EXPECT_EQ(v->lexer, SCLEX_FREEBASIC);
  EXPECT_EQ(v->keywords[0], "sub function");
}

TEST(SvLexer, KeywordsWholeWordsWithoutCaseOutsideCommentsAndStrings) {
  const std::string words = "sub function operator constructor destructor property";
  struct Case {
    const char* text;
    std::vector<std::pair<int64_t, int64_t>> hits;
  };
  const Case cases[] = {
      {"Sub main", {{0, 3}}},
      {"END SUB", {{4, 7}}},
      {"Declare Function f() As Integer", {{8, 16}}},
      {"dim subtotal, mysub, sub_x", {}},
      {"x = 1 ' sub in a comment\nsub", {{25, 28}}},
      {"print \"sub\" ; \"a\"\"sub\"\"\" sub", {{25, 28}}},
      {"/' sub\nfunction '/ property", {{19, 27}}},
      {"rem sub here\nsub", {{13, 16}}},
      {"remsub sub", {{7, 10}}},
      {"1sub", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SV_LEXKEYWORDS(c.text, words), c.hits) << c.text;
  }
  EXPECT_TRUE(SV_LEXKEYWORDS("sub", "").empty());
}

// Sources that are not UTF-8: the display text keeps every line end where it
// is, and display offsets map back to the same byte positions.
TEST(SvDisplay, InvalidUtf8KeepsLinesAndPositions) {
  const std::string src =
      "' caf\xE9 Latin-1\r\n"
      "print \"\x80 \x93quoted\x94\"\n"
      "bad \xC3 alone \xFF\xFE\n"
      "sep \xE2\x80\xA9 here\n"
      "ok \xC3\xA9t\xC3\xA9\n";
  EXPECT_FALSE(SV_ISDISPLAYCLEAN(src.data(), src.size()));
  EXPECT_TRUE(SV_ISDISPLAYCLEAN("ok \xC3\xA9t\xC3\xA9\n", 10));
  std::string shown = SV_DISPLAYTEXT(src.data(), src.size());
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), std::count(src.begin(), src.end(), '\n'));
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\r'), 1);
  EXPECT_EQ(shown.find("\xE2\x80\xA9"), std::string::npos);  // no paragraph separator left
  EXPECT_NE(shown.find("caf\xC3\xA9 Latin-1"), std::string::npos);
  EXPECT_NE(shown.find("\xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D"), std::string::npos);  // Windows-1252
  EXPECT_NE(shown.find("ok \xC3\xA9t\xC3\xA9\n"), std::string::npos);  // valid UTF-8 kept

  View view;
  view.text(src);
  TSVDOC* d = SV_DOCPTR(view.doc());
  int64_t count = d->linecount();
  for (int64_t line = 0; line < count; line++) {
    int64_t start = d->linestart[static_cast<size_t>(line)];
    int64_t len = d->lineend(line) - start;
    const char* t = d->text.data() + start;
    for (int64_t off = 0; off <= len; off++) {
      int64_t disp = SV_SRC2DISP(t, len, off);
      int64_t back = SV_DISP2SRC(t, len, disp);
      // Inside a valid multi-byte character the position moves to its start.
      bool inside = off < len && (static_cast<unsigned char>(t[off]) & 0xC0) == 0x80 &&
                    back != off;
      if (!inside) {
        EXPECT_EQ(back, off) << line << " " << off;
      }
      EXPECT_LE(back, off);
    }
  }
  // "bad \xC3 alone": the lone byte shows as two display bytes.
  const char* bad = "bad \xC3 alone";
  EXPECT_EQ(SV_SRC2DISP(bad, 11, 5), 6);
  EXPECT_EQ(SV_DISP2SRC(bad, 11, 6), 5);
}

}  // namespace
