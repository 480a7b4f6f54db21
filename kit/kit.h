// The GUI kit: windows, gadgets, menus, shortcuts, timers and the event queue
// of the debugger, known by integer ids.
//
// The kit is a model that holds every state (testable without a display);
// a display back end (kit/gtk) mirrors it on screen and feeds user actions
// back into it. All calls belong to the GUI thread.
//
// Common rules:
// - Window, menu, image, font and tree-item handles are int64_t values that
//   are never 0 for a live object and never reused during a session.
// - Gadget ids are chosen by the caller; a gadget made under an id that
//   exists replaces the old one (the old one is freed first).
// - An operation on an unknown window, gadget, menu or item, or on a gadget
//   of the wrong kind, does nothing and writes one diagnostic line
//   ("kit: ..." on standard output); a query then answers 0, -1 or "" as
//   documented.
// - Programmatic sets (SETGADGETTEXT, SETGADGETSTATE, SETITEMCOMBOBOX,
//   SETSELECTTREEVIEWITEM, PANELGADGETSETCURSEL, ...) never raise events;
//   only user actions do.
// - Gadgets are made in the current container: the window last opened (or
//   named with USEGADGETLIST), or the panel page last added there
//   (ADDPANELGADGETITEM). Positions are in pixels inside the container.
// - Texts are bytes; "\r", "\n" and "\r\n" break lines where a widget shows
//   several lines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// Event codes (WAITEVENT).
constexpr int KEV_NONE = 0;
constexpr int KEV_SIZE = 5;           // a window was resized (client size changed)
constexpr int KEV_CLOSE = 16;         // a window's close button; nothing is destroyed
constexpr int KEV_LEFTDOWN = 513;     // left mouse button pressed over a gadget
constexpr int KEV_RIGHTUP = 517;      // right mouse button released over a gadget
constexpr int KEV_GADGET = 1025;      // gadget event (EVENTNUMBER = gadget id)
constexpr int KEV_MENU = 1026;        // menu item or keyboard shortcut (EVENTNUMBER = id)

// Gadget kinds (GADGETKIND).
enum KITKIND : int {
  KG_NONE = 0,
  KG_BUTTON,        // push button with a text
  KG_BUTTONIMAGE,   // push button with an image
  KG_TEXT,          // label
  KG_TEXTCLICK,     // label that raises a gadget event when clicked
  KG_STRING,        // one-line text entry
  KG_SPIN,          // numeric up/down, no wrap
  KG_CHECKBOX,
  KG_OPTION,        // radio button; consecutive options of a container form a group
  KG_GROUP,         // titled frame drawn around other gadgets
  KG_LISTBOX,       // one column of rows
  KG_COMBOBOX,      // drop-down list
  KG_LISTVIEW,      // rows and columns with headers
  KG_TREEVIEW,
  KG_PANEL,         // tabs with pages
  KG_STATUSBAR,     // fields along the bottom edge of the window
  KG_IMAGE,         // picture holder; a click raises a gadget event
  KG_EDITOR,        // multi-line text
  KG_HOST           // a widget made by another layer (HOSTGADGET)
};

// Window flags (OPENWINDOW).
constexpr int KW_HIDDEN = 1;     // made hidden (shown with HIDEWINDOW(w, 0))
constexpr int KW_FIXED = 2;      // not resizable: minimum = maximum = the given size
constexpr int KW_CENTER = 4;     // centred on the screen (x, y are then ignored)

// Keyboard modifier masks (ADDKEYBOARDSHORTCUT), as GDK's.
constexpr int KMOD_SHIFT = 1;
constexpr int KMOD_CTRL = 4;
constexpr int KMOD_ALT = 8;

// A few GDK key values; letters are their ASCII codes (matched without case).
constexpr int KKEY_F1 = 0xFFBE;  // F2 .. F12 follow: KKEY_F1 + n - 1
constexpr int KKEY_F2 = 0xFFBF;
constexpr int KKEY_F3 = 0xFFC0;
constexpr int KKEY_F4 = 0xFFC1;
constexpr int KKEY_F5 = 0xFFC2;
constexpr int KKEY_F6 = 0xFFC3;
constexpr int KKEY_F7 = 0xFFC4;
constexpr int KKEY_F8 = 0xFFC5;
constexpr int KKEY_F9 = 0xFFC6;
constexpr int KKEY_F10 = 0xFFC7;
constexpr int KKEY_F11 = 0xFFC8;
constexpr int KKEY_F12 = 0xFFC9;
constexpr int KKEY_RETURN = 0xFF0D;
constexpr int KKEY_ESCAPE = 0xFF1B;
constexpr int KKEY_DELETE = 0xFFFF;

// Keeps a coordinate or size as it is (RESIZEGADGET, RESIZEWINDOW).
constexpr int KIT_KEEP = -2147483647 - 1;

// ---------------------------------------------------------------------------
// Event queue.

// Runs the display's event processing until the kit's queue holds an event,
// pops it and returns its code. Timer callbacks run inside it. Without a
// display it runs the timers that fall due within 50 ms and returns 0 when
// no event came.
int WAITEVENT();
// Pops the next event without waiting (0 when the queue is empty).
int WINDOWEVENT();
// Window of the event last popped (0 when none).
int64_t EVENTHWND();
// Menu, shortcut or gadget id of the event last popped (0 when none).
int64_t EVENTNUMBER();
// Id of the list view / tree view that took the last left press (set when
// that press's events are popped); 0 when none; cleared when read.
int64_t EVENTNUMBERLISTVIEW();
int64_t EVENTNUMBERTREEVIEW();
// Row and column under the pointer at the last list-view press (-1 when
// none), and its modifier keys (2 Ctrl, 4 Shift, 6 both, else 0). Each is
// cleared when read.
int64_t EVENTLISTVIEWROW();
int64_t EVENTLISTVIEWCOLUMN();
int EVENTMODIFIERS();
// Puts an event at the end of the queue (used by other layers for the clicks
// of their own widgets, and by tests).
void KIT_POST_EVENT(int code, int64_t hwnd, int64_t id);
// Number of events waiting.
int KIT_PENDING_EVENTS();
// Runs up to n + 1 non-blocking iterations of the display's event
// processing (nothing without a display). Events raised stay queued.
void UPDATEINFOXSERVER(int n);

// ---------------------------------------------------------------------------
// Windows.

// Opens a top-level window with a frame; it becomes the current container.
// The client area is w x h. Returns its handle.
int64_t OPENWINDOW(const std::string& title, int x, int y, int w, int h, int flags = 0);
// Makes the window (its own client area) the current container.
void USEGADGETLIST(int64_t hwnd);
// The current window (0 when none).
int64_t CURRENTWINDOW();
// 0 shows, 1 hides.
void HIDEWINDOW(int64_t hwnd, int hide);
int ISWINDOWVISIBLE(int64_t hwnd);   // 1 shown, 0 hidden or unknown
// Destroys the window and its gadgets (their ids become free).
void CLOSE_WINDOW(int64_t hwnd);
int ISWINDOW(int64_t hwnd);
int GETWINDOWFLAGS(int64_t hwnd);           // the KW_* flags it was opened with
std::vector<int64_t> KIT_WINDOWS();         // open windows, oldest first
void SETWINDOWTEXT(int64_t hwnd, const std::string& title);
std::string GETWINDOWTEXT(int64_t hwnd);
// Position of the window's frame on the screen and its client size.
int WINDOWX(int64_t hwnd);
int WINDOWY(int64_t hwnd);
int WINDOWWIDTH(int64_t hwnd);
int WINDOWHEIGHT(int64_t hwnd);
int WINDOWCLIENTWIDTH(int64_t hwnd);
int WINDOWCLIENTHEIGHT(int64_t hwnd);
// Moves and sizes a window (KIT_KEEP keeps a value); raises no event.
void RESIZEWINDOW(int64_t hwnd, int x, int y, int w, int h);
// first: caption height, second: border width, in pixels.
std::pair<int, int> GETWINDOWSCAPTIONBORDERSIZE(int64_t hwnd);
// The pointer's position on the screen.
int GLOBALMOUSEX();
int GLOBALMOUSEY();

// ---------------------------------------------------------------------------
// Gadgets, common operations.

void FREEGADGET(int64_t id);
int ISGADGET(int64_t id);                // 1 when the id is in use
int GADGETKIND(int64_t id);              // KITKIND, KG_NONE when unknown
int64_t GADGETWINDOW(int64_t id);        // window of the gadget, 0 when unknown
// The gadget's native widget handle (GtkWidget* with a display; an opaque
// non-zero value without one); 0 when unknown.
int64_t GADGETID(int64_t id);
// Gadget id of a native widget handle as GADGETID gives it; -1 when none.
int64_t ID_IN_NUMBER(int64_t widget);
void SETGADGETTEXT(int64_t id, const std::string& text);
std::string GETGADGETTEXT(int64_t id);
// State: check box / option 1 checked, 0 not; spin its value; combo box and
// list box the selected row (-1 none); panel the current page; list view
// the selected row (-1 none).
void SETGADGETSTATE(int64_t id, int64_t state);
int64_t GETGADGETSTATE(int64_t id);
// 1 hides, 0 shows.
void HIDEGADGET(int64_t id, int hide);
int ISGADGETHIDDEN(int64_t id);
// 1 disables, 0 enables.
void DISABLEGADGET(int64_t id, int disable);
int ISGADGETDISABLED(int64_t id);
// Moves and sizes (KIT_KEEP keeps a value).
void RESIZEGADGET(int64_t id, int x, int y, int w, int h);
int GADGETX(int64_t id);
int GADGETY(int64_t id);
int GADGETWIDTH(int64_t id);
int GADGETHEIGHT(int64_t id);
// Tooltip; tipid >= 0 registers it under that tooltip id.
void GADGETTOOLTIP(int64_t id, const std::string& text, int64_t tipid = -1);
// Replaces the text of the tooltip registered under tipid on the gadget.
void SETTOOLTIPTEXT(int64_t id, int64_t tipid, const std::string& text);
std::string GETGADGETTOOLTIP(int64_t id);
int64_t GETGADGETTOOLTIPID(int64_t id);   // -1: none
void SETFOCUS(int64_t id);
int64_t GETFOCUS();                      // gadget with the keyboard focus, 0 none

// Fonts: a handle for a font name and size in points; "Courier New" falls
// back to a monospace font when not installed. style: 1 bold, 2 italic.
int64_t LOADFONT(const std::string& name, int size, int style = 0);
void SETGADGETFONT(int64_t id, int64_t font);
int64_t GETGADGETFONT(int64_t id);       // 0: the default font
std::string FONTNAMEOF(int64_t font);
int FONTSIZEOF(int64_t font);

// ---------------------------------------------------------------------------
// Images (complete BMP files held in the program's data).

// Registers embedded image bytes with their length (start-up).
void STOREIMAGE(const void* data, int64_t length);
// An image handle for registered (or given) bytes; 0 when not registered or
// not a valid BMP picture. The same bytes give the same handle.
int64_t CATCH_IMAGE(const void* data);
int64_t CATCH_IMAGE(const void* data, int64_t length);
int IMAGEWIDTH(int64_t image);
int IMAGEHEIGHT(int64_t image);

// ---------------------------------------------------------------------------
// Gadget makers. Each returns the id (or 0 when it could not be made).

int64_t BUTTONGADGET(int64_t id, int x, int y, int w, int h, const std::string& text);
int64_t BUTTONIMAGEGADGET(int64_t id, int x, int y, int w, int h, int64_t image);
int64_t TEXTGADGET(int64_t id, int x, int y, int w, int h, const std::string& text);
int64_t TEXTCLICKGADGET(int64_t id, int x, int y, int w, int h, const std::string& text);
int64_t STRINGGADGET(int64_t id, int x, int y, int w, int h, const std::string& text);
int64_t SPINGADGET(int64_t id, int x, int y, int w, int h, int64_t min, int64_t max, int64_t value);
int64_t CHECKBOXGADGET(int64_t id, int x, int y, int w, int h, const std::string& text);
int64_t OPTIONGADGET(int64_t id, int x, int y, int w, int h, const std::string& text);
int64_t GROUPGADGET(int64_t id, int x, int y, int w, int h, const std::string& title);
int64_t LISTBOXGADGET(int64_t id, int x, int y, int w, int h);
int64_t COMBOBOXGADGET(int64_t id, int x, int y, int w, int h);
int64_t LISTVIEWGADGET(int64_t id, int x, int y, int w, int h, int gridlines = 1, int headers = 1);
int64_t TREEVIEWGADGET(int64_t id, int x, int y, int w, int h);
int64_t PANELGADGET(int64_t id, int x, int y, int w, int h);
int64_t IMAGEGADGET(int64_t id, int x, int y, int w, int h, int64_t image = 0);
int64_t EDITORGADGET(int64_t id, int x, int y, int w, int h, const std::string& text = "");
// Status bar along the bottom of the current window, full width: one field
// per right edge (pixels from the left); -1 (last) runs to the end.
int64_t STATUSBARGADGET(int64_t id, const std::vector<int>& rightedges);
// Places a widget made by another layer (native: its GtkWidget* with a
// display, nullptr without) as a gadget of the current container. The kit
// holds a reference of its own while the gadget lives; freeing the gadget
// takes the widget out of the window without destroying it, so the layer
// that made it keeps (and ends) it with its own reference.
int64_t HOSTGADGET(int64_t id, int x, int y, int w, int h, void* native);
void* HOSTGADGETNATIVE(int64_t id);

// Image of an image button or an image gadget.
void SETIMAGEGADGET(int64_t id, int64_t image);
int64_t GETIMAGEGADGET(int64_t id);

// Spin range (the value is clamped into it).
void SETSPINRANGE(int64_t id, int64_t min, int64_t max);
int64_t GETSPINMIN(int64_t id);
int64_t GETSPINMAX(int64_t id);

// ---------------------------------------------------------------------------
// Combo box and list box rows.

// Adds a row at pos (-1 at the end); returns its index.
int64_t ADDGADGETITEM(int64_t id, int64_t pos, const std::string& text);
void REMOVEGADGETITEM(int64_t id, int64_t pos);
void CLEARGADGETITEMS(int64_t id);
int64_t COUNTGADGETITEMS(int64_t id);
std::string GETGADGETITEMTEXT(int64_t id, int64_t pos);
// Selects a combo-box row (-1 none); no event.
void SETITEMCOMBOBOX(int64_t id, int64_t pos);

// ---------------------------------------------------------------------------
// Panel.

// Adds a page at pos (-1 at the end) and makes it the current container;
// returns its index.
int64_t ADDPANELGADGETITEM(int64_t id, int64_t pos, const std::string& text, int64_t image = 0);
int64_t PANELGADGETGETCURSEL(int64_t id);
void PANELGADGETSETCURSEL(int64_t id, int64_t page);
int64_t COUNTPANELGADGETITEMS(int64_t id);
// Panel and page a gadget lies on (0 and -1 for the window's own area).
int64_t GADGETPANEL(int64_t id);
int64_t GADGETPAGE(int64_t id);

// ---------------------------------------------------------------------------
// Status bar.

void SETSTATUSBARFIELD(int64_t id, int field, const std::string& text);
std::string GETSTATUSBARFIELD(int64_t id, int field);
void SETSTATUSBARTOOLTIP(int64_t id, int field, const std::string& text);
std::string GETSTATUSBARTOOLTIP(int64_t id, int field);
int COUNTSTATUSBARFIELDS(int64_t id);
int STATUSBARFIELDRIGHT(int64_t id, int field);   // right edge, -1 to the end

// ---------------------------------------------------------------------------
// List view. Columns and rows are numbered from 0; out-of-range columns or
// rows are ignored without a diagnostic.

void ADDLISTVIEWCOLUMN(int64_t id, int64_t pos, const std::string& title, int width);
void DELETELISTVIEWCOLUMN(int64_t id, int64_t pos);
void SETLISTVIEWCOLUMNWIDTH(int64_t id, int64_t col, int width);
int GETLISTVIEWCOLUMNWIDTH(int64_t id, int64_t col);
void SETLISTVIEWCOLUMNTEXT(int64_t id, int64_t col, const std::string& title);
std::string GETLISTVIEWCOLUMNTEXT(int64_t id, int64_t col);
int64_t COUNTLISTVIEWCOLUMNS(int64_t id);
// Adds a row at pos (-1 at the end) with the text of column 0; its index.
int64_t ADDLISTVIEWITEM(int64_t id, int64_t pos, const std::string& text);
void DELETELISTVIEWITEM(int64_t id, int64_t row);
void DELETEALLLISTVIEWITEMS(int64_t id);
int64_t COUNTLISTVIEWITEMS(int64_t id);
void SETLISTVIEWITEMTEXT(int64_t id, int64_t row, int64_t col, const std::string& text);
std::string GETLISTVIEWITEMTEXT(int64_t id, int64_t row, int64_t col);

// ---------------------------------------------------------------------------
// Tree view. Items are opaque handles (never 0, never reused). The two
// image arguments of ADDTREEVIEWITEM are accepted and not shown.

// pos -1 appends after the parent's last child, 0 inserts first; parent 0
// means the top level. Returns the new item (0 on failure).
int64_t ADDTREEVIEWITEM(int64_t id, const std::string& text, int64_t img1, int64_t img2,
                        int64_t pos, int64_t parent);
// Sets the text (nothing is redrawn when it is unchanged).
void SETTEXTITEMTREEVIEW(int64_t id, int64_t item, const std::string& text);
std::string GETTEXTTREEVIEW(int64_t id, int64_t item);
int64_t GETFIRSTITEMTREEVIEW(int64_t id);                // 0: empty tree
int64_t GETCHILDITEMTREEVIEW(int64_t id, int64_t item);  // first child, 0 none
int64_t GETNEXTITEMTREEVIEW(int64_t id, int64_t item);   // next sibling, 0 none
int64_t GETPREVITEMTREEVIEW(int64_t id, int64_t item);   // previous sibling, 0 none
int64_t GETPARENTITEMTREEVIEW(int64_t id, int64_t item); // 0: top level
int64_t GETITEMTREEVIEW(int64_t id);                     // selected item, -1 none
// Selects the item and scrolls it into view (its ancestors are expanded).
void SETSELECTTREEVIEWITEM(int64_t id, int64_t item);
// Deletes the item with its whole subtree.
void DELETETREEVIEWITEM(int64_t id, int64_t item);
void DELETEALLTREEVIEWITEM(int64_t id);
int64_t COUNTTREEVIEWITEMS(int64_t id);
int ISTREEVIEWITEM(int64_t id, int64_t item);            // 1 when the item is alive
void EXPANDTREEVIEWITEM(int64_t id, int64_t item);
void COLLAPSETREEVIEWITEM(int64_t id, int64_t item);
// The item with all its descendants; item 0: the whole tree.
void EXPANDTREEVIEWITEMALL(int64_t id, int64_t item);
void COLLAPSETREEVIEWITEMALL(int64_t id, int64_t item);
int ISTREEVIEWITEMEXPANDED(int64_t id, int64_t item);

// ---------------------------------------------------------------------------
// Editor (multi-line text). Positions are byte offsets; lines from 0.

void READONLYEDITOR(int64_t id, int readonly);   // 1 read-only, 0 editable
int ISREADONLYEDITOR(int64_t id);
// Appends the text at the end; the caret moves to the end.
void PASTEEDITOR(int64_t id, const std::string& text);
int64_t GETLINECOUNTEDITOR(int64_t id);                 // at least 1
int64_t GETCURRENTINDEXCHAREDITOR(int64_t id);          // caret position
void SETCURRENTINDEXCHAREDITOR(int64_t id, int64_t pos);
int64_t LINEFROMCHAREDITOR(int64_t id, int64_t pos);    // line of a position
// Text of a line without its end, at most maxlen bytes.
std::string GETLINETEXTEDITOR(int64_t id, int64_t line, int64_t maxlen = 512);

// ---------------------------------------------------------------------------
// Popup menus. Items are addressed by (menu, id); the same id may stand in
// several menus. Choosing an item raises KEV_MENU with its id (EVENTHWND 0;
// a shortcut's KEV_MENU carries the window it is bound to). A greyed item
// cannot be chosen.

int64_t CREATEPOPMENU();
// Adds a submenu item with a label to a menu; returns the submenu.
int64_t OPENSUBMENU(int64_t menu, const std::string& label);
void MENUITEM(int64_t menu, int64_t id, const std::string& label, int64_t image = 0);
void MENUBAR(int64_t menu);                       // separator line
// 0 enables, 1 disables the item id of the menu.
void SETSTATEMENU(int64_t menu, int64_t id, int state);
int GETSTATEMENU(int64_t menu, int64_t id);       // 0 enabled, 1 disabled, -1 unknown
void SETMENUITEMTEXT(int64_t menu, int64_t id, const std::string& label);
std::string GETMENUITEMTEXT(int64_t menu, int64_t id);
int ISMENU(int64_t menu);
// Destroys the menu with its submenus.
void DELETE_MENU(int64_t menu);
// Shows the menu at a screen position; returns at once.
void DISPLAYPOPUPMENU(int64_t menu, int x, int y);
int64_t KIT_LAST_POPUP();                         // menu last displayed, 0 none
// The rows of a menu in order, for tests.
struct TKITMENUROW {
  int64_t id;          // 0 for a separator or a submenu
  std::string label;
  int64_t submenu;     // the submenu's handle, 0 for an item
  bool separator;
  bool disabled;
  int64_t image;
};
std::vector<TKITMENUROW> KIT_MENU_ROWS(int64_t menu);

// ---------------------------------------------------------------------------
// Keyboard shortcuts, bound to a window and handled before the focused
// widget: key (GDK key value) + mask raises KEV_MENU with the id. Letters
// match without case. Binding an id again replaces its key; key 0 removes
// the binding.
void ADDKEYBOARDSHORTCUT(int64_t hwnd, int mask, int key, int64_t id);
void REMOVEKEYBOARDSHORTCUT(int64_t hwnd, int64_t id);
// Id bound to key + mask on the window, 0 when none.
int64_t GETKEYBOARDSHORTCUT(int64_t hwnd, int mask, int key);
// Key bound to the id on the window, 0 when none (its mask in *mask).
int GETSHORTCUTKEY(int64_t hwnd, int64_t id, int* mask = nullptr);

// ---------------------------------------------------------------------------
// Timers: run on the GUI thread between events and inside the nested loop of
// a modal box or file chooser; never re-entered (a timer does not fire while
// its own callback runs). The same (window, id) replaces the timer.
void SETTIMER(int64_t hwnd, int64_t id, int ms, std::function<void()> callback);
void KILLTIMER(int64_t hwnd, int64_t id);
int ISTIMER(int64_t hwnd, int64_t id);
int TIMERINTERVAL(int64_t hwnd, int64_t id);   // milliseconds, 0 when none

// ---------------------------------------------------------------------------
// Modal boxes.

// style 0: OK, answers 1; style 4: Yes/No, answers 6 (Yes) or 7 (No or
// closed). "\r" and "\n" break lines.
int MESSBOX(const std::string& title, const std::string& text, int style = 0);
// The text on OK; "" when cancelled or closed.
std::string INPUTBOX(const std::string& title, const std::string& prompt,
                     const std::string& deflt, int flag1 = 0, int flag2 = 0,
                     int64_t parent = 0);
// File chooser that shows only executable files. flags: 0x400 chooses a
// folder, 0x200 allows several files (one path is returned). The chosen
// path, or "" when cancelled.
std::string OPENFILEREQUESTEREXE(const std::string& title, const std::string& folder,
                                 const std::string& filtername, int flags = 0,
                                 const std::string& unused = "", int64_t parent = 0);

// ---------------------------------------------------------------------------
// Clipboard (the CLIPBOARD selection) and programs.

void SETCLIPBOARDTEXT(const std::string& text);
std::string GETCLIPBOARDTEXT();
// Starts a program in the background (searched in PATH), without a shell,
// with the arguments as its argument vector; the string form passes one
// argument (none when empty). 1 when started, 0 otherwise.
int RUNPROGRAM(const std::string& program, const std::string& argument);
int RUNPROGRAM(const std::string& program, const std::vector<std::string>& arguments);

// ---------------------------------------------------------------------------
// Test seams.

// Clears the whole model: windows, gadgets, menus, timers, events, scripts,
// shortcuts, clipboard, images (handles keep counting up).
void KIT_RESET();

// Scripted answers, used in order by the boxes; each box records what was
// asked. With a display the box is still shown as a modal dialog and
// answered after a short delay, so timers run in its loop. Without a script
// and without a display a box answers as if closed (1 for style 0, 7 for
// style 4, "" for the input box and the chooser).
struct TKITASK {
  int kind;            // 1 message box, 2 input box, 3 file chooser
  std::string title;
  std::string text;    // message text, prompt, or start folder
  std::string deflt;   // default text of the input box, filter name of the chooser
  int style;           // message style, chooser flags
};
void KIT_SCRIPT_MESSBOX(int answer);
void KIT_SCRIPT_INPUTBOX(const std::string& answer, bool ok = true);
void KIT_SCRIPT_FILE(const std::string& path);
void KIT_SCRIPT_CLEAR();
const std::vector<TKITASK>& KIT_ASKED();
void KIT_ASKED_CLEAR();
// Delay before a scripted box is answered: with a display (default 150 ms)
// and, once set, without one too (default 0); timers fire meanwhile.
void KIT_SCRIPT_DELAY(int ms);

// User actions on the model, as the display back end reports them (tests
// use them without a display); each queues the events a real action raises.
void KIT_USER_CLICK(int64_t id);                          // button, check, option, label, image
void KIT_USER_TEXT(int64_t id, const std::string& text);  // typed text (entry, editor)
void KIT_USER_SELECT(int64_t id, int64_t index);          // combo, list box, panel page, spin value
// 1 left press, 3 right press and release, 0 only the selection of a press
void KIT_USER_TREE_PRESS(int64_t id, int64_t item, int button);
void KIT_USER_LIST_PRESS(int64_t id, int64_t row, int64_t col, int mods, int button);
int KIT_USER_KEY(int64_t hwnd, int mask, int key);        // 1 when a shortcut took it
void KIT_USER_MENU(int64_t menu, int64_t id);             // chooses an item of a menu
void KIT_USER_CLOSE(int64_t hwnd);                        // the close button
void KIT_SET_MOUSE(int x, int y);                         // pointer position, headless
// Runs every timer callback once (as if all were due), headless.
void KIT_FIRE_TIMERS();
