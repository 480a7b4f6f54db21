// The gutter of the source view (line numbers and markers on the text
// view's left border window) and the events the view raises to the kit.
#include <cairo.h>

#include <algorithm>
#include <string>

#include "kit/kit.h"
#include "sview/gtk/svgtk.h"

namespace {

void setcolour(cairo_t* cr, uint32_t bgr) {
  cairo_set_source_rgb(cr, (bgr & 0xFF) / 255.0, ((bgr >> 8) & 0xFF) / 255.0, ((bgr >> 16) & 0xFF) / 255.0);
}

// One marker symbol in the cell (x, y, w, h).
void drawmarker(cairo_t* cr, const TSVMARKERDEF& m, int x, int y, int w, int h) {
  double cx = x + w / 2.0;
  double cy = y + h / 2.0;
  double r = std::max(2.0, std::min(w, h) / 2.0 - 1.5);
  switch (m.symbol) {
    case SC_MARK_FULLRECT:
      setcolour(cr, m.back);
      cairo_rectangle(cr, x, y, w, h);
      cairo_fill(cr);
      return;
    case SC_MARK_ARROW:
      cairo_move_to(cr, cx - r * 0.7, cy - r);
      cairo_line_to(cr, cx + r * 0.9, cy);
      cairo_line_to(cr, cx - r * 0.7, cy + r);
      cairo_close_path(cr);
      break;
    default:  // a circle for the others
      cairo_arc(cr, cx, cy, r, 0, 2 * G_PI);
      break;
  }
  setcolour(cr, m.back);
  cairo_fill_preserve(cr);
  setcolour(cr, m.fore);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
}

}  // namespace

int SVG_GUTTERWIDTH(const TSVVIEW& v) {
  int w = 0;
  for (const auto& m : v.margins) w += m.width;
  return w;
}

gboolean SVG_DRAWGUTTER(TGTKVIEW& gv, GdkEventExpose* ev) {
  TSVVIEW* v = SV_VIEWPTR(gv.view);
  TSVDOC* d = v ? SV_DOCPTR(gv.doc) : nullptr;
  if (!v || !d) return FALSE;
  cairo_t* cr = gdk_cairo_create(ev->window);
  gdk_cairo_rectangle(cr, &ev->area);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, 0.90, 0.90, 0.90);
  cairo_paint(cr);

  PangoLayout* layout = gtk_widget_create_pango_layout(GTK_WIDGET(gv.tv), "");
  gint top = 0;
  gtk_text_view_window_to_buffer_coords(gv.tv, GTK_TEXT_WINDOW_LEFT, 0, ev->area.y, nullptr, &top);
  GtkTextIter it;
  gint ly = 0;
  gtk_text_view_get_line_at_y(gv.tv, &it, top, &ly);
  int64_t count = d->linecount();
  for (;;) {
    int64_t line = gtk_text_iter_get_line(&it);
    gint y = 0, h = 0;
    gtk_text_view_get_line_yrange(gv.tv, &it, &y, &h);
    gint wy = 0;
    gtk_text_view_buffer_to_window_coords(gv.tv, GTK_TEXT_WINDOW_LEFT, 0, y, nullptr, &wy);
    if (wy > ev->area.y + ev->area.height) break;
    uint32_t mask = 0;
    if (line < count) {
      auto m = d->markers.find(line);
      if (m != d->markers.end()) mask = m->second;
    }
    int x = 0;
    for (const auto& mg : v->margins) {
      if (mg.width <= 0) continue;
      if (mg.type == SC_MARGIN_NUMBER) {
        std::string num = std::to_string(line + 1);
        pango_layout_set_text(layout, num.c_str(), -1);
        int tw = 0, th = 0;
        pango_layout_get_pixel_size(layout, &tw, &th);
        cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
        cairo_move_to(cr, x + mg.width - tw - 4, wy + (h - th) / 2);
        pango_cairo_show_layout(cr, layout);
      } else {
        // The highest-numbered marker of the line that the margin shows.
        uint32_t shown = mask & mg.mask;
        for (int k = 31; k >= 0; k--) {
          if (shown & (uint32_t{1} << k)) {
            drawmarker(cr, v->markerdefs[k], x, wy, mg.width, h);
            break;
          }
        }
      }
      x += mg.width;
    }
    // The last line may be empty: forward_line then stops on it and says no.
    if (!gtk_text_iter_forward_line(&it) && gtk_text_iter_get_line(&it) == line) break;
  }
  g_object_unref(layout);
  cairo_destroy(cr);
  return TRUE;
}

void SVG_POSTRIGHTRELEASE(const TSVVIEW& v) { KIT_POST_EVENT(KEV_RIGHTUP, v.hwnd, v.id); }
