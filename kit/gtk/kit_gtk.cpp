// The GTK 2 back end of the kit: windows, simple gadgets, timers, the event
// loop, screenshots and synthetic input.
#include "kit/gtk/kit_gtk.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <set>

#include "kit/gtk/kit_gtk_inner.h"

// The signal handlers for user input return early while this is not 0. Without that, a change the
// kit makes to a widget would come back as if the user had made it.
int KG_APPLYING = 0;
std::unordered_map<int64_t, TGWIN> KGW;
std::unordered_map<int64_t, TGGAD> KGG;

static bool g_installed = false;

// ---------------------------------------------------------------------------
// Helpers.

bool KG_VALID(const std::string& bytes) {
  // The search for a 0 byte matters because GTK takes C strings, which would end at it.
  return g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr) &&
         bytes.find('\0') == std::string::npos;
}

// Text that is not valid UTF-8 is taken as Latin-1 as a whole, so byte E9 becomes C3 A9 and a 0
// byte a blank. Each source byte then yields exactly one character, which the caret arithmetic of
// lossy editors depends on.
std::string KG_UTF8(const std::string& bytes, bool lines) {
  std::string out;
  if (KG_VALID(bytes)) {
    out = bytes;
  } else {
    out.reserve(bytes.size() + 16);
    for (unsigned char c : bytes) {
      if (c == 0) {
        out += ' ';
      } else if (c < 0x80) {
        out += static_cast<char>(c);
      } else {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
  }
  // With lines set, CR LF and a lone CR both become LF: "a\r\nb\rc" ends up as three lines.
  if (lines && out.find('\r') != std::string::npos) {
    std::string t;
    t.reserve(out.size());
    for (size_t i = 0; i < out.size(); i++) {
      if (out[i] == '\r') {
        t += '\n';
        if (i + 1 < out.size() && out[i + 1] == '\n') i++;
      } else {
        t += out[i];
      }
    }
    out.swap(t);
  }
  return out;
}

// Ids travel as the signals' user data inside the pointer value itself, so nothing has to be
// allocated or freed per handler. KG_OF is the inverse.
gpointer KG_ID(int64_t id) { return reinterpret_cast<gpointer>(static_cast<intptr_t>(id)); }
int64_t KG_OF(gpointer p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }

// An entry can exist and still have no widget, as for a host gadget without a native one, so
// callers also have to test outer.
TGGAD* KG_FIND(int64_t id) {
  auto it = KGG.find(id);
  return it == KGG.end() ? nullptr : &it->second;
}

static std::unordered_map<int64_t, GdkPixbuf*> g_pixbufs;

// Decodes a picture once and keeps it. A failed decoding is cached as null too, so it is reported
// once and not tried again. The cache holds the reference; callers only borrow the result.
GdkPixbuf* KG_PIXBUF(int64_t image) {
  if (image == 0) return nullptr;
  auto c = g_pixbufs.find(image);
  if (c != g_pixbufs.end()) return c->second;
  auto it = KM.images.find(image);
  if (it == KM.images.end()) return nullptr;
  GError* err = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("bmp", &err);
  GdkPixbuf* pb = nullptr;
  if (loader) {
    if (gdk_pixbuf_loader_write(loader, it->second.data, static_cast<gsize>(it->second.length), &err) &&
        gdk_pixbuf_loader_close(loader, &err)) {
      pb = gdk_pixbuf_loader_get_pixbuf(loader);
      // The loader owns the pixbuf, so a reference of our own is needed to keep it past the unref
      // of the loader.
      if (pb) g_object_ref(pb);
    } else {
      // A loader has to be closed before its last reference goes, even when writing to it failed.
      gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
  }
  if (err) {
    KIT_DIAG("image", "BMP picture not decoded, length", it->second.length);
    g_error_free(err);
  }
  g_pixbufs[image] = pb;
  return pb;
}

static std::set<std::string> g_families;

// The installed families are listed at the first question and compared in lower case. "monospace"
// is added by hand because it is a generic alias that need not be listed; it also keeps the set
// from staying empty and being rebuilt at every call.
static bool FAMILY_INSTALLED(const std::string& name) {
  if (g_families.empty()) {
    PangoContext* ctx = gdk_pango_context_get();
    PangoFontFamily** fams = nullptr;
    int n = 0;
    pango_context_list_families(ctx, &fams, &n);
    for (int i = 0; i < n; i++) {
      std::string f = pango_font_family_get_name(fams[i]);
      std::transform(f.begin(), f.end(), f.begin(), ::tolower);
      g_families.insert(f);
    }
    g_free(fams);
    g_object_unref(ctx);
    g_families.insert("monospace");
  }
  std::string l = name;
  std::transform(l.begin(), l.end(), l.begin(), ::tolower);
  return g_families.count(l) != 0;
}

static std::unordered_map<int64_t, PangoFontDescription*> g_fonts;

// Builds a font description on first use and keeps it, so callers must not free the result. Null,
// for font 0 or an unknown one, makes gtk_widget_modify_font return to the default font.
PangoFontDescription* KG_FONT(int64_t font) {
  if (font == 0) return nullptr;
  auto c = g_fonts.find(font);
  if (c != g_fonts.end()) return c->second;
  auto it = KM.fonts.find(font);
  if (it == KM.fonts.end()) return nullptr;
  PangoFontDescription* d = pango_font_description_new();
  std::string fam = FAMILY_INSTALLED(it->second.name) ? it->second.name : std::string("Monospace");
  pango_font_description_set_family(d, fam.c_str());
  // Pango counts in 1/1024 point, so size 10 is passed as 10240. Sizes below 1 are raised to 1.
  pango_font_description_set_size(d, std::max(1, it->second.size) * PANGO_SCALE);
  if (it->second.style & 1) pango_font_description_set_weight(d, PANGO_WEIGHT_BOLD);
  if (it->second.style & 2) pango_font_description_set_style(d, PANGO_STYLE_ITALIC);
  g_fonts[font] = d;
  return d;
}

// Picks the visible window with the lowest seq. When none is visible, best stays 0 and the lookup
// below fails, giving null.
GtkWindow* KG_PARENT() {
  int64_t best = 0, seq = 0;
  for (auto& [h, w] : KM.wins) {
    if (w.visible && (best == 0 || w.seq < seq)) {
      best = h;
      seq = w.seq;
    }
  }
  auto it = KGW.find(best);
  return it == KGW.end() ? nullptr : GTK_WINDOW(it->second.top);
}

// A GtkFixed that asks for no size of its own, so that a window can be made
// smaller than the gadgets it holds.
static void NO_REQUEST(GtkWidget*, GtkRequisition* req, gpointer) {
  req->width = 1;
  req->height = 1;
}

// The handler is connected after the default one: GtkFixed first works out a size from its
// children, then NO_REQUEST overwrites it. Connected the usual way, it would have its values
// replaced or depend on handler order.
static GtkWidget* NEW_FIXED() {
  GtkWidget* f = gtk_fixed_new();
  g_signal_connect_after(f, "size-request", G_CALLBACK(NO_REQUEST), nullptr);
  return f;
}

// ---------------------------------------------------------------------------
// Windows.

static gboolean ON_DELETE(GtkWidget*, GdkEvent*, gpointer data) {
  KIT_QUEUE(KEV_CLOSE, KG_OF(data), 0);
  // TRUE stops GTK from destroying the window by itself. The model only gets a queued close event,
  // and the widget goes when WIN_CLOSE is called.
  return TRUE;
}

static gboolean ON_CONFIGURE(GtkWidget* top, GdkEventConfigure* ev, gpointer data) {
  int64_t hwnd = KG_OF(data);
  int x = 0, y = 0;
  // The position is asked from GTK rather than taken from the event, as it is the counterpart of
  // the gtk_window_move used in WIN_GEOM. Returning FALSE lets GTK go on with its own layout of
  // the window.
  gtk_window_get_position(GTK_WINDOW(top), &x, &y);
  KIT_WIN_MOVED(hwnd, x, y, ev->width, ev->height);
  return FALSE;
}

static gboolean ON_KEY(GtkWidget*, GdkEventKey* ev, gpointer data) {
  int64_t hwnd = KG_OF(data);
  int mask = 0;
  if (ev->state & GDK_SHIFT_MASK) mask |= KMOD_SHIFT;
  if (ev->state & GDK_CONTROL_MASK) mask |= KMOD_CTRL;
  if (ev->state & GDK_MOD1_MASK) mask |= KMOD_ALT;
  // The key is reduced to lower case and Shift is reported in the mask, so Shift+A arrives as "a"
  // with KMOD_SHIFT. A TRUE result keeps the key from the focused gadget.
  int key = static_cast<int>(gdk_keyval_to_lower(ev->keyval));
  return KIT_USER_KEY(hwnd, mask, key) ? TRUE : FALSE;
}

// A window of fixed size is one whose smallest and largest sizes are equal. The limits hold the
// old size, so they must be renewed whenever w or h changes.
static void APPLY_HINTS(TKWIN& w, TGWIN& gw) {
  if (w.flags & KW_FIXED) {
    GdkGeometry geo{};
    geo.min_width = geo.max_width = w.w;
    geo.min_height = geo.max_height = w.h;
    gtk_window_set_geometry_hints(GTK_WINDOW(gw.top), nullptr, &geo,
                                  static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  }
}

static void WIN_OPEN(TKWIN& w) {
  APPLY a;
  TGWIN gw;
  gw.top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gw.fixed = NEW_FIXED();
  gtk_container_add(GTK_CONTAINER(gw.top), gw.fixed);
  gtk_window_set_title(GTK_WINDOW(gw.top), KG_UTF8(w.title).c_str());
  gtk_window_set_default_size(GTK_WINDOW(gw.top), w.w, w.h);
  APPLY_HINTS(w, gw);
  if (w.flags & KW_CENTER) gtk_window_set_position(GTK_WINDOW(gw.top), GTK_WIN_POS_CENTER);
  else gtk_window_move(GTK_WINDOW(gw.top), w.x, w.y);
  g_signal_connect(gw.top, "delete-event", G_CALLBACK(ON_DELETE), KG_ID(w.hwnd));
  g_signal_connect(gw.top, "configure-event", G_CALLBACK(ON_CONFIGURE), KG_ID(w.hwnd));
  g_signal_connect(gw.top, "key-press-event", G_CALLBACK(ON_KEY), KG_ID(w.hwnd));
  // gtk_widget_show does not reach children, so the container is shown by itself. The window may
  // stay hidden until WIN_SHOW without losing its contents.
  gtk_widget_show(gw.fixed);
  KGW[w.hwnd] = gw;
  if (w.visible) gtk_widget_show(gw.top);
}

// Destroying the top-level window destroys the widgets in it as well, while their KGG entries
// remain. Gadgets therefore have to go through GAD_FREE before their window is closed.
static void WIN_CLOSE(TKWIN& w) {
  auto it = KGW.find(w.hwnd);
  if (it == KGW.end()) return;
  APPLY a;
  gtk_widget_destroy(it->second.top);
  KGW.erase(it);
}

static void WIN_SHOW(TKWIN& w) {
  auto it = KGW.find(w.hwnd);
  if (it == KGW.end()) return;
  APPLY a;
  // gtk_window_present also raises a window that is already visible, so showing it again brings it
  // to the front.
  if (w.visible) gtk_window_present(GTK_WINDOW(it->second.top));
  else gtk_widget_hide(it->second.top);
}

static void WIN_TITLE(TKWIN& w) {
  auto it = KGW.find(w.hwnd);
  if (it == KGW.end()) return;
  gtk_window_set_title(GTK_WINDOW(it->second.top), KG_UTF8(w.title).c_str());
}

static void WIN_GEOM(TKWIN& w) {
  auto it = KGW.find(w.hwnd);
  if (it == KGW.end()) return;
  APPLY a;
  // The limits come before the resize, since the old ones would hold a fixed window at its former
  // size.
  APPLY_HINTS(w, it->second);
  gtk_window_move(GTK_WINDOW(it->second.top), w.x, w.y);
  gtk_window_resize(GTK_WINDOW(it->second.top), w.w, w.h);
}

// Measures the window manager's decoration as the distance from the outer frame to the client
// area: a frame top at 100 and an origin at 124 give a caption of 24. Both results are 0 while the
// window has no GDK window.
static void CAPTION(TKWIN& w, int& caption, int& border) {
  caption = border = 0;
  auto it = KGW.find(w.hwnd);
  if (it == KGW.end()) return;
  GdkWindow* gw = it->second.top->window;
  if (!gw) return;
  GdkRectangle frame;
  gdk_window_get_frame_extents(gw, &frame);
  int ox = 0, oy = 0;
  gdk_window_get_origin(gw, &ox, &oy);
  caption = std::max(0, oy - frame.y);
  border = std::max(0, ox - frame.x);
}

static bool MOUSE(int& x, int& y) {
  GdkDisplay* d = gdk_display_get_default();
  if (!d) return false;
  gdk_display_get_pointer(d, nullptr, &x, &y, nullptr);
  return true;
}

// ---------------------------------------------------------------------------
// Simple gadgets' signals.

static void ON_CLICKED(GtkWidget*, gpointer data) {
  if (KG_APPLYING) return;
  KIT_USER_CLICK(KG_OF(data));
}

static void ON_TOGGLED(GtkToggleButton* b, gpointer data) {
  if (KG_APPLYING) return;
  int64_t id = KG_OF(data);
  auto it = KM.gads.find(id);
  if (it == KM.gads.end()) return;
  bool active = gtk_toggle_button_get_active(b);
  // Choosing one radio button makes two of them emit "toggled", the one going off and the one
  // going on. Only the latter counts as the click.
  if (it->second->kind == KG_OPTION && !active) return;   // the other half of a switch
  // When the widget already agrees with the model there is nothing to report.
  if ((it->second->state != 0) == active) return;
  KIT_USER_CLICK(id);
}

// Only a plain press of the left button counts; the extra double-click event has another type.
// FALSE lets the event travel on to other handlers.
static gboolean ON_PRESS_CLICK(GtkWidget*, GdkEventButton* ev, gpointer data) {
  if (KG_APPLYING || ev->type != GDK_BUTTON_PRESS || ev->button != 1) return FALSE;
  KIT_USER_CLICK(KG_OF(data));
  return FALSE;
}

static void ON_ENTRY(GtkEditable* e, gpointer data) {
  if (KG_APPLYING) return;
  KIT_USER_TEXT(KG_OF(data), gtk_entry_get_text(GTK_ENTRY(e)));
}

static void ON_SPIN(GtkSpinButton* s, gpointer data) {
  if (KG_APPLYING) return;
  KIT_USER_SELECT(KG_OF(data), static_cast<int64_t>(gtk_spin_button_get_value(s)));
}

static void ON_COMBO(GtkComboBox* c, gpointer data) {
  if (KG_APPLYING) return;
  KIT_USER_SELECT(KG_OF(data), gtk_combo_box_get_active(c));
}

static void ON_PAGE(GtkNotebook*, gpointer, guint page, gpointer data) {
  if (KG_APPLYING) return;
  // The page comes from the signal's argument because the notebook still has the old page as
  // current while this handler runs.
  KIT_USER_SELECT(KG_OF(data), static_cast<int64_t>(page));
}

static gboolean ON_FOCUS(GtkWidget*, GdkEventFocus*, gpointer data) {
  if (!KG_APPLYING) KM.focus = KG_OF(data);
  return FALSE;
}

// Byte offset in the model text of a character offset in the buffer.
static int64_t EDITOR_BYTES(TGGAD& w, const std::string& text, int chars) {
  // Lossy text shows one character per model byte, so the two offsets are equal. In valid UTF-8
  // they differ: after "aé" the character offset is 2 and the byte offset 3.
  if (w.lossy) return std::min<int64_t>(chars, static_cast<int64_t>(text.size()));
  const char* p = g_utf8_offset_to_pointer(text.c_str(), chars);
  return std::min<int64_t>(p - text.c_str(), static_cast<int64_t>(text.size()));
}

// Copies the editor's text and caret from the widget into the model after a user change. Both are
// read in one go, so the caret always belongs to the text it is passed with.
static void EDITOR_PULL(int64_t id) {
  TGGAD* w = KG_FIND(id);
  if (!w || !w->buffer) return;
  auto it = KM.gads.find(id);
  if (it == KM.gads.end()) return;
  GtkTextIter a, b, c;
  gtk_text_buffer_get_bounds(w->buffer, &a, &b);
  gtk_text_buffer_get_iter_at_mark(w->buffer, &c, gtk_text_buffer_get_insert(w->buffer));
  int chars = gtk_text_iter_get_offset(&c);
  // Writing lossy text back would replace an original byte such as E9 by the two bytes C3 A9.
  if (w->lossy) {
    // The shown text is the model's bytes through Latin-1: only the caret moves.
    it->second->caret = std::min<int64_t>(chars, static_cast<int64_t>(it->second->text.size()));
    return;
  }
  gchar* t = gtk_text_buffer_get_text(w->buffer, &a, &b, TRUE);
  std::string text = t;
  g_free(t);
  KIT_EDITOR_USER(id, text, EDITOR_BYTES(*w, text, chars));
}

static void ON_BUFFER(GtkTextBuffer*, gpointer data) {
  if (!KG_APPLYING) EDITOR_PULL(KG_OF(data));
}

static void ON_MARK(GtkTextBuffer* buf, GtkTextIter*, GtkTextMark* mark, gpointer data) {
  // The signal comes for every mark, including the selection's other end; only the insertion mark
  // is the caret.
  if (!KG_APPLYING && mark == gtk_text_buffer_get_insert(buf)) EDITOR_PULL(KG_OF(data));
}

// A host's widget belongs to other code, which may destroy it at any time. Clearing the pointers
// makes later calls of GAD_UPDATE stop at their test of outer instead of using a dead widget.
static void ON_HOST_DESTROY(GtkWidget*, gpointer data) {
  int64_t id = KG_OF(data);
  TGGAD* w = KG_FIND(id);
  if (w) w->outer = w->inner = nullptr;
  auto it = KM.gads.find(id);
  if (it != KM.gads.end()) it->second->native = nullptr;
}

// Tab labels and list views take a gadget's font as their own.
static void APPLY_FONT(TKGAD& g, TGGAD& w) {
  PangoFontDescription* f = KG_FONT(g.font);
  // On a panel the font goes to the tab labels alone; gadgets on its pages have fonts of their
  // own.
  if (g.kind == KG_PANEL) {
    for (GtkWidget* t : w.tabs) gtk_widget_modify_font(t, f);
    return;
  }
  if (w.label) gtk_widget_modify_font(w.label, f);
  if (w.inner) gtk_widget_modify_font(w.inner, f);
  for (GtkWidget* l : w.fields) gtk_widget_modify_font(l, f);
  if (g.kind == KG_TREEVIEW || g.kind == KG_LISTVIEW || g.kind == KG_LISTBOX) {
    // Column widths were measured with the previous font and are computed again.
    if (w.inner) gtk_tree_view_columns_autosize(GTK_TREE_VIEW(w.inner));
  }
}

static void SET_TIP(TKGAD& g, TGGAD& w) {
  if (!w.outer) return;
  // An empty tip switches the tooltip off.
  if (g.tip.empty()) gtk_widget_set_has_tooltip(w.outer, FALSE);
  else gtk_widget_set_tooltip_text(w.outer, KG_UTF8(g.tip, true).c_str());
}

static void SET_IMAGE(TKGAD& g, TGGAD& w) {
  if (!w.image) return;
  GdkPixbuf* pb = KG_PIXBUF(g.image);
  if (pb) gtk_image_set_from_pixbuf(GTK_IMAGE(w.image), pb);
  else gtk_image_clear(GTK_IMAGE(w.image));
}

// The edges are right-hand positions counted from the left, and the widths are their differences:
// edges 100 and 250 give 100 and 150. The last field ignores its edge and takes the remaining
// space.
static void STATUS_FIELDS(TKGAD& g, TGGAD& w) {
  int left = 0;
  for (size_t i = 0; i < w.fboxes.size(); i++) {
    bool last = i + 1 == w.fboxes.size();
    int right = last ? -1 : g.edges[i];
    int width = last ? -1 : std::max(1, right - left);
    gtk_widget_set_size_request(w.fboxes[i], width, -1);
    if (!last) left = right;
  }
}

// The widget's field count is what gets checked, so ftext and ftip must have at least as many
// entries.
static void SB_FIELD(TKGAD& g, int field) {
  TGGAD* w = KG_FIND(g.id);
  if (!w || field < 0 || field >= static_cast<int>(w->fields.size())) return;
  gtk_label_set_text(GTK_LABEL(w->fields[field]), KG_UTF8(g.ftext[field]).c_str());
  if (g.ftip[field].empty()) gtk_widget_set_has_tooltip(w->fboxes[field], FALSE);
  else gtk_widget_set_tooltip_text(w->fboxes[field], KG_UTF8(g.ftip[field], true).c_str());
}

// The GtkFixed a gadget is placed in.
static GtkWidget* CONTAINER_OF(TKGAD& g) {
  // A gadget on a panel goes into the page's own container, which requires that PAGE_ADD has
  // already made that page. Otherwise the gadget lands directly in the window.
  if (g.panel != 0) {
    TGGAD* p = KG_FIND(g.panel);
    if (p && g.page >= 0 && g.page < static_cast<int64_t>(p->pages.size())) return p->pages[g.page];
  }
  auto it = KGW.find(g.hwnd);
  return it == KGW.end() ? nullptr : it->second.fixed;
}

static GtkWidget* NEW_LABEL(const std::string& text) {
  GtkWidget* l = gtk_label_new(KG_UTF8(text, true).c_str());
  gtk_misc_set_alignment(GTK_MISC(l), 0.0f, 0.5f);
  return l;
}

static void SET_TEXT(TKGAD& g, TGGAD& w);
static void SET_STATE(TKGAD& g, TGGAD& w);

// Creates the widget for a model gadget in three stages: build it by kind, record it in KGG and
// place it, then apply text, state, image, tip and font through the same setters that later
// updates use. The APPLY at the top covers all of it, because setting the initial values already
// emits signals.
static void GAD_MAKE(TKGAD& g) {
  APPLY a;
  TGGAD w;
  gpointer id = KG_ID(g.id);
  switch (g.kind) {
    case KG_BUTTON:
      w.outer = w.inner = gtk_button_new_with_label(KG_UTF8(g.text).c_str());
      g_signal_connect(w.inner, "clicked", G_CALLBACK(ON_CLICKED), id);
      break;
    case KG_BUTTONIMAGE:
      w.outer = w.inner = gtk_button_new();
      w.image = gtk_image_new();
      gtk_container_add(GTK_CONTAINER(w.inner), w.image);
      g_signal_connect(w.inner, "clicked", G_CALLBACK(ON_CLICKED), id);
      break;
    case KG_TEXT:
    case KG_TEXTCLICK:
      // A GtkLabel has no window of its own and cannot receive button presses, so an event box
      // around it does. Keeping the box's window invisible leaves the background as it was.
      w.outer = gtk_event_box_new();
      gtk_event_box_set_visible_window(GTK_EVENT_BOX(w.outer), FALSE);
      w.inner = w.label = NEW_LABEL(g.text);
      gtk_container_add(GTK_CONTAINER(w.outer), w.label);
      if (g.kind == KG_TEXTCLICK) {
        gtk_widget_add_events(w.outer, GDK_BUTTON_PRESS_MASK);
        g_signal_connect(w.outer, "button-press-event", G_CALLBACK(ON_PRESS_CLICK), id);
      }
      break;
    case KG_STRING:
      w.outer = w.inner = gtk_entry_new();
      gtk_entry_set_text(GTK_ENTRY(w.inner), KG_UTF8(g.text).c_str());
      g_signal_connect(w.inner, "changed", G_CALLBACK(ON_ENTRY), id);
      break;
    case KG_SPIN: {
      // The page size of 0 matters: a GTK adjustment stops at its upper limit minus the page size,
      // so any other value would put smax out of reach.
      GtkObject* adj = gtk_adjustment_new(static_cast<double>(g.state), static_cast<double>(g.smin),
                                          static_cast<double>(g.smax), 1, 10, 0);
      w.outer = w.inner = gtk_spin_button_new(GTK_ADJUSTMENT(adj), 1, 0);
      gtk_spin_button_set_wrap(GTK_SPIN_BUTTON(w.inner), FALSE);
      gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(w.inner), TRUE);
      g_signal_connect(w.inner, "value-changed", G_CALLBACK(ON_SPIN), id);
      break;
    }
    case KG_CHECKBOX:
      w.outer = w.inner = gtk_check_button_new_with_label(KG_UTF8(g.text).c_str());
      g_signal_connect(w.inner, "toggled", G_CALLBACK(ON_TOGGLED), id);
      break;
    case KG_OPTION: {
      // GTK groups radio buttons through an existing member. The first one made for a group number
      // starts a new group, and each later one joins by way of any mate that already has a widget.
      GtkWidget* mate = nullptr;
      for (auto& [oid, o] : KM.gads) {
        if (oid != g.id && o->kind == KG_OPTION && o->group == g.group) {
          TGGAD* ow = KG_FIND(oid);
          if (ow && ow->inner) {
            mate = ow->inner;
            break;
          }
        }
      }
      w.outer = w.inner = mate ? gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(mate),
                                                                            KG_UTF8(g.text).c_str())
                               : gtk_radio_button_new_with_label(nullptr, KG_UTF8(g.text).c_str());
      g_signal_connect(w.inner, "toggled", G_CALLBACK(ON_TOGGLED), id);
      break;
    }
    case KG_GROUP:
      w.outer = w.inner = gtk_frame_new(KG_UTF8(g.text).c_str());
      break;
    case KG_LISTBOX:
      KG_MAKE_LISTBOX(g, w);
      break;
    case KG_COMBOBOX:
      w.outer = w.inner = gtk_combo_box_text_new();
      for (auto& s : g.items) gtk_combo_box_append_text(GTK_COMBO_BOX(w.inner), KG_UTF8(s).c_str());
      g_signal_connect(w.inner, "changed", G_CALLBACK(ON_COMBO), id);
      break;
    case KG_LISTVIEW:
      KG_MAKE_LIST(g, w);
      break;
    case KG_TREEVIEW:
      KG_MAKE_TREE(g, w);
      break;
    case KG_PANEL:
      w.outer = w.inner = gtk_notebook_new();
      gtk_notebook_set_scrollable(GTK_NOTEBOOK(w.inner), TRUE);
      g_signal_connect(w.inner, "switch-page", G_CALLBACK(ON_PAGE), id);
      break;
    case KG_STATUSBAR: {
      w.outer = gtk_hbox_new(FALSE, 0);
      for (size_t i = 0; i < g.edges.size(); i++) {
        GtkWidget* frame = gtk_frame_new(nullptr);
        gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
        GtkWidget* box = gtk_event_box_new();
        GtkWidget* l = NEW_LABEL("");
        gtk_label_set_ellipsize(GTK_LABEL(l), PANGO_ELLIPSIZE_END);
        gtk_misc_set_padding(GTK_MISC(l), 2, 0);
        gtk_container_add(GTK_CONTAINER(box), l);
        gtk_container_add(GTK_CONTAINER(frame), box);
        bool last = i + 1 == g.edges.size();
        // Only the last field expands, so it absorbs changes in the width of the bar.
        gtk_box_pack_start(GTK_BOX(w.outer), frame, last, last, 0);
        w.fields.push_back(l);
        // The frame is stored rather than the event box, so widths and tips set later apply to the
        // whole field.
        w.fboxes.push_back(frame);
      }
      STATUS_FIELDS(g, w);
      break;
    }
    case KG_IMAGE:
      w.outer = gtk_event_box_new();
      gtk_event_box_set_visible_window(GTK_EVENT_BOX(w.outer), FALSE);
      w.image = w.inner = gtk_image_new();
      gtk_container_add(GTK_CONTAINER(w.outer), w.image);
      gtk_widget_add_events(w.outer, GDK_BUTTON_PRESS_MASK);
      g_signal_connect(w.outer, "button-press-event", G_CALLBACK(ON_PRESS_CLICK), id);
      break;
    case KG_EDITOR: {
      w.outer = gtk_scrolled_window_new(nullptr, nullptr);
      gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(w.outer), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
      gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(w.outer), GTK_SHADOW_IN);
      w.inner = gtk_text_view_new();
      w.buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w.inner));
      gtk_container_add(GTK_CONTAINER(w.outer), w.inner);
      g_signal_connect(w.buffer, "changed", G_CALLBACK(ON_BUFFER), id);
      g_signal_connect(w.buffer, "mark-set", G_CALLBACK(ON_MARK), id);
      break;
    }
    case KG_HOST:
      // The widget is supplied from outside. The reference taken here keeps its memory valid until
      // GAD_FREE, and the destroy handler reports when its owner ends it earlier.
      if (g.native) {
        w.outer = w.inner = GTK_WIDGET(g.native);
        g_object_ref(w.outer);
        g_signal_connect(w.outer, "destroy", G_CALLBACK(ON_HOST_DESTROY), id);
      }
      break;
    default:
      break;
  }
  // A gadget without a widget still gets its entry, so that lookups by id succeed; updates then
  // skip it because outer is null.
  if (!w.outer) {
    KGG[g.id] = w;
    return;
  }
  if (w.inner && g.kind != KG_HOST) {
    g_signal_connect(w.inner, "focus-in-event", G_CALLBACK(ON_FOCUS), id);
  }
  w.container = CONTAINER_OF(g);
  KGG[g.id] = w;
  // The map now holds a copy, so further changes have to go to ww; anything written to w would be
  // lost.
  TGGAD& ww = KGG[g.id];
  if (ww.container) {
    // A host's widget may still sit in another container and has to be moved over. Reparenting
    // carries no coordinates, which is why gtk_fixed_move follows in both cases.
    if (gtk_widget_get_parent(ww.outer)) gtk_widget_reparent(ww.outer, ww.container);
    else gtk_fixed_put(GTK_FIXED(ww.container), ww.outer, g.x, g.y);
    gtk_fixed_move(GTK_FIXED(ww.container), ww.outer, g.x, g.y);
  }
  // Sizes are raised to 1 because GTK reads -1 as the widget's natural size.
  gtk_widget_set_size_request(ww.outer, std::max(1, g.w), std::max(1, g.h));
  SET_TEXT(g, ww);
  SET_STATE(g, ww);
  SET_IMAGE(g, ww);
  SET_TIP(g, ww);
  if (g.font) APPLY_FONT(g, ww);
  if (!g.enabled) gtk_widget_set_sensitive(ww.outer, FALSE);
  if (g.kind == KG_HOST) {
    // A host is shown alone, leaving the visibility of its children to the code that built it. The
    // kit's own widgets have inner parts nobody else would show, hence gtk_widget_show_all.
    if (!g.hidden) gtk_widget_show(ww.outer);
  } else if (!g.hidden) {
    gtk_widget_show_all(ww.outer);
  }
  if (g.kind == KG_EDITOR) {
    gtk_text_view_set_editable(GTK_TEXT_VIEW(ww.inner), g.readonly ? FALSE : TRUE);
  }
  if (g.kind == KG_STATUSBAR) {
    for (size_t i = 0; i < g.edges.size(); i++) SB_FIELD(g, static_cast<int>(i));
  }
}

// Releases the native side of a gadget. A host is detached and given back by dropping the
// reference taken in GAD_MAKE, not destroyed; other widgets are destroyed here. The KGG entry is
// erased last because w refers to it throughout.
static void GAD_FREE(TKGAD& g) {
  auto it = KGG.find(g.id);
  if (it == KGG.end()) return;
  APPLY a;
  TGGAD& w = it->second;
  if (g.kind == KG_HOST) {
    if (w.outer) {
      // The handler is disconnected first, so that a destruction set off by the removal or the
      // unref does not call back into an entry that is about to go.
      g_signal_handlers_disconnect_by_func(w.outer, reinterpret_cast<gpointer>(ON_HOST_DESTROY), KG_ID(g.id));
      GtkWidget* parent = gtk_widget_get_parent(w.outer);
      if (parent) gtk_container_remove(GTK_CONTAINER(parent), w.outer);
      g_object_unref(w.outer);
    }
  } else if (w.outer) {
    gtk_widget_destroy(w.outer);
  }
  KG_FREE_TREE(w);
  if (w.lstore) g_object_unref(w.lstore);
  KGG.erase(it);
}

static void SET_TEXT(TKGAD& g, TGGAD& w) {
  switch (g.kind) {
    case KG_BUTTON:
    case KG_CHECKBOX:
    case KG_OPTION:
      gtk_button_set_label(GTK_BUTTON(w.inner), KG_UTF8(g.text).c_str());
      break;
    case KG_TEXT:
    case KG_TEXTCLICK:
      gtk_label_set_text(GTK_LABEL(w.label), KG_UTF8(g.text, true).c_str());
      break;
    case KG_STRING: {
      std::string t = KG_UTF8(g.text);
      // Setting a text that is already there would move the user's caret, so equal text is left
      // alone.
      if (t != gtk_entry_get_text(GTK_ENTRY(w.inner))) gtk_entry_set_text(GTK_ENTRY(w.inner), t.c_str());
      break;
    }
    case KG_GROUP:
      gtk_frame_set_label(GTK_FRAME(w.inner), KG_UTF8(g.text).c_str());
      break;
    case KG_EDITOR: {
      // This has to be settled before the caret is placed, as it decides how the byte offset is
      // converted.
      w.lossy = !KG_VALID(g.text);
      // Unlike in labels, line ends are not rewritten: turning CR LF into one character would
      // shift the caret's offsets against the model text.
      std::string t = KG_UTF8(g.text);
      GtkTextIter a, b;
      gtk_text_buffer_get_bounds(w.buffer, &a, &b);
      gchar* cur = gtk_text_buffer_get_text(w.buffer, &a, &b, TRUE);
      bool same = t == cur;
      g_free(cur);
      if (!same) {
        // Appended text is inserted at the end, the rest replaced.
        gtk_text_buffer_get_bounds(w.buffer, &a, &b);
        int n = gtk_text_iter_get_offset(&b);
        gchar* head = gtk_text_buffer_get_text(w.buffer, &a, &b, TRUE);
        std::string hs = head;
        g_free(head);
        // A log that grows from "ab" to "abcd" only has "cd" inserted, which leaves the existing
        // text and the scroll position in place. Anything that does not start with the old text
        // replaces the whole buffer.
        if (n > 0 && t.size() > hs.size() && t.compare(0, hs.size(), hs) == 0) {
          gtk_text_buffer_insert(w.buffer, &b, t.c_str() + hs.size(), static_cast<gint>(t.size() - hs.size()));
        } else {
          gtk_text_buffer_set_text(w.buffer, t.c_str(), static_cast<gint>(t.size()));
        }
      }
      GtkTextIter c;
      // The model keeps the caret as a byte offset and GTK wants characters. The limit of the
      // text's length keeps a caret beyond the end from reading past it.
      int chars = w.lossy ? static_cast<int>(g.caret)
                          : static_cast<int>(g_utf8_strlen(t.c_str(), std::min<int64_t>(g.caret, t.size())));
      gtk_text_buffer_get_iter_at_offset(w.buffer, &c, chars);
      gtk_text_buffer_place_cursor(w.buffer, &c);
      // A caret at the end of the text is scrolled into view, so an appended log follows its
      // newest line.
      if (g.caret >= static_cast<int64_t>(g.text.size()) && g.caret > 0) {
        gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(w.inner), gtk_text_buffer_get_insert(w.buffer));
      }
      break;
    }
    default:
      break;
  }
}

static void SET_STATE(TKGAD& g, TGGAD& w) {
  switch (g.kind) {
    case KG_CHECKBOX:
    case KG_OPTION:
      // A radio button cannot be switched off on its own; it goes off when another of its group is
      // switched on. A state of 0 is therefore passed on for check boxes only.
      if (g.kind == KG_CHECKBOX || g.state)
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.inner), g.state ? TRUE : FALSE);
      break;
    case KG_SPIN:
      // The range comes before the value, since GTK clamps the value to whatever range is in
      // force.
      gtk_spin_button_set_range(GTK_SPIN_BUTTON(w.inner), static_cast<double>(g.smin), static_cast<double>(g.smax));
      gtk_spin_button_set_value(GTK_SPIN_BUTTON(w.inner), static_cast<double>(g.state));
      break;
    case KG_COMBOBOX:
      gtk_combo_box_set_active(GTK_COMBO_BOX(w.inner), static_cast<gint>(g.state));
      break;
    case KG_LISTBOX:
      KG_LISTBOX_STATE(g, w);
      break;
    case KG_PANEL:
      if (g.state >= 0 && g.state < static_cast<int64_t>(w.pages.size()))
        gtk_notebook_set_current_page(GTK_NOTEBOOK(w.inner), static_cast<gint>(g.state));
      break;
    default:
      break;
  }
}

// Brings one aspect of an existing widget into line with the model, chosen by what. A gadget
// without a widget is skipped, and the APPLY keeps the resulting signals from being taken for user
// input.
static void GAD_UPDATE(TKGAD& g, int what) {
  TGGAD* wp = KG_FIND(g.id);
  if (!wp || !wp->outer) return;
  TGGAD& w = *wp;
  APPLY a;
  switch (what) {
    case KU_TEXT:
      SET_TEXT(g, w);
      break;
    case KU_STATE:
    case KU_RANGE:
      SET_STATE(g, w);
      break;
    case KU_ENABLE:
      gtk_widget_set_sensitive(w.outer, g.enabled ? TRUE : FALSE);
      break;
    case KU_HIDE:
      if (g.hidden) gtk_widget_hide(w.outer);
      else gtk_widget_show(w.outer);
      break;
    case KU_GEOM:
      if (w.container) gtk_fixed_move(GTK_FIXED(w.container), w.outer, g.x, g.y);
      gtk_widget_set_size_request(w.outer, std::max(1, g.w), std::max(1, g.h));
      break;
    case KU_FONT:
      APPLY_FONT(g, w);
      break;
    case KU_TIP:
      SET_TIP(g, w);
      break;
    case KU_ITEMS:
      if (g.kind == KG_COMBOBOX) {
        GtkListStore* m = GTK_LIST_STORE(gtk_combo_box_get_model(GTK_COMBO_BOX(w.inner)));
        gtk_list_store_clear(m);
        for (auto& s : g.items) gtk_combo_box_append_text(GTK_COMBO_BOX(w.inner), KG_UTF8(s).c_str());
        // Clearing the list also drops the selection, so the model's choice is set again once the
        // items are back.
        gtk_combo_box_set_active(GTK_COMBO_BOX(w.inner), static_cast<gint>(g.state));
      } else if (g.kind == KG_LISTBOX) {
        KG_LISTBOX_ITEMS(g, w);
      }
      break;
    case KU_IMAGE:
      SET_IMAGE(g, w);
      break;
    case KU_READONLY:
      gtk_text_view_set_editable(GTK_TEXT_VIEW(w.inner), g.readonly ? FALSE : TRUE);
      break;
    case KU_CARET:
      if (w.buffer) {
        GtkTextIter c;
        std::string t = KG_UTF8(g.text);
        int chars = w.lossy ? static_cast<int>(g.caret)
                            : static_cast<int>(g_utf8_strlen(t.c_str(), std::min<int64_t>(g.caret, t.size())));
        gtk_text_buffer_get_iter_at_offset(w.buffer, &c, chars);
        gtk_text_buffer_place_cursor(w.buffer, &c);
      }
      break;
    case KU_COLUMNS:
      if (g.kind == KG_LISTVIEW) KG_LIST_COLUMNS(g, w);
      break;
    case KU_FOCUS: {
      GtkWidget* f = w.inner ? w.inner : w.outer;
      if (g.kind == KG_HOST) f = w.outer;
      gtk_widget_grab_focus(f);
      break;
    }
    default:
      break;
  }
}

// The handle is the address of the inner widget, such as the text view of an editor and not the
// scrolled window around it. KIT_GTK_WIDGET returns the outer one instead, so the two must not be
// mixed up.
static int64_t GAD_HANDLE(TKGAD& g) {
  TGGAD* w = KG_FIND(g.id);
  if (!w) return 0;
  GtkWidget* x = w->inner ? w->inner : w->outer;
  return static_cast<int64_t>(reinterpret_cast<intptr_t>(x));
}

static void PAGE_ADD(TKGAD& g, int64_t pos) {
  TGGAD* w = KG_FIND(g.id);
  if (!w) return;
  APPLY a;
  // A page has a window of its own: gadgets taller or wider than the
  // visible page are cut at its edges, not drawn over what lies below the
  // panel (the status bar).
  GtkWidget* page = NEW_FIXED();
  gtk_widget_set_has_window(page, TRUE);
  GtkWidget* tab = gtk_label_new(KG_UTF8(g.items[pos]).c_str());
  if (g.font) gtk_widget_modify_font(tab, KG_FONT(g.font));
  gtk_notebook_insert_page(GTK_NOTEBOOK(w->inner), page, tab, static_cast<gint>(pos));
  // pages and tabs have to keep the notebook's order, because CONTAINER_OF picks a gadget's
  // container by its page number.
  w->pages.insert(w->pages.begin() + pos, page);
  w->tabs.insert(w->tabs.begin() + pos, tab);
  gtk_widget_show(page);
  gtk_widget_show(tab);
  // The notebook selects its first page by itself when it is inserted, so the model's selection is
  // applied again after each insertion.
  if (g.state >= 0) gtk_notebook_set_current_page(GTK_NOTEBOOK(w->inner), static_cast<gint>(g.state));
}

// ---------------------------------------------------------------------------
// Timers and the loop.

struct TGTIMER {
  // gen tells a timer from a later one set under the same window and id; a source whose generation
  // no longer matches ends itself.
  int64_t hwnd, id, gen;
};
static std::map<std::pair<int64_t, int64_t>, guint> g_sources;

static gboolean ON_TIMER(gpointer data) {
  auto* t = static_cast<TGTIMER*>(data);
  auto it = KM.timers.find({t->hwnd, t->id});
  if (it == KM.timers.end() || it->second.gen != t->gen) return FALSE;
  KIT_TIMER_FIRE(t->hwnd, t->id, t->gen);
  // The timer is looked up again because the code run by the firing may have killed it or set it
  // anew, which would leave the earlier iterator invalid. Returning FALSE removes the source, and
  // GLib then calls TIMER_FREE.
  it = KM.timers.find({t->hwnd, t->id});
  return it != KM.timers.end() && it->second.gen == t->gen ? TRUE : FALSE;
}

static void TIMER_FREE(gpointer data) {
  // GLib calls this whenever the source goes, be it through a FALSE from ON_TIMER or through
  // TIMER_KILL, so the data is deleted in this one place.
  auto* t = static_cast<TGTIMER*>(data);
  auto it = g_sources.find({t->hwnd, t->id});
  // Only the source of this timer's generation is forgotten here.
  auto tm = KM.timers.find({t->hwnd, t->id});
  if (it != g_sources.end() && (tm == KM.timers.end() || tm->second.gen == t->gen)) g_sources.erase(it);
  delete t;
}

static void TIMER_KILL(int64_t hwnd, int64_t id) {
  auto it = g_sources.find({hwnd, id});
  if (it == g_sources.end()) return;
  guint src = it->second;
  // The entry is erased before the source is removed, because g_source_remove runs TIMER_FREE at
  // once, and that looks up the same key.
  g_sources.erase(it);
  g_source_remove(src);
}

static void TIMER_SET(int64_t hwnd, int64_t id, int ms, int64_t gen) {
  // Setting a timer again replaces the old source; otherwise two would run under one key.
  TIMER_KILL(hwnd, id);
  auto* t = new TGTIMER{hwnd, id, gen};
  g_sources[{hwnd, id}] = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(ms), ON_TIMER, t, TIMER_FREE);
}

// Runs one round of the main loop and tells whether anything was dispatched. With block set it
// waits until there is something to do.
static bool ITERATE(bool block) { return g_main_context_iteration(nullptr, block ? TRUE : FALSE) != FALSE; }

// ---------------------------------------------------------------------------
// Installation.

void KIT_GTK_INSTALL() {
  // Only the first call has an effect; a second would create every window and gadget again.
  if (g_installed) return;
  gtk_init(nullptr, nullptr);
  g_installed = true;
  // The model reaches GTK through this table of functions, so it has to be complete before
  // anything below creates widgets.
  KB.win_open = WIN_OPEN;
  KB.win_close = WIN_CLOSE;
  KB.win_show = WIN_SHOW;
  KB.win_title = WIN_TITLE;
  KB.win_geom = WIN_GEOM;
  KB.gad_make = GAD_MAKE;
  KB.gad_free = GAD_FREE;
  KB.gad_update = GAD_UPDATE;
  KB.gad_handle = GAD_HANDLE;
  KB.page_add = PAGE_ADD;
  KB.sb_field = SB_FIELD;
  KB.timer_set = TIMER_SET;
  KB.timer_kill = TIMER_KILL;
  KB.iterate = ITERATE;
  KB.caption = CAPTION;
  KB.mouse = MOUSE;
  KB.fontname = FAMILY_INSTALLED;
  KG_INSTALL_VIEWS(KB);
  KG_INSTALL_BOXES(KB);
  // Windows and gadgets made before the installation appear now.
  std::vector<TKWIN*> wins;
  for (auto& [h, w] : KM.wins) wins.push_back(&w);
  // Replays the windows in the order they were first made, which the container's own order need
  // not be.
  std::sort(wins.begin(), wins.end(), [](TKWIN* a, TKWIN* b) { return a->seq < b->seq; });
  for (TKWIN* w : wins) WIN_OPEN(*w);
  std::vector<TKGAD*> gads;
  for (auto& [id, g] : KM.gads) gads.push_back(g.get());
  // Creation order also puts a panel before the gadgets on its pages. Its pages are added right
  // after it, so CONTAINER_OF finds them when those gadgets follow.
  std::sort(gads.begin(), gads.end(), [](TKGAD* a, TKGAD* b) { return a->seq < b->seq; });
  for (TKGAD* g : gads) {
    GAD_MAKE(*g);
    if (g->kind == KG_PANEL) {
      for (size_t p = 0; p < g->items.size(); p++) PAGE_ADD(*g, static_cast<int64_t>(p));
    }
  }
  // The timers keep the generation they have in the model, since ON_TIMER compares against it.
  for (auto& [key, t] : KM.timers) TIMER_SET(key.first, key.second, t.ms, t.gen);
}

int KIT_GTK_INSTALLED() { return g_installed ? 1 : 0; }

void* KIT_GTK_WIDGET(int64_t id) {
  TGGAD* w = KG_FIND(id);
  return w ? w->outer : nullptr;
}

void* KIT_GTK_WINDOW(int64_t hwnd) {
  auto it = KGW.find(hwnd);
  return it == KGW.end() ? nullptr : it->second.top;
}

// Handles events for about ms milliseconds. With 0 it still works through everything pending,
// because the loop body runs before the time is checked.
void KIT_GTK_PUMP(int ms) {
  if (!g_installed) return;
  gint64 end = g_get_monotonic_time() + static_cast<gint64>(ms) * 1000;
  do {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    // The short sleep keeps the wait from using a whole processor; GLib counts it in microseconds,
    // so this is 2 ms.
    if (ms > 0) g_usleep(2000);
  } while (g_get_monotonic_time() < end);
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

// ---------------------------------------------------------------------------
// Screenshots and synthetic input.

int KIT_GTK_SCREENSHOT(int64_t hwnd, const std::string& path) {
  auto it = KGW.find(hwnd);
  if (it == KGW.end()) return 0;
  GtkWidget* top = it->second.top;
  // The picture is taken from the screen: the window goes on top first.
  gtk_window_present(GTK_WINDOW(top));
  if (top->window) gdk_window_raise(top->window);
  // Raising is up to the window manager and happens asynchronously. The pause gives it, and the
  // redraw that follows, time to finish before the pixels are read.
  KIT_GTK_PUMP(150);
  GdkWindow* win = top->window;
  if (!win) return 0;
  // Pending redraws are carried out and sent to the display now, or the picture could show an
  // older state.
  gdk_window_process_updates(win, TRUE);
  gdk_flush();
  int w = 0, h = 0;
  gdk_drawable_get_size(GDK_DRAWABLE(win), &w, &h);
  GdkPixbuf* pb = gdk_pixbuf_get_from_drawable(nullptr, GDK_DRAWABLE(win), nullptr, 0, 0, 0, 0, w, h);
  if (!pb) return 0;
  gboolean ok = gdk_pixbuf_save(pb, path.c_str(), "png", nullptr, nullptr);
  g_object_unref(pb);
  return ok ? 1 : 0;
}

// The reverse of the translation in ON_KEY, so a simulated key arrives there with the same mask it
// was sent with.
static GdkModifierType GDKMASK(int mask) {
  int m = 0;
  if (mask & KMOD_SHIFT) m |= GDK_SHIFT_MASK;
  if (mask & KMOD_CTRL) m |= GDK_CONTROL_MASK;
  if (mask & KMOD_ALT) m |= GDK_MOD1_MASK;
  return static_cast<GdkModifierType>(m);
}

void KIT_GTK_SEND_KEY(int64_t hwnd, int mask, int key) {
  auto it = KGW.find(hwnd);
  if (it == KGW.end() || !it->second.top->window) return;
  GdkWindow* win = it->second.top->window;
  // Shift with a letter gives the upper-case key value, as a keyboard does.
  guint kv = static_cast<guint>(key);
  // ON_KEY lowers the value again. The limit of 0x100 leaves special keys such as function keys
  // unchanged.
  if ((mask & KMOD_SHIFT) && kv < 0x100) kv = gdk_keyval_to_upper(kv);
  gdk_test_simulate_key(win, -1, -1, kv, GDKMASK(mask), GDK_KEY_PRESS);
  gdk_test_simulate_key(win, -1, -1, kv, GDKMASK(mask), GDK_KEY_RELEASE);
  // The simulated events are only queued on the display; pumping lets their handlers run before
  // the caller goes on.
  KIT_GTK_PUMP(30);
}

void KIT_GTK_CLICK(int64_t id) {
  TGGAD* w = KG_FIND(id);
  if (!w || !w->outer) return;
  GtkWidget* target = w->inner ? w->inner : w->outer;
  auto it = KM.gads.find(id);
  if (it != KM.gads.end() && (it->second->kind == KG_TEXTCLICK || it->second->kind == KG_IMAGE)) {
    // For these kinds the press handler sits on the outer event box, while the inner label or
    // image has no window to be clicked in.
    target = w->outer;
  }
  gtk_test_widget_click(target, 1, static_cast<GdkModifierType>(0));
  KIT_GTK_PUMP(30);
}

void KIT_GTK_CLOSE_REQUEST(int64_t hwnd) {
  auto it = KGW.find(hwnd);
  if (it == KGW.end() || !it->second.top->window) return;
  // Builds the event a window manager's close button would cause, so the request takes the normal
  // way through ON_DELETE and the window itself stays open.
  GdkEvent* ev = gdk_event_new(GDK_DELETE);
  // gdk_event_free drops a reference to the window, so one is added here to keep the count
  // balanced.
  ev->any.window = GDK_WINDOW(g_object_ref(it->second.top->window));
  ev->any.send_event = TRUE;
  gtk_main_do_event(ev);
  gdk_event_free(ev);
  KIT_GTK_PUMP(10);
}
