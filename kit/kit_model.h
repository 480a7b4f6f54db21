// Inner model of the GUI kit, shared by the model sources and the display
// back end. Not for the layers above the kit: they use kit/kit.h.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/kit.h"

struct TKWIN {
  int64_t hwnd = 0;
  std::string title;
  int x = 0, y = 0, w = 0, h = 0;
  int flags = 0;
  bool visible = true;
  int64_t lastgadget = 0;   // last gadget made in the window (option groups)
  // shortcuts: id -> (mask, key); lookup by (mask, folded key) -> id
  std::map<int64_t, std::pair<int, int>> keys;
  std::map<std::pair<int, int>, int64_t> keyof;
  int64_t seq = 0;          // creation order
};

struct TKCOL {
  std::string title;
  int width = 0;
};

struct TKITEM {
  int64_t parent = 0, first = 0, last = 0, prev = 0, next = 0;
  std::string text;
  bool expanded = false;
  // Position among the siblings: idx - the level's base while the level is
  // not dirty (a deletion inside a level makes it dirty until recounted).
  int64_t idx = 0;
  int64_t nchild = 0;       // children of this item, and their level's state
  int64_t cbase = 0;
  bool cdirty = false;
};

struct TKTREE {
  std::unordered_map<int64_t, TKITEM> items;
  int64_t first = 0, last = 0;
  int64_t sel = -1;
  int64_t nroot = 0;        // top-level items, and their level's state
  int64_t rbase = 0;
  bool rdirty = false;
};

// Position of an item among its siblings (0 first), in constant time unless
// the level changed inside since it was last counted.
int64_t KIT_TREE_INDEX(TKTREE& t, int64_t item);
// The n-th child of an item (0: of the top level), 0 when none.
int64_t KIT_TREE_NTH(TKTREE& t, int64_t parent, int64_t n);

struct TKGAD {
  int64_t id = 0;
  int kind = KG_NONE;
  int64_t hwnd = 0;
  int64_t panel = 0;        // panel gadget whose page holds it, 0: the window
  int64_t page = -1;
  int x = 0, y = 0, w = 0, h = 0;
  std::string text;
  bool enabled = true;
  bool hidden = false;
  int64_t font = 0;
  std::string tip;
  int64_t tipid = -1;
  int64_t state = 0;        // check/option, spin value, selected row, page
  int64_t smin = 0, smax = 0;
  int64_t group = 0;        // option group
  int64_t image = 0;
  std::vector<std::string> items;   // combo / list-box rows, panel pages
  std::vector<TKCOL> cols;          // list view
  std::vector<std::vector<std::string>> rows;
  bool gridlines = true, headers = true;
  std::unique_ptr<TKTREE> tree;
  bool readonly = false;    // editor
  int64_t caret = 0;
  std::vector<int> edges;   // status bar
  std::vector<std::string> ftext, ftip;
  void* native = nullptr;   // host gadget's widget
  int64_t handle = 0;       // GADGETID without a display
  int64_t seq = 0;
};

struct TKMENUITEM {
  int64_t id = 0;           // 0: separator or submenu holder
  std::string label;
  int64_t image = 0;
  int64_t submenu = 0;
  bool separator = false;
  bool disabled = false;
};

struct TKMENU {
  int64_t handle = 0;
  int64_t parent = 0;       // parent menu of a submenu, 0 for a popup
  std::vector<TKMENUITEM> items;
};

struct TKFONT {
  std::string name;
  int size = 0;
  int style = 0;
};

struct TKIMAGE {
  const unsigned char* data = nullptr;
  int64_t length = 0;
  int width = 0, height = 0;
};

struct TKTIMER {
  int ms = 0;
  std::function<void()> cb;
  int64_t gen = 0;
  int64_t due = 0;          // headless: next due time in ms
};

struct TKEVENT {
  int code = 0;
  int64_t hwnd = 0;
  int64_t id = 0;
  bool press = false;       // a left press: sets the list/tree ids when popped
  int64_t listview = 0, treeview = 0;
  bool celldata = false;    // carries a list-view row/column/modifiers
  int64_t row = -1, col = -1;
  int mods = 0;
};

// Update kinds a back end is told about.
enum KITUPD : int {
  KU_TEXT = 1, KU_STATE, KU_ENABLE, KU_HIDE, KU_GEOM, KU_FONT, KU_TIP, KU_ITEMS,
  KU_IMAGE, KU_RANGE, KU_READONLY, KU_CARET, KU_COLUMNS, KU_FOCUS, KU_FIELDS
};

// The display back end: every entry may be null (no display).
struct TKITBACK {
  void (*win_open)(TKWIN& w) = nullptr;
  void (*win_close)(TKWIN& w) = nullptr;
  void (*win_show)(TKWIN& w) = nullptr;
  void (*win_title)(TKWIN& w) = nullptr;
  void (*win_geom)(TKWIN& w) = nullptr;
  void (*gad_make)(TKGAD& g) = nullptr;
  void (*gad_free)(TKGAD& g) = nullptr;
  void (*gad_update)(TKGAD& g, int what) = nullptr;
  int64_t (*gad_handle)(TKGAD& g) = nullptr;
  void (*page_add)(TKGAD& panel, int64_t pos) = nullptr;
  void (*lv_cell)(TKGAD& g, int64_t row, int64_t col) = nullptr;
  void (*lv_addrow)(TKGAD& g, int64_t row) = nullptr;
  void (*lv_delrow)(TKGAD& g, int64_t row) = nullptr;
  void (*lv_clear)(TKGAD& g) = nullptr;
  void (*lv_select)(TKGAD& g) = nullptr;
  void (*tr_add)(TKGAD& g, int64_t item) = nullptr;
  void (*tr_del)(TKGAD& g, int64_t item) = nullptr;   // before the subtree leaves the model
  void (*tr_deleted)(TKGAD& g, int64_t parent) = nullptr;   // after
  void (*tr_clear)(TKGAD& g) = nullptr;       // before the items are cleared
  void (*tr_cleared)(TKGAD& g) = nullptr;     // after
  void (*tr_text)(TKGAD& g, int64_t item) = nullptr;
  void (*tr_expand)(TKGAD& g, int64_t item, bool all, bool expand) = nullptr;
  void (*tr_select)(TKGAD& g, int64_t item) = nullptr;
  void (*sb_field)(TKGAD& g, int field) = nullptr;
  void (*menu_free)(TKMENU& m) = nullptr;
  void (*menu_changed)(TKMENU& m) = nullptr;
  void (*menu_popup)(TKMENU& m, int x, int y) = nullptr;
  void (*timer_set)(int64_t hwnd, int64_t id, int ms, int64_t gen) = nullptr;
  void (*timer_kill)(int64_t hwnd, int64_t id) = nullptr;
  bool (*iterate)(bool block) = nullptr;   // true when something was done
  int (*messbox)(const std::string& title, const std::string& text, int style,
                 int scripted, int delay) = nullptr;
  // scripted: 0 none, 1 answer ok, 2 answer cancel
  std::string (*inputbox)(const std::string& title, const std::string& prompt,
                          const std::string& deflt, int scripted,
                          const std::string& answer, int delay) = nullptr;
  std::string (*chooser)(const std::string& title, const std::string& folder,
                         const std::string& filtername, int flags, int64_t parent,
                         int scripted, const std::string& answer, int delay) = nullptr;
  void (*clip_set)(const std::string& text) = nullptr;
  bool (*clip_get)(std::string& text) = nullptr;
  bool (*mouse)(int& x, int& y) = nullptr;
  void (*caption)(TKWIN& w, int& caption, int& border) = nullptr;
  bool (*fontname)(const std::string& name) = nullptr;   // is the family installed
};

// The whole model.
struct TKITMODEL {
  std::map<int64_t, TKWIN> wins;
  std::unordered_map<int64_t, std::unique_ptr<TKGAD>> gads;
  std::unordered_map<int64_t, TKMENU> menus;
  std::map<int64_t, TKFONT> fonts;
  std::map<int64_t, TKIMAGE> images;
  std::map<const void*, int64_t> imagebydata;
  std::map<std::pair<int64_t, int64_t>, TKTIMER> timers;
  std::map<std::pair<int64_t, int64_t>, int> running;   // timers in their callback
  std::deque<TKEVENT> events;
  int64_t curwin = 0;
  int64_t curpanel = 0;
  int64_t curpage = -1;
  int64_t focus = 0;
  int64_t lastpopup = 0;
  // data of the event last popped
  int64_t evhwnd = 0, evid = 0;
  int64_t evlist = 0, evtree = 0, evrow = -1, evcol = -1;
  int evmods = 0;
  std::string clipboard;
  int mousex = 0, mousey = 0;
  // scripts
  std::deque<int> smess;
  std::deque<std::pair<std::string, bool>> sinput;
  std::deque<std::string> sfile;
  std::vector<TKITASK> asked;
  int sdelay = 150;
  // Without a display a scripted box is answered at once, unless a delay
  // was set: the box then runs the timers that fall due for that long.
  int hdelay = 0;
  int64_t groupseq = 0;
  int64_t seq = 0;
};

extern TKITMODEL KM;
extern TKITBACK KB;
// Counters that survive KIT_RESET, so that no handle is ever reused.
int64_t KIT_NEWHANDLE();
int64_t KIT_NEWITEM();

// Inner helpers.
void KIT_DIAG(const char* op, const char* what, int64_t value);
TKWIN* KIT_WIN(int64_t hwnd, const char* op);
TKGAD* KIT_GAD(int64_t id, const char* op);
TKGAD* KIT_GADK(int64_t id, const char* op, int kind, int kind2 = -1, int kind3 = -1);
void KIT_QUEUE(const TKEVENT& e);
void KIT_QUEUE(int code, int64_t hwnd, int64_t id);
TKGAD* KIT_NEWGADGET(int64_t id, int kind, int x, int y, int w, int h, const char* op);
void KIT_MADE(TKGAD* g);
void KIT_UPDATE(TKGAD& g, int what);
void KIT_FREEGADGET(TKGAD* g);
void KIT_TREE_CLEAR(TKGAD& g);
// A timer became due (called by the back end or the headless loop).
void KIT_TIMER_FIRE(int64_t hwnd, int64_t id, int64_t gen);
// Headless modal box: runs the due timers for KM.hdelay ms.
void KIT_MODAL_WAIT();
// Back-end reports: the window's geometry, user selection of a tree row.
void KIT_WIN_MOVED(int64_t hwnd, int x, int y, int w, int h);
void KIT_TREE_USER_SELECT(int64_t id, int64_t item);
// Editor text and caret as a user changed them (no event).
void KIT_EDITOR_USER(int64_t id, const std::string& text, int64_t caret);
