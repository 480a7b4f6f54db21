// Modal boxes, the file chooser, popup menus and the clipboard of the GTK 2
// back end.
#include <gio/gio.h>

#include <algorithm>
#include <map>

#include "kit/gtk/kit_gtk.h"
#include "kit/gtk/kit_gtk_inner.h"

// ---------------------------------------------------------------------------
// A scripted answer: the dialog is answered by a timeout after a delay, so
// that the dialog's own loop runs (and the kit's timers with it).

struct TSCRIPTED {
  GtkWidget* dialog = nullptr;
  int response = 0;
  GtkWidget* entry = nullptr;   // input box: the text to put in first
  std::string text;
  // Tells RUN that the timeout has run. RESPOND returns FALSE, so GLib has then removed the source
  // itself and RUN must not remove it again.
  bool fired = false;
};

static gboolean RESPOND(gpointer data) {
  auto* s = static_cast<TSCRIPTED*>(data);
  s->fired = true;
  // The text has to be in place before the response goes out, because the response ends
  // gtk_dialog_run.
  if (s->entry) gtk_entry_set_text(GTK_ENTRY(s->entry), KG_UTF8(s->text).c_str());
  gtk_dialog_response(GTK_DIALOG(s->dialog), s->response);
  return FALSE;
}

// Runs a dialog modally, answered by script when response is not 0.
static gint RUN(GtkWidget* dialog, TSCRIPTED& s, int delay) {
  guint src = 0;
  s.dialog = dialog;
  // A response of 0 means no script, and the dialog waits for the user; GTK's predefined responses
  // are negative, so none of them clashes with it. The delay is raised to at least 1 ms, as a
  // negative one would become a huge wait when cast to unsigned.
  if (s.response != 0) src = g_timeout_add(static_cast<guint>(std::max(1, delay)), RESPOND, &s);
  gint r = gtk_dialog_run(GTK_DIALOG(dialog));
  // The dialog was closed before the timeout ran. The source must go now: it points at s, which
  // lives on the caller's stack, and at a dialog the caller is about to destroy.
  if (src && !s.fired) g_source_remove(src);
  return r;
}

// Ties a dialog to the window KG_PARENT gives and centres it there; without such a window it is
// centred on the screen.
static void PLACE(GtkWidget* dialog) {
  GtkWindow* parent = KG_PARENT();
  if (parent) gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
  gtk_window_set_position(GTK_WINDOW(dialog), parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
}

// Style 4 asks yes or no and returns 6 or 7; other styles show OK and return 1 however the box is
// closed. Closing a yes/no box counts as no: style 4 with scripted 2 sends
// GTK_RESPONSE_DELETE_EVENT, which is not GTK_RESPONSE_YES, so the result is 7.
static int MESSBOX_G(const std::string& title, const std::string& text, int style, int scripted, int delay) {
  bool yesno = style == 4;
  // The text is passed as an argument of "%s", so percent signs in it are shown as they are.
  GtkWidget* d = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, yesno ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                        yesno ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s",
                                        KG_UTF8(text, true).c_str());
  gtk_window_set_title(GTK_WINDOW(d), KG_UTF8(title).c_str());
  PLACE(d);
  TSCRIPTED s;
  if (scripted == 6) s.response = GTK_RESPONSE_YES;
  else if (scripted == 7) s.response = yesno ? GTK_RESPONSE_NO : GTK_RESPONSE_DELETE_EVENT;
  else if (scripted != 0) s.response = yesno ? GTK_RESPONSE_DELETE_EVENT : GTK_RESPONSE_OK;
  gint r = RUN(d, s, delay);
  gtk_widget_destroy(d);
  if (!yesno) return 1;
  return r == GTK_RESPONSE_YES ? 6 : 7;
}

// Returns the text on OK and an empty string otherwise, so a caller cannot tell a cancelled box
// from an empty entry. Scripted 1 answers with OK and 2 with Cancel; other values leave the box to
// the user.
static std::string INPUTBOX_G(const std::string& title, const std::string& prompt, const std::string& deflt,
                              int scripted, const std::string& answer, int delay) {
  GtkWidget* d = gtk_dialog_new_with_buttons(KG_UTF8(title).c_str(), nullptr, GTK_DIALOG_MODAL, "OK",
                                             GTK_RESPONSE_OK, "Cancel", GTK_RESPONSE_CANCEL, nullptr);
  PLACE(d);
  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(d));
  GtkWidget* label = gtk_label_new(KG_UTF8(prompt, true).c_str());
  gtk_misc_set_alignment(GTK_MISC(label), 0.0f, 0.5f);
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(entry), KG_UTF8(deflt).c_str());
  // Together with the default response set next, this makes Enter in the entry close the box with
  // OK.
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
  gtk_box_pack_start(GTK_BOX(area), label, FALSE, FALSE, 6);
  gtk_box_pack_start(GTK_BOX(area), entry, FALSE, FALSE, 6);
  gtk_widget_set_size_request(entry, 300, -1);
  gtk_widget_show_all(area);
  TSCRIPTED s;
  if (scripted == 1) {
    s.response = GTK_RESPONSE_OK;
    s.entry = entry;
    s.text = answer;
  } else if (scripted == 2) {
    s.response = GTK_RESPONSE_CANCEL;
  }
  gint r = RUN(d, s, delay);
  std::string out;
  if (r == GTK_RESPONSE_OK) {
    // A scripted answer is returned as its bytes; typed text as UTF-8.
    out = scripted == 1 ? answer : std::string(gtk_entry_get_text(GTK_ENTRY(entry)));
  }
  // Destroyed only after the text has been copied into out, since gtk_entry_get_text returns
  // memory owned by the entry.
  gtk_widget_destroy(d);
  return out;
}

// ---------------------------------------------------------------------------
// The file chooser that shows only executables.

int KIT_EXE_MIME_SHOWN(const std::string& mime) {
  if (mime.empty()) return 0;
  std::string low = mime;
  std::transform(low.begin(), low.end(), low.begin(), ::tolower);
  // Tested before asking GIO, which also counts text types as possibly executable because scripts
  // are text. "Text/Plain" is lowered to "text/plain" and rejected here, while
  // "application/x-executable" goes on to the GIO test.
  if (low.find("text") != std::string::npos) return 0;
  return g_content_type_can_be_executable(mime.c_str()) ? 1 : 0;
}

int FILEFILTERFUNC(const void* info, void* data) {
  (void)data;
  auto* fi = static_cast<const GtkFileFilterInfo*>(info);
  // GTK marks in contains which fields it has filled in, so the flag is checked before mime_type
  // is read. A file without a known type is hidden.
  if (!fi || !(fi->contains & GTK_FILE_FILTER_MIME_TYPE) || !fi->mime_type) return 0;
  return KIT_EXE_MIME_SHOWN(fi->mime_type);
}

static gboolean FILTER_CB(const GtkFileFilterInfo* info, gpointer data) {
  return FILEFILTERFUNC(info, data) ? TRUE : FALSE;
}

void SETEXEFILTERREQUESTER(void* chooser, const std::string& filtername) {
  GtkFileFilter* f = gtk_file_filter_new();
  // The flag asks GTK to supply the MIME type, which FILEFILTERFUNC depends on.
  gtk_file_filter_add_custom(f, GTK_FILE_FILTER_MIME_TYPE, FILTER_CB, nullptr, nullptr);
  gtk_file_filter_set_name(f, KG_UTF8(filtername).c_str());
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), f);
}

static std::string CHOOSER_G(const std::string& title, const std::string& folder, const std::string& filtername,
                             int flags, int64_t parent, int scripted, const std::string& answer, int delay) {
  GtkFileChooserAction act = (flags & 0x400) ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkWidget* d = gtk_file_chooser_dialog_new(KG_UTF8(title).c_str(), nullptr, act, "Cancel", GTK_RESPONSE_CANCEL,
                                             "OK", GTK_RESPONSE_ACCEPT, nullptr);
  // Transient for the given window only.
  auto pw = KGW.find(parent);
  // An unknown parent handle leaves the dialog without a parent window; KG_PARENT is not used as a
  // fallback here.
  if (pw != KGW.end()) gtk_window_set_transient_for(GTK_WINDOW(d), GTK_WINDOW(pw->second.top));
  gtk_window_set_position(GTK_WINDOW(d), GTK_WIN_POS_CENTER);
  gtk_window_set_modal(GTK_WINDOW(d), TRUE);
  if (!folder.empty()) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(d), folder.c_str());
  if (flags & 0x200) gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(d), TRUE);
  SETEXEFILTERREQUESTER(d, filtername);
  // The chooser refuses "OK" without a chosen file: a scripted answer
  // closes it with a response of its own.
  const gint scriptedok = 4001;
  TSCRIPTED s;
  if (scripted == 1) s.response = scriptedok;
  else if (scripted == 2) s.response = GTK_RESPONSE_CANCEL;
  gint r = RUN(d, s, delay);
  std::string out;
  // This response is positive, unlike GTK's own, so no button of the dialog can produce it. The
  // answer is returned as given, without checking that such a file exists.
  if (r == scriptedok) {
    out = answer;
  } else if (r == GTK_RESPONSE_ACCEPT) {
    {
      gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d));
      // The name is null when the selection has no local path; the result then stays empty.
      if (name) {
        out = name;
        g_free(name);
      }
    }
  }
  gtk_widget_destroy(d);
  return out;
}

// ---------------------------------------------------------------------------
// Popup menus. A menu's GtkMenu is built when it is shown (or looked up), so
// that a menu made item by item is built once.

struct TGMENU {
  GtkWidget* menu = nullptr;   // top menus only own their widget
  // Starts true so that the first ENSURE builds the menu.
  bool dirty = true;
};
// Keyed by the top menu's handle; submenus are built and destroyed as part of their top menu.
static std::map<int64_t, TGMENU> g_menus;
// These pointers, like those in g_items, are borrowed from the widget tree of the top menu and go
// stale when it is destroyed, so FORGET has to accompany that.
static std::map<int64_t, GtkWidget*> g_shells;                       // every built menu
static std::map<std::pair<int64_t, int64_t>, GtkWidget*> g_items;   // (menu, id) -> item

// Climbs the parent links to the menu that has none. If 3 lies in 2 and 2 in 1, the answer for 3
// is 1. A handle missing from the model is returned as it is.
static int64_t TOP_OF(int64_t menu) {
  for (;;) {
    auto it = KM.menus.find(menu);
    if (it == KM.menus.end() || it->second.parent == 0) return menu;
    menu = it->second.parent;
  }
}

struct TACT {
  int64_t menu, id;
};

static void ON_ACTIVATE(GtkMenuItem*, gpointer data) {
  auto* a = static_cast<TACT*>(data);
  KIT_USER_MENU(a->menu, a->id);
}

// Runs when the signal connection goes away, which happens at the latest with the menu item, so
// the TACT lives as long as its handler can be called.
static void FREE_ACT(gpointer data, GClosure*) { delete static_cast<TACT*>(data); }

// Drops the lookup entries of a menu and, through the model, of its submenus. No widget is
// destroyed here.
static void FORGET(int64_t menu) {
  g_shells.erase(menu);
  for (auto it = g_items.begin(); it != g_items.end();) {
    if (it->first.first == menu) it = g_items.erase(it);
    else ++it;
  }
  auto m = KM.menus.find(menu);
  if (m == KM.menus.end()) return;
  for (auto& item : m->second.items) {
    if (item.submenu) FORGET(item.submenu);
  }
}

// Builds the menu and, by recursion, its submenus, entering each in g_shells. The result has a
// floating reference: a submenu's is taken by its item, the top menu's by ENSURE.
static GtkWidget* BUILD(int64_t menu) {
  GtkWidget* shell = gtk_menu_new();
  g_shells[menu] = shell;
  auto m = KM.menus.find(menu);
  if (m == KM.menus.end()) return shell;
  for (auto& item : m->second.items) {
    GtkWidget* w = nullptr;
    if (item.separator) {
      w = gtk_separator_menu_item_new();
    } else if (item.submenu) {
      w = gtk_menu_item_new_with_label(KG_UTF8(item.label).c_str());
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), BUILD(item.submenu));
    } else {
      GdkPixbuf* pb = KG_PIXBUF(item.image);
      if (pb) {
        w = gtk_image_menu_item_new_with_label(KG_UTF8(item.label).c_str());
        gtk_image_menu_item_set_image(GTK_IMAGE_MENU_ITEM(w), gtk_image_new_from_pixbuf(pb));
        // Without this, the desktop's setting for menu images could hide the icon.
        gtk_image_menu_item_set_always_show_image(GTK_IMAGE_MENU_ITEM(w), TRUE);
      } else {
        w = gtk_menu_item_new_with_label(KG_UTF8(item.label).c_str());
      }
      if (item.disabled) gtk_widget_set_sensitive(w, FALSE);
      g_signal_connect_data(w, "activate", G_CALLBACK(ON_ACTIVATE), new TACT{menu, item.id}, FREE_ACT,
                            static_cast<GConnectFlags>(0));
      // Separators and submenu entries are not registered, so only items that can be chosen are
      // found by id. If an id occurs twice in a menu, emplace keeps the first.
      g_items.emplace(std::make_pair(menu, item.id), w);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(shell), w);
  }
  return shell;
}

// Returns the widget of a menu, rebuilding the whole tree from its top menu if anything in it
// changed. The result is null if the top menu is unknown or the tree does not contain the menu.
// Widget pointers obtained earlier do not survive a rebuild.
static GtkWidget* ENSURE(int64_t menu) {
  int64_t top = TOP_OF(menu);
  if (!KM.menus.count(top)) return nullptr;
  TGMENU& gm = g_menus[top];
  if (gm.dirty || !gm.menu) {
    if (gm.menu) gtk_widget_destroy(gm.menu);
    FORGET(top);
    gm.menu = BUILD(top);
    g_object_ref_sink(gm.menu);
    // For a GtkMenu this shows the items but not the menu itself, which stays hidden until it is
    // popped up.
    gtk_widget_show_all(gm.menu);
    gm.dirty = false;
  }
  auto s = g_shells.find(menu);
  return s == g_shells.end() ? nullptr : s->second;
}

GtkWidget* KG_MENU_WIDGET(int64_t menu) { return ENSURE(menu); }

// Looks among the menu's own items first, then depth first through its submenus, so an id used in
// both resolves to the nearer one.
GtkWidget* KG_MENU_ITEM(int64_t menu, int64_t id) {
  if (!ENSURE(menu)) return nullptr;
  auto it = g_items.find({menu, id});
  if (it != g_items.end()) return it->second;
  // An item of a submenu, addressed through its parent.
  auto m = KM.menus.find(menu);
  if (m == KM.menus.end()) return nullptr;
  for (auto& item : m->second.items) {
    if (item.submenu) {
      GtkWidget* w = KG_MENU_ITEM(item.submenu, id);
      if (w) return w;
    }
  }
  return nullptr;
}

// The flag sits on the top menu, so a change in a submenu makes the next ENSURE rebuild the whole
// tree.
static void MENU_CHANGED(TKMENU& m) { g_menus[TOP_OF(m.handle)].dirty = true; }

// A menu with its own record in g_menus is torn down; a submenu only marks its top menu for
// rebuilding. The handle must still be in KM.menus at this point, or its parent and submenus
// cannot be found.
static void MENU_FREE(TKMENU& m) {
  auto it = g_menus.find(m.handle);
  if (it != g_menus.end()) {
    FORGET(m.handle);
    if (it->second.menu) {
      gtk_widget_destroy(it->second.menu);
      // The reference taken in ENSURE keeps the object valid through the destroy call and is given
      // up only here.
      g_object_unref(it->second.menu);
    }
    g_menus.erase(it);
  } else {
    int64_t top = TOP_OF(m.handle);
    if (top != m.handle) g_menus[top].dirty = true;
  }
}

// Carries the position from MENU_POPUP to POSITION, which GTK calls back while placing the menu;
// it must be set before gtk_menu_popup.
static int g_popx = 0, g_popy = 0;

static void POSITION(GtkMenu*, gint* x, gint* y, gboolean* push_in, gpointer) {
  *x = g_popx;
  *y = g_popy;
  *push_in = TRUE;
}

static void MENU_POPUP(TKMENU& m, int x, int y) {
  GtkWidget* w = ENSURE(m.handle);
  if (!w) return;
  g_popx = x;
  g_popy = y;
  // Button 0 tells GTK that no mouse button press opened the menu.
  gtk_menu_popup(GTK_MENU(w), nullptr, nullptr, POSITION, nullptr, 0, gtk_get_current_event_time());
}

void KIT_GTK_ACTIVATE_MENU(int64_t menu, int64_t id) {
  GtkWidget* item = KG_MENU_ITEM(menu, id);
  if (!item) {
    KIT_DIAG("KIT_GTK_ACTIVATE_MENU", "unknown menu item", id);
    return;
  }
  // A disabled item ignores the request, as it would ignore a user's click.
  if (!gtk_widget_is_sensitive(item)) return;
  GtkWidget* shell = gtk_widget_get_parent(item);
  // In an open menu the shell activates the item and closes the menu, as a real choice does. In a
  // hidden one the item is activated directly. Both reach ON_ACTIVATE.
  if (shell && GTK_IS_MENU_SHELL(shell) && gtk_widget_get_visible(shell)) {
    gtk_menu_shell_activate_item(GTK_MENU_SHELL(shell), item, TRUE);
  } else {
    gtk_menu_item_activate(GTK_MENU_ITEM(item));
  }
  KIT_GTK_PUMP(20);
}

// ---------------------------------------------------------------------------
// Clipboard.

static void CLIP_SET(const std::string& text) {
  std::string t = KG_UTF8(text);
  // GTK expects the length in bytes, not characters, which is what size() gives for the UTF-8
  // string.
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), t.c_str(), static_cast<gint>(t.size()));
}

static bool CLIP_GET(std::string& text) {
  // Waits by running the main loop, so timers and other handlers can run before it returns. Null
  // means the clipboard holds no text; the caller's string is then left unchanged.
  gchar* t = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  if (!t) return false;
  text = t;
  g_free(t);
  return true;
}

void KG_INSTALL_BOXES(TKITBACK& b) {
  b.messbox = MESSBOX_G;
  b.inputbox = INPUTBOX_G;
  b.chooser = CHOOSER_G;
  b.menu_free = MENU_FREE;
  b.menu_changed = MENU_CHANGED;
  b.menu_popup = MENU_POPUP;
  b.clip_set = CLIP_SET;
  b.clip_get = CLIP_GET;
}
