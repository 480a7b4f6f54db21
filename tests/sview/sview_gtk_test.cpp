// The source view on GTK 2 (under Xvfb): what is drawn (indicator, caret
// line, markers, keywords), text that is not UTF-8, the caret moved by
// keyboard and mouse, scrolling, documents built only when shown, and the
// right-button release raised to the kit.
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <string>

#include "kit/gtk/kit_gtk.h"
#include "kit/kit.h"
#include "sview/gtk/sview_gtk.h"
#include "sview/gtk/svgtk.h"
#include "sview/sview.h"

namespace {

intptr_t S(int64_t v, unsigned int m, uintptr_t w = 0, intptr_t l = 0) { return SCI_SEND(v, m, w, l); }
intptr_t T(const char* s) { return reinterpret_cast<intptr_t>(s); }

void pump(int ms) {
  gint64 end = g_get_monotonic_time() + ms * 1000;
  while (g_get_monotonic_time() < end) {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    g_usleep(2000);
  }
}

struct Rgb {
  int r, g, b;
};

Rgb pixel(GdkPixbuf* pb, int x, int y) {
  const guchar* p = gdk_pixbuf_get_pixels(pb) + y * gdk_pixbuf_get_rowstride(pb) + x * gdk_pixbuf_get_n_channels(pb);
  return {p[0], p[1], p[2]};
}

std::string numbered(int n, const std::string& word) {
  std::string t;
  for (int i = 1; i <= n; i++) t += "  " + word + " " + std::to_string(i) + "      end\n";
  return t;
}

class SvGtk : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    gtk_init(nullptr, nullptr);
    SV_GTK_INSTALL();
  }

  void SetUp() override {
    TSVNEW n = SV_NEW();
    view = n.view;
    ASSERT_NE(n.widget, nullptr);
    win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_move(GTK_WINDOW(win), 0, 0);
    gtk_window_set_default_size(GTK_WINDOW(win), 550, 400);
    gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(n.widget));
    // The set-up the debugger's source view gets.
    S(view, SCI_SETREADONLY, 1);
    S(view, SCI_SETMARGINTYPEN, 0, SC_MARGIN_NUMBER);
    S(view, SCI_SETMARGINWIDTHN, 0, 40);
    S(view, SCI_SETMARGINTYPEN, 1, SC_MARGIN_SYMBOL);
    S(view, SCI_SETMARGINWIDTHN, 1, 12);
    S(view, SCI_STYLESETFORE, STYLE_DEFAULT, 0x404040);
    S(view, SCI_STYLESETBACK, STYLE_DEFAULT, 0xFFFFFF);
    S(view, SCI_STYLECLEARALL);
    const int symbols[9] = {0, SC_MARK_FULLRECT, SC_MARK_FULLRECT, SC_MARK_FULLRECT, SC_MARK_FULLRECT,
                            SC_MARK_FULLRECT, SC_MARK_FULLRECT, SC_MARK_CIRCLE, SC_MARK_ARROW};
    const intptr_t colours[9] = {0, 0x0000FF, 0xEB80EB, 0xEB80EB, 0xEBA200, 0x04A0FB, 0xC3C3C3, 0x0000FF, 0x00B700};
    for (int m = 1; m <= 8; m++) {
      S(view, SCI_MARKERDEFINE, static_cast<uintptr_t>(m), symbols[m]);
      S(view, SCI_MARKERSETFORE, static_cast<uintptr_t>(m), colours[m]);
      S(view, SCI_MARKERSETBACK, static_cast<uintptr_t>(m), colours[m]);
    }
    S(view, SCI_SETMARGINMASKN, 1, -1);
    S(view, SCI_SETLEXER, SCLEX_FREEBASIC);
    S(view, SCI_STYLECLEARALL);
    S(view, SCI_SETCODEPAGE, SC_CP_UTF8);
    S(view, SCI_SETKEYWORDS, 0, T("sub function operator constructor destructor property"));
    S(view, SCI_STYLESETFORE, 3, 0x0000FF);
    S(view, SCI_SETCARETLINEVISIBLE, static_cast<uintptr_t>(-1));
    S(view, SCI_SETCARETLINEBACK, 0xF0F0F0);
    S(view, SCI_INDICSETSTYLE, 0, INDIC_FULLBOX);
    S(view, SCI_INDICSETFORE, 0, 0x00FFFF);
    S(view, SCI_INDICSETUNDER, 0, -1);
    S(view, SCI_INDICSETALPHA, 0, 255);
    S(view, SCI_SETINDICATORVALUE, 0);
    S(view, SCI_USEPOPUP, 0);
    gtk_widget_show_all(win);
    gv = static_cast<TGTKVIEW*>(SV_VIEWPTR(view)->native);
    outer = GTK_WIDGET(n.widget);
    gtk_widget_grab_focus(outer);  // as the kit focuses a gadget
    pump(150);
  }

  void TearDown() override {
    SV_FREE(view);
    gtk_widget_destroy(win);
    pump(20);
  }

  void settext(const std::string& t) {
    S(view, SCI_SETREADONLY, 0);
    S(view, SCI_SETTEXT, 0, T(t.c_str()));
    S(view, SCI_SETREADONLY, 1);
  }

  // Window coordinates (in the given text-view window) of a byte position.
  GdkRectangle where(int64_t pos, GtkTextWindowType type) {
    TSVDOC* d = SV_DOCPTR(S(view, SCI_GETDOCPOINTER));
    GtkTextIter it = SVG_ITERAT(*d, *static_cast<TGTKDOC*>(d->native), pos);
    GdkRectangle r;
    gtk_text_view_get_iter_location(gv->tv, &it, &r);
    gtk_text_view_buffer_to_window_coords(gv->tv, type, r.x, r.y, &r.x, &r.y);
    return r;
  }

  int64_t view = 0;
  GtkWidget* win = nullptr;
  GtkWidget* outer = nullptr;
  TGTKVIEW* gv = nullptr;
};

TEST_F(SvGtk, HighlightedLineShowsIndicatorColourCaretLineMarkerAndKeyword) {
  settext(numbered(60, "sub"));
  int64_t line = 12;
  intptr_t start = S(view, SCI_POSITIONFROMLINE, static_cast<uintptr_t>(line));
  intptr_t end = S(view, SCI_GETLINEENDPOSITION, static_cast<uintptr_t>(line));
  S(view, SCI_INDICATORFILLRANGE, static_cast<uintptr_t>(start), end - start);
  S(view, SCI_MARKERADD, 14, 1);
  S(view, SCI_MARKERADD, 16, 8);
  S(view, SCI_MARKERADD, 16, 2);  // two markers: the higher one is drawn
  S(view, SCI_GOTOPOS, static_cast<uintptr_t>(S(view, SCI_POSITIONFROMLINE, 15)));
  S(view, SCI_SETFIRSTVISIBLELINE, 5);
  pump(400);
  EXPECT_EQ(S(view, SCI_GETFIRSTVISIBLELINE), 5);

  GdkWindow* textwin = gtk_text_view_get_window(gv->tv, GTK_TEXT_WINDOW_TEXT);
  GdkWindow* left = gtk_text_view_get_window(gv->tv, GTK_TEXT_WINDOW_LEFT);
  ASSERT_NE(left, nullptr);
  int tw = 0, th = 0, lw = 0, lh = 0;
  gdk_drawable_get_size(textwin, &tw, &th);
  gdk_drawable_get_size(left, &lw, &lh);
  EXPECT_EQ(lw, 52);  // line numbers 40 + symbols 12
  GdkPixbuf* text = gdk_pixbuf_get_from_drawable(nullptr, textwin, nullptr, 0, 0, 0, 0, tw, th);
  GdkPixbuf* gutter = gdk_pixbuf_get_from_drawable(nullptr, left, nullptr, 0, 0, 0, 0, lw, lh);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(gutter, nullptr);
  GdkPixbuf* all = gdk_pixbuf_get_from_drawable(nullptr, win->window, nullptr, 0, 0, 0, 0, 550, 400);
  gdk_pixbuf_save(all, "sview_highlight.png", "png", nullptr, NULL);
  g_object_unref(all);

  // The blank after "sub" on the highlighted line: the indicator's yellow.
  GdkRectangle r = where(start + 5, GTK_TEXT_WINDOW_TEXT);
  Rgb c = pixel(text, r.x + r.width / 2, r.y + r.height / 2);
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.g, 255);
  EXPECT_EQ(c.b, 0);
  // Past the text of the caret line: the caret-line background.
  r = where(S(view, SCI_GETLINEENDPOSITION, 15), GTK_TEXT_WINDOW_TEXT);
  c = pixel(text, tw - 5, r.y + r.height / 2);
  EXPECT_EQ(c.r, 0xF0);
  EXPECT_EQ(c.g, 0xF0);
  EXPECT_EQ(c.b, 0xF0);
  // An ordinary line stays white there.
  r = where(S(view, SCI_GETLINEENDPOSITION, 10), GTK_TEXT_WINDOW_TEXT);
  c = pixel(text, tw - 5, r.y + r.height / 2);
  EXPECT_EQ(c.r + c.g + c.b, 3 * 255);
  // Markers in the symbol margin: red for 1; of 2 and 8 the higher, the
  // green arrow.
  r = where(S(view, SCI_POSITIONFROMLINE, 14), GTK_TEXT_WINDOW_LEFT);
  c = pixel(gutter, 46, r.y + r.height / 2);
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.g, 0);
  EXPECT_EQ(c.b, 0);
  r = where(S(view, SCI_POSITIONFROMLINE, 16), GTK_TEXT_WINDOW_LEFT);
  c = pixel(gutter, 46, r.y + r.height / 2);
  EXPECT_EQ(c.r, 0x00);
  EXPECT_EQ(c.g, 0xB7);
  EXPECT_EQ(c.b, 0x00);
  // The keyword is drawn in red.
  r = where(S(view, SCI_POSITIONFROMLINE, 20) + 2, GTK_TEXT_WINDOW_TEXT);
  int red = 0;
  for (int x = r.x; x < r.x + 3 * r.width; x++) {
    for (int y = r.y; y < r.y + r.height; y++) {
      Rgb k = pixel(text, x, y);
      if (k.r > 150 && k.g < 100 && k.b < 100) red++;
    }
  }
  EXPECT_GT(red, 5);
  g_object_unref(text);
  g_object_unref(gutter);
}

TEST_F(SvGtk, TextThatIsNotUtf8KeepsLinesAndBytePositions) {
  const std::string src = "' caf\xE9\r\nprint \"\x93x\x94\" \xFF\nsep \xE2\x80\xA9 x\nlast \xC3\xA9 \xC3";
  settext(src);
  intptr_t pos = S(view, SCI_POSITIONFROMLINE, 1) + 9;  // the "x" after "\x93"... inside the quotes
  ASSERT_EQ(src[static_cast<size_t>(pos)], '\x94');
  S(view, SCI_GOTOPOS, static_cast<uintptr_t>(pos));
  pump(100);
  TSVDOC* d = SV_DOCPTR(S(view, SCI_GETDOCPOINTER));
  TGTKDOC* g = static_cast<TGTKDOC*>(d->native);
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(g->clean);
  EXPECT_EQ(gtk_text_buffer_get_line_count(g->buf), S(view, SCI_GETLINECOUNT));
  EXPECT_EQ(S(view, SCI_GETLINECOUNT), 4);
  GtkTextIter it;
  gtk_text_buffer_get_iter_at_mark(g->buf, &it, gtk_text_buffer_get_insert(g->buf));
  EXPECT_EQ(gtk_text_iter_get_line(&it), 1);
  EXPECT_EQ(gtk_text_iter_get_line_offset(&it), 9);  // one character per byte on this line
  EXPECT_EQ(SVG_POSOF(*d, *g, &it), pos);
  // Every character start of every line maps to its byte and back.
  for (int64_t line = 0; line < d->linecount(); line++) {
    GtkTextIter a;
    gtk_text_buffer_get_iter_at_line(g->buf, &a, static_cast<gint>(line));
    while (!gtk_text_iter_ends_line(&a)) {
      int64_t p = SVG_POSOF(*d, *g, &a);
      GtkTextIter b = SVG_ITERAT(*d, *g, p);
      EXPECT_TRUE(gtk_text_iter_equal(&a, &b)) << line << " " << p;
      gtk_text_iter_forward_char(&a);
    }
  }
  GtkTextIter s, e;
  gtk_text_buffer_get_iter_at_line(g->buf, &s, 0);
  e = s;
  gtk_text_iter_forward_to_line_end(&e);
  gchar* first = gtk_text_buffer_get_text(g->buf, &s, &e, FALSE);
  EXPECT_STREQ(first, "' caf\xC3\xA9");
  g_free(first);
}

TEST_F(SvGtk, CaretFollowsKeyboardAndMouse) {
  settext(numbered(40, "x"));
  S(view, SCI_GOTOPOS, 0);
  pump(100);
  EXPECT_TRUE(gtk_widget_is_focus(GTK_WIDGET(gv->tv)));  // focus given to the outer widget
  gtk_test_widget_send_key(GTK_WIDGET(gv->tv), GDK_Down, GdkModifierType(0));
  gtk_test_widget_send_key(GTK_WIDGET(gv->tv), GDK_Down, GdkModifierType(0));
  gtk_test_widget_send_key(GTK_WIDGET(gv->tv), GDK_Right, GdkModifierType(0));
  pump(100);
  EXPECT_EQ(S(view, SCI_GETCURRENTPOS), S(view, SCI_POSITIONFROMLINE, 2) + 1);
  EXPECT_EQ(S(view, SCI_GETSELECTIONSTART), S(view, SCI_GETSELECTIONEND));
  // Keys do not edit the read-only text.
  gtk_test_widget_send_key(GTK_WIDGET(gv->tv), GDK_a, GdkModifierType(0));
  gtk_test_widget_send_key(GTK_WIDGET(gv->tv), GDK_Delete, GdkModifierType(0));
  pump(50);
  EXPECT_EQ(S(view, SCI_GETTEXTLENGTH), static_cast<intptr_t>(numbered(40, "x").size()));

  GdkRectangle r = where(S(view, SCI_POSITIONFROMLINE, 7) + 3, GTK_TEXT_WINDOW_TEXT);
  GdkWindow* textwin = gtk_text_view_get_window(gv->tv, GTK_TEXT_WINDOW_TEXT);
  gdk_test_simulate_button(textwin, r.x + 1, r.y + r.height / 2, 1, GdkModifierType(0), GDK_BUTTON_PRESS);
  gdk_test_simulate_button(textwin, r.x + 1, r.y + r.height / 2, 1, GdkModifierType(0), GDK_BUTTON_RELEASE);
  pump(100);
  EXPECT_EQ(S(view, SCI_LINEFROMPOSITION, static_cast<uintptr_t>(S(view, SCI_GETCURRENTPOS))), 7);
  EXPECT_EQ(S(view, SCI_GETCURRENTPOS), S(view, SCI_POSITIONFROMLINE, 7) + 3);
}

TEST_F(SvGtk, RightReleaseReachesTheKitWithoutAMenu) {
  settext(numbered(10, "x"));
  SV_SETHOST(view, 4242, 502);
  pump(50);
  while (WINDOWEVENT() != 0) {
  }
  GdkWindow* textwin = gtk_text_view_get_window(gv->tv, GTK_TEXT_WINDOW_TEXT);
  gdk_test_simulate_button(textwin, 60, 20, 3, GdkModifierType(0), GDK_BUTTON_PRESS);
  gdk_test_simulate_button(textwin, 60, 20, 3, GdkModifierType(0), GDK_BUTTON_RELEASE);
  pump(100);
  ASSERT_EQ(WINDOWEVENT(), KEV_RIGHTUP);
  EXPECT_EQ(EVENTNUMBER(), 502);
  EXPECT_EQ(EVENTHWND(), 4242);
  EXPECT_EQ(WINDOWEVENT(), 0);
  // No popup menu of the text view's own was opened.
  GList* tops = gtk_window_list_toplevels();
  int menus = 0;
  for (GList* l = tops; l; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    if (gtk_widget_get_visible(w) && gtk_window_get_window_type(GTK_WINDOW(w)) == GTK_WINDOW_POPUP) menus++;
  }
  g_list_free(tops);
  EXPECT_EQ(menus, 0);
}

TEST_F(SvGtk, ScrollingFollowsTheModelAndTheUser) {
  settext(numbered(500, "x"));
  S(view, SCI_SETFIRSTVISIBLELINE, 200);
  pump(300);
  int64_t shown = S(view, SCI_LINESONSCREEN);
  EXPECT_GT(shown, 10);
  EXPECT_LT(shown, 40);
  GdkRectangle vis;
  gtk_text_view_get_visible_rect(gv->tv, &vis);
  GtkTextIter it;
  gtk_text_view_get_line_at_y(gv->tv, &it, vis.y + 1, nullptr);
  EXPECT_EQ(gtk_text_iter_get_line(&it), 200);
  EXPECT_EQ(S(view, SCI_GETFIRSTVISIBLELINE), 200);

  // Bringing a line into view the way the debugger does: up top, then five
  // lines down from the top.
  S(view, SCI_SETFIRSTVISIBLELINE, 349);
  S(view, SCI_LINESCROLL, 0, -5);
  pump(300);
  gtk_text_view_get_visible_rect(gv->tv, &vis);
  gtk_text_view_get_line_at_y(gv->tv, &it, vis.y + 1, nullptr);
  EXPECT_EQ(gtk_text_iter_get_line(&it), 344);

  // The user pages down: the model's first line follows the widget.
  S(view, SCI_GOTOPOS, static_cast<uintptr_t>(S(view, SCI_POSITIONFROMLINE, 344)));
  pump(100);
  gtk_test_widget_send_key(GTK_WIDGET(gv->tv), GDK_Page_Down, GdkModifierType(0));
  pump(300);
  gtk_text_view_get_visible_rect(gv->tv, &vis);
  gtk_text_view_get_line_at_y(gv->tv, &it, vis.y + 1, nullptr);
  int64_t top = gtk_text_iter_get_line(&it);
  EXPECT_GT(top, 344);
  EXPECT_NEAR(static_cast<double>(S(view, SCI_GETFIRSTVISIBLELINE)), static_cast<double>(top), 1.0);

  // The scroll bar moved to line 100: the model follows too.
  S(view, SCI_SETFIRSTVISIBLELINE, 300);
  pump(500);
  GtkAdjustment* adj = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(outer));
  GtkTextIter l100;
  gtk_text_buffer_get_iter_at_line(gtk_text_view_get_buffer(gv->tv), &l100, 100);
  gint y = 0, h = 0;
  gtk_text_view_get_line_yrange(gv->tv, &l100, &y, &h);
  gtk_adjustment_set_value(adj, y);
  pump(100);
  EXPECT_EQ(S(view, SCI_GETFIRSTVISIBLELINE), 100);
}

TEST_F(SvGtk, DocumentsAreBuiltOnlyWhenShown) {
  int64_t first = S(view, SCI_GETDOCPOINTER);
  settext("first\n");
  int64_t docs[3];
  for (int64_t& d : docs) {
    S(view, SCI_ADDREFDOCUMENT, 0, S(view, SCI_GETDOCPOINTER));
    S(view, SCI_SETDOCPOINTER, 0, 0);
    d = S(view, SCI_GETDOCPOINTER);
    settext(numbered(50, "doc" + std::to_string(d & 0xFFFF)));
  }
  S(view, SCI_ADDREFDOCUMENT, 0, docs[2]);
  S(view, SCI_SETDOCPOINTER, 0, first);
  pump(100);
  for (int64_t d : docs) EXPECT_EQ(SV_DOCPTR(d)->native, nullptr);
  ASSERT_NE(SV_DOCPTR(first)->native, nullptr);
  EXPECT_EQ(gtk_text_view_get_buffer(gv->tv), static_cast<TGTKDOC*>(SV_DOCPTR(first)->native)->buf);

  // Markers of a document not shown appear when it is shown.
  S(view, SCI_SETDOCPOINTER, 0, docs[1]);
  S(view, SCI_MARKERADD, 3, 5);
  S(view, SCI_SETDOCPOINTER, 0, first);
  pump(50);
  S(view, SCI_SETDOCPOINTER, 0, docs[1]);
  pump(200);
  TGTKDOC* g = static_cast<TGTKDOC*>(SV_DOCPTR(docs[1])->native);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(gtk_text_view_get_buffer(gv->tv), g->buf);
  EXPECT_EQ(gtk_text_buffer_get_line_count(g->buf), 51);
  GdkRectangle r = where(S(view, SCI_POSITIONFROMLINE, 3), GTK_TEXT_WINDOW_LEFT);
  GdkWindow* left = gtk_text_view_get_window(gv->tv, GTK_TEXT_WINDOW_LEFT);
  GdkPixbuf* gutter = gdk_pixbuf_get_from_drawable(nullptr, left, nullptr, 0, 0, 0, 0, 52, r.y + r.height);
  Rgb c = pixel(gutter, 46, r.y + r.height / 2);
  EXPECT_EQ(c.r, 0xFB);  // orange, 0x04A0FB
  EXPECT_EQ(c.g, 0xA0);
  EXPECT_EQ(c.b, 0x04);
  g_object_unref(gutter);

  // Freeing a document gives its buffer back.
  S(view, SCI_SETDOCPOINTER, 0, first);
  for (int64_t d : docs) S(view, SCI_RELEASEDOCUMENT, 0, d);
  for (int64_t d : docs) EXPECT_EQ(SV_DOCREFS(d), 0);
  S(view, SCI_RELEASEDOCUMENT, 0, first);
  pump(50);
}

// The view placed in a window of the kit as gadget 502, the way the main
// window gets it: moved, resized and focused by the kit, drawn in the kit's
// screenshot with the next line highlighted.
TEST(SvKit, HostedAsGadget502) {
  KIT_GTK_INSTALL();
  SV_GTK_INSTALL();
  int64_t hwnd = OPENWINDOW("sview host", 10, 10, 700, 500);
  TSVNEW n = SV_NEW();
  ASSERT_NE(HOSTGADGET(502, 0, 93, 550, 300, n.widget), 0);
  SV_SETHOST(n.view, hwnd, 502);
  S(n.view, SCI_SETMARGINTYPEN, 0, SC_MARGIN_NUMBER);
  S(n.view, SCI_SETMARGINWIDTHN, 0, 40);
  S(n.view, SCI_SETMARGINWIDTHN, 1, 12);
  S(n.view, SCI_INDICSETFORE, 0, 0x00FFFF);
  S(n.view, SCI_SETTEXT, 0, T(numbered(80, "x").c_str()));
  intptr_t start = S(n.view, SCI_POSITIONFROMLINE, 20);
  S(n.view, SCI_INDICATORFILLRANGE, static_cast<uintptr_t>(start),
    S(n.view, SCI_GETLINEENDPOSITION, 20) - start);
  S(n.view, SCI_SETFIRSTVISIBLELINE, 15);
  SETFOCUS(502);
  KIT_GTK_PUMP(300);

  TGTKVIEW* gv = static_cast<TGTKVIEW*>(SV_VIEWPTR(n.view)->native);
  EXPECT_TRUE(gtk_widget_is_focus(GTK_WIDGET(gv->tv)));
  int64_t before = S(n.view, SCI_LINESONSCREEN);
  ASSERT_EQ(KIT_GTK_SCREENSHOT(hwnd, "sview_kit.png"), 1);
  GdkPixbuf* shot = gdk_pixbuf_new_from_file("sview_kit.png", nullptr);
  ASSERT_NE(shot, nullptr);
  // Where the blank after "x" of line 21 lies in the window.
  TSVDOC* d = SV_DOCPTR(S(n.view, SCI_GETDOCPOINTER));
  GtkTextIter it = SVG_ITERAT(*d, *static_cast<TGTKDOC*>(d->native), start + 3);
  GdkRectangle r;
  gtk_text_view_get_iter_location(gv->tv, &it, &r);
  gint wx = 0, wy = 0;
  gtk_text_view_buffer_to_window_coords(gv->tv, GTK_TEXT_WINDOW_TEXT, r.x, r.y, &wx, &wy);
  gint ox = 0, oy = 0, tx = 0, ty = 0;
  gdk_window_get_origin(gtk_text_view_get_window(gv->tv, GTK_TEXT_WINDOW_TEXT), &ox, &oy);
  gdk_window_get_origin(gtk_widget_get_toplevel(GTK_WIDGET(gv->tv))->window, &tx, &ty);
  int px = ox - tx + wx + r.width / 2;
  int py = oy - ty + wy + r.height / 2;
  EXPECT_GE(py, 93);  // inside the gadget, below the top of the window's layout
  Rgb c = pixel(shot, px, py);
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.g, 255);
  EXPECT_EQ(c.b, 0);
  g_object_unref(shot);

  // A taller gadget shows more lines.
  RESIZEGADGET(502, KIT_KEEP, KIT_KEEP, 550, 450);
  KIT_GTK_PUMP(200);
  EXPECT_GT(S(n.view, SCI_LINESONSCREEN), before + 5);
  FREEGADGET(502);
  SV_FREE(n.view);
  CLOSE_WINDOW(hwnd);
  KIT_GTK_PUMP(50);
}

}  // namespace
