// Tree views, list views and list boxes of the GTK 2 back end.
#include <algorithm>

#include "kit/gtk/kit_gtk.h"
#include "kit/gtk/kit_gtk_inner.h"

// Keeps the GTK tree views, list views and list boxes in step with the kit's model, and turns
// clicks and selections into calls on the kit. A tree is read live from the kit through a custom
// GtkTreeModel, while lists and list boxes copy their texts into a GtkListStore. The makers
// connect handlers with the gadget id as data, so a handler finds its gadget by id when it runs.
// KG_INSTALL_VIEWS hands the TR_ and LV_ functions to the kit, which update widgets inside an
// APPLY scope so that the handlers stay quiet. A tree deletion takes TR_DEL before the item goes
// and TR_DELETED after; clearing pairs TR_CLEAR and TR_CLEARED likewise.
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

// Control gives 2 and Shift gives 4, so both together give 6; other state bits are dropped.
static int MODS(guint state) {
  int m = 0;
  if (state & GDK_CONTROL_MASK) m |= 2;
  if (state & GDK_SHIFT_MASK) m |= 4;
  return m;
}

// ---------------------------------------------------------------------------
// Tree views. The view reads the kit's own tree through a GtkTreeModel of
// its own: a row's path comes from the positions the model keeps, so a
// change costs the depth of the row, not the number of its elder siblings
// (GtkTreeStore walks them for every change it reports).

struct KitTreeModel {
  // Must stay the first member: KTM and the GObject casts treat both structs as starting at one
  // address.
  GObject parent;
  int64_t gadget;   // the tree gadget; 0 once detached
  // Copied into each valid iterator; KTM_GET refuses an iterator whose copy differs, so changing
  // it voids all iterators given out before.
  gint stamp;
};
struct KitTreeModelClass {
  GObjectClass parent;
};

// Declared ahead because the type macro below names it before its definition.
static void kit_tree_model_iface(GtkTreeModelIface* iface);
G_DEFINE_TYPE_WITH_CODE(KitTreeModel, kit_tree_model, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_TREE_MODEL, kit_tree_model_iface))

static void kit_tree_model_init(KitTreeModel* m) {
  m->gadget = 0;
  // A random start makes it unlikely that an iterator of another tree's model passes the stamp
  // check.
  m->stamp = g_random_int();
}
static void kit_tree_model_class_init(KitTreeModelClass*) {}

#define KTM(obj) (reinterpret_cast<KitTreeModel*>(obj))

// Looks the tree up by gadget id on each call instead of holding a pointer. A detached model, a
// gadget that is gone or one without a tree gives null, and the callers then answer as an empty
// model.
static TKTREE* KTM_TREE(GtkTreeModel* model) {
  KitTreeModel* m = KTM(model);
  if (m->gadget == 0) return nullptr;
  auto it = KM.gads.find(m->gadget);
  if (it == KM.gads.end() || !it->second->tree) return nullptr;
  return it->second->tree.get();
}

// Reads the handle without checking the stamp or the tree, so use it only on an iterator just
// filled by this model; elsewhere KTM_GET does the checks.
static int64_t KTM_ITEM(GtkTreeIter* it) { return KG_OF(it->user_data2); }

// Fills an iterator for an item (0: none, and the iterator is invalid).
static gboolean KTM_SET(GtkTreeModel* model, GtkTreeIter* it, int64_t item) {
  it->stamp = item ? KTM(model)->stamp : 0;
  it->user_data = nullptr;
  it->user_data2 = KG_ID(item);
  it->user_data3 = nullptr;
  return item ? TRUE : FALSE;
}

// The item of a valid iterator, 0 otherwise.
static int64_t KTM_GET(GtkTreeModel* model, GtkTreeIter* it, TKTREE** tree) {
  // The tree is handed out even when the result is 0, and it may be null, so callers must test the
  // item before touching the tree.
  TKTREE* t = KTM_TREE(model);
  if (tree) *tree = t;
  if (!t || !it || it->stamp != KTM(model)->stamp) return 0;
  int64_t h = KTM_ITEM(it);
  // The stamp does not change when a single item is deleted, so the handle itself is looked up
  // too.
  return t->items.count(h) ? h : 0;
}

// An iterator holds an item handle rather than a position, so adding or removing other rows leaves
// it usable.
static GtkTreeModelFlags KTM_FLAGS(GtkTreeModel*) { return GTK_TREE_MODEL_ITERS_PERSIST; }
static gint KTM_NCOLS(GtkTreeModel*) { return 1; }
static GType KTM_TYPE(GtkTreeModel*, gint) { return G_TYPE_STRING; }

// Walks down one level per path index, with item 0 standing for the root level. Path 2:0 first
// finds the third root, then that item's first child.
static gboolean KTM_ITER(GtkTreeModel* model, GtkTreeIter* it, GtkTreePath* path) {
  TKTREE* t = KTM_TREE(model);
  int depth = gtk_tree_path_get_depth(path);
  gint* idx = gtk_tree_path_get_indices(path);
  int64_t item = 0;
  if (t) {
    for (int d = 0; d < depth; d++) {
      item = KIT_TREE_NTH(*t, item, idx[d]);
      // Going on with 0 would look the next index up among the roots and return an unrelated row.
      if (!item) break;
    }
  }
  return KTM_SET(model, it, t && depth > 0 ? item : 0);
}

// Climbs from the item to its root and puts each position in front. For the second child of the
// third root it prepends 1, then 2, giving 2:1. The item must still be linked in the tree, and the
// caller frees the path.
static GtkTreePath* KTM_PATH_OF(TKTREE& t, int64_t item) {
  GtkTreePath* path = gtk_tree_path_new();
  for (int64_t h = item; h != 0; h = t.items[h].parent) {
    gtk_tree_path_prepend_index(path, static_cast<gint>(KIT_TREE_INDEX(t, h)));
  }
  return path;
}

static GtkTreePath* KTM_PATH(GtkTreeModel* model, GtkTreeIter* it) {
  TKTREE* t = nullptr;
  int64_t h = KTM_GET(model, it, &t);
  if (!h) return gtk_tree_path_new();
  return KTM_PATH_OF(*t, h);
}

static void KTM_VALUE(GtkTreeModel* model, GtkTreeIter* it, gint, GValue* value) {
  // Done before the iterator is checked, so the caller gets an initialised string value, holding
  // null, even for a stale iterator.
  g_value_init(value, G_TYPE_STRING);
  TKTREE* t = nullptr;
  int64_t h = KTM_GET(model, it, &t);
  if (!h) return;
  const std::string& text = t->items[h].text;
  // g_value_set_string copies the text, so the temporary made by the conversion in the other
  // branch may die at once.
  if (KG_VALID(text)) g_value_set_string(value, text.c_str());
  else g_value_set_string(value, KG_UTF8(text).c_str());
}

static gboolean KTM_NEXT(GtkTreeModel* model, GtkTreeIter* it) {
  TKTREE* t = nullptr;
  int64_t h = KTM_GET(model, it, &t);
  return KTM_SET(model, it, h ? t->items[h].next : 0);
}

// A null parent asks for the first root. An item without children has first 0, which KTM_SET turns
// into FALSE and an invalid iterator.
static gboolean KTM_CHILDREN(GtkTreeModel* model, GtkTreeIter* it, GtkTreeIter* parent) {
  TKTREE* t = nullptr;
  if (!parent) {
    t = KTM_TREE(model);
    return KTM_SET(model, it, t ? t->first : 0);
  }
  int64_t h = KTM_GET(model, parent, &t);
  return KTM_SET(model, it, h ? t->items[h].first : 0);
}

static gboolean KTM_HAS_CHILD(GtkTreeModel* model, GtkTreeIter* it) {
  TKTREE* t = nullptr;
  int64_t h = KTM_GET(model, it, &t);
  return h && t->items[h].first != 0 ? TRUE : FALSE;
}

// A null iterator asks for the number of roots; a stale one counts as having no children.
static gint KTM_NCHILDREN(GtkTreeModel* model, GtkTreeIter* it) {
  TKTREE* t = nullptr;
  if (!it) {
    t = KTM_TREE(model);
    return t ? static_cast<gint>(t->nroot) : 0;
  }
  int64_t h = KTM_GET(model, it, &t);
  return h ? static_cast<gint>(t->items[h].nchild) : 0;
}

static gboolean KTM_NTH(GtkTreeModel* model, GtkTreeIter* it, GtkTreeIter* parent, gint n) {
  TKTREE* t = nullptr;
  int64_t p = 0;
  if (parent) {
    p = KTM_GET(model, parent, &t);
    // A stale parent must stop here: with p left at 0 the lookup below would return a root item.
    if (!p) return KTM_SET(model, it, 0);
  } else {
    t = KTM_TREE(model);
  }
  return KTM_SET(model, it, t ? KIT_TREE_NTH(*t, p, n) : 0);
}

static gboolean KTM_PARENT(GtkTreeModel* model, GtkTreeIter* it, GtkTreeIter* child) {
  TKTREE* t = nullptr;
  int64_t h = KTM_GET(model, child, &t);
  return KTM_SET(model, it, h ? t->items[h].parent : 0);
}

static void kit_tree_model_iface(GtkTreeModelIface* iface) {
  iface->get_flags = KTM_FLAGS;
  iface->get_n_columns = KTM_NCOLS;
  iface->get_column_type = KTM_TYPE;
  iface->get_iter = KTM_ITER;
  iface->get_path = KTM_PATH;
  iface->get_value = KTM_VALUE;
  iface->iter_next = KTM_NEXT;
  iface->iter_children = KTM_CHILDREN;
  iface->iter_has_child = KTM_HAS_CHILD;
  iface->iter_n_children = KTM_NCHILDREN;
  iface->iter_nth_child = KTM_NTH;
  iface->iter_parent = KTM_PARENT;
}

// The caller owns the one reference returned, and KG_FREE_TREE gives it back.
static GtkTreeModel* NEW_TMODEL(int64_t gadget) {
  auto* m = KTM(g_object_new(kit_tree_model_get_type(), nullptr));
  m->gadget = gadget;
  return GTK_TREE_MODEL(m);
}

// Takes coordinates of the view's bin window and returns 0 where no row lies. The view must show a
// KitTreeModel, since the iterator is read as one of its own.
static int64_t ITEM_AT_POS(GtkTreeView* tv, double x, double y) {
  GtkTreePath* path = nullptr;
  if (!gtk_tree_view_get_path_at_pos(tv, static_cast<gint>(x), static_cast<gint>(y), &path, nullptr, nullptr,
                                     nullptr))
    return 0;
  GtkTreeModel* m = gtk_tree_view_get_model(tv);
  GtkTreeIter it;
  int64_t h = 0;
  if (gtk_tree_model_get_iter(m, &it, path)) h = KTM_ITEM(&it);
  gtk_tree_path_free(path);
  return h;
}

static gboolean ON_TREE_PRESS(GtkWidget* view, GdkEventButton* ev, gpointer data) {
  // A double click also arrives as GDK_2BUTTON_PRESS, which the type test drops, so each physical
  // press is reported once.
  if (KG_APPLYING || ev->type != GDK_BUTTON_PRESS) return FALSE;
  GtkTreeView* tv = GTK_TREE_VIEW(view);
  // The event's coordinates count from its own window, and the row lookup needs those of the bin
  // window.
  if (ev->window != gtk_tree_view_get_bin_window(tv)) return FALSE;
  int64_t id = KG_OF(data);
  int64_t item = ITEM_AT_POS(tv, ev->x, ev->y);
  if (ev->button == 1) {
    KIT_USER_TREE_PRESS(id, item, 1);
    // FALSE lets GTK go on with its own handling, which selects the row or works the expander.
    return FALSE;
  }
  if (ev->button == 3) {
    // The last argument tells the kit which button it was: 1 for left, 0 for right.
    KIT_USER_TREE_PRESS(id, item, 0);
    // TRUE below keeps GTK's default press handling from running, so the focus it would have set
    // is taken here.
    gtk_widget_grab_focus(view);
    return TRUE;
  }
  return FALSE;
}

// Shared by nothing but the tree's release signal: it queues the event with the gadget's window
// and id, or nothing when the gadget no longer exists.
static gboolean ON_RIGHT_RELEASE(GtkWidget*, GdkEventButton* ev, gpointer data) {
  if (KG_APPLYING || ev->button != 3) return FALSE;
  TKGAD* g = MODEL(KG_OF(data));
  if (!g) return FALSE;
  KIT_QUEUE(KEV_RIGHTUP, g->hwnd, g->id);
  return TRUE;
}

// An emptied selection is reported too, as item 0.
static void ON_TREE_SELECTION(GtkTreeSelection* sel, gpointer data) {
  if (KG_APPLYING) return;
  GtkTreeModel* m = nullptr;
  GtkTreeIter it;
  int64_t h = 0;
  if (gtk_tree_selection_get_selected(sel, &m, &it)) h = KTM_ITEM(&it);
  KIT_TREE_USER_SELECT(KG_OF(data), h);
}

// Sets the expanded flag of one item or, with subtree, of all its descendants as well. An explicit
// stack replaces recursion, so a deep tree does not use up the call stack.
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

// Only the row itself is marked, because opening a row leaves the rows below it closed.
static void ON_ROW_EXPANDED(GtkTreeView*, GtkTreeIter* it, GtkTreePath*, gpointer data) {
  if (KG_APPLYING) return;
  TKGAD* g = MODEL(KG_OF(data));
  if (g && g->tree) MARK(*g->tree, KTM_ITEM(it), true, false);
}

// The whole subtree is marked closed, because GTK forgets which rows below a collapsed one were
// open.
static void ON_ROW_COLLAPSED(GtkTreeView*, GtkTreeIter* it, GtkTreePath*, gpointer data) {
  if (KG_APPLYING) return;
  TKGAD* g = MODEL(KG_OF(data));
  if (g && g->tree) MARK(*g->tree, KTM_ITEM(it), false, true);
}

void KG_MAKE_TREE(TKGAD& g, TGGAD& w) {
  gpointer id = KG_ID(g.id);
  w.outer = NEW_SCROLLED();
  // This reference is w's own, apart from the one the view takes, so the model outlives the
  // moments when TR_CLEAR detaches it from the view.
  w.tmodel = NEW_TMODEL(g.id);
  w.inner = gtk_tree_view_new_with_model(w.tmodel);
  GtkTreeView* tv = GTK_TREE_VIEW(w.inner);
  gtk_tree_view_set_headers_visible(tv, FALSE);
  GtkCellRenderer* r = gtk_cell_renderer_text_new();
  GtkTreeViewColumn* c = gtk_tree_view_column_new_with_attributes("", r, "text", 0, nullptr);
  // Fixed row heights keep large trees fast.
  gtk_tree_view_column_set_sizing(c, GTK_TREE_VIEW_COLUMN_FIXED);
  // A gadget 200 wide starts with a column of 196, one 40 wide with the minimum of 50. TREE_WIDTH
  // widens it later.
  gtk_tree_view_column_set_fixed_width(c, std::max(50, g.w - 4));
  gtk_tree_view_append_column(tv, c);
  // GTK accepts this mode only if every column has fixed sizing, so it must come after the column
  // is set up.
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

void KG_FREE_TREE(TGGAD& w) {
  if (!w.tmodel) return;
  // Cleared before the reference is dropped: the view may still hold the model, which from now on
  // answers as empty instead of reading the kit's tree.
  KTM(w.tmodel)->gadget = 0;
  g_object_unref(w.tmodel);
  w.tmodel = nullptr;
}

// Widens the column when a text longer than any before is shown.
static void TREE_WIDTH(TKGAD& g, TGGAD& w, int64_t item, const std::string& text) {
  // Length in bytes is a cheap first test, so a Pango layout is built only for a new longest text
  // and not for each row added.
  if (static_cast<int>(text.size()) <= w.ncols) return;
  w.ncols = static_cast<int>(text.size());
  int depth = 0;
  for (int64_t p = g.tree->items[item].parent; p != 0; p = g.tree->items[p].parent) depth++;
  PangoLayout* l = gtk_widget_create_pango_layout(w.inner, KG_UTF8(text).c_str());
  int pw = 0, ph = 0;
  pango_layout_get_pixel_size(l, &pw, &ph);
  g_object_unref(l);
  // Leaves 20 pixels for each level and 16 spare: a text 100 wide at depth 2 needs 100 + 60 + 16 =
  // 176.
  int need = pw + 20 * (depth + 1) + 16;
  GtkTreeViewColumn* c = gtk_tree_view_get_column(GTK_TREE_VIEW(w.inner), 0);
  // The column only grows here; TR_CLEARED is what sets it back.
  if (need > gtk_tree_view_column_get_fixed_width(c)) gtk_tree_view_column_set_fixed_width(c, need);
}

// Gives null when the gadget has no widgets or its tree model was freed, which turns the TR_
// functions into no-ops.
static TGGAD* TREE_OF(TKGAD& g) {
  TGGAD* w = KG_FIND(g.id);
  return w && w->tmodel ? w : nullptr;
}

// The item must already be linked in the kit's tree, since its path and the parent's child count
// are read from there.
static void TR_ADD(TKGAD& g, int64_t h) {
  TGGAD* w = TREE_OF(g);
  if (!w) return;
  APPLY a;
  TKTREE& t = *g.tree;
  TKITEM& it = t.items[h];
  GtkTreeIter iter;
  KTM_SET(w->tmodel, &iter, h);
  GtkTreePath* path = KTM_PATH_OF(t, h);
  gtk_tree_model_row_inserted(w->tmodel, path, &iter);
  gtk_tree_path_free(path);
  TREE_WIDTH(g, *w, h, it.text);
  // A count of 1 means this row is the parent's first child, so GTK must be told that the parent
  // now has something to expand.
  if (it.parent && t.items[it.parent].nchild == 1) {
    GtkTreeIter piter;
    KTM_SET(w->tmodel, &piter, it.parent);
    GtkTreePath* ppath = KTM_PATH_OF(t, it.parent);
    gtk_tree_model_row_has_child_toggled(w->tmodel, ppath, &piter);
    // The first child of a row marked expanded opens it on screen too.
    if (t.items[it.parent].expanded) gtk_tree_view_expand_to_path(GTK_TREE_VIEW(w->inner), ppath);
    gtk_tree_path_free(ppath);
  }
}

// Runs while the item is still linked, because its path cannot be worked out afterwards. The path
// waits in delpath for TR_DELETED.
static void TR_DEL(TKGAD& g, int64_t h) {
  TGGAD* w = TREE_OF(g);
  if (!w) return;
  // Frees a path left from an earlier call that no TR_DELETED followed.
  if (w->delpath) gtk_tree_path_free(w->delpath);
  w->delpath = KTM_PATH_OF(*g.tree, h);
}

// Runs once the item has left the tree: GTK expects the row to be gone from the model when
// row_deleted is raised. Without a path saved by TR_DEL it does nothing.
static void TR_DELETED(TKGAD& g, int64_t parent) {
  TGGAD* w = TREE_OF(g);
  if (!w || !w->delpath) return;
  APPLY a;
  gtk_tree_model_row_deleted(w->tmodel, w->delpath);
  gtk_tree_path_free(w->delpath);
  w->delpath = nullptr;
  // Parent 0 is the root level, which has no row. A parent that lost its last child must be
  // reported so that its expander goes away.
  if (parent && g.tree->items[parent].nchild == 0) {
    GtkTreeIter piter;
    KTM_SET(w->tmodel, &piter, parent);
    GtkTreePath* ppath = KTM_PATH_OF(*g.tree, parent);
    gtk_tree_model_row_has_child_toggled(w->tmodel, ppath, &piter);
    gtk_tree_path_free(ppath);
  }
}

static void TR_CLEAR(TKGAD& g) {
  TGGAD* w = TREE_OF(g);
  if (!w) return;
  APPLY a;
  // The view lets go of the rows while they still exist.
  gtk_tree_view_set_model(GTK_TREE_VIEW(w->inner), nullptr);
}

static void TR_CLEARED(TKGAD& g) {
  TGGAD* w = TREE_OF(g);
  if (!w) return;
  APPLY a;
  // Voids all iterators from before the clear, then the view is given the model again and reads it
  // afresh.
  KTM(w->tmodel)->stamp++;
  gtk_tree_view_set_model(GTK_TREE_VIEW(w->inner), w->tmodel);
  // Forgets the longest text, so the first new text is measured again against the starting width.
  w->ncols = 0;
  GtkTreeViewColumn* c = gtk_tree_view_get_column(GTK_TREE_VIEW(w->inner), 0);
  gtk_tree_view_column_set_fixed_width(c, std::max(50, g.w - 4));
}

// The kit's tree must already hold the new text: the signal carries no text and makes the view
// fetch it through KTM_VALUE.
static void TR_TEXT(TKGAD& g, int64_t h) {
  TGGAD* w = TREE_OF(g);
  if (!w) return;
  APPLY a;
  GtkTreeIter iter;
  KTM_SET(w->tmodel, &iter, h);
  GtkTreePath* path = KTM_PATH_OF(*g.tree, h);
  gtk_tree_model_row_changed(w->tmodel, path, &iter);
  gtk_tree_path_free(path);
  TREE_WIDTH(g, *w, h, g.tree->items[h].text);
}

// Item 0 means the whole tree, whatever the all flag says. Since the row handlers are muted by the
// scope, the expanded flags are not touched here.
static void TR_EXPAND(TKGAD& g, int64_t h, bool all, bool expand) {
  TGGAD* w = TREE_OF(g);
  if (!w) return;
  APPLY a;
  GtkTreeView* tv = GTK_TREE_VIEW(w->inner);
  if (h == 0) {
    if (expand) gtk_tree_view_expand_all(tv);
    else gtk_tree_view_collapse_all(tv);
    return;
  }
  GtkTreePath* path = KTM_PATH_OF(*g.tree, h);
  if (expand) {
    // Opens the ancestors and the row itself; the next step, with all, opens everything below it
    // too.
    gtk_tree_view_expand_to_path(tv, path);
    if (all) gtk_tree_view_expand_row(tv, path, TRUE);
  } else {
    gtk_tree_view_collapse_row(tv, path);
  }
  gtk_tree_path_free(path);
}

static void TR_SELECT(TKGAD& g, int64_t h) {
  TGGAD* w = TREE_OF(g);
  if (!w) return;
  APPLY a;
  GtkTreeView* tv = GTK_TREE_VIEW(w->inner);
  GtkTreeSelection* sel = gtk_tree_view_get_selection(tv);
  if (h == 0) {
    gtk_tree_selection_unselect_all(sel);
    return;
  }
  GtkTreePath* path = KTM_PATH_OF(*g.tree, h);
  // A row under a closed parent is not on screen, so its ancestors are opened first. The path is
  // shortened by one level to leave the row itself as it was: for 2:1:0 it opens 2 and 2:1.
  if (gtk_tree_path_get_depth(path) > 1) {
    GtkTreePath* up = gtk_tree_path_copy(path);
    gtk_tree_path_up(up);
    gtk_tree_view_expand_to_path(tv, up);
    gtk_tree_path_free(up);
  }
  // Moving the cursor also changes the selection and raises "changed", which the APPLY scope keeps
  // from being taken for a user's choice.
  gtk_tree_view_set_cursor(tv, path, nullptr, FALSE);
  gtk_tree_selection_select_path(sel, path);
  gtk_tree_view_scroll_to_cell(tv, path, nullptr, FALSE, 0, 0);
  gtk_tree_path_free(path);
}

// Gives the cell's place in bin window coordinates, the same that KIT_GTK_CLICK_AT takes for tree
// views. Any out pointer may be null. GTK reports height 0 for a row not displayed, such as one
// under a closed parent, and the result is then 0.
int KIT_GTK_TREE_ROW_AREA(int64_t id, int64_t item, int* x, int* y, int* wd, int* ht) {
  TKGAD* g = MODEL(id);
  if (!g || !g->tree || !g->tree->items.count(item)) return 0;
  TGGAD* w = TREE_OF(*g);
  if (!w) return 0;
  GtkTreePath* path = KTM_PATH_OF(*g->tree, item);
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
  // One handler serves both signals: the left button counts when pressed, the right one when
  // released, and everything else is left to GTK.
  if (!((press && ev->button == 1) || (release && ev->button == 3))) return FALSE;
  // Both stay -1 for a click below the rows or beside the columns, which is still reported.
  int64_t row = -1, col = -1;
  GtkTreePath* path = nullptr;
  GtkTreeViewColumn* column = nullptr;
  if (gtk_tree_view_get_path_at_pos(tv, static_cast<gint>(ev->x), static_cast<gint>(ev->y), &path, &column,
                                    nullptr, nullptr)) {
    row = gtk_tree_path_get_indices(path)[0];
    // The column's index in the kit, stored by KG_LIST_COLUMNS, so it holds whatever the column's
    // place in the view.
    col = KG_OF(g_object_get_data(G_OBJECT(column), "kcol"));
    gtk_tree_path_free(path);
  }
  KIT_USER_LIST_PRESS(KG_OF(data), row, col, MODS(ev->state), press ? 1 : 3);
  return FALSE;
}

// Serves list views and list boxes. A list box passes a chosen row to the kit and ignores an
// emptied selection; a list view only records the row, with -1 for none.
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
  // The view has no store or columns yet; with lstore still null this call takes the path that
  // builds both.
  KG_LIST_COLUMNS(g, w);
}

// The row may have no more cells than the store has columns, as the cell index is used as the
// store column.
static void PUT_ROW(GtkListStore* s, const std::vector<std::string>& row, int64_t pos) {
  GtkTreeIter it;
  gtk_list_store_insert(s, &it, static_cast<gint>(pos));
  for (size_t c = 0; c < row.size(); c++) {
    // Cells of a new row start out null and show as blank, so empty texts need no call.
    if (!row[c].empty()) gtk_list_store_set(s, &it, static_cast<gint>(c), KG_UTF8(row[c]).c_str(), -1);
  }
}

static void COLUMN_LOOK(GtkTreeViewColumn* c, const TKCOL& col) {
  gtk_tree_view_column_set_title(c, KG_UTF8(col.title).c_str());
  // GTK refuses a fixed width below 1, so a column of width 0 gets 1 here and is hidden by the
  // next line.
  gtk_tree_view_column_set_fixed_width(c, std::max(1, col.width));
  gtk_tree_view_column_set_visible(c, col.width > 0 ? TRUE : FALSE);
}

// Opens no APPLY scope of its own. Outside one, the selection changes made here would reach
// ON_LIST_SELECTION, which writes g.state.
void KG_LIST_COLUMNS(TKGAD& g, TGGAD& w) {
  GtkTreeView* tv = GTK_TREE_VIEW(w.inner);
  int n = static_cast<int>(g.cols.size());
  // With the same number of columns only titles and widths are refreshed, and the rows and the
  // selection stay.
  if (w.ncols == n && w.lstore) {
    for (int i = 0; i < n; i++) COLUMN_LOOK(gtk_tree_view_get_column(tv, i), g.cols[i]);
    return;
  }
  // GtkListStore has a fixed set of columns: a new store for a new set.
  while (GtkTreeViewColumn* c = gtk_tree_view_get_column(tv, 0)) gtk_tree_view_remove_column(tv, c);
  // A store needs at least one column, so a list without columns gets one that is not shown.
  std::vector<GType> types(std::max(1, n), G_TYPE_STRING);
  GtkListStore* s = gtk_list_store_newv(static_cast<gint>(types.size()), types.data());
  for (size_t r = 0; r < g.rows.size(); r++) PUT_ROW(s, g.rows[r], static_cast<int64_t>(r));
  gtk_tree_view_set_model(tv, GTK_TREE_MODEL(s));
  // Released only after the view has moved to the new store; w then keeps the new store's first
  // reference.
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
  // The new store starts with nothing selected, so the kit's row is selected again if it still
  // exists.
  if (g.state >= 0 && g.state < static_cast<int64_t>(g.rows.size())) {
    GtkTreePath* p = gtk_tree_path_new_from_indices(static_cast<gint>(g.state), -1);
    gtk_tree_selection_select_path(gtk_tree_view_get_selection(tv), p);
    gtk_tree_path_free(p);
  }
}

// False when there is no store or no such row, which callers use to skip the update.
static bool NTH(TGGAD& w, int64_t row, GtkTreeIter* it) {
  return w.lstore && gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(w.lstore), it, nullptr, static_cast<gint>(row));
}

// The kit's row must already hold the new text, as it is read back from g.rows.
static void LV_CELL(TKGAD& g, int64_t row, int64_t col) {
  TGGAD* w = KG_FIND(g.id);
  GtkTreeIter it;
  if (!w || !NTH(*w, row, &it)) return;
  APPLY a;
  gtk_list_store_set(w->lstore, &it, static_cast<gint>(col), KG_UTF8(g.rows[row][col]).c_str(), -1);
}

// The row must already stand in g.rows at this index; the store gets it at the same position,
// which keeps both in the same order.
static void LV_ADDROW(TKGAD& g, int64_t row) {
  TGGAD* w = KG_FIND(g.id);
  if (!w || !w->lstore) return;
  APPLY a;
  PUT_ROW(w->lstore, g.rows[row], row);
}

// Needs only the position in the store, not the kit's copy of the row.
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
  // Works for list views as well, since it uses nothing but g.state and the view's selection.
  KG_LISTBOX_STATE(g, *w);
}

// Returns 0 if the gadget is not a tree view widget or has no such column, and also if GTK gives
// the cell no height. Otherwise it fills the out pointers that are not null, in bin window
// coordinates.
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

// Refills the store from scratch, which loses the selection, so the state is applied again at the
// end. Call it inside an APPLY scope once the handler is connected, or that selection would be
// reported as the user's.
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
  // A negative state means that no row is selected.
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
    // Coordinates count from the rows here, without the header, matching what the two area
    // functions return.
    win = gtk_tree_view_get_bin_window(GTK_TREE_VIEW(w->inner));
  } else {
    GtkWidget* t = w->inner ? w->inner : w->outer;
    win = t->window;
    // Such a widget draws in its parent's window, so its own offset is added: x 5 in a widget
    // allocated at 40 becomes 45.
    if (!gtk_widget_get_has_window(t)) {
      x += t->allocation.x;
      y += t->allocation.y;
    }
  }
  // A widget that is not yet realized has no window to receive the click.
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

// Fills only the tree and list entries of the table and leaves the others as they are.
void KG_INSTALL_VIEWS(TKITBACK& b) {
  b.tr_add = TR_ADD;
  b.tr_del = TR_DEL;
  b.tr_deleted = TR_DELETED;
  b.tr_clear = TR_CLEAR;
  b.tr_cleared = TR_CLEARED;
  b.tr_text = TR_TEXT;
  b.tr_expand = TR_EXPAND;
  b.tr_select = TR_SELECT;
  b.lv_cell = LV_CELL;
  b.lv_addrow = LV_ADDROW;
  b.lv_delrow = LV_DELROW;
  b.lv_clear = LV_CLEAR;
  b.lv_select = LV_SELECT;
}
