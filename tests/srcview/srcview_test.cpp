// The source view and the loading of sources on the kit and source-view
// models: the shown source with its label and combo entry, the next-line
// highlight across sources, the find command, the files a load meets, and
// the documents' references through loads, resets and restarts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "samples.h"
#include "srcfix.h"

using namespace srcfix;

namespace {

std::vector<std::pair<int64_t, int64_t>> INDIC(int64_t doc) {
  TSVDOC* d = DOC(doc);
  return d ? d->indic : std::vector<std::pair<int64_t, int64_t>>{};
}

// The indicator range a line (1-based) gets: its start to its line end.
std::pair<int64_t, int64_t> LINERANGE(int64_t doc, int64_t line) {
  TSVDOC* d = DOC(doc);
  return {d->linestart[static_cast<size_t>(line - 1)], d->lineend(line - 1)};
}

class SrcView : public Fix {};
class SrcLoad : public Fix {};

TEST_F(SrcView, ViewIsSetUpAsTheSourceGadget) {
  TSVVIEW* v = SV_VIEWPTR(HSCINT);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(GADGETKIND(502), KG_HOST);
  EXPECT_EQ(GADGETWINDOW(502), HMAIN);
  EXPECT_EQ(GADGETY(502), 93);
  EXPECT_EQ(GADGETWIDTH(502), 550);
  EXPECT_EQ(GADGETHEIGHT(502), WINDOWCLIENTHEIGHT(HMAIN) - 115);
  EXPECT_EQ(v->hwnd, HMAIN);
  EXPECT_EQ(v->id, 502);
  EXPECT_EQ(v->notify, &GETMESSAGES);
  EXPECT_NE(WSCI, 0);
  EXPECT_TRUE(DOC(SHOWN())->readonly);
  EXPECT_EQ(v->margins[0].type, SC_MARGIN_NUMBER);
  EXPECT_EQ(v->margins[0].width, 40);
  EXPECT_EQ(v->margins[1].type, SC_MARGIN_SYMBOL);
  EXPECT_EQ(v->margins[1].width, 12);
  EXPECT_EQ(v->margins[1].mask, 0xFFFFFFFFu);
  const int symbol[9] = {0, 26, 26, 26, 26, 26, 26, 0, 2};
  const uint32_t colour[9] = {0, 0x0000FF, 0xEB80EB, 0xEB80EB, 0xEBA200, 0x04A0FB, 0xC3C3C3, 0x0000FF, 0x00B700};
  for (int m = 1; m <= 8; m++) {
    EXPECT_EQ(v->markerdefs[m].symbol, symbol[m]) << m;
    EXPECT_EQ(v->markerdefs[m].fore, colour[m]) << m;
    EXPECT_EQ(v->markerdefs[m].back, colour[m]) << m;
  }
  EXPECT_EQ(v->styles[STYLE_DEFAULT].fore, 0x404040u);
  EXPECT_EQ(v->styles[0].back, 0xFFFFFFu);
  EXPECT_EQ(v->styles[3].fore, 0x0000FFu);
  EXPECT_EQ(v->lexer, SCLEX_FREEBASIC);
  EXPECT_EQ(v->keywords[0], "sub function operator constructor destructor property");
  EXPECT_EQ(v->codepage, 65001);
  EXPECT_TRUE(v->caretlinevisible);
  EXPECT_EQ(v->caretlineback, 0xF0F0F0u);
  EXPECT_EQ(v->indicstyle, INDIC_FULLBOX);
  EXPECT_EQ(v->indicfore, 0x00FFFFu);
  EXPECT_TRUE(v->indicunder);
  EXPECT_EQ(v->indicalpha, 255);
  EXPECT_EQ(v->indicvalue, 0);
  EXPECT_FALSE(v->usepopup);
  EXPECT_EQ(GETFOCUS(), 502);
}

// Label 500 and combo 501 follow the shown source; showing it again changes
// nothing until the reset forgets it.
TEST_F(SrcView, SourceChangeLabelComboAndForget) {
  LOAD({file("zeta.bas", "z\n"), file("alpha.bi", "a\n"), file("mid.bas", "m\n")});
  SOURCE_CHANGE(1);
  EXPECT_EQ(GETGADGETTEXT(500), ">> alpha.bi");
  EXPECT_EQ(GETGADGETSTATE(501), 0);  // first in name order
  EXPECT_EQ(SRCCOMBOCUR, 0);
  EXPECT_EQ(SHOWN(), SOURCEPTR[1]);
  EXPECT_EQ(SRCDISPLAYED, 1);
  SOURCE_CHANGE(0);
  EXPECT_EQ(GETGADGETTEXT(500), ">> zeta.bas");
  EXPECT_EQ(SRCCOMBOCUR, 2);
  EXPECT_EQ(GETGADGETITEMTEXT(501, 2), "zeta.bas");

  SETGADGETTEXT(500, "marker");
  SETITEMCOMBOBOX(501, -1);
  SOURCE_CHANGE(0);
  EXPECT_EQ(GETGADGETTEXT(500), "marker");
  SOURCE_CHANGE(-1);
  EXPECT_EQ(NUMBOLD, -1);
  SOURCE_CHANGE(0);
  EXPECT_EQ(GETGADGETTEXT(500), ">> zeta.bas");
  EXPECT_EQ(GETGADGETSTATE(501), 2);
}

// The user's choice in combo 501 shows that source; the same position again
// does nothing.
TEST_F(SrcView, ComboChoiceShowsTheSource) {
  LOAD({file("b.bas", "b\n"), file("a.bas", "a\n"), file("c.bas", "c\n")});
  SOURCE_CHANGE(0);
  ASSERT_EQ(SRCCOMBOCUR, 1);
  KIT_USER_SELECT(501, 2);
  ASSERT_EQ(WINDOWEVENT(), KEV_GADGET);
  ASSERT_EQ(EVENTNUMBER(), 501);
  SOURCE_COMBO();
  EXPECT_EQ(SHOWN(), SOURCEPTR[2]);
  EXPECT_EQ(GETGADGETTEXT(500), ">> c.bas");
  EXPECT_EQ(SRCCOMBOCUR, 2);
  KIT_USER_SELECT(501, 0);
  SOURCE_COMBO();
  EXPECT_EQ(SHOWN(), SOURCEPTR[1]);
  SETGADGETTEXT(500, "kept");
  SOURCE_COMBO();  // same position: nothing
  EXPECT_EQ(GETGADGETTEXT(500), "kept");
}

// The next-line highlight moves between sources: the old one is cleared in
// its own document, the view, label 500, combo 501 and label 503 follow,
// also after the user showed another source.
TEST_F(SrcView, NextLineAcrossSources) {
  LOAD({file("main.bas", "Dim a As Integer\n    a = 1\nPrint a\n"),
        file("inc.bi", "Sub s\n\t \tx = 2   ' in the header\r\nEnd Sub\nSub t\n  y = 3\nEnd Sub\n")});
  ADDLINE(0, 2);
  ADDLINE(1, 2);
  ADDLINE(1, 5);
  ADDLINE(0, 3);
  int64_t d0 = SOURCEPTR[0], d1 = SOURCEPTR[1];

  LINECUR_CHANGE(1);
  EXPECT_EQ(SHOWN(), d0);
  EXPECT_EQ(INDIC(d0), (std::vector<std::pair<int64_t, int64_t>>{LINERANGE(d0, 2)}));
  EXPECT_EQ(GETGADGETTEXT(500), ">> main.bas");
  EXPECT_EQ(GETGADGETSTATE(501), 1);
  EXPECT_EQ(GETGADGETTEXT(503), "Next exec line : a = 1\n");
  EXPECT_EQ(SRCCUR, 0);
  EXPECT_EQ(LINECUR, 2);

  LINECUR_CHANGE(2);
  EXPECT_EQ(SHOWN(), d1);
  EXPECT_TRUE(INDIC(d0).empty());
  EXPECT_EQ(INDIC(d1), (std::vector<std::pair<int64_t, int64_t>>{LINERANGE(d1, 2)}));
  EXPECT_EQ(GETGADGETTEXT(500), ">> inc.bi");
  EXPECT_EQ(GETGADGETSTATE(501), 0);
  EXPECT_EQ(GETGADGETTEXT(503), "Next exec line : x = 2   ' in the header\r\n");

  // The user looks at the other source; the next stop clears the highlight
  // in the document that holds it, not in the shown one.
  SOURCE_CHANGE(0);
  LINECUR_CHANGE(3);
  EXPECT_EQ(SHOWN(), d1);
  EXPECT_EQ(INDIC(d1), (std::vector<std::pair<int64_t, int64_t>>{LINERANGE(d1, 5)}));
  EXPECT_TRUE(INDIC(d0).empty());
  EXPECT_EQ(GETGADGETTEXT(500), ">> inc.bi");

  SOURCE_CHANGE(0);
  LINECUR_DISPLAY();  // the click on label 503
  EXPECT_EQ(SHOWN(), d1);
  EXPECT_EQ(GETGADGETTEXT(500), ">> inc.bi");
  EXPECT_EQ(LINE_TEXT(4), "  y = 3\n");
  EXPECT_EQ(LINE_TEXT(6), "");
}

TEST_F(SrcView, NextLineLabelCutsAtFiftyCharacters) {
  std::string longline = "   \t" + std::string(45, 'x') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 tail\n";
  LOAD({file("long.bas", longline + "\xE9t\xE9\n")});
  ADDLINE(0, 1);
  ADDLINE(0, 2);
  LINECUR_CHANGE(1);
  // 45 x and five two-byte characters.
  EXPECT_EQ(GETGADGETTEXT(503), "Next exec line : " + std::string(45, 'x') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
  LINECUR_CHANGE(2);  // bytes that are not UTF-8 count one each
  EXPECT_EQ(GETGADGETTEXT(503), "Next exec line : \xE9t\xE9\n");
  EXPECT_EQ(LINE_CURSOR(), 1);
  S(SCI_GOTOPOS, 68);
  EXPECT_EQ(LINE_CURSOR(), 2);
}

// Real records: a sample whose lines switch between a main file, an
// included header and a second module.
TEST_F(SrcView, SampleLinesAcrossItsSources) {
  ASSERT_EQ(ELF_EXTRACT(SAMPLES("07_include")), -1);
  ASSERT_GE(SOURCENB, 2);
  FILLCOMBO();
  SOURCES_LOAD(0, 4e9);
  EXPECT_TRUE(BOXES().empty());
  int64_t seen = 0;
  for (int64_t row = 1; row <= LINENB; row++) {
    if (RLINE[row].line == 99999999) continue;  // main's first row: never a stop
    LINECUR_CHANGE(row);
    int64_t src = RLINE[row].source;
    ASSERT_EQ(SHOWN(), SOURCEPTR[src]) << row;
    ASSERT_EQ(GETGADGETTEXT(500), ">> " + SRCNAME[src]);
    ASSERT_EQ(GETGADGETITEMTEXT(501, GETGADGETSTATE(501)), SRCNAME[src]);
    int64_t lit = 0;
    for (int64_t s = 0; s <= SOURCENB; s++) lit += static_cast<int64_t>(INDIC(SOURCEPTR[s]).size());
    ASSERT_EQ(lit, 1) << row;
    std::string text = LINE_TEXT(RLINE[row].line - 1);
    text.erase(0, text.find_first_not_of(" \t"));
    ASSERT_EQ(GETGADGETTEXT(503).substr(0, 17 + std::min<size_t>(text.size(), 20)),
              "Next exec line : " + text.substr(0, 20));
    seen |= int64_t{1} << src;
  }
  EXPECT_EQ(seen, (int64_t{1} << (SOURCENB + 1)) - 1);  // every source had a line
}

// ---------------------------------------------------------------------------
// Find.

struct FindStep {
  int dir;      // 1 next, 0 previous
  int64_t hit;  // -1: not found
};
struct FindCase {
  const char* what;
  std::string doc;
  int64_t caret;
  std::string text;
  std::vector<FindStep> steps;
};

TEST_F(SrcView, FindTable) {
  // Hits of "ab": 4, 11, 20 (as "AB"), 28.
  const std::string T = "one ab two ab three AB\nfour ab";
  const FindCase cases[] = {
      {"next from the start, wrap after the last hit", T, 0, "ab", {{1, 4}, {1, 11}, {1, 20}, {1, 28}, {1, 4}}},
      {"previous from the end, wrap after the first hit", T, 30, "ab", {{0, 28}, {0, 20}, {0, 11}, {0, 4}, {0, 28}}},
      {"next with the text only before the caret", T, 27, "four", {{1, 23}, {1, 23}}},
      {"previous before the first hit", T, 2, "ab", {{0, 28}, {0, 20}}},
      {"both directions", T, 0, "ab", {{1, 4}, {1, 11}, {0, 4}, {0, 28}, {1, 4}}},
      {"next from the middle", T, 12, "Ab", {{1, 20}, {1, 28}, {1, 4}}},
      {"adjacent hits backwards", "abab", 4, "ab", {{0, 2}, {0, 0}, {0, 2}}},
      {"adjacent hits forwards", "abab", 0, "ab", {{1, 0}, {1, 2}, {1, 0}}},
      {"overlapping hits", "aaaa", 0, "aa", {{1, 0}, {1, 2}, {1, 0}, {0, 2}, {0, 0}}},
      {"not found", T, 5, "zz", {{1, -1}, {0, -1}}},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.what);
    RESET();
    LOAD({file("find.bas", c.doc)});
    KIT_ASKED_CLEAR();
    S(SCI_GOTOPOS, static_cast<uintptr_t>(c.caret));
    SETGADGETTEXT(1507, c.text);
    FIND_OPEN();
    EXPECT_EQ(ISWINDOWVISIBLE(HFINDTEXTBX), 1);
    EXPECT_EQ(GETFOCUS(), 1507);
    for (size_t k = 0; k < c.steps.size(); k++) {
      SCOPED_TRACE(k);
      FIND_TEXT(c.steps[k].dir);
      EXPECT_EQ(FTEXT, c.steps[k].hit);
      if (c.steps[k].hit >= 0) {
        EXPECT_EQ(S(SCI_GETSELECTIONSTART), c.steps[k].hit);
        EXPECT_EQ(S(SCI_GETSELECTIONEND), c.steps[k].hit + static_cast<int64_t>(c.text.size()));
        EXPECT_EQ(S(SCI_GETCURRENTPOS), c.steps[k].hit + static_cast<int64_t>(c.text.size()));
      } else {
        EXPECT_EQ(ISWINDOWVISIBLE(HFINDTEXTBX), 0);
        ASSERT_FALSE(BOXES().empty());
        EXPECT_EQ(BOXES().back(), std::make_pair(std::string("Find text"), c.text + " not found"));
        HIDEWINDOW(HFINDTEXTBX, 0);
      }
    }
  }
}

TEST_F(SrcView, FindEmptyTextAndTraceLines) {
  LOAD({file("f.bas", "x ab y ab\n")});
  SETGADGETTEXT(1507, "");
  FIND_OPEN();
  FIND_TEXT(1);
  EXPECT_EQ(BOXES(), (std::vector<std::pair<std::string, std::string>>{{"Find text", "No text to be found"}}));
  EXPECT_EQ(ISWINDOWVISIBLE(HFINDTEXTBX), 0);
  EXPECT_EQ(FTEXT, -1);

  SETGADGETTEXT(1507, "ab");
  testing::internal::CaptureStdout();
  FIND_TEXT(1);
  FIND_TEXT(1);
  FIND_TEXT(1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("inside find_text1=ab", 0), 0u) << out;
  EXPECT_NE(out.find("found= 2 \n"), std::string::npos) << out;
  EXPECT_NE(out.find("found= 7 \n"), std::string::npos) << out;
  EXPECT_NE(out.find("boucle\n"), std::string::npos) << out;
  EXPECT_EQ(FTEXT, 2);
  // Zones of 14 columns: text, length, address, position.
  std::string first = out.substr(0, out.find('\n'));
  EXPECT_EQ(first.substr(28, 4), " 2  ") << first;
  EXPECT_EQ(first.find("tpos=-1 "), 56u) << first;
  EXPECT_NE(first.find(" 0  end= 10 "), std::string::npos) << first;
}

// Opening the find window takes the selection as the text and starts anew;
// a search after the shown source changed reports a text it lacks.
TEST_F(SrcView, FindOpenWithSelectionAndSourceChanged) {
  SETGADGETTEXT(1507, "old");
  FIND_OPEN();  // nothing loaded: nothing
  EXPECT_EQ(ISWINDOWVISIBLE(HFINDTEXTBX), 0);

  LOAD({file("a.bas", "alpha beta gamma beta\n"), file("b.bas", "other text\n")});
  FTEXT = 5;
  S(SCI_SETSEL, 6, 10);
  FIND_OPEN();
  EXPECT_EQ(GETGADGETTEXT(1507), "beta");
  EXPECT_EQ(FTEXT, -1);
  EXPECT_EQ(ISWINDOWVISIBLE(HFINDTEXTBX), 1);
  EXPECT_EQ(GETFOCUS(), 1507);
  FIND_TEXT(1);
  EXPECT_EQ(FTEXT, 17);  // from the caret at the end of the selection

  SOURCE_CHANGE(1);
  FIND_TEXT(1);
  EXPECT_EQ(FTEXT, -1);
  EXPECT_EQ(BOXES().back(), std::make_pair(std::string("Find text"), std::string("beta not found")));
}

// Executable lines are marked for the shown source's first run of rows,
// also when it does not begin at row 1; all marks go when the box is closed.
TEST_F(SrcView, MarkExecutableLines) {
  LOAD({file("a.bas", "1\n2\n3\n4\n5\n6\n"), file("b.bas", "1\n2\n3\n4\n5\n6\n")});
  ADDLINE(0, 1);
  ADDLINE(1, 2);
  ADDLINE(1, 4);
  ADDLINE(0, 3);
  ADDLINE(1, 6);  // a second run of source 1: not marked
  SOURCE_CHANGE(1);
  S(SCI_MARKERADD, 0, 1);
  KIT_SCRIPT_MESSBOX(1);
  MARK_EXEC();
  EXPECT_EQ(BOXES(), (std::vector<std::pair<std::string, std::string>>{
                         {"Executable lines marked", "Ok to return normal view"}}));
  EXPECT_EQ(DOC(SOURCEPTR[1])->markers, (std::map<int64_t, uint32_t>{{0, 1u << 1}}));
  EXPECT_TRUE(DOC(SOURCEPTR[0])->markers.empty());
}

// ---------------------------------------------------------------------------
// Loading.

struct FileCase {
  const char* what;
  std::string bytes;  // "" with exists false: a missing file
  bool exists;
  double date;        // of the file; the executable's is 1e9
  std::string doc;    // "<notice>": a notice naming UTF-16
  std::vector<std::pair<std::string, std::string>> boxes;  // "@" stands for the path
};

std::string WITHPATH(std::string s, const std::string& path) {
  size_t at = s.find('@');
  if (at != std::string::npos) s.replace(at, 1, path);
  return s;
}

TEST_F(SrcLoad, FileCases) {
  std::string five(5000000, 'x');
  for (size_t i = 99; i < five.size(); i += 100) five[i] = '\n';
  const std::string notice = "<notice>";
  const FileCase cases[] = {
      {"exactly 5,000,000 bytes", five, true, 9e8, five, {}},
      {"5,000,001 bytes", five + "y", true, 9e8, "",
       {{"Loading Source error", "File : @ too large (5000001>5000000) not loaded"}}},
      {"a zero byte inside", std::string("ab\ncd\0ef\n", 9), true, 9e8, "ab\ncd", {}},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF" "Dim a\n", true, 9e8, "\xEF\xBB\xBF" "Dim a\n", {}},
      {"UTF-16 refused", std::string("\xFF\xFE" "D\0i\0m\0\n\0", 10), true, 9e8, notice,
       {{"Maybe something to do", "the source code contains a BOM code so --> unicode"}}},
      {"not UTF-8, lines kept", "a = \"\xE9t\xE9\"\r\nb\x80\r\n", true, 9e8, "a = \"\xE9t\xE9\"\r\nb\x80\r\n", {}},
      {"empty file", "", true, 9e8, "", {}},
      {"newer than the executable", "x\n", true, 1e9 + 100, "x\n",
       {{"Loading source file", "WARNING Date of @\r is > date of exe"}}},
      {"as old as the executable", "x\n", true, 1e9, "x\n", {}},
      {"missing", "", false, 0, "No File",
       {{"Loading Source error",
         "File : @ not found\n\nThis message appears only one time even if many files are missing"}}},
  };
  int n = 0;
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    RESET();
    KIT_ASKED_CLEAR();
    std::string path = dir + "case" + std::to_string(n++) + ".bas";
    if (c.exists) {
      WRITEFILE(path, c.bytes);
      SETDATE(path, c.date);
    }
    LOAD({path}, 1e9);
    ASSERT_NE(SOURCEPTR[0], 0);
    EXPECT_EQ(SHOWN(), SOURCEPTR[0]);
    TSVDOC* d = DOC(SOURCEPTR[0]);
    ASSERT_NE(d, nullptr);
    if (c.doc == notice) {
      EXPECT_NE(d->text.find("UTF-16"), std::string::npos) << d->text;
    } else {
      EXPECT_TRUE(d->text == c.doc) << d->text.substr(0, 80);
    }
    EXPECT_TRUE(d->readonly);
    std::vector<std::pair<std::string, std::string>> want;
    for (auto& b : c.boxes) want.emplace_back(b.first, WITHPATH(b.second, path));
    EXPECT_EQ(BOXES(), want);
    EXPECT_EQ(GETSTATUSBARFIELD(332, 0), "Loading sources");
  }
  // Lines of a source that is not UTF-8 stay as they are.
  RESET();
  LOAD({file("latin.bas", "a\xE9\rb\xFF\nc\r\nd")});
  EXPECT_EQ(S(SCI_GETLINECOUNT), 4);
  EXPECT_EQ(LINE_TEXT(1), "b\xFF\n");
}

// Several missing files: one box per load, one output line each.
TEST_F(SrcLoad, MissingFilesOneBoxPerLoad) {
  std::vector<std::string> paths = {dir + "gone1.bas", file("here.bas", "here\n"), dir + "gone2.bi", dir + "gone3.bas"};
  for (int load = 0; load < 2; load++) {
    SCOPED_TRACE(load);
    RESET();
    KIT_ASKED_CLEAR();
    testing::internal::CaptureStdout();
    LOAD(paths);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(BOXES(), (std::vector<std::pair<std::string, std::string>>{
                           {"Loading Source error", "File : " + paths[0] +
                                                        " not found\n\nThis message appears only one time even if "
                                                        "many files are missing"}}));
    EXPECT_EQ(out, "Loading Source error File : " + paths[0] + " not found\n" + "Loading Source error File : " +
                       paths[2] + " not found\n" + "Loading Source error File : " + paths[3] + " not found\n");
    EXPECT_EQ(DOCTEXT(SOURCEPTR[0]), "No File");
    EXPECT_EQ(DOCTEXT(SOURCEPTR[1]), "here\n");
    EXPECT_EQ(DOCTEXT(SOURCEPTR[3]), "No File");
  }
}

// Load, reset with the view on the second source, load again: the view
// shows the new first source, every old document is freed, no stale one is
// ever used, and each new one has the table's reference (plus the view's).
TEST_F(SrcLoad, LoadResetLoadWithViewOnSecondSource) {
  std::vector<std::string> a = {file("a0.bas", "a0\n"), file("a1.bas", "a1\n"), file("a2.bi", "a2\n")};
  std::vector<std::string> b = {file("b0.bas", "b0\n"), file("b1.bas", std::string("\xFF\xFE" "b\0", 4))};
  LOAD(a);
  std::vector<int64_t> docsa(SOURCEPTR, SOURCEPTR + 3);
  EXPECT_EQ(SHOWN(), docsa[0]);
  EXPECT_EQ(CURRENTDOC, docsa[0]);
  EXPECT_EQ(SV_DOCSALIVE(), docsbefore + 3);  // the view's first document serves source 0
  EXPECT_EQ(SV_DOCREFS(docsa[0]), 2);
  EXPECT_EQ(SV_DOCREFS(docsa[1]), 1);
  EXPECT_EQ(SV_DOCREFS(docsa[2]), 1);

  for (int cycle = 0; cycle < 3; cycle++) {
    SCOPED_TRACE(cycle);
    SOURCE_CHANGE(1);
    int64_t shown = SHOWN();
    testing::internal::CaptureStdout();
    RESET();
    if (cycle == 1) RESET();  // twice in a row: as once
    EXPECT_EQ(OLDSCINTILLA, shown);
    EXPECT_EQ(SV_DOCSALIVE(), docsbefore + 1);
    EXPECT_EQ(SV_DOCREFS(shown), 2);  // the view's and the one the reset keeps
    const std::vector<std::string>& next = cycle % 2 == 0 ? b : a;
    LOAD(next);
    ADDLINE(1, 1);
    LINECUR_CHANGE(1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("sview"), std::string::npos) << out;  // no stale handle, no refused release
    EXPECT_EQ(SV_DOCREFS(shown), 0);
    EXPECT_EQ(OLDSCINTILLA, 0);
    EXPECT_EQ(SV_DOCSALIVE(), docsbefore + static_cast<int>(next.size()));
    EXPECT_EQ(CURRENTDOC, SOURCEPTR[0]);
    for (size_t i = 0; i < next.size(); i++) {
      EXPECT_EQ(std::count(docsa.begin(), docsa.end(), SOURCEPTR[i]), 0) << i;
      EXPECT_EQ(SV_DOCREFS(SOURCEPTR[i]), SHOWN() == SOURCEPTR[i] ? 2 : 1) << i;
    }
    EXPECT_EQ(SHOWN(), SOURCEPTR[1]);
    if (cycle % 2 == 0) EXPECT_NE(DOCTEXT(SOURCEPTR[1]).find("UTF-16"), std::string::npos);
    else EXPECT_EQ(DOCTEXT(SOURCEPTR[1]), "a1\n");
    docsa.assign(SOURCEPTR, SOURCEPTR + next.size());
  }
}

// One source per program: each reload frees the previous document.
TEST_F(SrcLoad, SingleSourceReloads) {
  LOAD({file("one.bas", "one\n")});
  EXPECT_EQ(SV_DOCSALIVE(), docsbefore + 1);
  for (int k = 0; k < 3; k++) {
    int64_t old = SOURCEPTR[0];
    RESET();
    LOAD({file("one.bas", "again " + std::to_string(k) + "\n")});
    EXPECT_EQ(SV_DOCREFS(old), 0);
    EXPECT_EQ(SV_DOCSALIVE(), docsbefore + 1);
    EXPECT_EQ(SHOWN(), SOURCEPTR[0]);
    EXPECT_EQ(SV_DOCREFS(SOURCEPTR[0]), 2);
    EXPECT_EQ(DOCTEXT(SHOWN()), "again " + std::to_string(k) + "\n");
  }
}

// A restart of the unchanged executable reads no file and keeps every
// document with its scroll position; the old highlight is taken away. A
// rebuilt executable, or other sources, load anew.
TEST_F(SrcLoad, RestartKeepsTheDocuments) {
  std::string lines;
  for (int i = 1; i <= 200; i++) lines += "line " + std::to_string(i) + "\n";
  std::vector<std::string> paths = {file("m.bas", lines), file("n.bi", "n1\nn2\nn3\n")};
  LOAD(paths);
  ADDLINE(1, 2);
  ADDLINE(0, 120);
  LINECUR_CHANGE(1);
  LINECUR_CHANGE(2);
  int64_t top = S(SCI_GETFIRSTVISIBLELINE);
  std::vector<int64_t> kept(SOURCEPTR, SOURCEPTR + 2);
  ASSERT_FALSE(INDIC(kept[0]).empty());
  int alive = SV_DOCSALIVE();

  for (const std::string& p : paths) unlink(p.c_str());  // a reload would find them missing
  FLAGRESTART = SOURCENB;
  RESET();
  ADDSOURCES(paths);
  FILLCOMBO();
  KIT_ASKED_CLEAR();
  SOURCES_LOAD(0, 1e9);
  EXPECT_EQ(FLAGRESTART, -1);
  EXPECT_TRUE(BOXES().empty());
  EXPECT_EQ(std::vector<int64_t>(SOURCEPTR, SOURCEPTR + 2), kept);
  EXPECT_EQ(SV_DOCSALIVE(), alive);
  EXPECT_EQ(DOCTEXT(kept[0]), lines);
  EXPECT_TRUE(INDIC(kept[0]).empty());
  EXPECT_EQ(DOC(kept[0])->firstline, top);
  ADDLINE(1, 3);
  LINECUR_CHANGE(1);
  EXPECT_EQ(SHOWN(), kept[1]);
  EXPECT_EQ(INDIC(kept[1]), (std::vector<std::pair<int64_t, int64_t>>{LINERANGE(kept[1], 3)}));
  EXPECT_EQ(GETGADGETTEXT(500), ">> n.bi");

  // Rebuilt: every file again.
  WRITEFILE(paths[0], "rebuilt\n");
  WRITEFILE(paths[1], "n\n");
  RESET();
  LOAD(paths);
  EXPECT_EQ(DOCTEXT(SOURCEPTR[0]), "rebuilt\n");
  EXPECT_EQ(SV_DOCREFS(kept[0]), 0);
  EXPECT_EQ(SV_DOCREFS(kept[1]), 0);
  EXPECT_EQ(SV_DOCSALIVE(), docsbefore + 2);

  // Flagged as unchanged, but the records name other sources: loaded anew.
  FLAGRESTART = SOURCENB;
  std::vector<int64_t> before(SOURCEPTR, SOURCEPTR + 2);
  RESET();
  LOAD({file("other.bas", "other\n")});
  EXPECT_EQ(FLAGRESTART, -1);
  EXPECT_EQ(DOCTEXT(SOURCEPTR[0]), "other\n");
  EXPECT_EQ(SV_DOCREFS(before[0]), 0);
  EXPECT_EQ(SV_DOCREFS(before[1]), 0);
  EXPECT_EQ(SV_DOCSALIVE(), docsbefore + 1);
}

}  // namespace
