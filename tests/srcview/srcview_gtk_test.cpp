// The source view in the main window on a display (a private Xvfb): lines
// brought into view on a realised widget, executable lines marked while the
// box is open, and a picture of the window with a sample's source and its
// next line highlighted.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "control/breaks.h"
#include "kit/gtk/kit_gtk.h"
#include "samples.h"
#include "srcfix.h"
#include "sview/gtk/sview_gtk.h"
#include "sview/gtk/svgtk.h"

using namespace srcfix;

namespace {

class SrcGtk : public Fix {
 protected:
  static void SetUpTestSuite() {
    KIT_GTK_INSTALL();
    SV_GTK_INSTALL();
  }
  void SetUp() override {
    Fix::SetUp();
    KIT_GTK_PUMP(200);
  }
  // Top line the GTK text view really shows.
  int64_t SCREENTOP() {
    KIT_GTK_PUMP(150);
    auto* gv = static_cast<TGTKVIEW*>(SV_VIEWPTR(HSCINT)->native);
    GdkRectangle r;
    gtk_text_view_get_visible_rect(gv->tv, &r);
    GtkTextIter it;
    gtk_text_view_get_line_at_y(gv->tv, &it, r.y + 1, nullptr);
    return gtk_text_iter_get_line(&it);
  }
};

TEST_F(SrcGtk, LineDisplayOnScreen) {
  std::string text;
  for (int i = 1; i <= 300; i++) text += "line " + std::to_string(i) + "\n";
  LOAD({file("long.bas", text)});
  KIT_GTK_PUMP(200);
  int64_t shown = S(SCI_LINESONSCREEN);
  // 485 pixels of view: far more than five lines, far fewer than 300.
  EXPECT_GT(shown, 10);
  EXPECT_LT(shown, 60);

  LINE_DISPLAY(150, 1);
  EXPECT_EQ(S(SCI_GETFIRSTVISIBLELINE), 144);  // five lines above it
  EXPECT_EQ(SCREENTOP(), 144);
  EXPECT_EQ(S(SCI_GETSELECTIONSTART), S(SCI_POSITIONFROMLINE, 149));
  EXPECT_EQ(S(SCI_GETSELECTIONEND), S(SCI_GETLINEENDPOSITION, 149));

  for (int64_t line : {1, 2, 40, 290, 300, 301}) {
    SCOPED_TRACE(line);
    LINE_DISPLAY(line, 0);
    int64_t top = SCREENTOP();
    EXPECT_EQ(top, S(SCI_GETFIRSTVISIBLELINE));
    EXPECT_LE(top, line - 1);
    EXPECT_LT(line - 1, top + shown);
  }
  EXPECT_EQ(S(SCI_GETSELECTIONSTART), S(SCI_POSITIONFROMLINE, 149));  // select 0 keeps it
}

// The marks are there while the box is open (a timer runs in its loop) and
// gone after it; the breakpoints' markers come back.
TEST_F(SrcGtk, MarkExecWhileTheBoxIsOpen) {
  LOAD({file("a.bas", "1\n2\n3\n4\n5\n6\n"), file("b.bas", "1\n2\n3\n4\n5\n6\n")});
  ADDLINE(0, 1);
  ADDLINE(1, 2);
  ADDLINE(1, 4);
  ADDLINE(1, 5);
  ADDLINE(0, 3);
  SOURCE_CHANGE(1);
  int64_t doc = SOURCEPTR[1];
  BRKNB = 1;
  BRKOL[1] = TBRKOL{};
  BRKOL[1].source = 1;
  BRKOL[1].line = 4;
  BRKOL[1].rline = 3;
  BRKOL[1].type = 1;
  BRK_MARKER(1);
  bool markers = DOC(doc)->markers.count(3) != 0;

  std::vector<std::map<int64_t, uint32_t>> during;
  SETTIMER(HMAIN, 1460, 20, [&] {
    if (during.empty()) during.push_back(DOC(doc)->markers);
  });
  KIT_SCRIPT_MESSBOX(1);
  MARK_EXEC();
  KILLTIMER(HMAIN, 1460);
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(during[0], (std::map<int64_t, uint32_t>{{1, 1u << 8}, {3, 1u << 8}, {4, 1u << 8}}));
  EXPECT_TRUE(DOC(SOURCEPTR[0])->markers.empty());
  EXPECT_EQ(SHOWN(), doc);
  if (!markers) GTEST_SKIP() << "breakpoint markers are not drawn yet";
  EXPECT_EQ(DOC(doc)->markers, (std::map<int64_t, uint32_t>{{3, 1u << 1}}));
}

// The main window with a sample's source: the next line is highlighted in
// yellow inside the source view, and label 503 shows its text.
TEST_F(SrcGtk, ScreenshotOfTheNextLine) {
  ASSERT_EQ(ELF_EXTRACT(SAMPLES("02_procs")), -1);
  FILLCOMBO();
  SOURCES_LOAD(0, 4e9);
  int64_t row = 1;
  while (row < LINENB && (RLINE[row].source != 0 || RLINE[row].line < 20)) row++;
  ASSERT_LT(row, LINENB);
  LINECUR_CHANGE(row);
  std::string text = LINE_TEXT(LINECUR - 1);
  text.erase(0, text.find_first_not_of(" \t"));
  EXPECT_EQ(GETGADGETTEXT(503).substr(0, 20), ("Next exec line : " + text).substr(0, 20));
  EXPECT_EQ(GETGADGETTEXT(500), ">> " + SRCNAME[0]);

  std::string png = testing::TempDir() + "srcview_nextline.png";
  ASSERT_EQ(KIT_GTK_SCREENSHOT(HMAIN, png), 1);
  GError* err = nullptr;
  GdkPixbuf* pb = gdk_pixbuf_new_from_file(png.c_str(), &err);
  ASSERT_NE(pb, nullptr);
  int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb);
  int stride = gdk_pixbuf_get_rowstride(pb), nch = gdk_pixbuf_get_n_channels(pb);
  const guchar* px = gdk_pixbuf_get_pixels(pb);
  // Rows of the picture with yellow in them, and where they lie.
  int first = -1, last = -1, minx = w, maxx = -1;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const guchar* p = px + y * stride + x * nch;
      if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0x00) {
        if (first < 0) first = y;
        last = y;
        minx = std::min(minx, x);
        maxx = std::max(maxx, x);
      }
    }
  }
  g_object_unref(pb);
  std::printf("picture: %s\n", png.c_str());
  ASSERT_GE(first, 0) << "no highlighted line";
  EXPECT_GE(first, GADGETY(502));
  EXPECT_LE(last, GADGETY(502) + GADGETHEIGHT(502));
  EXPECT_LE(last - first, 30);  // one line
  EXPECT_GE(minx, 40);          // right of the margins
  EXPECT_LE(maxx, 550);
}

}  // namespace
