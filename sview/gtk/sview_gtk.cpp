// GTK 2 back end of the source view: a read-only GtkTextView that shows the
// model's current document. The model is the truth; the widget is brought up
// to date in an idle call after changes, so that making many documents in a
// row builds no text buffer until one is really shown.
#include "sview/gtk/sview_gtk.h"

#include <algorithm>

#include "sview/gtk/svgtk.h"

namespace {

// Signals, idle calls and timeouts carry the view's handle instead of a pointer, and this lookup
// turns it back into the widget state. A call that arrives after the view has gone gets null and
// does nothing.
TGTKVIEW* gview(int64_t view) {
  TSVVIEW* v = SV_VIEWPTR(view);
  return v ? static_cast<TGTKVIEW*>(v->native) : nullptr;
}

// Attaches the widget-side record on first use and leaves its buffer null, so that sync() decides
// when text is really built. docfreed() deletes the record.
TGTKDOC& gdoc(TSVDOC& d) {
  if (!d.native) d.native = new TGTKDOC;
  return *static_cast<TGTKDOC*>(d.native);
}

// Moves the caret-line tag by clearing it from the whole buffer and laying it on one line.
// gv.caretline remembers the result and makes repeated calls cheap: -1 stands for no tagged line,
// and sync() stores -2, which equals no result, to force the work.
void setcaretline(TGTKVIEW& gv, TSVVIEW& v, TSVDOC& d, TGTKDOC& g) {
  GtkTextBuffer* b = g.buf;
  int64_t line = v.caretlinevisible ? d.linefrompos(d.caret) : -1;
  if (line == gv.caretline) return;
  GtkTextIter s, e;
  gtk_text_buffer_get_bounds(b, &s, &e);
  gtk_text_buffer_remove_tag(b, gv.tagcaret, &s, &e);
  gv.caretline = line;
  if (line < 0) return;
  gtk_text_buffer_get_iter_at_line(b, &s, static_cast<gint>(line));
  e = s;
  // On an iter already at a line end, forward_to_line_end would run on to the end of the next
  // line, hence the test. The step over the line break then gives an empty line a range that is
  // not empty, which a tag needs.
  if (!gtk_text_iter_ends_line(&e)) gtk_text_iter_forward_to_line_end(&e);
  gtk_text_iter_forward_char(&e);
  gtk_text_buffer_apply_tag(b, gv.tagcaret, &s, &e);
}

// The user moved the caret or the selection: the model follows.
void onmarkset(GtkTextBuffer* b, GtkTextIter*, GtkTextMark* mark, gpointer data) {
  int64_t view = reinterpret_cast<intptr_t>(data);
  TSVVIEW* v = SV_VIEWPTR(view);
  TGTKVIEW* gv = gview(view);
  // Changes made by sync() also fire this signal. Taking them back would overwrite the model with
  // the state being pushed to the widget.
  if (!v || !gv || gv->busy) return;
  TSVDOC* d = SV_DOCPTR(gv->doc);
  if (!d || gv->doc != v->doc || !d->native) return;
  TGTKDOC& g = gdoc(*d);
  // A buffer built from older text has other positions, so its marks can't be converted with the
  // current line table.
  if (g.buf != b || g.textgen != d->textgen) return;
  // The signal comes for other marks as well, such as "svtop", which scrollto() moves.
  if (mark != gtk_text_buffer_get_insert(b) && mark != gtk_text_buffer_get_selection_bound(b)) return;
  GtkTextIter ins, bound;
  gtk_text_buffer_get_iter_at_mark(b, &ins, gtk_text_buffer_get_insert(b));
  gtk_text_buffer_get_iter_at_mark(b, &bound, gtk_text_buffer_get_selection_bound(b));
  d->caret = SVG_POSOF(*d, g, &ins);
  d->anchor = SVG_POSOF(*d, g, &bound);
  d->selgen++;
  // The view is marked as having seen this selection, since it came from the widget. Otherwise the
  // next sync() would select the same range again.
  gv->selgen = d->selgen;
  gv->busy++;
  setcaretline(*gv, *v, *d, g);
  gv->busy--;
}

// Takes the line at the upper edge, or the next one if more than half a line height is cut off.
// With height 14 and a line starting at 84, an edge at 90 keeps that line, while 92 gives the
// next. The result can pass the last line, so callers limit it to linecount() - 1.
int64_t topline(TGTKVIEW& gv) {
  GdkRectangle r;
  gtk_text_view_get_visible_rect(gv.tv, &r);
  GtkTextIter it;
  gint top = 0;
  gtk_text_view_get_line_at_y(gv.tv, &it, r.y, &top);
  int64_t line = gtk_text_iter_get_line(&it);
  if (top < r.y - gv.lineheight / 2 && !gtk_text_iter_is_end(&it)) line++;
  return line;
}

// The user scrolled: the model's first visible line follows. While a scroll
// of ours is on its way the intermediate positions are not taken.
void onscrolled(GtkAdjustment*, gpointer data) {
  int64_t view = reinterpret_cast<intptr_t>(data);
  TSVVIEW* v = SV_VIEWPTR(view);
  TGTKVIEW* gv = gview(view);
  if (!v || !gv || gv->busy || gv->doc != v->doc) return;
  TSVDOC* d = SV_DOCPTR(gv->doc);
  if (!d || gv->pending >= 0 || !gtk_widget_get_realized(GTK_WIDGET(gv->tv))) return;
  d->firstline = std::min(topline(*gv), d->linecount() - 1);
}

// Once GTK has laid out and drawn everything, a scroll of ours is done: the
// model takes the line really at the top. A view still being laid out may
// not have got there: the scroll is asked again while that moves it.
gboolean onsettled(gpointer data) {
  int64_t view = reinterpret_cast<intptr_t>(data);
  TSVVIEW* v = SV_VIEWPTR(view);
  TGTKVIEW* gv = gview(view);
  if (!v || !gv) return FALSE;
  // This source ends with the return, so its id is dropped first. destroy() would otherwise remove
  // a source that no longer exists.
  gv->settle = 0;
  if (gv->pending < 0) return FALSE;
  TSVDOC* d = SV_DOCPTR(gv->doc);
  if (d && gv->doc == v->doc && gtk_widget_get_realized(GTK_WIDGET(gv->tv))) {
    int64_t top = std::min(topline(*gv), d->linecount() - 1);
    // Stops on arrival, after ten tries, or when a try moved nothing. Say 500 is wanted: top 120
    // asks again, top 300 asks again, and a second 300 ends the wait with 300 as the model's first
    // line.
    if (top != gv->pending && gv->tries < 10 && (gv->tries == 0 || top != gv->lasttop)) {
      gv->tries++;
      gv->lasttop = top;
      GtkTextMark* m = gtk_text_buffer_get_mark(gtk_text_view_get_buffer(gv->tv), "svtop");
      if (m) gtk_text_view_scroll_to_mark(gv->tv, m, 0.0, TRUE, 0.0, 0.0);
      gv->settle = g_timeout_add(30, onsettled, data);
      return FALSE;
    }
    d->firstline = top;
  }
  gv->tries = 0;
  gv->pending = -1;
  return FALSE;
}

// Input of the user ends the wait for a scroll of ours.
gboolean onuser(GtkWidget*, GdkEvent*, gpointer data) {
  if (TGTKVIEW* gv = gview(reinterpret_cast<intptr_t>(data))) gv->pending = -1;
  return FALSE;
}

// Returning TRUE for the right button stops the text view's own handler, which would open its
// menu. A press of whichever button also ends a pending scroll, as in onuser().
gboolean onpress(GtkWidget*, GdkEventButton* ev, gpointer data) {
  int64_t view = reinterpret_cast<intptr_t>(data);
  TSVVIEW* v = SV_VIEWPTR(view);
  if (TGTKVIEW* gv = gview(view)) gv->pending = -1;
  // No menu of the text view's own: the right button belongs to the kit.
  return v && !v->usepopup && ev->button == 3;
}

// Passes the right button on to the kit at the release, and under the same usepopup condition as
// the press, so that one click is handled by one side alone.
gboolean onrelease(GtkWidget*, GdkEventButton* ev, gpointer data) {
  TSVVIEW* v = SV_VIEWPTR(reinterpret_cast<intptr_t>(data));
  if (!v || v->usepopup || ev->button != 3) return FALSE;
  SVG_POSTRIGHTRELEASE(*v);
  return TRUE;
}

// The kit gives the focus to the outer widget: the text view takes it.
void onfocus(GtkWidget*, gpointer data) {
  if (TGTKVIEW* gv = gview(reinterpret_cast<intptr_t>(data))) gtk_widget_grab_focus(GTK_WIDGET(gv->tv));
}

// A text view has several windows and gets this event for each. Only the left border is drawn
// here; FALSE leaves the others to GTK.
gboolean onexpose(GtkWidget*, GdkEventExpose* ev, gpointer data) {
  TGTKVIEW* gv = gview(reinterpret_cast<intptr_t>(data));
  if (!gv || ev->window != gtk_text_view_get_window(gv->tv, GTK_TEXT_WINDOW_LEFT)) return FALSE;
  return SVG_DRAWGUTTER(*gv, ev);
}

// The range [s, e) is in model bytes. Both ends go through SVG_ITERAT, because display text can
// have other offsets than the source.
void rangetag(TSVDOC& d, TGTKDOC& g, GtkTextTag* tag, int64_t s, int64_t e) {
  GtkTextIter a = SVG_ITERAT(d, g, s);
  GtkTextIter b = SVG_ITERAT(d, g, e);
  gtk_text_buffer_apply_tag(g.buf, tag, &a, &b);
}

// The default style becomes the widget's own text and base colours, while keywords, indicator and
// caret line are coloured through their tags. The gutter width is set here too, because margin
// messages raise the same stylegen.
void applystyles(TGTKVIEW& gv, TSVVIEW& v) {
  GtkWidget* w = GTK_WIDGET(gv.tv);
  GdkColor fore = SVG_COLOUR(v.styles[STYLE_DEFAULT].fore);
  GdkColor back = SVG_COLOUR(v.styles[STYLE_DEFAULT].back);
  gtk_widget_modify_text(w, GTK_STATE_NORMAL, &fore);
  gtk_widget_modify_base(w, GTK_STATE_NORMAL, &back);
  GdkColor key = SVG_COLOUR(v.styles[3].fore);
  g_object_set(gv.tagkey, "foreground-gdk", &key, NULL);
  GdkColor ind = SVG_COLOUR(v.indicfore);
  g_object_set(gv.tagindic, "background-gdk", &ind, NULL);
  GdkColor cl = SVG_COLOUR(v.caretlineback);
  g_object_set(gv.tagcaret, "paragraph-background-gdk", &cl, NULL);
  gtk_text_view_set_border_window_size(gv.tv, GTK_TEXT_WINDOW_LEFT, SVG_GUTTERWIDTH(v));
}

void buildbuffer(TGTKVIEW& gv, TSVDOC& d, TGTKDOC& g) {
  if (!g.buf) {
    // The document's record owns this reference until docfreed(). The signal is connected once, as
    // later rebuilds refill the same buffer.
    g.buf = gtk_text_buffer_new(gv.tags);
    g_signal_connect(g.buf, "mark-set", G_CALLBACK(onmarkset), reinterpret_cast<gpointer>(static_cast<intptr_t>(gv.view)));
  }
  // GTK takes only valid UTF-8. The clean flag is kept because SVG_ITERAT and SVG_POSOF choose by
  // it whether offsets need converting.
  g.clean = SV_ISDISPLAYCLEAN(d.text.data(), d.text.size());
  if (g.clean) {
    gtk_text_buffer_set_text(g.buf, d.text.data(), static_cast<gint>(d.text.size()));
  } else {
    std::string shown = SV_DISPLAYTEXT(d.text.data(), d.text.size());
    gtk_text_buffer_set_text(g.buf, shown.data(), static_cast<gint>(shown.size()));
  }
  g.textgen = d.textgen;
  // New text carries none of the old tags, so indicator and keywords are marked as not applied and
  // sync() lays them on again.
  g.indicgen = 0;
  g.lexed = false;
}

// Keyword tags depend on the text and the word list. The list used is kept with the buffer, so
// that showing a document again with the same words costs one comparison. A lexer other than
// SCLEX_FREEBASIC counts as an empty list.
void restyle(TGTKVIEW& gv, TSVVIEW& v, TSVDOC& d, TGTKDOC& g) {
  std::string words = v.lexer == SCLEX_FREEBASIC ? v.keywords[0] : "";
  if (g.lexed && g.lexwords == words) return;
  GtkTextIter s, e;
  gtk_text_buffer_get_bounds(g.buf, &s, &e);
  gtk_text_buffer_remove_tag(g.buf, gv.tagkey, &s, &e);
  for (auto [a, b] : SV_LEXKEYWORDS(d.text, words)) rangetag(d, g, gv.tagkey, a, b);
  g.lexwords = words;
  g.lexed = true;
}

void scrollto(TGTKVIEW& gv, TSVDOC& d, TGTKDOC& g) {
  // Scrolls to a mark and not to an iter, because GTK works out line heights later: the mark keeps
  // its place until then, and onsettled() finds it by name to ask again. Alignment 0.0 puts the
  // line at the top.
  GtkTextIter it;
  gtk_text_buffer_get_iter_at_line(g.buf, &it, static_cast<gint>(d.firstline));
  GtkTextMark* m = gtk_text_buffer_get_mark(g.buf, "svtop");
  if (m) {
    gtk_text_buffer_move_mark(g.buf, m, &it);
  } else {
    m = gtk_text_buffer_create_mark(g.buf, "svtop", &it, TRUE);
  }
  // Set before the scroll starts, so that onscrolled() ignores the positions passed on the way. A
  // settle call already queued is reused, as it reads the new target when it runs.
  gv.pending = d.firstline;
  gv.tries = 0;
  if (!gv.settle) {
    gv.settle = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, onsettled,
                                reinterpret_cast<gpointer>(static_cast<intptr_t>(gv.view)), nullptr);
  }
  gtk_text_view_scroll_to_mark(gv.tv, m, 0.0, TRUE, 0.0, 0.0);
}

// Brings the widget up to date with the model.
void sync(TGTKVIEW& gv) {
  TSVVIEW* v = SV_VIEWPTR(gv.view);
  if (!v) return;
  TSVDOC* d = SV_DOCPTR(v->doc);
  if (!d) return;
  TGTKDOC& g = gdoc(*d);
  // Held to the end of the function, so that signals fired by the steps below are not taken for
  // input of the user. The text comes first, since every later step turns positions into iters of
  // this buffer.
  gv.busy++;
  bool switched = gv.doc != d->handle;
  if (!g.buf || g.textgen != d->textgen) {
    buildbuffer(gv, *d, g);
    switched = true;
  }
  if (gtk_text_view_get_buffer(gv.tv) != g.buf) {
    gtk_text_view_set_buffer(gv.tv, g.buf);
    switched = true;
  }
  // The generations compared so far belonged to another document or buffer. Zeroing them makes the
  // steps below run again; stylegen stays, because styles belong to the view.
  if (switched) {
    gv.doc = d->handle;
    gv.selgen = gv.scrollgen = gv.markgen = 0;
    gv.caretline = -2;
  }
  if (gv.stylegen != v->stylegen) {
    applystyles(gv, *v);
    gv.stylegen = v->stylegen;
    gv.caretline = -2;
  }
  restyle(gv, *v, *d, g);
  if (g.indicgen != d->indicgen) {
    GtkTextIter s, e;
    gtk_text_buffer_get_bounds(g.buf, &s, &e);
    gtk_text_buffer_remove_tag(g.buf, gv.tagindic, &s, &e);
    for (auto [a, b] : d->indic) rangetag(*d, g, gv.tagindic, a, b);
    g.indicgen = d->indicgen;
  }
  if (gv.selgen != d->selgen) {
    GtkTextIter ins = SVG_ITERAT(*d, g, d->caret);
    GtkTextIter bound = SVG_ITERAT(*d, g, d->anchor);
    gtk_text_buffer_select_range(g.buf, &ins, &bound);
    gv.selgen = d->selgen;
  }
  setcaretline(gv, *v, *d, g);
  if (gv.scrollgen != d->scrollgen) {
    scrollto(gv, *d, g);
    gv.scrollgen = d->scrollgen;
  }
  if (gv.markgen != d->markgen) {
    // Markers are drawn from the model at expose time, so a repaint of the border is enough. An
    // unrealized view has no such window, and its first expose will draw them.
    if (GdkWindow* w = gtk_text_view_get_window(gv.tv, GTK_TEXT_WINDOW_LEFT)) gdk_window_invalidate_rect(w, nullptr, FALSE);
    gv.markgen = d->markgen;
  }
  gv.busy--;
}

gboolean onidle(gpointer data) {
  if (TGTKVIEW* gv = gview(reinterpret_cast<intptr_t>(data))) {
    // Cleared before the work, so that changed() can queue another call.
    gv->idle = 0;
    sync(*gv);
  }
  return FALSE;
}

struct TGTKBACKEND : TSVBACKEND {
  void* create(TSVVIEW& v) override {
    auto* gv = new TGTKVIEW;
    gv->view = v.handle;
    v.native = gv;
    gpointer data = reinterpret_cast<gpointer>(static_cast<intptr_t>(v.handle));
    // One tag table for every buffer, so that any document can be shown in
    // any view.
    static GtkTextTagTable* tags = nullptr;
    if (!tags) {
      tags = gtk_text_tag_table_new();
      // Later tags win: the indicator lies over the caret line.
      for (const char* name : {"svcaretline", "svkeyword", "svindic0"}) {
        GtkTextTag* t = gtk_text_tag_new(name);
        gtk_text_tag_table_add(tags, t);
        g_object_unref(t);
      }
    }
    gv->tags = tags;
    gv->tagcaret = gtk_text_tag_table_lookup(tags, "svcaretline");
    gv->tagkey = gtk_text_tag_table_lookup(tags, "svkeyword");
    gv->tagindic = gtk_text_tag_table_lookup(tags, "svindic0");

    gv->scroll = gtk_scrolled_window_new(nullptr, nullptr);
    // Turns the floating reference into one of our own, which keeps the widget valid until
    // destroy() gives it back, even if its container lets go earlier.
    g_object_ref_sink(gv->scroll);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(gv->scroll), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(gv->scroll), GTK_SHADOW_IN);
    // A placeholder until the first sync() puts the document's buffer in. The text view holds its
    // own reference, so ours is dropped at once.
    GtkTextBuffer* empty = gtk_text_buffer_new(gv->tags);
    gv->tv = GTK_TEXT_VIEW(gtk_text_view_new_with_buffer(empty));
    g_object_unref(empty);
    gtk_text_view_set_editable(gv->tv, FALSE);
    gtk_text_view_set_cursor_visible(gv->tv, TRUE);
    // Without wrapping one model line is one row, which linesonscreen() relies on when it divides
    // the height by the line height.
    gtk_text_view_set_wrap_mode(gv->tv, GTK_WRAP_NONE);
    gtk_text_view_set_pixels_above_lines(gv->tv, 0);
    gtk_text_view_set_pixels_below_lines(gv->tv, 0);
    PangoFontDescription* font = pango_font_description_from_string("Monospace 10");
    gtk_widget_modify_font(GTK_WIDGET(gv->tv), font);
    pango_font_description_free(font);
    PangoContext* pc = gtk_widget_get_pango_context(GTK_WIDGET(gv->tv));
    PangoFontMetrics* fm = pango_context_get_metrics(pc, pango_context_get_font_description(pc), nullptr);
    // An estimate from the font, in whole pixels and at least 1 because it is a divisor.
    // linesonscreen() replaces it with a measured height.
    gv->lineheight = std::max(1, PANGO_PIXELS(pango_font_metrics_get_ascent(fm) + pango_font_metrics_get_descent(fm)));
    pango_font_metrics_unref(fm);
    gtk_container_add(GTK_CONTAINER(gv->scroll), GTK_WIDGET(gv->tv));
    gtk_widget_show_all(gv->scroll);

    gtk_widget_set_can_focus(gv->scroll, FALSE);
    g_signal_connect_after(gv->scroll, "grab-focus", G_CALLBACK(onfocus), data);
    g_signal_connect(gv->tv, "expose-event", G_CALLBACK(onexpose), data);
    g_signal_connect(gv->tv, "button-press-event", G_CALLBACK(onpress), data);
    g_signal_connect(gv->tv, "button-release-event", G_CALLBACK(onrelease), data);
    g_signal_connect(gv->tv, "key-press-event", G_CALLBACK(onuser), data);
    g_signal_connect(gv->tv, "scroll-event", G_CALLBACK(onuser), data);
    g_signal_connect(gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(gv->scroll)), "button-press-event",
                     G_CALLBACK(onuser), data);
    g_signal_connect(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(gv->scroll)), "value-changed",
                     G_CALLBACK(onscrolled), data);
    // Queues the first sync(). The view's native pointer must be set by now, since both this call
    // and the idle call go through it.
    changed(v);
    return gv->scroll;
  }

  void destroy(TSVVIEW& v) override {
    auto* gv = static_cast<TGTKVIEW*>(v.native);
    if (!gv) return;
    // Queued calls go first, then the widget, and the record last, because signals during the
    // destruction can still look it up. Buffers of documents are left alone: they belong to the
    // documents.
    if (gv->idle) g_source_remove(gv->idle);
    if (gv->settle) g_source_remove(gv->settle);
    gtk_widget_destroy(gv->scroll);
    g_object_unref(gv->scroll);
    delete gv;
    v.native = nullptr;
    v.widget = nullptr;
  }

  void changed(TSVVIEW& v) override {
    auto* gv = static_cast<TGTKVIEW*>(v.native);
    if (!gv || gv->idle) return;
    TSVDOC* d = SV_DOCPTR(v.doc);
    if (!d) return;
    TGTKDOC* g = static_cast<TGTKDOC*>(d->native);
    // Compares all generations the widget shows with those of the model, so that messages which
    // only ask something queue nothing. Keywords need no test of their own, as setting them raises
    // stylegen.
    bool same = gv->doc == d->handle && g && g->buf && g->textgen == d->textgen && g->indicgen == d->indicgen &&
                gv->selgen == d->selgen && gv->scrollgen == d->scrollgen && gv->stylegen == v.stylegen &&
                gv->markgen == d->markgen;
    if (same) return;
    // This priority comes before GTK's own resizing and redrawing, so the next paint already shows
    // the new state. Further changes until then share the one call.
    gv->idle = g_idle_add_full(G_PRIORITY_HIGH_IDLE, onidle, reinterpret_cast<gpointer>(static_cast<intptr_t>(v.handle)),
                               nullptr);
  }

  // Gives -1 while there is no real size yet, and the model then uses its fixed count. Otherwise
  // the first line is measured: 420 pixels at 14 per line give 30. A view lower than one line
  // still counts as 1.
  int64_t linesonscreen(TSVVIEW& v) override {
    auto* gv = static_cast<TGTKVIEW*>(v.native);
    if (!gv || !gtk_widget_get_realized(GTK_WIDGET(gv->tv))) return -1;
    GdkRectangle r;
    gtk_text_view_get_visible_rect(gv->tv, &r);
    if (r.height <= 1) return -1;
    GtkTextIter it;
    gtk_text_buffer_get_start_iter(gtk_text_view_get_buffer(gv->tv), &it);
    gint y = 0, h = 0;
    gtk_text_view_get_line_yrange(gv->tv, &it, &y, &h);
    if (h > 0) gv->lineheight = h;
    return std::max(1, r.height / gv->lineheight);
  }

  // A document that was never shown has no record. A text view still showing the buffer holds its
  // own reference, so it stays usable until the next sync() replaces it.
  void docfreed(TSVDOC& d) override {
    auto* g = static_cast<TGTKDOC*>(d.native);
    if (!g) return;
    if (g->buf) g_object_unref(g->buf);
    delete g;
    d.native = nullptr;
  }
};

TGTKBACKEND BACKEND;

}  // namespace

GdkColor SVG_COLOUR(uint32_t bgr) {
  GdkColor c;
  c.pixel = 0;
  // The factor 257 spreads 8 bits over 16: 0xFF becomes 0xFFFF and 0x80 becomes 0x8080. Red is in
  // the lowest byte.
  c.red = static_cast<guint16>((bgr & 0xFF) * 257);
  c.green = static_cast<guint16>(((bgr >> 8) & 0xFF) * 257);
  c.blue = static_cast<guint16>(((bgr >> 16) & 0xFF) * 257);
  return c;
}

GtkTextIter SVG_ITERAT(TSVDOC& d, TGTKDOC& g, int64_t pos) {
  pos = d.clamppos(pos);
  int64_t line = d.linefrompos(pos);
  int64_t start = d.linestart[static_cast<size_t>(line)];
  int64_t len = d.lineend(line) - start;
  // A position inside the line break falls back to the line end: in "ab\r\n" position 3 becomes
  // offset 2.
  int64_t off = std::min(pos - start, len);
  const char* t = d.text.data() + start;
  int64_t idx = off;
  // GTK wants an index at the start of a character. Clean text can use the offset as it is, unless
  // it points at a UTF-8 continuation byte (binary 10xxxxxx), as offset 1 does in the two bytes C3
  // A9.
  if (!g.clean || (off < len && (static_cast<unsigned char>(t[off]) & 0xC0) == 0x80)) idx = SV_SRC2DISP(t, len, off);
  GtkTextIter it;
  gtk_text_buffer_get_iter_at_line_index(g.buf, &it, static_cast<gint>(line), static_cast<gint>(idx));
  return it;
}

// The way back from SVG_ITERAT, with line and index limited to what the model has, so that an iter
// in the line break gives the line end.
int64_t SVG_POSOF(TSVDOC& d, TGTKDOC& g, const GtkTextIter* it) {
  int64_t line = std::min<int64_t>(gtk_text_iter_get_line(it), d.linecount() - 1);
  int64_t idx = gtk_text_iter_get_line_index(it);
  int64_t start = d.linestart[static_cast<size_t>(line)];
  int64_t len = d.lineend(line) - start;
  if (g.clean) return start + std::min(idx, len);
  return start + SV_DISP2SRC(d.text.data() + start, len, idx);
}

// Has to run before the first SV_NEW: a view made without a back end gets no widget later.
void SV_GTK_INSTALL() { SV_SETBACKEND(&BACKEND); }
