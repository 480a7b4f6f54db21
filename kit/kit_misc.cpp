// Menus, shortcuts, timers, boxes, fonts, images, clipboard, programs and
// the test seams of the kit's model.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "kit/kit_model.h"

// ---------------------------------------------------------------------------
// Menus.

static TKMENU* MENU(int64_t menu, const char* op) {
  // Searches with find instead of indexing, because KM.menus[menu] would create an empty menu
  // under an unknown handle. On null the diagnostic is already written, so callers just return.
  auto it = KM.menus.find(menu);
  if (it == KM.menus.end()) {
    KIT_DIAG(op, "unknown menu", menu);
    return nullptr;
  }
  return &it->second;
}

// Call it after the model is updated, with the menu whose rows changed. The hook is unset when no
// display is attached, and the model then stands alone.
static void MENU_CHANGED(TKMENU& m) {
  // A change of a submenu is shown through its top menu.
  if (KB.menu_changed) KB.menu_changed(m);
}

int64_t CREATEPOPMENU() {
  int64_t h = KIT_NEWHANDLE();
  TKMENU& m = KM.menus[h];
  m.handle = h;
  return h;
}

// Links the two menus both ways: sub.parent leads up to the menu, and the new row's submenu field
// leads down. FREE_MENU follows the downward link and DELETE_MENU the upward one, so both must be
// set.
int64_t OPENSUBMENU(int64_t menu, const std::string& label) {
  TKMENU* m = MENU(menu, "OPENSUBMENU");
  if (!m) return 0;
  int64_t h = KIT_NEWHANDLE();
  TKMENU& sub = KM.menus[h];
  sub.handle = h;
  sub.parent = menu;
  // Fetched again because the new submenu was just inserted into the same container; m then does
  // not depend on elements keeping their address during an insert.
  m = &KM.menus[menu];
  TKMENUITEM it;
  it.label = label;
  it.submenu = h;
  m->items.push_back(it);
  MENU_CHANGED(*m);
  return h;
}

void MENUITEM(int64_t menu, int64_t id, const std::string& label, int64_t image) {
  TKMENU* m = MENU(menu, "MENUITEM");
  if (!m) return;
  TKMENUITEM it;
  it.id = id;
  it.label = label;
  // An unknown image is only reported: the row is still added, without that image.
  if (image && !KM.images.count(image)) KIT_DIAG("MENUITEM", "unknown image", image);
  else it.image = image;
  m->items.push_back(it);
  MENU_CHANGED(*m);
}

void MENUBAR(int64_t menu) {
  TKMENU* m = MENU(menu, "MENUBAR");
  if (!m) return;
  TKMENUITEM it;
  it.separator = true;
  m->items.push_back(it);
  MENU_CHANGED(*m);
}

// The item id of a menu or of its submenus.
static TKMENUITEM* FIND_ITEM(int64_t menu, int64_t id, TKMENU** owner) {
  auto it = KM.menus.find(menu);
  if (it == KM.menus.end()) return nullptr;
  // The menu's own rows are searched completely before any submenu. If id 7 stands both in a
  // submenu and further down in the menu itself, the menu's own row wins. The pointer returned
  // leads into the items vector, so it must not be kept across adding or removing rows.
  for (auto& item : it->second.items) {
    if (!item.separator && item.submenu == 0 && item.id == id) {
      if (owner) *owner = &it->second;
      return &item;
    }
  }
  for (auto& item : it->second.items) {
    if (item.submenu) {
      TKMENUITEM* f = FIND_ITEM(item.submenu, id, owner);
      if (f) return f;
    }
  }
  return nullptr;
}

// Writes one diagnostic at most: MENU reports an unknown handle, and the item is reported only
// when the menu exists. GETSTATEMENU calls FIND_ITEM directly instead, so asking for an unknown
// item there is silent and gives -1.
static TKMENUITEM* ITEM_OF(int64_t menu, int64_t id, const char* op, TKMENU** owner) {
  if (!MENU(menu, op)) return nullptr;
  TKMENUITEM* it = FIND_ITEM(menu, id, owner);
  if (!it) KIT_DIAG(op, "unknown menu item", id);
  return it;
}

void SETSTATEMENU(int64_t menu, int64_t id, int state) {
  TKMENU* owner = nullptr;
  TKMENUITEM* it = ITEM_OF(menu, id, "SETSTATEMENU", &owner);
  // A state that is already set ends here, so the display is not told of it. Otherwise owner is
  // the menu that really holds the row, possibly a submenu of the one passed in, and that is the
  // one to refresh.
  if (!it || it->disabled == (state != 0)) return;
  it->disabled = state != 0;
  MENU_CHANGED(*owner);
}

int GETSTATEMENU(int64_t menu, int64_t id) {
  TKMENUITEM* it = FIND_ITEM(menu, id, nullptr);
  return it ? (it->disabled ? 1 : 0) : -1;
}

void SETMENUITEMTEXT(int64_t menu, int64_t id, const std::string& label) {
  TKMENU* owner = nullptr;
  TKMENUITEM* it = ITEM_OF(menu, id, "SETMENUITEMTEXT", &owner);
  if (!it || it->label == label) return;
  it->label = label;
  MENU_CHANGED(*owner);
}

std::string GETMENUITEMTEXT(int64_t menu, int64_t id) {
  TKMENUITEM* it = ITEM_OF(menu, id, "GETMENUITEMTEXT", nullptr);
  return it ? it->label : std::string();
}

int ISMENU(int64_t menu) { return KM.menus.count(menu) ? 1 : 0; }

static void FREE_MENU(int64_t menu) {
  auto it = KM.menus.find(menu);
  if (it == KM.menus.end()) return;
  // The submenu handles are copied first, so the recursion, which erases entries from KM.menus,
  // does not run while this menu's rows are being walked.
  std::vector<int64_t> subs;
  for (auto& item : it->second.items) {
    if (item.submenu) subs.push_back(item.submenu);
  }
  for (int64_t s : subs) FREE_MENU(s);
  // Looked up again because the recursion has erased other entries. The hook runs before the
  // erase, while the menu's model entry still exists.
  it = KM.menus.find(menu);
  if (KB.menu_free) KB.menu_free(it->second);
  KM.menus.erase(it);
  if (KM.lastpopup == menu) KM.lastpopup = 0;
}

void DELETE_MENU(int64_t menu) {
  TKMENU* m = MENU(menu, "DELETE_MENU");
  if (!m) return;
  // Read before FREE_MENU, which erases the entry m points to.
  int64_t parent = m->parent;
  FREE_MENU(menu);
  // A top menu has parent 0, which is never a live handle, so nothing is found. For a submenu, the
  // row that opened it is removed too, so that no row keeps a dead handle.
  auto p = KM.menus.find(parent);
  if (p != KM.menus.end()) {
    auto& items = p->second.items;
    items.erase(std::remove_if(items.begin(), items.end(),
                               [menu](const TKMENUITEM& i) { return i.submenu == menu; }),
                items.end());
    MENU_CHANGED(p->second);
  }
}

void DISPLAYPOPUPMENU(int64_t menu, int x, int y) {
  TKMENU* m = MENU(menu, "DISPLAYPOPUPMENU");
  if (!m) return;
  // Recorded even when no display shows the menu, so that KIT_LAST_POPUP can answer in a headless
  // run.
  KM.lastpopup = menu;
  if (KB.menu_popup) KB.menu_popup(*m, x, y);
}

int64_t KIT_LAST_POPUP() { return KM.lastpopup; }

std::vector<TKITMENUROW> KIT_MENU_ROWS(int64_t menu) {
  std::vector<TKITMENUROW> out;
  TKMENU* m = MENU(menu, "KIT_MENU_ROWS");
  if (!m) return out;
  for (auto& i : m->items) out.push_back(TKITMENUROW{i.id, i.label, i.submenu, i.separator, i.disabled, i.image});
  return out;
}

void KIT_USER_MENU(int64_t menu, int64_t id) {
  TKMENUITEM* it = ITEM_OF(menu, id, "KIT_USER_MENU", nullptr);
  if (!it || it->disabled) return;
  KIT_QUEUE(KEV_MENU, 0, id);
}

// ---------------------------------------------------------------------------
// Keyboard shortcuts.

static int FOLD(int key) {
  // Upper-case letters become lower case, for example 'Q' (81) gives 113, 'q'. Other values, such
  // as the function keys, pass unchanged. Binding and lookup both use this, so they agree on the
  // stored key.
  if (key >= 'A' && key <= 'Z') return key - 'A' + 'a';
  return key;
}

void ADDKEYBOARDSHORTCUT(int64_t hwnd, int mask, int key, int64_t id) {
  TKWIN* w = KIT_WIN(hwnd, "ADDKEYBOARDSHORTCUT");
  if (!w) return;
  // keys (id to key) and keyof (key to id) must remain exact inverses, so each removal and each
  // insertion touches both. The old binding goes before key is tested, which is how
  // REMOVEKEYBOARDSHORTCUT works by passing key 0.
  auto old = w->keys.find(id);
  if (old != w->keys.end()) {
    w->keyof.erase(old->second);
    w->keys.erase(old);
  }
  if (key == 0) return;
  // Other modifier bits are dropped, so Caps Lock (2 in GDK) does not defeat a shortcut: Ctrl with
  // Caps Lock is 6, and 6 & 13 leaves 4, plain Ctrl. GETKEYBOARDSHORTCUT masks the same way.
  mask &= (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT);
  std::pair<int, int> k{mask, FOLD(key)};
  // A key bound to another id moves to this one.
  auto taken = w->keyof.find(k);
  if (taken != w->keyof.end()) {
    w->keys.erase(taken->second);
    w->keyof.erase(taken);
  }
  w->keys[id] = k;
  w->keyof[k] = id;
}

void REMOVEKEYBOARDSHORTCUT(int64_t hwnd, int64_t id) { ADDKEYBOARDSHORTCUT(hwnd, 0, 0, id); }

int64_t GETKEYBOARDSHORTCUT(int64_t hwnd, int mask, int key) {
  auto it = KM.wins.find(hwnd);
  if (it == KM.wins.end()) return 0;
  auto f = it->second.keyof.find({mask & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT), FOLD(key)});
  return f == it->second.keyof.end() ? 0 : f->second;
}

int GETSHORTCUTKEY(int64_t hwnd, int64_t id, int* mask) {
  auto it = KM.wins.find(hwnd);
  if (it == KM.wins.end()) return 0;
  auto f = it->second.keys.find(id);
  if (f == it->second.keys.end()) return 0;
  // Written only when a binding is found; otherwise the caller's variable keeps its value. The key
  // returned is the folded one, so a letter bound as 'Q' comes back as 'q'.
  if (mask) *mask = f->second.first;
  return f->second.second;
}

int KIT_USER_KEY(int64_t hwnd, int mask, int key) {
  int64_t id = GETKEYBOARDSHORTCUT(hwnd, mask, key);
  // 0 stands for no binding, so shortcut ids have to be non-zero to be raised.
  if (id == 0) return 0;
  KIT_QUEUE(KEV_MENU, hwnd, id);
  return 1;
}

// ---------------------------------------------------------------------------
// Timers.

static int64_t NOW_MS() {
  using namespace std::chrono;
  // The steady clock does not jump when the system time is set, so due times remain comparable.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Gives every SETTIMER call a number of its own, which tells a replaced timer from its successor
// under the same window and id. KIT_RESET leaves it counting, so a late tick from before a reset
// cannot match a timer made afterwards.
static int64_t g_timergen = 0;

void SETTIMER(int64_t hwnd, int64_t id, int ms, std::function<void()> callback) {
  if (!KIT_WIN(hwnd, "SETTIMER")) return;
  auto key = std::make_pair(hwnd, id);
  // The display's old timer is stopped before the entry is overwritten, since both share the same
  // key.
  if (KM.timers.count(key) && KB.timer_kill) KB.timer_kill(hwnd, id);
  TKTIMER& t = KM.timers[key];
  // An interval of 0 or less becomes 1 ms.
  t.ms = std::max(1, ms);
  t.cb = std::move(callback);
  t.gen = ++g_timergen;
  t.due = NOW_MS() + t.ms;
  if (KB.timer_set) KB.timer_set(hwnd, id, t.ms, t.gen);
}

void KILLTIMER(int64_t hwnd, int64_t id) {
  auto key = std::make_pair(hwnd, id);
  auto it = KM.timers.find(key);
  if (it == KM.timers.end()) {
    KIT_DIAG("KILLTIMER", "unknown timer", id);
    return;
  }
  if (KB.timer_kill) KB.timer_kill(hwnd, id);
  KM.timers.erase(it);
}

int ISTIMER(int64_t hwnd, int64_t id) { return KM.timers.count({hwnd, id}) ? 1 : 0; }

int TIMERINTERVAL(int64_t hwnd, int64_t id) {
  auto it = KM.timers.find({hwnd, id});
  return it == KM.timers.end() ? 0 : it->second.ms;
}

void KIT_TIMER_FIRE(int64_t hwnd, int64_t id, int64_t gen) {
  auto key = std::make_pair(hwnd, id);
  auto it = KM.timers.find(key);
  // A tick of a timer that was killed or replaced is ignored. If a timer set with gen 7 is set
  // again and gets gen 8, a pending tick carrying 7 ends here.
  if (it == KM.timers.end() || it->second.gen != gen) return;
  if (KM.running.count(key)) return;   // its callback is still running
  // Called through a copy, because the callback may kill or replace its own timer, which would
  // destroy the stored function while it runs.
  std::function<void()> cb = it->second.cb;
  KM.running[key] = 1;
  if (cb) cb();
  KM.running.erase(key);
  // The callback may have removed the timer, so the old iterator cannot be used. The next due time
  // counts from the end of the callback: with 100 ms and a callback that takes 30 ms, the timer is
  // due again 130 ms after this run began, and missed ticks do not pile up.
  it = KM.timers.find(key);
  if (it != KM.timers.end()) it->second.due = NOW_MS() + it->second.ms;
}

void KIT_FIRE_TIMERS() {
  // Works from a snapshot, since callbacks may add or remove timers. One killed or replaced
  // meanwhile fails the gen test in KIT_TIMER_FIRE, and one set meanwhile is not in the list, so
  // it does not run in this round.
  std::vector<std::pair<std::pair<int64_t, int64_t>, int64_t>> all;
  for (auto& [key, t] : KM.timers) all.push_back({key, t.gen});
  for (auto& [key, gen] : all) KIT_TIMER_FIRE(key.first, key.second, gen);
}

// ---------------------------------------------------------------------------
// Modal boxes.

int MESSBOX(const std::string& title, const std::string& text, int style) {
  KM.asked.push_back(TKITASK{1, title, text, "", style});
  // 0 means that no answer was scripted, so a scripted answer has to be non-zero to count. The
  // script is consumed before the display is asked, so each box uses up one answer either way.
  int scripted = 0;
  if (!KM.smess.empty()) {
    scripted = KM.smess.front();
    KM.smess.pop_front();
  }
  if (KB.messbox) return KB.messbox(title, text, style, scripted, KM.sdelay);
  KIT_MODAL_WAIT();
  if (scripted) return scripted;
  return style == 4 ? 7 : 1;
}

std::string INPUTBOX(const std::string& title, const std::string& prompt, const std::string& deflt,
                     int flag1, int flag2, int64_t parent) {
  (void)flag1;
  (void)flag2;
  (void)parent;
  KM.asked.push_back(TKITASK{2, title, prompt, deflt, 0});
  // 0 means no script, 1 answer with the text, 2 cancel. The separate code keeps a scripted OK
  // with an empty text distinct from a cancel when the display shows the box.
  int scripted = 0;
  std::string answer;
  if (!KM.sinput.empty()) {
    answer = KM.sinput.front().first;
    scripted = KM.sinput.front().second ? 1 : 2;
    KM.sinput.pop_front();
  }
  if (KB.inputbox) return KB.inputbox(title, prompt, deflt, scripted, answer, KM.sdelay);
  KIT_MODAL_WAIT();
  return scripted == 1 ? answer : std::string();
}

std::string OPENFILEREQUESTEREXE(const std::string& title, const std::string& folder,
                                 const std::string& filtername, int flags, const std::string& unused,
                                 int64_t parent) {
  (void)unused;
  KM.asked.push_back(TKITASK{3, title, folder, filtername, flags});
  int scripted = 0;
  std::string answer;
  if (!KM.sfile.empty()) {
    answer = KM.sfile.front();
    // An empty scripted path stands for cancelling the chooser.
    scripted = answer.empty() ? 2 : 1;
    KM.sfile.pop_front();
  }
  if (KB.chooser) return KB.chooser(title, folder, filtername, flags, parent, scripted, answer, KM.sdelay);
  KIT_MODAL_WAIT();
  return scripted == 1 ? answer : std::string();
}

void KIT_SCRIPT_MESSBOX(int answer) { KM.smess.push_back(answer); }
void KIT_SCRIPT_INPUTBOX(const std::string& answer, bool ok) { KM.sinput.push_back({answer, ok}); }
void KIT_SCRIPT_FILE(const std::string& path) { KM.sfile.push_back(path); }

void KIT_SCRIPT_CLEAR() {
  KM.smess.clear();
  KM.sinput.clear();
  KM.sfile.clear();
}

const std::vector<TKITASK>& KIT_ASKED() { return KM.asked; }
void KIT_ASKED_CLEAR() { KM.asked.clear(); }
// Sets both delays, with a display (sdelay) and without one (hdelay); they differ only until the
// first call, as KIT_RESET starts them at 150 and 0.
void KIT_SCRIPT_DELAY(int ms) { KM.sdelay = KM.hdelay = std::max(0, ms); }

// ---------------------------------------------------------------------------
// Fonts and images.

int64_t LOADFONT(const std::string& name, int size, int style) {
  // The same name, size and style give the same handle, so repeated loads do not grow the table.
  // Names are compared exactly, including case.
  for (auto& [h, f] : KM.fonts) {
    if (f.name == name && f.size == size && f.style == style) return h;
  }
  int64_t h = KIT_NEWHANDLE();
  KM.fonts[h] = TKFONT{name, size, style};
  return h;
}

void SETGADGETFONT(int64_t id, int64_t font) {
  TKGAD* g = KIT_GAD(id, "SETGADGETFONT");
  if (!g) return;
  // 0 is accepted without a lookup, as it stands for the default font.
  if (font != 0 && !KM.fonts.count(font)) {
    KIT_DIAG("SETGADGETFONT", "unknown font", font);
    return;
  }
  g->font = font;
  KIT_UPDATE(*g, KU_FONT);
}

int64_t GETGADGETFONT(int64_t id) {
  TKGAD* g = KIT_GAD(id, "GETGADGETFONT");
  return g ? g->font : 0;
}

std::string FONTNAMEOF(int64_t font) {
  auto it = KM.fonts.find(font);
  return it == KM.fonts.end() ? std::string() : it->second.name;
}

int FONTSIZEOF(int64_t font) {
  auto it = KM.fonts.find(font);
  return it == KM.fonts.end() ? 0 : it->second.size;
}

static uint32_t LE32(const unsigned char* p) {
  // Little-endian: the bytes 36 00 00 00 (hex) give 54. The top byte is cast before the shift,
  // because as a plain int a value of 80 hex or more would be shifted into the sign bit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Width and height of a BMP file, false when it is not one.
static bool BMP_SIZE(const unsigned char* d, int64_t len, int& w, int& h) {
  // 54 bytes are the 14-byte file header plus the 40-byte info header, so every field read below
  // lies inside the data.
  if (!d || len < 54 || d[0] != 'B' || d[1] != 'M') return false;
  uint32_t hdr = LE32(d + 14);
  // Shorter info headers, such as the 12-byte one of early bitmaps, lay out width and height
  // differently, so the reads below would not fit them.
  if (hdr < 40) return false;
  int32_t iw = static_cast<int32_t>(LE32(d + 18));
  // The height is signed: a negative value marks rows stored from the top down, and its magnitude
  // is the height, so -16 is reported as 16.
  int32_t ih = static_cast<int32_t>(LE32(d + 22));
  uint32_t off = LE32(d + 10);
  if (iw <= 0 || ih == 0 || off > static_cast<uint64_t>(len)) return false;
  w = iw;
  h = ih < 0 ? -ih : ih;
  return true;
}

void STOREIMAGE(const void* data, int64_t length) {
  if (!data || length <= 0) {
    KIT_DIAG("STOREIMAGE", "no image bytes, length", length);
    return;
  }
  // Images are known by the address of their bytes. Registering an address again drops its old
  // handle and gives a new one, so handles taken earlier for it become unknown.
  auto it = KM.imagebydata.find(data);
  if (it != KM.imagebydata.end()) {
    KM.images.erase(it->second);
    KM.imagebydata.erase(it);
  }
  int64_t h = KIT_NEWHANDLE();
  TKIMAGE img;
  // Only the pointer is kept, so the caller's bytes must stay in place as long as the image is
  // registered.
  img.data = static_cast<const unsigned char*>(data);
  img.length = length;
  int w = 0, hh = 0;
  // Bytes that are no valid BMP are still registered, but without a size; CATCH_IMAGE recognises
  // them by width 0 and refuses them then.
  if (BMP_SIZE(img.data, length, w, hh)) {
    img.width = w;
    img.height = hh;
  }
  KM.images[h] = img;
  KM.imagebydata[data] = h;
}

int64_t CATCH_IMAGE(const void* data) {
  auto it = KM.imagebydata.find(data);
  if (it == KM.imagebydata.end()) {
    KIT_DIAG("CATCH_IMAGE", "image not registered", reinterpret_cast<intptr_t>(data));
    return 0;
  }
  const TKIMAGE& img = KM.images[it->second];
  if (img.width == 0) {
    KIT_DIAG("CATCH_IMAGE", "not a BMP picture, length", img.length);
    return 0;
  }
  return it->second;
}

int64_t CATCH_IMAGE(const void* data, int64_t length) {
  auto it = KM.imagebydata.find(data);
  // Registers only when the address is new or the length differs. Registering each time would
  // change the handle and invalidate those already given out.
  if (it == KM.imagebydata.end() || KM.images[it->second].length != length) STOREIMAGE(data, length);
  return CATCH_IMAGE(data);
}

int IMAGEWIDTH(int64_t image) {
  auto it = KM.images.find(image);
  return it == KM.images.end() ? 0 : it->second.width;
}

int IMAGEHEIGHT(int64_t image) {
  auto it = KM.images.find(image);
  return it == KM.images.end() ? 0 : it->second.height;
}

// ---------------------------------------------------------------------------
// Clipboard and programs.

void SETCLIPBOARDTEXT(const std::string& text) {
  // The model's copy is kept even with a display, as GETCLIPBOARDTEXT falls back to it when the
  // display hook is unset or reports no text.
  KM.clipboard = text;
  if (KB.clip_set) KB.clip_set(text);
}

std::string GETCLIPBOARDTEXT() {
  std::string t;
  if (KB.clip_get && KB.clip_get(t)) return t;
  return KM.clipboard;
}

int RUNPROGRAM(const std::string& program, const std::string& argument) {
  std::vector<std::string> args;
  // The argument is not split at spaces: "a b" arrives as one argument. An empty one is left out
  // instead of being passed as an empty string.
  if (!argument.empty()) args.push_back(argument);
  return RUNPROGRAM(program, args);
}

int RUNPROGRAM(const std::string& program, const std::vector<std::string>& arguments) {
  if (program.empty()) return 0;
  // Everything the children need is prepared before forking.
  std::vector<std::string> store;
  store.push_back(program);
  for (auto& a : arguments) store.push_back(a);
  // The pointers are taken only once store is complete, because a later push_back could move the
  // strings and leave them dangling.
  std::vector<char*> argv;
  for (auto& s : store) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  // The pipe reports the outcome of the exec. Both ends are close-on-exec, so a successful execvp
  // closes the program's write end without sending a byte, while a failed one returns and sends
  // errno.
  if (pipe2(fds, O_CLOEXEC) != 0) return 0;
  // The program runs as a grandchild, adopted by init at once, so that no
  // child of ours is left for a wait on any child to find.
  pid_t mid = fork();
  if (mid < 0) {
    close(fds[0]);
    close(fds[1]);
    return 0;
  }
  if (mid == 0) {
    pid_t pid = fork();
    if (pid == 0) {
      // A session of its own detaches the program from our terminal and its signals.
      setsid();
      execvp(argv[0], argv.data());
      int err = errno;
      ssize_t n = write(fds[1], &err, sizeof err);
      (void)n;
      // Uses _exit, so that exit handlers and buffered output copied from the parent by fork are
      // not run or written a second time.
      _exit(127);
    }
    _exit(pid < 0 ? 1 : 0);
  }
  // The parent must drop its own write end, otherwise the read below would never see the end of
  // the pipe.
  close(fds[1]);
  int status = 0;
  // The middle process exits right after its fork, so this wait is short; it also reaps that
  // process, and starts again if a signal interrupts it.
  while (waitpid(mid, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  do {
    n = read(fds[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  close(fds[0]);
  return n == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// User actions.

static TKGAD* USABLE(int64_t id, const char* op) {
  TKGAD* g = KIT_GAD(id, op);
  // A disabled or hidden gadget ignores the action, as a user could not reach it on screen.
  if (!g || !g->enabled || g->hidden) return nullptr;
  return g;
}

void KIT_USER_CLICK(int64_t id) {
  TKGAD* g = USABLE(id, "KIT_USER_CLICK");
  if (!g) return;
  switch (g->kind) {
    case KG_BUTTON:
    case KG_BUTTONIMAGE:
    case KG_TEXTCLICK:
    case KG_IMAGE:
      break;
    case KG_CHECKBOX:
      g->state = g->state ? 0 : 1;
      KIT_UPDATE(*g, KU_STATE);
      break;
    case KG_OPTION:
      if (g->state) return;   // already selected: no toggle
      // Unchecks the other options with the same group value, so that one stays selected. They
      // raise no event; only the clicked option does, after the new state is in place.
      for (auto& [oid, o] : KM.gads) {
        if (o.get() != g && o->kind == KG_OPTION && o->group == g->group && o->state) {
          o->state = 0;
          KIT_UPDATE(*o, KU_STATE);
        }
      }
      g->state = 1;
      KIT_UPDATE(*g, KU_STATE);
      break;
    default:
      return;
  }
  KIT_QUEUE(KEV_GADGET, g->hwnd, id);
}

void KIT_USER_TEXT(int64_t id, const std::string& text) {
  TKGAD* g = USABLE(id, "KIT_USER_TEXT");
  if (!g) return;
  if (g->kind == KG_STRING) {
    // Text that is already there raises no event.
    if (g->text == text) return;
    g->text = text;
    KIT_UPDATE(*g, KU_TEXT);
    KIT_QUEUE(KEV_GADGET, g->hwnd, id);
  } else if (g->kind == KG_EDITOR) {
    if (g->readonly) return;
    // The text given replaces the whole content, it is not inserted at the caret. An editor queues
    // no gadget event.
    g->text = text;
    g->caret = static_cast<int64_t>(text.size());
    KIT_UPDATE(*g, KU_TEXT);
  } else if (g->kind == KG_SPIN) {
    // Takes the leading number, so "12abc" gives 12 and text without a number gives 0;
    // KIT_USER_SELECT then clamps it into the range.
    KIT_USER_SELECT(id, std::strtoll(text.c_str(), nullptr, 10));
  }
}

void KIT_USER_SELECT(int64_t id, int64_t index) {
  TKGAD* g = USABLE(id, "KIT_USER_SELECT");
  if (!g) return;
  switch (g->kind) {
    case KG_COMBOBOX:
    case KG_LISTBOX:
    case KG_PANEL:
      if (index < 0 || index >= static_cast<int64_t>(g->items.size()) || index == g->state) return;
      g->state = index;
      break;
    case KG_LISTVIEW:
      if (index < 0 || index >= static_cast<int64_t>(g->rows.size()) || index == g->state) return;
      g->state = index;
      if (KB.lv_select) KB.lv_select(*g);
      KIT_QUEUE(KEV_GADGET, g->hwnd, id);
      return;
    case KG_SPIN: {
      // Clamped before the comparison: with a range of 0 to 10, 25 becomes 10, and if the value is
      // already 10 no event follows.
      int64_t v = index < g->smin ? g->smin : (index > g->smax ? g->smax : index);
      if (v == g->state) return;
      g->state = v;
      break;
    }
    case KG_TREEVIEW:
      // For a tree, index is an item handle and not a position.
      if (!g->tree->items.count(index)) return;
      g->tree->sel = -2;   // forces the event
      SETSELECTTREEVIEWITEM(id, index);
      KIT_QUEUE(KEV_GADGET, g->hwnd, id);
      return;
    default:
      return;
  }
  KIT_UPDATE(*g, KU_STATE);
  KIT_QUEUE(KEV_GADGET, g->hwnd, id);
}

void KIT_USER_TREE_PRESS(int64_t id, int64_t item, int button) {
  TKGAD* g = KIT_GADK(id, "KIT_USER_TREE_PRESS", KG_TREEVIEW);
  if (!g || !g->enabled || g->hidden) return;
  // A press on empty space (item 0) or on a deleted item keeps the selection. It still raises the
  // button event, but not the gadget event that follows a left press on a live item.
  bool alive = item != 0 && g->tree->items.count(item);
  if (alive && g->tree->sel != item) SETSELECTTREEVIEWITEM(id, item);
  if (button == 1) {
    TKEVENT e;
    e.code = KEV_LEFTDOWN;
    e.hwnd = g->hwnd;
    e.id = id;
    e.press = true;
    e.treeview = id;
    KIT_QUEUE(e);
    if (alive) KIT_QUEUE(KEV_GADGET, g->hwnd, id);
  } else if (button == 3) {
    KIT_QUEUE(KEV_RIGHTUP, g->hwnd, id);
  }
}

void KIT_USER_LIST_PRESS(int64_t id, int64_t row, int64_t col, int mods, int button) {
  TKGAD* g = KIT_GADK(id, "KIT_USER_LIST_PRESS", KG_LISTVIEW);
  if (!g || !g->enabled || g->hidden) return;
  if (row < 0 || row >= static_cast<int64_t>(g->rows.size())) row = -1;
  if (col < 0 || col >= static_cast<int64_t>(g->cols.size())) col = -1;
  // A press outside the rows keeps the current selection, although the events below report row -1.
  if (row >= 0 && g->state != row) {
    g->state = row;
    if (KB.lv_select) KB.lv_select(*g);
  }
  TKEVENT e;
  e.hwnd = g->hwnd;
  e.id = id;
  e.celldata = true;
  e.row = row;
  e.col = col;
  e.mods = mods & 6;
  if (button == 1) {
    e.code = KEV_LEFTDOWN;
    e.press = true;
    e.listview = id;
    KIT_QUEUE(e);
    // The second event of a left press carries the same cell and modifiers, but not the press mark
    // or the list-view id, which belong to KEV_LEFTDOWN alone. Unlike in a tree, it is raised even
    // when no row was hit.
    e.code = KEV_GADGET;
    e.press = false;
    e.listview = 0;
    KIT_QUEUE(e);
  } else if (button == 3) {
    e.code = KEV_RIGHTUP;
    KIT_QUEUE(e);
  }
}

void KIT_USER_CLOSE(int64_t hwnd) {
  if (!KIT_WIN(hwnd, "KIT_USER_CLOSE")) return;
  KIT_QUEUE(KEV_CLOSE, hwnd, 0);
}

// ---------------------------------------------------------------------------
// Reset.

void KIT_RESET() {
  // The handles are collected first, because closing a window takes it out of KM.wins. The menus
  // and timers below are handled the same way.
  std::vector<int64_t> wins;
  for (auto& [h, w] : KM.wins) wins.push_back(h);
  for (int64_t h : wins) CLOSE_WINDOW(h);
  std::vector<int64_t> menus;
  for (auto& [h, m] : KM.menus) {
    // Only top menus are listed, since DELETE_MENU frees their submenus along with them.
    if (m.parent == 0) menus.push_back(h);
  }
  for (int64_t h : menus) {
    if (KM.menus.count(h)) DELETE_MENU(h);
  }
  std::vector<std::pair<int64_t, int64_t>> timers;
  for (auto& [key, t] : KM.timers) timers.push_back(key);
  // Killed one by one so that the display's timers are stopped through the hook; clearing the map
  // alone would leave them running.
  for (auto& key : timers) KILLTIMER(key.first, key.second);
  KM.gads.clear();
  KM.menus.clear();
  KM.fonts.clear();
  KM.images.clear();
  KM.imagebydata.clear();
  KM.running.clear();
  KM.events.clear();
  KM.curwin = 0;
  KM.curpanel = 0;
  KM.curpage = -1;
  KM.focus = 0;
  KM.lastpopup = 0;
  KM.evhwnd = KM.evid = 0;
  KM.evlist = KM.evtree = 0;
  KM.evrow = KM.evcol = -1;
  KM.evmods = 0;
  KM.clipboard.clear();
  KM.mousex = KM.mousey = 0;
  KIT_SCRIPT_CLEAR();
  KM.asked.clear();
  KM.sdelay = 150;
  KM.hdelay = 0;
}
