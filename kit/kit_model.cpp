// The kit's model: windows, gadgets, their common operations and the event
// queue.
#include "kit/kit_model.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "debuginfo/diag.h"

// Keeps the state of windows and gadgets in one global model, KM, and passes changes on to an
// optional backend through the hooks in KB. A gadget call looks its target up by id, changes the
// model and then tells the backend which aspect changed, so the hooks read values that are already
// final. New gadgets go into the current window, panel and page, which OPENWINDOW, USEGADGETLIST
// and ADDPANELGADGETITEM set. Events travel the other way: they are queued in KM.events, and
// WAITEVENT or WINDOWEVENT takes out one at a time and leaves its details for the EVENT...
// getters.
TKITMODEL KM;
// Each hook is tested before it is called, so the model also works with none set. A missing
// KB.iterate is what selects the headless paths in WAITEVENT and UPDATEINFOXSERVER.
TKITBACK KB;

namespace {
// The counter is incremented before use, so the first handle is 0x10001 and 0 is free to mean
// "none".
int64_t g_handles = 0x10000;                 // windows, menus, fonts, images, widgets
// Starting at 2^32 makes the first item 4294967297, far from the handle range and too large for 32
// bits, so an item number must be kept in an int64_t throughout.
int64_t g_items = (int64_t{1} << 32);        // tree items: use the high half too
}  // namespace

int64_t KIT_NEWHANDLE() { return ++g_handles; }
int64_t KIT_NEWITEM() { return ++g_items; }

void KIT_DIAG(const char* op, const char* what, int64_t value) {
  OUTPUT_LNX(std::string("kit ") + op + ": " + what + NUMTXT(value));
}

// Returns a pointer to the entry inside KM.wins, or null after a diagnostic that names the calling
// operation. The pointer is dead once CLOSE_WINDOW has erased the entry.
TKWIN* KIT_WIN(int64_t hwnd, const char* op) {
  auto it = KM.wins.find(hwnd);
  if (it == KM.wins.end()) {
    KIT_DIAG(op, "unknown window", hwnd);
    return nullptr;
  }
  return &it->second;
}

// The map owns the gadget through a smart pointer, so the raw pointer returned here holds until
// KIT_FREEGADGET erases that id, even if other gadgets come and go.
TKGAD* KIT_GAD(int64_t id, const char* op) {
  auto it = KM.gads.find(id);
  if (it == KM.gads.end()) {
    KIT_DIAG(op, "unknown gadget", id);
    return nullptr;
  }
  return it->second.get();
}

// Accepts a gadget whose kind equals one of up to three kinds. An unknown id and a wrong kind give
// different diagnostics but the same null result.
TKGAD* KIT_GADK(int64_t id, const char* op, int kind, int kind2, int kind3) {
  TKGAD* g = KIT_GAD(id, op);
  if (g == nullptr) return nullptr;
  if (g->kind != kind && g->kind != kind2 && g->kind != kind3) {
    KIT_DIAG(op, "wrong kind of gadget", id);
    return nullptr;
  }
  return g;
}

// Call this after the field has been changed: the hook gets the gadget itself plus a KU_ code, not
// the new value.
void KIT_UPDATE(TKGAD& g, int what) {
  if (KB.gad_update) KB.gad_update(g, what);
}

// ---------------------------------------------------------------------------
// Events.

void KIT_QUEUE(const TKEVENT& e) { KM.events.push_back(e); }

void KIT_QUEUE(int code, int64_t hwnd, int64_t id) {
  TKEVENT e;
  e.code = code;
  e.hwnd = hwnd;
  e.id = id;
  KM.events.push_back(e);
}

// Differs from KIT_QUEUE in marking a KEV_LEFTDOWN as a press, which makes POP_EVENT refresh the
// list view and tree view numbers as well.
void KIT_POST_EVENT(int code, int64_t hwnd, int64_t id) {
  TKEVENT e;
  e.code = code;
  e.hwnd = hwnd;
  e.id = id;
  e.press = code == KEV_LEFTDOWN;
  KM.events.push_back(e);
}

int KIT_PENDING_EVENTS() { return static_cast<int>(KM.events.size()); }

// Moves the oldest event into the KM.ev... fields and returns its code, or 0 when the queue is
// empty. Window and id are overwritten by each event, while the press and cell details survive
// later events that don't carry them.
static int POP_EVENT() {
  if (KM.events.empty()) return 0;
  // Copied, because pop_front destroys the queued element.
  TKEVENT e = KM.events.front();
  KM.events.pop_front();
  KM.evhwnd = e.hwnd;
  KM.evid = e.id;
  if (e.press) {
    KM.evlist = e.listview;
    KM.evtree = e.treeview;
  }
  if (e.celldata) {
    KM.evrow = e.row;
    KM.evcol = e.col;
    KM.evmods = e.mods;
  }
  return e.code;
}

// Uses the steady clock, so a change of the system time neither fires timers early nor holds them
// back.
static int64_t NOW_MS() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Headless: fires the timers that are due; returns the wait until the next.
static int64_t RUN_DUE_TIMERS() {
  int64_t now = NOW_MS();
  // Due timers are noted first and fired afterwards, so a timer handler may add or remove timers
  // without upsetting the loop over KM.timers. The generation noted here goes along with the key
  // to say which setting of the timer was due.
  std::vector<std::pair<std::pair<int64_t, int64_t>, int64_t>> due;
  for (auto& [key, t] : KM.timers) {
    if (t.due <= now) due.push_back({key, t.gen});
  }
  for (auto& [key, gen] : due) KIT_TIMER_FIRE(key.first, key.second, gen);
  // The wait is capped at 50 ms. A timer due in 20 ms gives 20, one due in 300 ms gives 50, and
  // one that became overdue while others were firing gives 0.
  int64_t next = 50;
  now = NOW_MS();
  for (auto& [key, t] : KM.timers) next = std::min(next, std::max<int64_t>(0, t.due - now));
  return next;
}

// Blocks for KM.hdelay milliseconds but keeps firing timers meanwhile. With a delay of 0 the loop
// body does not run at all.
void KIT_MODAL_WAIT() {
  const int64_t end = NOW_MS() + KM.hdelay;
  for (int64_t now = NOW_MS(); now < end; now = NOW_MS()) {
    const int64_t next = RUN_DUE_TIMERS();
    // Measured again because the timer handlers may have used up the remaining time.
    const int64_t left = end - NOW_MS();
    if (left <= 0) break;
    // Sleeps until the next timer or the end, whichever is nearer: next 50 and left 30 gives 30.
    // The minimum of 1 ms keeps an overdue timer from turning the loop into a busy spin.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max<int64_t>(1, std::min(next, left))));
  }
}

// With a backend this blocks until an event is queued. Headless it waits once, for at most about
// 50 ms plus the time the timer handlers take, and may return 0, so callers must accept 0 as
// "nothing happened".
int WAITEVENT() {
  // Cleared first, so that an empty result does not leave the window and id of the previous event
  // behind.
  KM.evhwnd = 0;
  KM.evid = 0;
  if (KB.iterate) {
    while (KM.events.empty()) KB.iterate(true);
    return POP_EVENT();
  }
  // Without timers nothing here could queue an event, so the headless call returns at once.
  if (KM.events.empty() && !KM.timers.empty()) {
    int64_t wait = RUN_DUE_TIMERS();
    // If the first round of timers already queued something, it is delivered without sleeping.
    if (KM.events.empty() && wait > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(wait));
      RUN_DUE_TIMERS();
    }
  }
  return POP_EVENT();
}

// Polls only: it neither runs the backend loop nor fires timers, and returns 0 when nothing is
// queued.
int WINDOWEVENT() {
  KM.evhwnd = 0;
  KM.evid = 0;
  return POP_EVENT();
}

int64_t EVENTHWND() { return KM.evhwnd; }
int64_t EVENTNUMBER() { return KM.evid; }

// Reading consumes the value: a second call returns 0 until another press is taken from the queue.
// The tree view getter works the same way.
int64_t EVENTNUMBERLISTVIEW() {
  int64_t v = KM.evlist;
  KM.evlist = 0;
  return v;
}

int64_t EVENTNUMBERTREEVIEW() {
  int64_t v = KM.evtree;
  KM.evtree = 0;
  return v;
}

// Resets to -1 rather than 0, because 0 is a valid row. The column getter does likewise.
int64_t EVENTLISTVIEWROW() {
  int64_t v = KM.evrow;
  KM.evrow = -1;
  return v;
}

int64_t EVENTLISTVIEWCOLUMN() {
  int64_t v = KM.evcol;
  KM.evcol = -1;
  return v;
}

int EVENTMODIFIERS() {
  int v = KM.evmods;
  KM.evmods = 0;
  return v;
}

// Makes up to n + 1 passes without blocking, so n = 0 still gives one and a negative n gives none.
// It stops early as soon as the backend's iterate call returns false.
void UPDATEINFOXSERVER(int n) {
  if (!KB.iterate) return;
  for (int i = 0; i <= n; i++) {
    if (!KB.iterate(false)) break;
  }
}

// ---------------------------------------------------------------------------
// Windows.

int64_t OPENWINDOW(const std::string& title, int x, int y, int w, int h, int flags) {
  TKWIN win;
  win.hwnd = KIT_NEWHANDLE();
  win.title = title;
  win.x = x;
  win.y = y;
  // A size of zero or less becomes 1, as it does in RESIZEWINDOW.
  win.w = std::max(1, w);
  win.h = std::max(1, h);
  win.flags = flags;
  win.visible = (flags & KW_HIDDEN) == 0;
  win.seq = ++KM.seq;
  // The backend must be handed the entry stored in the map, since the local win disappears on
  // return.
  auto& ref = KM.wins[win.hwnd] = win;
  // The new window becomes the target for gadgets, and any panel page of the former window stops
  // being the container.
  KM.curwin = win.hwnd;
  KM.curpanel = 0;
  KM.curpage = -1;
  if (KB.win_open) KB.win_open(ref);
  return win.hwnd;
}

// Leaves any open panel page, so the next gadgets go directly on the window. An unknown handle
// leaves the current window and container unchanged.
void USEGADGETLIST(int64_t hwnd) {
  if (!KIT_WIN(hwnd, "USEGADGETLIST")) return;
  KM.curwin = hwnd;
  KM.curpanel = 0;
  KM.curpage = -1;
}

int64_t CURRENTWINDOW() { return KM.curwin; }

void HIDEWINDOW(int64_t hwnd, int hide) {
  TKWIN* w = KIT_WIN(hwnd, "HIDEWINDOW");
  if (!w) return;
  w->visible = hide == 0;
  if (KB.win_show) KB.win_show(*w);
}

// Looks in the map directly instead of through KIT_WIN, so asking about a closed window gives 0
// without a diagnostic.
int ISWINDOWVISIBLE(int64_t hwnd) {
  auto it = KM.wins.find(hwnd);
  return it != KM.wins.end() && it->second.visible ? 1 : 0;
}

int ISWINDOW(int64_t hwnd) { return KM.wins.count(hwnd) ? 1 : 0; }

int GETWINDOWFLAGS(int64_t hwnd) {
  TKWIN* w = KIT_WIN(hwnd, "GETWINDOWFLAGS");
  return w ? w->flags : 0;
}

// Returns the handles in the order of opening, taken from seq rather than from the order of the
// map.
std::vector<int64_t> KIT_WINDOWS() {
  std::vector<TKWIN*> all;
  for (auto& [h, w] : KM.wins) all.push_back(&w);
  std::sort(all.begin(), all.end(), [](TKWIN* a, TKWIN* b) { return a->seq < b->seq; });
  std::vector<int64_t> out;
  for (TKWIN* w : all) out.push_back(w->hwnd);
  return out;
}

void CLOSE_WINDOW(int64_t hwnd) {
  TKWIN* w = KIT_WIN(hwnd, "CLOSE_WINDOW");
  if (!w) return;
  // Gadgets on panel pages first, then the others.
  std::vector<TKGAD*> mine;
  for (auto& [id, g] : KM.gads) {
    if (g->hwnd == hwnd) mine.push_back(g.get());
  }
  // Newest first. A gadget on a page gets its seq after its panel, so it is freed before the
  // panel; the other way round, freeing the panel would destroy gadgets this list still points to.
  std::sort(mine.begin(), mine.end(), [](TKGAD* a, TKGAD* b) { return a->seq > b->seq; });
  for (TKGAD* g : mine) {
    if (KM.gads.count(g->id) && KM.gads[g->id].get() == g) KIT_FREEGADGET(g);
  }
  // The keys are copied first, so KILLTIMER can change KM.timers without disturbing the loop.
  std::vector<std::pair<int64_t, int64_t>> timers;
  for (auto& [key, t] : KM.timers) {
    if (key.first == hwnd) timers.push_back(key);
  }
  for (auto& key : timers) KILLTIMER(key.first, key.second);
  // The hook runs before the erase, as w points into the map and is invalid afterwards.
  if (KB.win_close) KB.win_close(*w);
  KM.wins.erase(hwnd);
  // Without this, new gadgets would still be aimed at a handle that no longer exists.
  if (KM.curwin == hwnd) {
    KM.curwin = 0;
    KM.curpanel = 0;
    KM.curpage = -1;
  }
}

void SETWINDOWTEXT(int64_t hwnd, const std::string& title) {
  TKWIN* w = KIT_WIN(hwnd, "SETWINDOWTEXT");
  if (!w) return;
  w->title = title;
  if (KB.win_title) KB.win_title(*w);
}

std::string GETWINDOWTEXT(int64_t hwnd) {
  TKWIN* w = KIT_WIN(hwnd, "GETWINDOWTEXT");
  return w ? w->title : std::string();
}

int WINDOWX(int64_t hwnd) {
  TKWIN* w = KIT_WIN(hwnd, "WINDOWX");
  return w ? w->x : 0;
}
int WINDOWY(int64_t hwnd) {
  TKWIN* w = KIT_WIN(hwnd, "WINDOWY");
  return w ? w->y : 0;
}
int WINDOWWIDTH(int64_t hwnd) {
  TKWIN* w = KIT_WIN(hwnd, "WINDOWWIDTH");
  return w ? w->w : 0;
}
int WINDOWHEIGHT(int64_t hwnd) {
  TKWIN* w = KIT_WIN(hwnd, "WINDOWHEIGHT");
  return w ? w->h : 0;
}
// The model keeps one size per window, so the client size equals the one WINDOWWIDTH and
// WINDOWHEIGHT return.
int WINDOWCLIENTWIDTH(int64_t hwnd) {
  TKWIN* w = KIT_WIN(hwnd, "WINDOWCLIENTWIDTH");
  return w ? w->w : 0;
}
int WINDOWCLIENTHEIGHT(int64_t hwnd) {
  TKWIN* w = KIT_WIN(hwnd, "WINDOWCLIENTHEIGHT");
  return w ? w->h : 0;
}

// Keeps the status bars of a window along its bottom edge.
static void PLACE_STATUSBARS(TKWIN& w) {
  for (auto& [id, g] : KM.gads) {
    if (g->hwnd != w.hwnd || g->kind != KG_STATUSBAR) continue;
    g->x = 0;
    // A 25 high bar in a window 300 high lands at y = 275. In a window lower than the bar it stays
    // at 0 instead of going negative.
    g->y = std::max(0, w.h - g->h);
    g->w = w.w;
    KIT_UPDATE(*g, KU_GEOM);
  }
}

// Passing KIT_KEEP for a value leaves it as it is. No KEV_SIZE is queued here; that happens in
// KIT_WIN_MOVED.
void RESIZEWINDOW(int64_t hwnd, int x, int y, int w, int h) {
  TKWIN* win = KIT_WIN(hwnd, "RESIZEWINDOW");
  if (!win) return;
  if (x != KIT_KEEP) win->x = x;
  if (y != KIT_KEEP) win->y = y;
  if (w != KIT_KEEP) win->w = std::max(1, w);
  if (h != KIT_KEEP) win->h = std::max(1, h);
  if (KB.win_geom) KB.win_geom(*win);
  PLACE_STATUSBARS(*win);
}

// Takes over a position and size without calling win_geom, so a report from the backend is not
// sent back to it. Unknown windows are ignored silently.
void KIT_WIN_MOVED(int64_t hwnd, int x, int y, int w, int h) {
  auto it = KM.wins.find(hwnd);
  if (it == KM.wins.end()) return;
  TKWIN& win = it->second;
  win.x = x;
  win.y = y;
  // Only a real change of size queues KEV_SIZE. A plain move, or a report repeating the size
  // RESIZEWINDOW has just stored, queues nothing.
  if (w != win.w || h != win.h) {
    win.w = w;
    win.h = h;
    PLACE_STATUSBARS(win);
    KIT_QUEUE(KEV_SIZE, hwnd, 0);
  }
}

std::pair<int, int> GETWINDOWSCAPTIONBORDERSIZE(int64_t hwnd) {
  TKWIN* w = KIT_WIN(hwnd, "GETWINDOWSCAPTIONBORDERSIZE");
  // Both stay 0 if the window is unknown or there is no hook to fill them in.
  int caption = 0, border = 0;
  if (w && KB.caption) KB.caption(*w, caption, border);
  return {caption, border};
}

// Asks the backend first and falls back on the position last stored by KIT_SET_MOUSE if there is
// no hook or it reports failure.
int GLOBALMOUSEX() {
  int x, y;
  if (KB.mouse && KB.mouse(x, y)) return x;
  return KM.mousex;
}

int GLOBALMOUSEY() {
  int x, y;
  if (KB.mouse && KB.mouse(x, y)) return y;
  return KM.mousey;
}

void KIT_SET_MOUSE(int x, int y) {
  KM.mousex = x;
  KM.mousey = y;
}

// ---------------------------------------------------------------------------
// Gadgets.

TKGAD* KIT_NEWGADGET(int64_t id, int kind, int x, int y, int w, int h, const char* op) {
  if (id <= 0) {
    KIT_DIAG(op, "bad gadget id", id);
    return nullptr;
  }
  if (KM.curwin == 0 || !KM.wins.count(KM.curwin)) {
    KIT_DIAG(op, "no current window for gadget", id);
    return nullptr;
  }
  // The container panel may have gone since it was set; the gadget then goes directly on the
  // window.
  if (KM.curpanel != 0 && !KM.gads.count(KM.curpanel)) {
    KM.curpanel = 0;
    KM.curpage = -1;
  }
  // Ids are shared by all windows, so reusing one frees the old gadget even if it sits in another
  // window. If that was a panel, the gadgets on its pages go too.
  auto old = KM.gads.find(id);
  if (old != KM.gads.end()) {
    // A panel being replaced cannot stay the container.
    if (KM.curpanel == id) {
      KM.curpanel = 0;
      KM.curpage = -1;
    }
    KIT_FREEGADGET(old->second.get());
  }
  auto g = std::make_unique<TKGAD>();
  g->id = id;
  g->kind = kind;
  g->hwnd = KM.curwin;
  g->panel = KM.curpanel;
  // A gadget outside a panel has panel 0 and page -1.
  g->page = KM.curpanel ? KM.curpage : -1;
  g->x = x;
  g->y = y;
  g->w = std::max(0, w);
  g->h = std::max(0, h);
  g->seq = ++KM.seq;
  g->handle = KIT_NEWHANDLE();
  // Taken before the move empties g. The object itself stays where it is, so p remains valid.
  TKGAD* p = g.get();
  KM.gads[id] = std::move(g);
  return p;
}

// Second half of making a gadget: settles the option group and announces the gadget to the
// backend. Kind-specific fields must be set by now, because gad_make sees the gadget as it stands.
void KIT_MADE(TKGAD* g) {
  TKWIN& w = KM.wins[g->hwnd];
  if (g->kind == KG_OPTION) {
    // Options join a group by being made directly after one another in the same container. Options
    // 1 and 2, a text 3 and then option 4 give two groups, {1, 2} and {4}. If the previous gadget
    // has been freed, a new group starts as well.
    auto prev = KM.gads.find(w.lastgadget);
    if (prev != KM.gads.end() && prev->second->kind == KG_OPTION &&
        prev->second->panel == g->panel && prev->second->page == g->page) {
      g->group = prev->second->group;
      g->state = 0;
    } else {
      g->group = ++KM.groupseq;
      g->state = 1;   // the first option of a group starts selected
    }
  }
  // Must follow the group check, or an option would find itself as its own predecessor.
  w.lastgadget = g->id;
  if (KB.gad_make) KB.gad_make(*g);
}

// Removes a gadget and, for a panel, what lies on its pages, recursing into nested panels. The
// pointer passed in is invalid afterwards.
void KIT_FREEGADGET(TKGAD* g) {
  // Copied because the id is still needed while and after the gadget is being taken apart.
  int64_t id = g->id;
  if (g->kind == KG_PANEL) {
    // Gathered first, since each nested call erases from KM.gads.
    std::vector<TKGAD*> inside;
    for (auto& [gid, c] : KM.gads) {
      if (c->panel == id) inside.push_back(c.get());
    }
    for (TKGAD* c : inside) {
      if (KM.gads.count(c->id)) KIT_FREEGADGET(c);
    }
    if (KM.curpanel == id) {
      KM.curpanel = 0;
      KM.curpage = -1;
    }
  }
  // The backend is told while the gadget still exists, and for a panel only after its contents are
  // gone.
  if (KB.gad_free) KB.gad_free(*g);
  if (KM.focus == id) KM.focus = 0;
  KM.gads.erase(id);
}

void FREEGADGET(int64_t id) {
  TKGAD* g = KIT_GAD(id, "FREEGADGET");
  if (g) KIT_FREEGADGET(g);
}

int ISGADGET(int64_t id) { return KM.gads.count(id) ? 1 : 0; }

int GADGETKIND(int64_t id) {
  auto it = KM.gads.find(id);
  return it == KM.gads.end() ? KG_NONE : it->second->kind;
}

int64_t GADGETWINDOW(int64_t id) {
  auto it = KM.gads.find(id);
  return it == KM.gads.end() ? 0 : it->second->hwnd;
}

// Prefers the backend's own handle and uses the one from KIT_NEWHANDLE if there is no hook or it
// returns 0.
int64_t GADGETID(int64_t id) {
  TKGAD* g = KIT_GAD(id, "GADGETID");
  if (!g) return 0;
  if (KB.gad_handle) {
    int64_t h = KB.gad_handle(*g);
    if (h) return h;
  }
  return g->handle;
}

// Reverse of GADGETID. It accepts the model's handle as well as the backend's, searching the
// gadgets one by one.
int64_t ID_IN_NUMBER(int64_t widget) {
  // Refused early, because a backend answer of 0 means "no handle" and would otherwise match the
  // first gadget without one.
  if (widget == 0) return -1;
  for (auto& [id, g] : KM.gads) {
    if (g->handle == widget) return id;
    if (KB.gad_handle && KB.gad_handle(*g) == widget) return id;
  }
  return -1;
}

static std::string SPINTEXT(int64_t v) { return std::to_string(v); }

static int64_t CLAMP(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// What "text" means depends on the kind: a number for a spin, the item to select for a combo or
// list box, field 0 for a status bar, and the stored text for the remaining kinds that have one.
void SETGADGETTEXT(int64_t id, const std::string& text) {
  TKGAD* g = KIT_GAD(id, "SETGADGETTEXT");
  if (!g) return;
  switch (g->kind) {
    case KG_SPIN: {
      // Text that doesn't start with a number counts as 0 and is then clamped: in a range of 5 to
      // 10, "abc" gives 5 and "7x" gives 7.
      int64_t v = std::strtoll(text.c_str(), nullptr, 10);
      g->state = CLAMP(v, g->smin, g->smax);
      KIT_UPDATE(*g, KU_STATE);
      return;
    }
    case KG_COMBOBOX:
    case KG_LISTBOX: {
      // Selects the first item that is exactly equal; with no match the selection stays as it was.
      auto it = std::find(g->items.begin(), g->items.end(), text);
      if (it != g->items.end()) {
        g->state = it - g->items.begin();
        KIT_UPDATE(*g, KU_STATE);
      }
      return;
    }
    case KG_STATUSBAR:
      SETSTATUSBARFIELD(id, 0, text);
      return;
    case KG_LISTVIEW:
    case KG_TREEVIEW:
    case KG_PANEL:
      KIT_DIAG("SETGADGETTEXT", "no text on gadget", id);
      return;
    case KG_EDITOR:
      // Setting the same text again is a no-op, which also preserves the caret; new text moves it
      // to the start.
      if (g->text == text) return;
      g->text = text;
      g->caret = 0;
      KIT_UPDATE(*g, KU_TEXT);
      return;
    default:
      if (g->text == text) return;
      g->text = text;
      KIT_UPDATE(*g, KU_TEXT);
      return;
  }
}

std::string GETGADGETTEXT(int64_t id) {
  TKGAD* g = KIT_GAD(id, "GETGADGETTEXT");
  if (!g) return "";
  switch (g->kind) {
    case KG_SPIN:
      return SPINTEXT(g->state);
    case KG_COMBOBOX:
    case KG_LISTBOX:
    case KG_PANEL:
      // For a panel this is the title of the selected page. The range check also covers -1, the
      // state for "nothing selected".
      if (g->state >= 0 && g->state < static_cast<int64_t>(g->items.size())) return g->items[g->state];
      return "";
    case KG_STATUSBAR:
      return g->ftext.empty() ? "" : g->ftext[0];
    case KG_TREEVIEW:
      // A selection of -1 means none, and a selected item that is not in the tree yields an empty
      // string.
      if (g->tree && g->tree->sel != -1) {
        auto it = g->tree->items.find(g->tree->sel);
        if (it != g->tree->items.end()) return it->second.text;
      }
      return "";
    case KG_LISTVIEW:
      // Returns the first column of the selected row; a row without cells gives an empty string.
      if (g->state >= 0 && g->state < static_cast<int64_t>(g->rows.size()) && !g->rows[g->state].empty())
        return g->rows[g->state][0];
      return "";
    default:
      return g->text;
  }
}

// Clears the other options of the group before setting this one, so the backend doesn't see two
// selected at once. Scanning the whole map is enough because group numbers come from one counter
// shared by all windows.
static void SELECT_OPTION(TKGAD* g) {
  for (auto& [gid, o] : KM.gads) {
    if (o.get() != g && o->kind == KG_OPTION && o->group == g->group && o->state) {
      o->state = 0;
      KIT_UPDATE(*o, KU_STATE);
    }
  }
  g->state = 1;
  KIT_UPDATE(*g, KU_STATE);
}

void SETGADGETSTATE(int64_t id, int64_t state) {
  TKGAD* g = KIT_GAD(id, "SETGADGETSTATE");
  if (!g) return;
  switch (g->kind) {
    case KG_CHECKBOX:
      g->state = state ? 1 : 0;
      break;
    case KG_OPTION:
      if (state) {
        SELECT_OPTION(g);
        return;
      }
      // Switching an option off selects no other, so its group can end up with none selected.
      g->state = 0;
      break;
    case KG_SPIN:
      g->state = CLAMP(state, g->smin, g->smax);
      break;
    case KG_COMBOBOX:
    case KG_LISTBOX:
      // A position outside the items clears the selection: with 3 items, 0 to 2 are kept and
      // anything else becomes -1.
      g->state = (state >= 0 && state < static_cast<int64_t>(g->items.size())) ? state : -1;
      break;
    case KG_PANEL:
      // Unlike the lists, a panel rejects an unknown page and keeps the one it had.
      PANELGADGETSETCURSEL(id, state);
      return;
    case KG_LISTVIEW:
      g->state = (state >= 0 && state < static_cast<int64_t>(g->rows.size())) ? state : -1;
      // List views report the selection through their own hook instead of KU_STATE.
      if (KB.lv_select) KB.lv_select(*g);
      return;
    default:
      KIT_DIAG("SETGADGETSTATE", "no state on gadget", id);
      return;
  }
  KIT_UPDATE(*g, KU_STATE);
}

// Returns -1 for an unknown gadget as well as for a list without a selection, and 0 for kinds that
// have no state.
int64_t GETGADGETSTATE(int64_t id) {
  TKGAD* g = KIT_GAD(id, "GETGADGETSTATE");
  if (!g) return -1;
  switch (g->kind) {
    case KG_CHECKBOX:
    case KG_OPTION:
    case KG_SPIN:
    case KG_COMBOBOX:
    case KG_LISTBOX:
    case KG_PANEL:
    case KG_LISTVIEW:
      return g->state;
    case KG_TREEVIEW:
      return g->tree ? g->tree->sel : -1;
    default:
      return 0;
  }
}

void HIDEGADGET(int64_t id, int hide) {
  TKGAD* g = KIT_GAD(id, "HIDEGADGET");
  if (!g) return;
  // Repeating the current state does not reach the backend. DISABLEGADGET follows the same rule.
  if (g->hidden == (hide != 0)) return;
  g->hidden = hide != 0;
  KIT_UPDATE(*g, KU_HIDE);
}

int ISGADGETHIDDEN(int64_t id) {
  TKGAD* g = KIT_GAD(id, "ISGADGETHIDDEN");
  return g && g->hidden ? 1 : 0;
}

void DISABLEGADGET(int64_t id, int disable) {
  TKGAD* g = KIT_GAD(id, "DISABLEGADGET");
  if (!g) return;
  if (g->enabled == (disable == 0)) return;
  g->enabled = disable == 0;
  KIT_UPDATE(*g, KU_ENABLE);
}

int ISGADGETDISABLED(int64_t id) {
  TKGAD* g = KIT_GAD(id, "ISGADGETDISABLED");
  return g && !g->enabled ? 1 : 0;
}

// KIT_KEEP leaves a value unchanged. Sizes may go down to 0 here, whereas windows keep at least 1.
void RESIZEGADGET(int64_t id, int x, int y, int w, int h) {
  TKGAD* g = KIT_GAD(id, "RESIZEGADGET");
  if (!g) return;
  if (x != KIT_KEEP) g->x = x;
  if (y != KIT_KEEP) g->y = y;
  if (w != KIT_KEEP) g->w = std::max(0, w);
  if (h != KIT_KEEP) g->h = std::max(0, h);
  KIT_UPDATE(*g, KU_GEOM);
}

int GADGETX(int64_t id) {
  TKGAD* g = KIT_GAD(id, "GADGETX");
  return g ? g->x : 0;
}
int GADGETY(int64_t id) {
  TKGAD* g = KIT_GAD(id, "GADGETY");
  return g ? g->y : 0;
}
int GADGETWIDTH(int64_t id) {
  TKGAD* g = KIT_GAD(id, "GADGETWIDTH");
  return g ? g->w : 0;
}
int GADGETHEIGHT(int64_t id) {
  TKGAD* g = KIT_GAD(id, "GADGETHEIGHT");
  return g ? g->h : 0;
}

void GADGETTOOLTIP(int64_t id, const std::string& text, int64_t tipid) {
  TKGAD* g = KIT_GAD(id, "GADGETTOOLTIP");
  if (!g) return;
  g->tip = text;
  g->tipid = tipid;
  KIT_UPDATE(*g, KU_TIP);
}

void SETTOOLTIPTEXT(int64_t id, int64_t tipid, const std::string& text) {
  TKGAD* g = KIT_GAD(id, "SETTOOLTIPTEXT");
  if (!g) return;
  // The text is replaced only if tipid is the one GADGETTOOLTIP stored for this gadget.
  if (g->tipid != tipid) {
    KIT_DIAG("SETTOOLTIPTEXT", "unknown tooltip id", tipid);
    return;
  }
  g->tip = text;
  KIT_UPDATE(*g, KU_TIP);
}

std::string GETGADGETTOOLTIP(int64_t id) {
  TKGAD* g = KIT_GAD(id, "GETGADGETTOOLTIP");
  return g ? g->tip : std::string();
}

int64_t GETGADGETTOOLTIPID(int64_t id) {
  TKGAD* g = KIT_GAD(id, "GETGADGETTOOLTIPID");
  return g ? g->tipid : -1;
}

void SETFOCUS(int64_t id) {
  TKGAD* g = KIT_GAD(id, "SETFOCUS");
  if (!g) return;
  KM.focus = id;
  KIT_UPDATE(*g, KU_FOCUS);
}

int64_t GETFOCUS() { return KM.focus; }

// ---------------------------------------------------------------------------
// Makers.

static int64_t MAKE_TEXTED(int64_t id, int kind, int x, int y, int w, int h, const std::string& text,
                           const char* op) {
  TKGAD* g = KIT_NEWGADGET(id, kind, x, y, w, h, op);
  if (!g) return 0;
  g->text = text;
  KIT_MADE(g);
  return id;
}

int64_t BUTTONGADGET(int64_t id, int x, int y, int w, int h, const std::string& text) {
  return MAKE_TEXTED(id, KG_BUTTON, x, y, w, h, text, "BUTTONGADGET");
}

int64_t BUTTONIMAGEGADGET(int64_t id, int x, int y, int w, int h, int64_t image) {
  TKGAD* g = KIT_NEWGADGET(id, KG_BUTTONIMAGE, x, y, w, h, "BUTTONIMAGEGADGET");
  if (!g) return 0;
  // An unknown image is reported, but the gadget is still made, just without that image.
  // SETIMAGEGADGET instead leaves the gadget as it was.
  if (image && !KM.images.count(image)) KIT_DIAG("BUTTONIMAGEGADGET", "unknown image", image);
  else g->image = image;
  KIT_MADE(g);
  return id;
}

int64_t TEXTGADGET(int64_t id, int x, int y, int w, int h, const std::string& text) {
  return MAKE_TEXTED(id, KG_TEXT, x, y, w, h, text, "TEXTGADGET");
}

int64_t TEXTCLICKGADGET(int64_t id, int x, int y, int w, int h, const std::string& text) {
  return MAKE_TEXTED(id, KG_TEXTCLICK, x, y, w, h, text, "TEXTCLICKGADGET");
}

int64_t STRINGGADGET(int64_t id, int x, int y, int w, int h, const std::string& text) {
  return MAKE_TEXTED(id, KG_STRING, x, y, w, h, text, "STRINGGADGET");
}

int64_t SPINGADGET(int64_t id, int x, int y, int w, int h, int64_t min, int64_t max, int64_t value) {
  TKGAD* g = KIT_NEWGADGET(id, KG_SPIN, x, y, w, h, "SPINGADGET");
  if (!g) return 0;
  // Bounds given the wrong way round are exchanged: min 10, max 1 and value 20 give a range of 1
  // to 10 and a state of 10.
  if (max < min) std::swap(min, max);
  g->smin = min;
  g->smax = max;
  g->state = CLAMP(value, min, max);
  KIT_MADE(g);
  return id;
}

void SETSPINRANGE(int64_t id, int64_t min, int64_t max) {
  TKGAD* g = KIT_GADK(id, "SETSPINRANGE", KG_SPIN);
  if (!g) return;
  if (max < min) std::swap(min, max);
  g->smin = min;
  g->smax = max;
  // The value is pulled into the new range, so a spin's state stays within smin and smax.
  g->state = CLAMP(g->state, min, max);
  KIT_UPDATE(*g, KU_RANGE);
}

int64_t GETSPINMIN(int64_t id) {
  TKGAD* g = KIT_GADK(id, "GETSPINMIN", KG_SPIN);
  return g ? g->smin : 0;
}

int64_t GETSPINMAX(int64_t id) {
  TKGAD* g = KIT_GADK(id, "GETSPINMAX", KG_SPIN);
  return g ? g->smax : 0;
}

int64_t CHECKBOXGADGET(int64_t id, int x, int y, int w, int h, const std::string& text) {
  return MAKE_TEXTED(id, KG_CHECKBOX, x, y, w, h, text, "CHECKBOXGADGET");
}

int64_t OPTIONGADGET(int64_t id, int x, int y, int w, int h, const std::string& text) {
  return MAKE_TEXTED(id, KG_OPTION, x, y, w, h, text, "OPTIONGADGET");
}

int64_t GROUPGADGET(int64_t id, int x, int y, int w, int h, const std::string& title) {
  return MAKE_TEXTED(id, KG_GROUP, x, y, w, h, title, "GROUPGADGET");
}

int64_t LISTBOXGADGET(int64_t id, int x, int y, int w, int h) {
  TKGAD* g = KIT_NEWGADGET(id, KG_LISTBOX, x, y, w, h, "LISTBOXGADGET");
  if (!g) return 0;
  // Starts with nothing selected; 0 would mean the first item.
  g->state = -1;
  KIT_MADE(g);
  return id;
}

int64_t COMBOBOXGADGET(int64_t id, int x, int y, int w, int h) {
  TKGAD* g = KIT_NEWGADGET(id, KG_COMBOBOX, x, y, w, h, "COMBOBOXGADGET");
  if (!g) return 0;
  g->state = -1;
  KIT_MADE(g);
  return id;
}

int64_t LISTVIEWGADGET(int64_t id, int x, int y, int w, int h, int gridlines, int headers) {
  TKGAD* g = KIT_NEWGADGET(id, KG_LISTVIEW, x, y, w, h, "LISTVIEWGADGET");
  if (!g) return 0;
  g->state = -1;
  g->gridlines = gridlines != 0;
  g->headers = headers != 0;
  KIT_MADE(g);
  return id;
}

int64_t TREEVIEWGADGET(int64_t id, int x, int y, int w, int h) {
  TKGAD* g = KIT_NEWGADGET(id, KG_TREEVIEW, x, y, w, h, "TREEVIEWGADGET");
  if (!g) return 0;
  // Created before KIT_MADE so that gad_make already finds a tree to work with.
  g->tree = std::make_unique<TKTREE>();
  KIT_MADE(g);
  return id;
}

int64_t PANELGADGET(int64_t id, int x, int y, int w, int h) {
  TKGAD* g = KIT_NEWGADGET(id, KG_PANEL, x, y, w, h, "PANELGADGET");
  if (!g) return 0;
  g->state = -1;
  KIT_MADE(g);
  return id;
}

int64_t IMAGEGADGET(int64_t id, int x, int y, int w, int h, int64_t image) {
  TKGAD* g = KIT_NEWGADGET(id, KG_IMAGE, x, y, w, h, "IMAGEGADGET");
  if (!g) return 0;
  if (image && !KM.images.count(image)) KIT_DIAG("IMAGEGADGET", "unknown image", image);
  else g->image = image;
  KIT_MADE(g);
  return id;
}

int64_t EDITORGADGET(int64_t id, int x, int y, int w, int h, const std::string& text) {
  return MAKE_TEXTED(id, KG_EDITOR, x, y, w, h, text, "EDITORGADGET");
}

int64_t STATUSBARGADGET(int64_t id, const std::vector<int>& rightedges) {
  int64_t hwnd = KM.curwin;
  if (!KM.wins.count(hwnd)) {
    KIT_DIAG("STATUSBARGADGET", "no current window for gadget", id);
    return 0;
  }
  TKWIN& w = KM.wins[hwnd];
  // A status bar belongs to the window itself, never to a panel page.
  int64_t panel = KM.curpanel, page = KM.curpage;
  KM.curpanel = 0;
  KM.curpage = -1;
  // Starts at full width along the bottom edge, y = 275 in a window 300 high. PLACE_STATUSBARS
  // keeps it there when the window is resized.
  TKGAD* g = KIT_NEWGADGET(id, KG_STATUSBAR, 0, w.h - 25, w.w, 25, "STATUSBARGADGET");
  if (KM.gads.count(panel)) {
    KM.curpanel = panel;
    KM.curpage = page;
  }
  if (!g) return 0;
  // Without edges the bar gets one field, with -1 as its right edge.
  g->edges = rightedges.empty() ? std::vector<int>{-1} : rightedges;
  // Texts and tooltips are as many as the edges, which lets FIELD check an index against edges
  // alone.
  g->ftext.assign(g->edges.size(), "");
  g->ftip.assign(g->edges.size(), "");
  KIT_MADE(g);
  return id;
}

int64_t HOSTGADGET(int64_t id, int x, int y, int w, int h, void* native) {
  TKGAD* g = KIT_NEWGADGET(id, KG_HOST, x, y, w, h, "HOSTGADGET");
  if (!g) return 0;
  g->native = native;
  KIT_MADE(g);
  return id;
}

void* HOSTGADGETNATIVE(int64_t id) {
  TKGAD* g = KIT_GADK(id, "HOSTGADGETNATIVE", KG_HOST);
  return g ? g->native : nullptr;
}

void SETIMAGEGADGET(int64_t id, int64_t image) {
  TKGAD* g = KIT_GADK(id, "SETIMAGEGADGET", KG_BUTTONIMAGE, KG_IMAGE);
  if (!g) return;
  // Image 0 is accepted and removes the current one.
  if (image && !KM.images.count(image)) {
    KIT_DIAG("SETIMAGEGADGET", "unknown image", image);
    return;
  }
  if (g->image == image) return;
  g->image = image;
  KIT_UPDATE(*g, KU_IMAGE);
}

int64_t GETIMAGEGADGET(int64_t id) {
  TKGAD* g = KIT_GADK(id, "GETIMAGEGADGET", KG_BUTTONIMAGE, KG_IMAGE);
  return g ? g->image : 0;
}

// ---------------------------------------------------------------------------
// Combo box and list box rows.

int64_t ADDGADGETITEM(int64_t id, int64_t pos, const std::string& text) {
  TKGAD* g = KIT_GADK(id, "ADDGADGETITEM", KG_COMBOBOX, KG_LISTBOX);
  if (!g) return -1;
  int64_t n = static_cast<int64_t>(g->items.size());
  if (pos < 0 || pos > n) pos = n;
  g->items.insert(g->items.begin() + pos, text);
  // Keeps the same item selected: with item 2 selected, inserting at 1 or 2 makes it 3. A state of
  // -1 is never reached, as pos is at least 0 here.
  if (g->state >= pos) g->state++;
  KIT_UPDATE(*g, KU_ITEMS);
  return pos;
}

void REMOVEGADGETITEM(int64_t id, int64_t pos) {
  TKGAD* g = KIT_GADK(id, "REMOVEGADGETITEM", KG_COMBOBOX, KG_LISTBOX);
  if (!g) return;
  if (pos < 0 || pos >= static_cast<int64_t>(g->items.size())) return;
  g->items.erase(g->items.begin() + pos);
  // Removing the selected item clears the selection; removing an earlier one moves it down by one
  // so that it stays on the same item.
  if (g->state == pos) g->state = -1;
  else if (g->state > pos) g->state--;
  KIT_UPDATE(*g, KU_ITEMS);
}

void CLEARGADGETITEMS(int64_t id) {
  TKGAD* g = KIT_GADK(id, "CLEARGADGETITEMS", KG_COMBOBOX, KG_LISTBOX);
  if (!g) return;
  g->items.clear();
  g->state = -1;
  KIT_UPDATE(*g, KU_ITEMS);
}

int64_t COUNTGADGETITEMS(int64_t id) {
  TKGAD* g = KIT_GADK(id, "COUNTGADGETITEMS", KG_COMBOBOX, KG_LISTBOX, KG_PANEL);
  return g ? static_cast<int64_t>(g->items.size()) : 0;
}

std::string GETGADGETITEMTEXT(int64_t id, int64_t pos) {
  TKGAD* g = KIT_GADK(id, "GETGADGETITEMTEXT", KG_COMBOBOX, KG_LISTBOX, KG_PANEL);
  if (!g || pos < 0 || pos >= static_cast<int64_t>(g->items.size())) return "";
  return g->items[pos];
}

void SETITEMCOMBOBOX(int64_t id, int64_t pos) {
  TKGAD* g = KIT_GADK(id, "SETITEMCOMBOBOX", KG_COMBOBOX, KG_LISTBOX);
  if (!g) return;
  g->state = (pos >= 0 && pos < static_cast<int64_t>(g->items.size())) ? pos : -1;
  KIT_UPDATE(*g, KU_STATE);
}

// ---------------------------------------------------------------------------
// Panel.

int64_t ADDPANELGADGETITEM(int64_t id, int64_t pos, const std::string& text, int64_t image) {
  (void)image;
  TKGAD* g = KIT_GADK(id, "ADDPANELGADGETITEM", KG_PANEL);
  if (!g) return -1;
  int64_t n = static_cast<int64_t>(g->items.size());
  if (pos < 0 || pos > n) pos = n;
  // Pages after the new one move up by one.
  for (auto& [gid, c] : KM.gads) {
    if (c->panel == id && c->page >= pos) c->page++;
  }
  g->items.insert(g->items.begin() + pos, text);
  // The first page becomes the selected one. Later insertions at or before the selected page shift
  // the index, so the visible page doesn't change.
  if (g->state < 0) g->state = 0;
  else if (g->state >= pos && n > 0) g->state++;
  if (KB.page_add) KB.page_add(*g, pos);
  // The panel's window becomes current too, which matters if another window was in use.
  KM.curwin = g->hwnd;
  KM.curpanel = id;
  KM.curpage = pos;
  return pos;
}

int64_t PANELGADGETGETCURSEL(int64_t id) {
  TKGAD* g = KIT_GADK(id, "PANELGADGETGETCURSEL", KG_PANEL);
  return g ? g->state : -1;
}

// Changes the page shown, not the page that new gadgets go to; that remains KM.curpage.
void PANELGADGETSETCURSEL(int64_t id, int64_t page) {
  TKGAD* g = KIT_GADK(id, "PANELGADGETSETCURSEL", KG_PANEL);
  if (!g) return;
  if (page < 0 || page >= static_cast<int64_t>(g->items.size())) {
    KIT_DIAG("PANELGADGETSETCURSEL", "unknown page", page);
    return;
  }
  g->state = page;
  KIT_UPDATE(*g, KU_STATE);
}

int64_t COUNTPANELGADGETITEMS(int64_t id) {
  TKGAD* g = KIT_GADK(id, "COUNTPANELGADGETITEMS", KG_PANEL);
  return g ? static_cast<int64_t>(g->items.size()) : 0;
}

int64_t GADGETPANEL(int64_t id) {
  TKGAD* g = KIT_GAD(id, "GADGETPANEL");
  return g ? g->panel : 0;
}

int64_t GADGETPAGE(int64_t id) {
  TKGAD* g = KIT_GAD(id, "GADGETPAGE");
  return g ? g->page : -1;
}

// ---------------------------------------------------------------------------
// Status bar.

static TKGAD* FIELD(int64_t id, int field, const char* op) {
  TKGAD* g = KIT_GADK(id, op, KG_STATUSBAR);
  if (!g) return nullptr;
  if (field < 0 || field >= static_cast<int>(g->edges.size())) {
    KIT_DIAG(op, "unknown status-bar field", field);
    return nullptr;
  }
  return g;
}

void SETSTATUSBARFIELD(int64_t id, int field, const std::string& text) {
  TKGAD* g = FIELD(id, field, "SETSTATUSBARFIELD");
  // An unchanged text does not reach the backend, which saves redrawing when a status is set over
  // and over.
  if (!g || g->ftext[field] == text) return;
  g->ftext[field] = text;
  if (KB.sb_field) KB.sb_field(*g, field);
}

std::string GETSTATUSBARFIELD(int64_t id, int field) {
  TKGAD* g = FIELD(id, field, "GETSTATUSBARFIELD");
  return g ? g->ftext[field] : std::string();
}

void SETSTATUSBARTOOLTIP(int64_t id, int field, const std::string& text) {
  TKGAD* g = FIELD(id, field, "SETSTATUSBARTOOLTIP");
  if (!g || g->ftip[field] == text) return;
  g->ftip[field] = text;
  if (KB.sb_field) KB.sb_field(*g, field);
}

std::string GETSTATUSBARTOOLTIP(int64_t id, int field) {
  TKGAD* g = FIELD(id, field, "GETSTATUSBARTOOLTIP");
  return g ? g->ftip[field] : std::string();
}

int COUNTSTATUSBARFIELDS(int64_t id) {
  TKGAD* g = KIT_GADK(id, "COUNTSTATUSBARFIELDS", KG_STATUSBAR);
  return g ? static_cast<int>(g->edges.size()) : 0;
}

int STATUSBARFIELDRIGHT(int64_t id, int field) {
  TKGAD* g = FIELD(id, field, "STATUSBARFIELDRIGHT");
  if (!g) return 0;
  // The last field reports -1 whatever edge was stored: with edges 100, 200 and 300, field 1 gives
  // 200 and field 2 gives -1. A failed lookup gives 0.
  if (field == static_cast<int>(g->edges.size()) - 1) return -1;
  return g->edges[field];
}

// ---------------------------------------------------------------------------
// Editor.

void READONLYEDITOR(int64_t id, int readonly) {
  TKGAD* g = KIT_GADK(id, "READONLYEDITOR", KG_EDITOR);
  if (!g) return;
  g->readonly = readonly != 0;
  KIT_UPDATE(*g, KU_READONLY);
}

int ISREADONLYEDITOR(int64_t id) {
  TKGAD* g = KIT_GADK(id, "ISREADONLYEDITOR", KG_EDITOR);
  return g && g->readonly ? 1 : 0;
}

// Appends to the end of the text, wherever the caret is, and leaves the caret behind the new text.
void PASTEEDITOR(int64_t id, const std::string& text) {
  TKGAD* g = KIT_GADK(id, "PASTEEDITOR", KG_EDITOR);
  if (!g) return;
  g->text += text;
  g->caret = static_cast<int64_t>(g->text.size());
  KIT_UPDATE(*g, KU_TEXT);
}

// Start offsets of the lines of a text ("\r\n", "\r" and "\n" end a line).
static std::vector<int64_t> LINE_STARTS(const std::string& t) {
  // There is always a first line at 0, even in an empty text. "a\r\nb\n" gives 0, 3 and 5, so a
  // line end at the very end opens one more, empty line.
  std::vector<int64_t> starts{0};
  for (size_t i = 0; i < t.size(); i++) {
    if (t[i] == '\r') {
      // Steps over the "\n" of a "\r\n" pair, which would otherwise count as a second line end.
      if (i + 1 < t.size() && t[i + 1] == '\n') i++;
      starts.push_back(static_cast<int64_t>(i + 1));
    } else if (t[i] == '\n') {
      starts.push_back(static_cast<int64_t>(i + 1));
    }
  }
  return starts;
}

int64_t GETLINECOUNTEDITOR(int64_t id) {
  TKGAD* g = KIT_GADK(id, "GETLINECOUNTEDITOR", KG_EDITOR);
  // A failed lookup gives 1, the same count as an empty text.
  if (!g) return 1;
  return static_cast<int64_t>(LINE_STARTS(g->text).size());
}

int64_t GETCURRENTINDEXCHAREDITOR(int64_t id) {
  TKGAD* g = KIT_GADK(id, "GETCURRENTINDEXCHAREDITOR", KG_EDITOR);
  return g ? g->caret : 0;
}

void SETCURRENTINDEXCHAREDITOR(int64_t id, int64_t pos) {
  TKGAD* g = KIT_GADK(id, "SETCURRENTINDEXCHAREDITOR", KG_EDITOR);
  if (!g) return;
  // Positions count bytes of the stored string; the size itself is allowed and puts the caret
  // behind the last byte.
  g->caret = CLAMP(pos, 0, static_cast<int64_t>(g->text.size()));
  KIT_UPDATE(*g, KU_CARET);
}

int64_t LINEFROMCHAREDITOR(int64_t id, int64_t pos) {
  TKGAD* g = KIT_GADK(id, "LINEFROMCHAREDITOR", KG_EDITOR);
  if (!g) return 0;
  auto starts = LINE_STARTS(g->text);
  auto it = std::upper_bound(starts.begin(), starts.end(), pos);
  return std::max<int64_t>(0, (it - starts.begin()) - 1);
}

// Returns a line without its line end, or an empty string for a line that doesn't exist. maxlen
// limits the result in bytes, and a negative value means no limit.
std::string GETLINETEXTEDITOR(int64_t id, int64_t line, int64_t maxlen) {
  TKGAD* g = KIT_GADK(id, "GETLINETEXTEDITOR", KG_EDITOR);
  if (!g) return "";
  auto starts = LINE_STARTS(g->text);
  if (line < 0 || line >= static_cast<int64_t>(starts.size())) return "";
  int64_t b = starts[line];
  int64_t e = b;
  while (e < static_cast<int64_t>(g->text.size()) && g->text[e] != '\r' && g->text[e] != '\n') e++;
  std::string s = g->text.substr(b, e - b);
  if (maxlen >= 0 && static_cast<int64_t>(s.size()) > maxlen) s.resize(maxlen);
  return s;
}

// Stores text and caret in the model without calling KIT_UPDATE, so an edit coming from the
// backend is not echoed to it. An unknown id is ignored without a diagnostic.
void KIT_EDITOR_USER(int64_t id, const std::string& text, int64_t caret) {
  auto it = KM.gads.find(id);
  if (it == KM.gads.end()) return;
  TKGAD& g = *it->second;
  g.text = text;
  g.caret = CLAMP(caret, 0, static_cast<int64_t>(text.size()));
}
