// Tree views and list views of the kit's model.
#include <algorithm>

#include "kit/kit_model.h"

// Edits and queries the tree views and list views held in the kit's model, then passes changes on
// through the KB hooks that are set. Public calls resolve a gadget id to its model object, check
// the item, row or column, update the model and call the hook. Tree items live in a map keyed by
// handle and are chained by parent, child and sibling handles, where 0 means no item. Sibling
// positions are derived from stored numbers and a per-level base, which insertion and deletion
// keep usable. List rows hold one cell per column.
static TKGAD* TREE(int64_t id, const char* op) { return KIT_GADK(id, op, KG_TREEVIEW); }

static TKITEM* ITEM(TKGAD* g, int64_t item, const char* op) {
  auto it = g->tree->items.find(item);
  if (it == g->tree->items.end()) {
    KIT_DIAG(op, "unknown tree item", item);
    return nullptr;
  }
  return &it->second;
}

// Puts the new item first when pos is 0 and last for any other pos. Returns its handle, or 0 when
// the gadget or the parent is unknown.
int64_t ADDTREEVIEWITEM(int64_t id, const std::string& text, int64_t img1, int64_t img2, int64_t pos,
                        int64_t parent) {
  (void)img1;
  (void)img2;
  TKGAD* g = TREE(id, "ADDTREEVIEWITEM");
  if (!g) return 0;
  TKTREE& t = *g->tree;
  if (parent != 0 && !t.items.count(parent)) {
    KIT_DIAG("ADDTREEVIEWITEM", "unknown tree item", parent);
    return 0;
  }
  int64_t h = KIT_NEWITEM();
  TKITEM& it = t.items[h];   // references into the map stay valid
  it.parent = parent;
  it.text = text;
  // These pointers select the level that receives the item, either the tree's top level or the
  // parent's children, so the linking below is written once for both.
  int64_t* first = &t.first;
  int64_t* last = &t.last;
  int64_t* count = &t.nroot;
  int64_t* base = &t.rbase;
  if (parent != 0) {
    TKITEM& p = t.items[parent];
    first = &p.first;
    last = &p.last;
    count = &p.nchild;
    base = &p.cbase;
  }
  if (*count == 0) *base = 0;
  // Prepending numbers the item one below the current first and moves the base there, so no
  // sibling needs renumbering. With one item at idx 0, a prepend gives idx -1 and base -1;
  // positions are then -1 - -1 = 0 and 0 - -1 = 1.
  if (pos == 0) {
    it.next = *first;
    it.idx = *first ? t.items[*first].idx - 1 : 0;
    *base = it.idx;
    if (*first) t.items[*first].prev = h;
    *first = h;
    if (*last == 0) *last = h;
  } else {
    it.prev = *last;
    it.idx = *last ? t.items[*last].idx + 1 : 0;
    if (*last) t.items[*last].next = h;
    *last = h;
    if (*first == 0) *first = h;
  }
  (*count)++;
  // Called once the item is linked and counted, so the back end finds it in its place in the
  // model.
  if (KB.tr_add) KB.tr_add(*g, h);
  return h;
}

void SETTEXTITEMTREEVIEW(int64_t id, int64_t item, const std::string& text) {
  TKGAD* g = TREE(id, "SETTEXTITEMTREEVIEW");
  if (!g) return;
  TKITEM* it = ITEM(g, item, "SETTEXTITEMTREEVIEW");
  // Unchanged text returns early and spares the back end a redraw request.
  if (!it || it->text == text) return;
  it->text = text;
  if (KB.tr_text) KB.tr_text(*g, item);
}

std::string GETTEXTTREEVIEW(int64_t id, int64_t item) {
  TKGAD* g = TREE(id, "GETTEXTTREEVIEW");
  if (!g) return "";
  TKITEM* it = ITEM(g, item, "GETTEXTTREEVIEW");
  return it ? it->text : std::string();
}

int64_t GETFIRSTITEMTREEVIEW(int64_t id) {
  TKGAD* g = TREE(id, "GETFIRSTITEMTREEVIEW");
  return g ? g->tree->first : 0;
}

int64_t GETCHILDITEMTREEVIEW(int64_t id, int64_t item) {
  TKGAD* g = TREE(id, "GETCHILDITEMTREEVIEW");
  if (!g) return 0;
  // Item 0 stands for the top level, so a walk over the whole tree can start from 0.
  if (item == 0) return g->tree->first;
  TKITEM* it = ITEM(g, item, "GETCHILDITEMTREEVIEW");
  return it ? it->first : 0;
}

int64_t GETNEXTITEMTREEVIEW(int64_t id, int64_t item) {
  TKGAD* g = TREE(id, "GETNEXTITEMTREEVIEW");
  if (!g) return 0;
  TKITEM* it = ITEM(g, item, "GETNEXTITEMTREEVIEW");
  return it ? it->next : 0;
}

int64_t GETPREVITEMTREEVIEW(int64_t id, int64_t item) {
  TKGAD* g = TREE(id, "GETPREVITEMTREEVIEW");
  if (!g) return 0;
  TKITEM* it = ITEM(g, item, "GETPREVITEMTREEVIEW");
  return it ? it->prev : 0;
}

int64_t GETPARENTITEMTREEVIEW(int64_t id, int64_t item) {
  TKGAD* g = TREE(id, "GETPARENTITEMTREEVIEW");
  if (!g) return 0;
  TKITEM* it = ITEM(g, item, "GETPARENTITEMTREEVIEW");
  return it ? it->parent : 0;
}

int64_t GETITEMTREEVIEW(int64_t id) {
  TKGAD* g = TREE(id, "GETITEMTREEVIEW");
  return g ? g->tree->sel : -1;
}

int64_t COUNTTREEVIEWITEMS(int64_t id) {
  TKGAD* g = TREE(id, "COUNTTREEVIEWITEMS");
  return g ? static_cast<int64_t>(g->tree->items.size()) : 0;
}

int ISTREEVIEWITEM(int64_t id, int64_t item) {
  // Looks the gadget up directly and reports nothing: an unknown id or a gadget without a tree
  // gives 0, which suits a call that merely asks.
  auto it = KM.gads.find(id);
  if (it == KM.gads.end() || !it->second->tree) return 0;
  return it->second->tree->items.count(item) ? 1 : 0;
}

// Marks the parents up to the top level as expanded, leaving the item's own flag alone. The item
// must exist, because indexing the map with an unknown handle would insert an empty entry.
static void EXPAND_ANCESTORS(TKTREE& t, int64_t item) {
  int64_t p = t.items[item].parent;
  while (p != 0) {
    TKITEM& pi = t.items[p];
    pi.expanded = true;
    p = pi.parent;
  }
}

void SETSELECTTREEVIEWITEM(int64_t id, int64_t item) {
  TKGAD* g = TREE(id, "SETSELECTTREEVIEWITEM");
  if (!g) return;
  TKTREE& t = *g->tree;
  // Both 0 and -1 clear the selection. The model stores -1 for none, while the back end is given
  // 0.
  if (item == 0 || item == -1) {
    t.sel = -1;
    if (KB.tr_select) KB.tr_select(*g, 0);
    return;
  }
  if (!ITEM(g, item, "SETSELECTTREEVIEWITEM")) return;
  t.sel = item;
  EXPAND_ANCESTORS(t, item);
  if (KB.tr_select) KB.tr_select(*g, item);
}

void KIT_TREE_USER_SELECT(int64_t id, int64_t item) {
  auto it = KM.gads.find(id);
  if (it == KM.gads.end() || !it->second->tree) return;
  TKTREE& t = *it->second->tree;
  // An unknown item, or 0, counts as no selection. An event is queued just for a real change to an
  // existing item, so repeated reports of the same row and deselections stay silent.
  int64_t sel = (item != 0 && t.items.count(item)) ? item : -1;
  if (sel == t.sel) return;
  t.sel = sel;
  if (sel != -1) KIT_QUEUE(KEV_GADGET, it->second->hwnd, id);
}

void DELETETREEVIEWITEM(int64_t id, int64_t item) {
  TKGAD* g = TREE(id, "DELETETREEVIEWITEM");
  if (!g) return;
  TKTREE& t = *g->tree;
  TKITEM* it = ITEM(g, item, "DELETETREEVIEWITEM");
  if (!it) return;
  // The back end hears of the deletion while the subtree is still complete, so it can still walk
  // it.
  if (KB.tr_del) KB.tr_del(*g, item);
  // Unlink from the siblings.
  int64_t parent = it->parent, prev = it->prev, next = it->next;
  int64_t* count = &t.nroot;
  int64_t* base = &t.rbase;
  bool* dirty = &t.rdirty;
  if (parent) {
    TKITEM& p = t.items[parent];
    count = &p.nchild;
    base = &p.cbase;
    dirty = &p.cdirty;
  }
  // Removing an inner item leaves a gap in the numbers, so the level needs a recount. Removing the
  // first just moves the base: with idx 0, 1, 2 the base becomes 1 and the rest give 0 and 1.
  // Removing the last changes no other position.
  if (prev && next) *dirty = true;
  else if (!prev && next) *base = t.items[next].idx;
  // An emptied level starts afresh, since there is nothing left to recount.
  if (--(*count) == 0) {
    *base = 0;
    *dirty = false;
  }
  if (prev) t.items[prev].next = next;
  else if (parent) t.items[parent].first = next;
  else t.first = next;
  if (next) t.items[next].prev = prev;
  else if (parent) t.items[parent].last = prev;
  else t.last = prev;
  // Erase the subtree without recursion.
  std::vector<int64_t> stack{item};
  while (!stack.empty()) {
    int64_t h = stack.back();
    stack.pop_back();
    auto f = t.items.find(h);
    if (f == t.items.end()) continue;
    // The children are pushed before their parent is erased, as its first handle is the way to
    // them. Their sibling links are still readable because each is erased when popped, later.
    for (int64_t c = f->second.first; c != 0;) {
      stack.push_back(c);
      c = t.items[c].next;
    }
    // The selection may lie anywhere in the subtree, so each erased handle is compared with it.
    if (t.sel == h) t.sel = -1;
    t.items.erase(f);
  }
  if (KB.tr_deleted) KB.tr_deleted(*g, parent);
}

// Returns -1 for an unknown item. A dirty level is renumbered from 0 in one walk, after which
// further lookups in it are plain subtractions. Deleting the middle of idx 0, 1, 2 leaves 0 and 2;
// the recount turns the 2 into 1.
int64_t KIT_TREE_INDEX(TKTREE& t, int64_t item) {
  auto f = t.items.find(item);
  if (f == t.items.end()) return -1;
  int64_t parent = f->second.parent;
  int64_t first = t.first;
  int64_t* base = &t.rbase;
  bool* dirty = &t.rdirty;
  if (parent) {
    TKITEM& p = t.items[parent];
    first = p.first;
    base = &p.cbase;
    dirty = &p.cdirty;
  }
  if (*dirty) {
    int64_t n = 0;
    for (int64_t c = first; c != 0;) {
      TKITEM& ci = t.items[c];
      ci.idx = n++;
      c = ci.next;
    }
    *base = 0;
    *dirty = false;
  }
  return f->second.idx - *base;
}

int64_t KIT_TREE_NTH(TKTREE& t, int64_t parent, int64_t n) {
  int64_t c = t.first;
  if (parent) {
    auto f = t.items.find(parent);
    if (f == t.items.end()) return 0;
    c = f->second.first;
  }
  for (; c != 0 && n > 0; n--) c = t.items[c].next;
  // A negative n skips the loop and yields 0. With three children, n = 3 steps past the last one,
  // so c is already 0.
  return n == 0 ? c : 0;
}

void KIT_TREE_CLEAR(TKGAD& g) {
  if (!g.tree) return;
  // Hook order matters: the first call still sees the items, the second sees an empty tree with no
  // selection.
  if (KB.tr_clear) KB.tr_clear(g);
  g.tree->items.clear();
  g.tree->first = g.tree->last = 0;
  g.tree->sel = -1;
  g.tree->nroot = g.tree->rbase = 0;
  g.tree->rdirty = false;
  if (KB.tr_cleared) KB.tr_cleared(g);
}

void DELETEALLTREEVIEWITEM(int64_t id) {
  TKGAD* g = TREE(id, "DELETEALLTREEVIEWITEM");
  if (g) KIT_TREE_CLEAR(*g);
}

// Sets the expansion flag of an item's subtree (the item itself included).
static void MARK_SUBTREE(TKTREE& t, int64_t item, bool expand) {
  std::vector<int64_t> stack{item};
  while (!stack.empty()) {
    int64_t h = stack.back();
    stack.pop_back();
    TKITEM& it = t.items[h];
    it.expanded = expand;
    for (int64_t c = it.first; c != 0; c = t.items[c].next) {
      // A leaf already in the wanted state is skipped. A child with children is pushed whatever
      // its own flag, as its descendants may differ.
      if (t.items[c].first != 0 || t.items[c].expanded != expand) stack.push_back(c);
    }
  }
}

void EXPANDTREEVIEWITEM(int64_t id, int64_t item) {
  TKGAD* g = TREE(id, "EXPANDTREEVIEWITEM");
  if (!g) return;
  TKITEM* it = ITEM(g, item, "EXPANDTREEVIEWITEM");
  if (!it) return;
  // Opens this item and its ancestors; flags further down stay as they were.
  it->expanded = true;
  EXPAND_ANCESTORS(*g->tree, item);
  if (KB.tr_expand) KB.tr_expand(*g, item, false, true);
}

void COLLAPSETREEVIEWITEM(int64_t id, int64_t item) {
  TKGAD* g = TREE(id, "COLLAPSETREEVIEWITEM");
  if (!g) return;
  if (!ITEM(g, item, "COLLAPSETREEVIEWITEM")) return;
  // A collapsed row shows its children collapsed when opened again.
  MARK_SUBTREE(*g->tree, item, false);
  if (KB.tr_expand) KB.tr_expand(*g, item, false, false);
}

static void ALL(int64_t id, int64_t item, bool expand, const char* op) {
  TKGAD* g = TREE(id, op);
  if (!g) return;
  TKTREE& t = *g->tree;
  // Item 0 applies the change to each top-level subtree. For a single item the ancestors are
  // opened when expanding, but left alone when collapsing.
  if (item == 0) {
    for (int64_t c = t.first; c != 0; c = t.items[c].next) MARK_SUBTREE(t, c, expand);
  } else {
    if (!ITEM(g, item, op)) return;
    MARK_SUBTREE(t, item, expand);
    if (expand) EXPAND_ANCESTORS(t, item);
  }
  if (KB.tr_expand) KB.tr_expand(*g, item, true, expand);
}

void EXPANDTREEVIEWITEMALL(int64_t id, int64_t item) { ALL(id, item, true, "EXPANDTREEVIEWITEMALL"); }

void COLLAPSETREEVIEWITEMALL(int64_t id, int64_t item) { ALL(id, item, false, "COLLAPSETREEVIEWITEMALL"); }

int ISTREEVIEWITEMEXPANDED(int64_t id, int64_t item) {
  TKGAD* g = TREE(id, "ISTREEVIEWITEMEXPANDED");
  if (!g) return 0;
  TKITEM* it = ITEM(g, item, "ISTREEVIEWITEMEXPANDED");
  return it && it->expanded ? 1 : 0;
}

// ---------------------------------------------------------------------------
// List views.

static TKGAD* LIST(int64_t id, const char* op) { return KIT_GADK(id, op, KG_LISTVIEW); }

void ADDLISTVIEWCOLUMN(int64_t id, int64_t pos, const std::string& title, int width) {
  TKGAD* g = LIST(id, "ADDLISTVIEWCOLUMN");
  if (!g) return;
  int64_t n = static_cast<int64_t>(g->cols.size());
  // A position out of range appends: with 2 columns, pos 5 becomes 2.
  if (pos < 0 || pos > n) pos = n;
  g->cols.insert(g->cols.begin() + pos, TKCOL{title, width});
  // Existing rows get an empty cell at the same place, keeping each row as long as the column
  // list. The cell accessors check col against the columns alone and rely on this.
  for (auto& r : g->rows) r.insert(r.begin() + pos, std::string());
  KIT_UPDATE(*g, KU_COLUMNS);
}

void DELETELISTVIEWCOLUMN(int64_t id, int64_t pos) {
  TKGAD* g = LIST(id, "DELETELISTVIEWCOLUMN");
  if (!g) return;
  // Unlike insertion, a position out of range is ignored here, not clamped.
  if (pos < 0 || pos >= static_cast<int64_t>(g->cols.size())) return;
  g->cols.erase(g->cols.begin() + pos);
  for (auto& r : g->rows) r.erase(r.begin() + pos);
  KIT_UPDATE(*g, KU_COLUMNS);
}

void SETLISTVIEWCOLUMNWIDTH(int64_t id, int64_t col, int width) {
  TKGAD* g = LIST(id, "SETLISTVIEWCOLUMNWIDTH");
  if (!g || col < 0 || col >= static_cast<int64_t>(g->cols.size())) return;
  if (g->cols[col].width == width) return;
  g->cols[col].width = width;
  KIT_UPDATE(*g, KU_COLUMNS);
}

int GETLISTVIEWCOLUMNWIDTH(int64_t id, int64_t col) {
  TKGAD* g = LIST(id, "GETLISTVIEWCOLUMNWIDTH");
  if (!g || col < 0 || col >= static_cast<int64_t>(g->cols.size())) return 0;
  return g->cols[col].width;
}

void SETLISTVIEWCOLUMNTEXT(int64_t id, int64_t col, const std::string& title) {
  TKGAD* g = LIST(id, "SETLISTVIEWCOLUMNTEXT");
  if (!g || col < 0 || col >= static_cast<int64_t>(g->cols.size())) return;
  if (g->cols[col].title == title) return;
  g->cols[col].title = title;
  KIT_UPDATE(*g, KU_COLUMNS);
}

std::string GETLISTVIEWCOLUMNTEXT(int64_t id, int64_t col) {
  TKGAD* g = LIST(id, "GETLISTVIEWCOLUMNTEXT");
  if (!g || col < 0 || col >= static_cast<int64_t>(g->cols.size())) return "";
  return g->cols[col].title;
}

int64_t COUNTLISTVIEWCOLUMNS(int64_t id) {
  TKGAD* g = LIST(id, "COUNTLISTVIEWCOLUMNS");
  return g ? static_cast<int64_t>(g->cols.size()) : 0;
}

int64_t ADDLISTVIEWITEM(int64_t id, int64_t pos, const std::string& text) {
  TKGAD* g = LIST(id, "ADDLISTVIEWITEM");
  if (!g) return -1;
  int64_t n = static_cast<int64_t>(g->rows.size());
  if (pos < 0 || pos > n) pos = n;
  // The row gets a cell for each column and the text goes into the first. Without columns the row
  // is still added, but the text is dropped.
  std::vector<std::string> row(g->cols.size());
  if (!row.empty()) row[0] = text;
  g->rows.insert(g->rows.begin() + pos, std::move(row));
  // Keeps the same row selected when one is inserted at or above it: with row 2 selected,
  // inserting at 2 makes it 3, inserting at 3 leaves it. A state of -1 is below any pos and stays.
  if (g->state >= pos) g->state++;
  if (KB.lv_addrow) KB.lv_addrow(*g, pos);
  return pos;
}

void DELETELISTVIEWITEM(int64_t id, int64_t row) {
  TKGAD* g = LIST(id, "DELETELISTVIEWITEM");
  if (!g || row < 0 || row >= static_cast<int64_t>(g->rows.size())) return;
  // Told before the erase, so the row's cells are still in the model during the call.
  if (KB.lv_delrow) KB.lv_delrow(*g, row);
  g->rows.erase(g->rows.begin() + row);
  // Deleting the selected row clears the selection; deleting one above it shifts it up, so 3
  // becomes 2 when row 1 goes.
  if (g->state == row) g->state = -1;
  else if (g->state > row) g->state--;
}

void DELETEALLLISTVIEWITEMS(int64_t id) {
  TKGAD* g = LIST(id, "DELETEALLLISTVIEWITEMS");
  if (!g) return;
  // Columns are kept; the rows and the selection are gone before the back end is told.
  g->rows.clear();
  g->state = -1;
  if (KB.lv_clear) KB.lv_clear(*g);
}

int64_t COUNTLISTVIEWITEMS(int64_t id) {
  TKGAD* g = LIST(id, "COUNTLISTVIEWITEMS");
  return g ? static_cast<int64_t>(g->rows.size()) : 0;
}

void SETLISTVIEWITEMTEXT(int64_t id, int64_t row, int64_t col, const std::string& text) {
  TKGAD* g = LIST(id, "SETLISTVIEWITEMTEXT");
  if (!g || row < 0 || row >= static_cast<int64_t>(g->rows.size())) return;
  if (col < 0 || col >= static_cast<int64_t>(g->cols.size())) return;
  // Writing the same text again does not reach the back end, so periodic refreshes cost little.
  if (g->rows[row][col] == text) return;
  g->rows[row][col] = text;
  if (KB.lv_cell) KB.lv_cell(*g, row, col);
}

std::string GETLISTVIEWITEMTEXT(int64_t id, int64_t row, int64_t col) {
  TKGAD* g = LIST(id, "GETLISTVIEWITEMTEXT");
  if (!g || row < 0 || row >= static_cast<int64_t>(g->rows.size())) return "";
  if (col < 0 || col >= static_cast<int64_t>(g->cols.size())) return "";
  return g->rows[row][col];
}
