// Tree views, list views and list boxes of the GTK 2 back end.
#include <algorithm>

#include "kit/gtk/kit_gtk.h"
#include "kit/gtk/kit_gtk_inner.h"

static TKGAD* MODEL(int64_t id) {
  auto it = KM.gads.find(id);
  return it == KM.gads.end() ? nullptr : it->second.get();
}

static GtkWidget* NEW_SCROLLED() {
  GtkWidget* s = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(s), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(s), GTK_SHADOW_IN);
  return s;
}

static int MODS(guint state) {
  int m = 0;
  if (state & GDK_CONTROL_MASK) m |= 2;
  if (state & GDK_SHIFT_MASK) m |= 4;
  return m;
}

// ---------------------------------------------------------------------------
// Tree views.

enum { TCOL_TEXT = 0, TCOL_ITEM = 1 };

static GtkTreeIter ITER(TGGAD& w, void* row) {
  GtkTreeIter it{};
  it.stamp = w.stamp;
  it.user_data = row;
  return it;
}

static int64_t ITEM_AT(GtkTreeModel* m, GtkTreeIter* it) {
  gint64 h = 0;
  gtk_tree_model_get(m, it, TCOL_ITEM, &h, -1);
  return static_cast<int64_t>(h);
}

static int64_t ITEM_AT_POS(GtkTreeView* tv, double x, double y) {
  GtkTreePath* path = nullptr;
  if (!gtk_tree_view_get_path_at_pos(tv, static_cast<gint>(x), static_cast<gint>(y), &path, nullptr, nullptr,
                                     nullptr))
    return 0;
  GtkTreeModel* m = gtk_tree_view_get_model(tv);
  GtkTreeIter it;
  int64_t h = 0;
  if (gtk_tree_model_get_iter(m, &it, path)) h = ITEM_AT(m, &it);
  gtk_tree_path_free(path);
  return h;
}

static gboolean ON_TREE_PRESS(GtkWidget* view, GdkEventButton* ev, gpointer data) {
  if (KG_APPLYING || ev->type != GDK_BUTTON_PRESS) return FALSE;
  GtkTreeView* tv = GTK_TREE_VIEW(view);
  if (ev->window != gtk_tree_view_get_bin_window(tv)) return FALSE;
  int64_t id = KG_OF(data);
  int64_t item = ITEM_AT_POS(tv, ev->x, ev->y);
  if (ev->button == 1) {
    KIT_USER_TREE_PRESS(id, item, 1);
    return FALSE;
  }
  if (ev->button == 3) {
    KIT_USER_TREE_PRESS(id, item, 0);
    gtk_widget_grab_focus(view);
    return TRUE;
  }
  return FALSE;
}

static gboolean ON_RIGHT_RELEASE(GtkWidget*, GdkEventButton* ev, gpointer data) {
  if (KG_APPLYING || ev->button != 3) return FALSE;
  TKGAD* g = MODEL(KG_OF(data));
  if (!g) return FALSE;
  if (g->kind == KG_LISTVIEW) return FALSE;
  KIT_QUEUE(KEV_RIGHTUP, g->hwnd, g->id);
  return TRUE;
}

static void ON_TREE_SELECTION(GtkTreeSelection* sel, gpointer data) {
  if (KG_APPLYING) return;
  GtkTreeModel* m = nullptr;
  GtkTreeIter it;
  int64_t h = 0;
  if (gtk_tree_selection_get_selected(sel, &m, &it)) h = ITEM_AT(m, &it);
  KIT_TREE_USER_SELECT(KG_OF(data), h);
}

static void MARK(TKTREE& t, int64_t item, bool expand, bool subtree) {
  std::vector<int64_t> stack{item};
  while (!stack.empty()) {
    int64_t h = stack.back();
    stack.pop_back();
    auto f = t.items.find(h);
    if (f == t.items.end()) continue;
    f->second.expanded = expand;
    if (!subtree) continue;
    for (int64_t c = f->second.first; c != 0; c = t.items[c].next) stack.push_back(c);
  }
}

static void ON_ROW_EXPANDED(GtkTreeView* tv, GtkTreeIter* it, GtkTreePath*, gpointer data) {
  if (KG_APPLYING) return;
  TKGAD* g = MODEL(KG_OF(data));
  if (g && g->tree) MARK(*g->tree, ITEM_AT(gtk_tree_view_get_model(tv), it), true, false);
}

static void ON_ROW_COLLAPSED(GtkTreeView* tv, GtkTreeIter* it, GtkTreePath*, gpointer data) {
  if (KG_APPLYING) return;
  TKGAD* g = MODEL(KG_OF(data));
  if (g && g->tree) MARK(*g->tree, ITEM_AT(gtk_tree_view_get_model(tv), it), false, true);
}

static GtkTreeStore* NEW_TSTORE() { return gtk_tree_store_new(2, G_TYPE_STRING, G_TYPE_INT64); }

void KG_MAKE_TREE(TKGAD& g, TGGAD& w) {
  gpointer id = KG_ID(g.id);
  w.outer = NEW_SCROLLED();
  w.tstore = NEW_TSTORE();
  w.inner = gtk_tree_view_new_with_model(GTK_TREE_MODEL(w.tstore));
  GtkTreeView* tv = GTK_TREE_VIEW(w.inner);
  gtk_tree_view_set_headers_visible(tv, FALSE);
  GtkCellRenderer* r = gtk_cell_renderer_text_new();
  GtkTreeViewColumn* c = gtk_tree_view_column_new_with_attributes("", r, "text", TCOL_TEXT, nullptr);
  // Fixed row heights keep large trees fast.
  gtk_tree_view_column_set_sizing(c, GTK_TREE_VIEW_COLUMN_FIXED);
  gtk_tree_view_column_set_fixed_width(c, std::max(50, g.w - 4));
  gtk_tree_view_append_column(tv, c);
  gtk_tree_view_set_fixed_height_mode(tv, TRUE);
  gtk_tree_view_set_enable_search(tv, FALSE);
  gtk_tree_selection_set_mode(gtk_tree_view_get_selection(tv), GTK_SELECTION_SINGLE);
  gtk_container_add(GTK_CONTAINER(w.outer), w.inner);
  g_signal_connect(w.inner, "button-press-event", G_CALLBACK(ON_TREE_PRESS), id);
  g_signal_connect(w.inner, "button-release-event", G_CALLBACK(ON_RIGHT_RELEASE), id);
  g_signal_connect(gtk_tree_view_get_selection(tv), "changed", G_CALLBACK(ON_TREE_SELECTION), id);
  g_signal_connect(w.inner, "row-expanded", G_CALLBACK(ON_ROW_EXPANDED), id);
  g_signal_connect(w.inner, "row-collapsed", G_CALLBACK(ON_ROW_COLLAPSED), id);
  w.ncols = 0;   // widest text measured so far, in bytes
}

// Widens the column when a text longer than any before is shown.
static void TREE_WIDTH(TKGAD& g, TGGAD& w, int64_t item, const std::string& utf8) {
  if (static_cast<int>(utf8.size()) <= w.ncols) return;
  w.ncols = static_cast<int>(utf8.size());
  int depth = 0;
  for (int64_t p = g.tree->items[item].parent; p != 0; p = g.tree->items[p].parent) depth++;
  PangoLayout* l = gtk_widget_create_pango_layout(w.inner, utf8.c_str());
  int pw = 0, ph = 0;
  pango_layout_get_pixel_size(l, &pw, &ph);
  g_object_unref(l);
  int need = pw + 20 * (depth + 1) + 16;
  GtkTreeViewColumn* c = gtk_tree_view_get_column(GTK_TREE_VIEW(w.inner), 0);
  if (need > gtk_tree_view_column_get_fixed_width(c)) gtk_tree_view_column_set_fixed_width(c, need);
}

static void TR_ADD(TKGAD& g, int64_t h) {
  TGGAD* w = KG_FIND(g.id);
  if (!w || !w->tstore) return;
  APPLY a;
  TKTREE& t = *g.tree;
  TKITEM& it = t.items[h];
  GtkTreeIter iter, piter;
  GtkTreeIter* pp = nullptr;
  if (it.parent) {
    piter = ITER(*w, t.items[it.parent].row);
    pp = &piter;
  }
  std::string text = KG_UTF8(it.text);
  gtk_tree_store_insert_with_values(w->tstore, &iter, pp, it.prev == 0 ? 0 : -1, TCOL_TEXT, text.c_str(),
                                    TCOL_ITEM, static_cast<gint64>(h), -1);
  it.row = iter.user_data;
  w->stamp = iter.stamp;
  TREE_WIDTH(g, *w, h, text);
  // The first child of a row marked expanded opens it on screen too.
  if (it.parent && t.items[it.parent].expanded && it.prev == 0 && it.next == 0) {
    GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(w->tstore), &piter);
    gtk_tree_view_expand_to_path(GTK_TREE_VIEW(w->inner), path);
    gtk_tree_path_free(path);
  }
}

static void TR_DEL(TKGAD& g, int64_t h) {
  TGGAD* w = KG_FIND(g.id);
  if (!w || !w->tstore) return;
  APPLY a;
  GtkTreeIter iter = ITER(*w, g.tree->items[h].row);
  gtk_tree_store_remove(w->tstore, &iter);
}

static void TR_CLEAR(TKGAD& g) {
  TGGAD* w = KG_FIND(g.id);
  if (!w || !w->tstore) return;
  APPLY a;
  GtkTreeStore* old = w->tstore;
  w->tstore = NEW_TSTORE();
  gtk_tree_view_set_model(GTK_TREE_VIEW(w->inner), GTK_TREE_MODEL(w->tstore));
  g_object_unref(old);
  w->ncols = 0;
  GtkTreeViewColumn* c = gtk_tree_view_get_column(GTK_TREE_VIEW(w->inner), 0);
  gtk_tree_view_column_set_fixed_width(c, std::max(50, g.w - 4));
}

static void TR_TEXT(TKGAD& g, int64_t h) {
  TGGAD* w = KG_FIND(g.id);
  if (!w || !w->tstore) return;
  APPLY a;
  TKITEM& it = g.tree->items[h];
  GtkTreeIter iter = ITER(*w, it.row);
  std::string text = KG_UTF8(it.text);
  gtk_tree_store_set(w->tstore, &iter, TCOL_TEXT, text.c_str(), -1);
  TREE_WIDTH(g, *w, h, text);
}

static void TR_EXPAND(TKGAD& g, int64_t h, bool all, bool expand) {
  TGGAD* w = KG_FIND(g.id);
  if (!w || !w->tstore) return;
  APPLY a;
  GtkTreeView* tv = GTK_TREE_VIEW(w->inner);
  if (h == 0) {
    if (expand) gtk_tree_view_expand_all(tv);
    else gtk_tree_view_collapse_all(tv);
    return;
  }
  GtkTreeIter iter = ITER(*w, g.tree->items[h].row);
  GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(w->tstore), &iter);
  if (expand) {
    gtk_tree_view_expand_to_path(tv, path);
    if (all) gtk_tree_view_expand_row(tv, path, TRUE);
  } else {
    gtk_tree_view_collapse_row(tv, path);
  }
  gtk_tree_path_free(path);
}

static void TR_SELECT(TKGAD& g, int64_t h) {
  TGGAD* w = KG_FIND(g.id);
  if (!w || !w->tstore) return;
  APPLY a;
  GtkTreeView* tv = GTK_TREE_VIEW(w->inner);
  GtkTreeSelection* sel = gtk_tree_view_get_selection(tv);
  if (h == 0) {
    gtk_tree_selection_unselect_all(sel);
    return;
  }
  GtkTreeIter iter = ITER(*w, g.tree->items[h].row);
  GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(w->tstore), &iter);
  if (gtk_tree_path_get_depth(path) > 1) {
    GtkTreePath* up = gtk_tree_path_copy(path);
    gtk_tree_path_up(up);
    gtk_tree_view_expand_to_path(tv, up);
    gtk_tree_path_free(up);
  }
  gtk_tree_view_set_cursor(tv, path, nullptr, FALSE);
  gtk_tree_selection_select_path(sel, path);
  gtk_tree_view_scroll_to_cell(tv, path, nullptr, FALSE, 0, 0);
  gtk_tree_path_free(path);
}

int KIT_GTK_TREE_ROW_AREA(int64_t id, int64_t item, int* x, int* y, int* wd, int* ht) {
  TGGAD* w = KG_FIND(id);
  TKGAD* g = MODEL(id);
  if (!w || !g || !g->tree || !w->tstore || !g->tree->items.count(item)) return 0;
  GtkTreeIter iter = ITER(*w, g->tree->items[item].row);
  GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(w->tstore), &iter);
  GdkRectangle r{};
  gtk_tree_view_get_cell_area(GTK_TREE_VIEW(w->inner), path, gtk_tree_view_get_column(GTK_TREE_VIEW(w->inner), 0),
                              &r);
  gtk_tree_path_free(path);
  if (x) *x = r.x;
  if (y) *y = r.y;
  if (wd) *wd = r.width;
  if (ht) *ht = r.height;
  return r.height > 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// List views.

static gboolean ON_LIST_BUTTON(GtkWidget* view, GdkEventButton* ev, gpointer data) {
  if (KG_APPLYING) return FALSE;
  GtkTreeView* tv = GTK_TREE_VIEW(view);
  if (ev->window != gtk_tree_view_get_bin_window(tv)) return FALSE;
  bool press = ev->type == GDK_BUTTON_PRESS;
  bool release = ev->type == GDK_BUTTON_RELEASE;
  if (!((press && ev->button == 1) || (release && ev->button == 3))) return FALSE;
  int64_t row = -1, col = -1;
  GtkTreePath* path = nullptr;
  GtkTreeViewColumn* column = nullptr;
  if (gtk_tree_view_get_path_at_pos(tv, static_cast<gint>(ev->x), static_cast<gint>(ev->y), &path, &column,
                                    nullptr, nullptr)) {
    row = gtk_tree_path_get_indices(path)[0];
    col = KG_OF(g_object_get_data(G_OBJECT(column), "kcol"));
    gtk_tree_path_free(path);
  }
  KIT_USER_LIST_PRESS(KG_OF(data), row, col, MODS(ev->state), press ? 1 : 3);
  return FALSE;
}

static void ON_LIST_SELECTION(GtkTreeSelection* sel, gpointer data) {
  if (KG_APPLYING) return;
  TKGAD* g = MODEL(KG_OF(data));
  if (!g) return;
  GtkTreeModel* m = nullptr;
  GtkTreeIter it;
  int64_t row = -1;
  if (gtk_tree_selection_get_selected(sel, &m, &it)) {
    GtkTreePath* p = gtk_tree_model_get_path(m, &it);
    row = gtk_tree_path_get_indices(p)[0];
    gtk_tree_path_free(p);
  }
  if (g->kind == KG_LISTBOX) {
    if (row >= 0) KIT_USER_SELECT(g->id, row);
  } else {
    g->state = row;
  }
}

void KG_MAKE_LIST(TKGAD& g, TGGAD& w) {
  gpointer id = KG_ID(g.id);
  w.outer = NEW_SCROLLED();
  w.inner = gtk_tree_view_new();
  GtkTreeView* tv = GTK_TREE_VIEW(w.inner);
  gtk_tree_view_set_headers_visible(tv, g.headers ? TRUE : FALSE);
  gtk_tree_view_set_grid_lines(tv, g.gridlines ? GTK_TREE_VIEW_GRID_LINES_BOTH : GTK_TREE_VIEW_GRID_LINES_NONE);
  gtk_tree_view_set_enable_search(tv, FALSE);
  gtk_container_add(GTK_CONTAINER(w.outer), w.inner);
  g_signal_connect(w.inner, "button-press-event", G_CALLBACK(ON_LIST_BUTTON), id);
  g_signal_connect(w.inner, "button-release-event", G_CALLBACK(ON_LIST_BUTTON), id);
  g_signal_connect(gtk_tree_view_get_selection(tv), "changed", G_CALLBACK(ON_LIST_SELECTION), id);
  KG_LIST_COLUMNS(g, w);
}

static void PUT_ROW(GtkListStore* s, const std::vector<std::string>& row, int64_t pos) {
  GtkTreeIter it;
  gtk_list_store_insert(s, &it, static_cast<gint>(pos));
  for (size_t c = 0; c < row.size(); c++) {
    if (!row[c].empty()) gtk_list_store_set(s, &it, static_cast<gint>(c), KG_UTF8(row[c]).c_str(), -1);
  }
}

static void COLUMN_LOOK(GtkTreeViewColumn* c, const TKCOL& col) {
  gtk_tree_view_column_set_title(c, KG_UTF8(col.title).c_str());
  gtk_tree_view_column_set_fixed_width(c, std::max(1, col.width));
  gtk_tree_view_column_set_visible(c, col.width > 0 ? TRUE : FALSE);
}

void KG_LIST_COLUMNS(TKGAD& g, TGGAD& w) {
  GtkTreeView* tv = GTK_TREE_VIEW(w.inner);
  int n = static_cast<int>(g.cols.size());
  if (w.ncols == n && w.lstore) {
    for (int i = 0; i < n; i++) COLUMN_LOOK(gtk_tree_view_get_column(tv, i), g.cols[i]);
    return;
  }
  // GtkListStore has a fixed set of columns: a new store for a new set.
  while (GtkTreeViewColumn* c = gtk_tree_view_get_column(tv, 0)) gtk_tree_view_remove_column(tv, c);
  std::vector<GType> types(std::max(1, n), G_TYPE_STRING);
  GtkListStore* s = gtk_list_store_newv(static_cast<gint>(types.size()), types.data());
  for (size_t r = 0; r < g.rows.size(); r++) PUT_ROW(s, g.rows[r], static_cast<int64_t>(r));
  gtk_tree_view_set_model(tv, GTK_TREE_MODEL(s));
  if (w.lstore) g_object_unref(w.lstore);
  w.lstore = s;
  for (int i = 0; i < n; i++) {
    GtkCellRenderer* r = gtk_cell_renderer_text_new();
    GtkTreeViewColumn* c = gtk_tree_view_column_new_with_attributes("", r, "text", i, nullptr);
    gtk_tree_view_column_set_sizing(c, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_resizable(c, TRUE);
    g_object_set_data(G_OBJECT(c), "kcol", KG_ID(i));
    COLUMN_LOOK(c, g.cols[i]);
    gtk_tree_view_append_column(tv, c);
  }
  w.ncols = n;
  if (g.state >= 0 && g.state < static_cast<int64_t>(g.rows.size())) {
    GtkTreePath* p = gtk_tree_path_new_from_indices(static_cast<gint>(g.state), -1);
    gtk_tree_selection_select_path(gtk_tree_view_get_selection(tv), p);
    gtk_tree_path_free(p);
  }
}

static bool NTH(TGGAD& w, int64_t row, GtkTreeIter* it) {
  return w.lstore && gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(w.lstore), it, nullptr, static_cast<gint>(row));
}

static void LV_CELL(TKGAD& g, int64_t row, int64_t col) {
  TGGAD* w = KG_FIND(g.id);
  GtkTreeIter it;
  if (!w || !NTH(*w, row, &it)) return;
  APPLY a;
  gtk_list_store_set(w->lstore, &it, static_cast<gint>(col), KG_UTF8(g.rows[row][col]).c_str(), -1);
}

static void LV_ADDROW(TKGAD& g, int64_t row) {
  TGGAD* w = KG_FIND(g.id);
  if (!w || !w->lstore) return;
  APPLY a;
  PUT_ROW(w->lstore, g.rows[row], row);
}

static void LV_DELROW(TKGAD& g, int64_t row) {
  TGGAD* w = KG_FIND(g.id);
  GtkTreeIter it;
  if (!w || !NTH(*w, row, &it)) return;
  APPLY a;
  gtk_list_store_remove(w->lstore, &it);
}

static void LV_CLEAR(TKGAD& g) {
  TGGAD* w = KG_FIND(g.id);
  if (!w || !w->lstore) return;
  APPLY a;
  gtk_list_store_clear(w->lstore);
}

static void LV_SELECT(TKGAD& g) {
  TGGAD* w = KG_FIND(g.id);
  if (!w || !w->inner) return;
  APPLY a;
  GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(w->inner));
  if (g.state < 0) {
    gtk_tree_selection_unselect_all(sel);
    return;
  }
  GtkTreePath* p = gtk_tree_path_new_from_indices(static_cast<gint>(g.state), -1);
  gtk_tree_selection_select_path(sel, p);
  gtk_tree_path_free(p);
}

int KIT_GTK_LIST_CELL_AREA(int64_t id, int64_t row, int64_t col, int* x, int* y, int* wd, int* ht) {
  TGGAD* w = KG_FIND(id);
  if (!w || !w->inner || !GTK_IS_TREE_VIEW(w->inner)) return 0;
  GtkTreeView* tv = GTK_TREE_VIEW(w->inner);
  GtkTreeViewColumn* c = gtk_tree_view_get_column(tv, static_cast<gint>(col));
  if (!c) return 0;
  GtkTreePath* p = gtk_tree_path_new_from_indices(static_cast<gint>(row), -1);
  GdkRectangle r{};
  gtk_tree_view_get_cell_area(tv, p, c, &r);
  gtk_tree_path_free(p);
  if (x) *x = r.x;
  if (y) *y = r.y;
  if (wd) *wd = r.width;
  if (ht) *ht = r.height;
  return r.height > 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// List boxes.

void KG_MAKE_LISTBOX(TKGAD& g, TGGAD& w) {
  gpointer id = KG_ID(g.id);
  w.outer = NEW_SCROLLED();
  w.lstore = gtk_list_store_new(1, G_TYPE_STRING);
  w.inner = gtk_tree_view_new_with_model(GTK_TREE_MODEL(w.lstore));
  GtkTreeView* tv = GTK_TREE_VIEW(w.inner);
  gtk_tree_view_set_headers_visible(tv, FALSE);
  gtk_tree_view_set_enable_search(tv, FALSE);
  GtkCellRenderer* r = gtk_cell_renderer_text_new();
  gtk_tree_view_append_column(tv, gtk_tree_view_column_new_with_attributes("", r, "text", 0, nullptr));
  gtk_container_add(GTK_CONTAINER(w.outer), w.inner);
  g_signal_connect(gtk_tree_view_get_selection(tv), "changed", G_CALLBACK(ON_LIST_SELECTION), id);
  KG_LISTBOX_ITEMS(g, w);
}

void KG_LISTBOX_ITEMS(TKGAD& g, TGGAD& w) {
  gtk_list_store_clear(w.lstore);
  for (auto& s : g.items) {
    GtkTreeIter it;
    gtk_list_store_append(w.lstore, &it);
    gtk_list_store_set(w.lstore, &it, 0, KG_UTF8(s).c_str(), -1);
  }
  KG_LISTBOX_STATE(g, w);
}

void KG_LISTBOX_STATE(TKGAD& g, TGGAD& w) {
  GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(w.inner));
  if (g.state < 0) {
    gtk_tree_selection_unselect_all(sel);
    return;
  }
  GtkTreePath* p = gtk_tree_path_new_from_indices(static_cast<gint>(g.state), -1);
  gtk_tree_selection_select_path(sel, p);
  gtk_tree_path_free(p);
}

// ---------------------------------------------------------------------------
// Clicks at a place inside a gadget.

void KIT_GTK_CLICK_AT(int64_t id, int x, int y, int button, int mask) {
  TGGAD* w = KG_FIND(id);
  if (!w || !w->outer) return;
  GdkWindow* win = nullptr;
  if (w->inner && GTK_IS_TREE_VIEW(w->inner)) {
    win = gtk_tree_view_get_bin_window(GTK_TREE_VIEW(w->inner));
  } else {
    GtkWidget* t = w->inner ? w->inner : w->outer;
    win = t->window;
    if (!gtk_widget_get_has_window(t)) {
      x += t->allocation.x;
      y += t->allocation.y;
    }
  }
  if (!win) return;
  int m = 0;
  if (mask & KMOD_SHIFT) m |= GDK_SHIFT_MASK;
  if (mask & KMOD_CTRL) m |= GDK_CONTROL_MASK;
  if (mask & KMOD_ALT) m |= GDK_MOD1_MASK;
  auto gm = static_cast<GdkModifierType>(m);
  gdk_test_simulate_button(win, x, y, static_cast<guint>(button), gm, GDK_BUTTON_PRESS);
  KIT_GTK_PUMP(20);
  gdk_test_simulate_button(win, x, y, static_cast<guint>(button), gm, GDK_BUTTON_RELEASE);
  KIT_GTK_PUMP(30);
}

void KG_INSTALL_VIEWS(TKITBACK& b) {
  b.tr_add = TR_ADD;
  b.tr_del = TR_DEL;
  b.tr_clear = TR_CLEAR;
  b.tr_text = TR_TEXT;
  b.tr_expand = TR_EXPAND;
  b.tr_select = TR_SELECT;
  b.lv_cell = LV_CELL;
  b.lv_addrow = LV_ADDROW;
  b.lv_delrow = LV_DELROW;
  b.lv_clear = LV_CLEAR;
  b.lv_select = LV_SELECT;
}
