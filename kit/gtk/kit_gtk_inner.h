// Inner parts of the GTK 2 back end of the kit, shared by its sources.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "kit/kit_model.h"

// Programmatic changes of widgets run inside an APPLY scope; signal
// handlers do nothing while one is open, so no event is raised by them.
extern int KG_APPLYING;
struct APPLY {
  APPLY() { KG_APPLYING++; }
  ~APPLY() { KG_APPLYING--; }
  APPLY(const APPLY&) = delete;
  APPLY& operator=(const APPLY&) = delete;
};

// The widgets of a window.
struct TGWIN {
  GtkWidget* top = nullptr;
  GtkWidget* fixed = nullptr;
};

// The widgets of a gadget.
struct TGGAD {
  GtkWidget* outer = nullptr;     // placed in the container
  GtkWidget* inner = nullptr;     // the widget that does the work
  GtkWidget* label = nullptr;     // label of a text gadget or button
  GtkWidget* image = nullptr;     // image of an image button or image gadget
  GtkTreeModel* tmodel = nullptr; // tree view: the model over the kit's tree
  GtkTreePath* delpath = nullptr; // tree view: the row being deleted
  GtkListStore* lstore = nullptr; // list view, list box
  int ncols = -1;                 // list view: columns of the store
  std::vector<GtkWidget*> pages;  // panel: the GtkFixed of each page
  std::vector<GtkWidget*> tabs;   // panel: the tab labels
  std::vector<GtkWidget*> fields; // status bar: the label of each field
  std::vector<GtkWidget*> fboxes; // status bar: the event box of each field
  GtkWidget* container = nullptr; // the GtkFixed it lies in
  GtkTextBuffer* buffer = nullptr;// editor
  bool lossy = false;             // editor text shown through Latin-1
};

extern std::unordered_map<int64_t, TGWIN> KGW;
extern std::unordered_map<int64_t, TGGAD> KGG;

// Text shown by GTK: valid UTF-8 as it is, other bytes read as Latin-1;
// with lines, "\r\n" and "\r" become "\n".
std::string KG_UTF8(const std::string& bytes, bool lines = false);
bool KG_VALID(const std::string& bytes);
GdkPixbuf* KG_PIXBUF(int64_t image);
PangoFontDescription* KG_FONT(int64_t font);
// The main (first visible) window, for dialogs' parents.
GtkWindow* KG_PARENT();
TGGAD* KG_FIND(int64_t id);
gpointer KG_ID(int64_t id);
int64_t KG_OF(gpointer p);

// Makers and updaters per kind (kit_gtk_views.cpp).
void KG_MAKE_TREE(TKGAD& g, TGGAD& w);
void KG_FREE_TREE(TGGAD& w);
void KG_MAKE_LIST(TKGAD& g, TGGAD& w);
void KG_MAKE_LISTBOX(TKGAD& g, TGGAD& w);
void KG_LIST_COLUMNS(TKGAD& g, TGGAD& w);
void KG_LISTBOX_ITEMS(TKGAD& g, TGGAD& w);
void KG_LISTBOX_STATE(TKGAD& g, TGGAD& w);
void KG_INSTALL_VIEWS(TKITBACK& b);
// Boxes, menus, clipboard (kit_gtk_box.cpp).
void KG_INSTALL_BOXES(TKITBACK& b);
GtkWidget* KG_MENU_WIDGET(int64_t menu);
GtkWidget* KG_MENU_ITEM(int64_t menu, int64_t id);
