// The GTK 2 back end of the GUI kit: mirrors the kit's model on screen and
// feeds user actions back into it.
#pragma once

#include <cstdint>
#include <string>

// Initialises GTK (gtk_init with no arguments) and installs the back end:
// from then on every window and gadget of the kit is shown with GTK.
void KIT_GTK_INSTALL();
// 1 once the back end is installed.
int KIT_GTK_INSTALLED();

// The GtkWidget* of a gadget (its outer widget), or of a window; nullptr
// when unknown.
void* KIT_GTK_WIDGET(int64_t id);
void* KIT_GTK_WINDOW(int64_t hwnd);

// Writes a PNG picture of the window's client area (the window is shown and
// drawn first). 1 on success.
int KIT_GTK_SCREENSHOT(int64_t hwnd, const std::string& path);

// Lets GTK process what is pending (redraws, configure events, ...) for up
// to ms milliseconds, without taking events from the kit's queue.
void KIT_GTK_PUMP(int ms);

// Synthetic user input delivered through GTK's own event paths, for tests:
// a key press (GDK key value, mask KMOD_*) sent to the window; a left click
// (press and release) in the middle of a gadget, or at (x, y) inside it; a
// press of button 1 or 3 at (x, y) inside a gadget (release follows for
// button 3); the activation of a menu item as if chosen by the user.
void KIT_GTK_SEND_KEY(int64_t hwnd, int mask, int key);
void KIT_GTK_CLICK(int64_t id);
void KIT_GTK_CLICK_AT(int64_t id, int x, int y, int button, int mask = 0);
void KIT_GTK_ACTIVATE_MENU(int64_t menu, int64_t id);
// Sends the window manager's close request (delete-event) to a window.
void KIT_GTK_CLOSE_REQUEST(int64_t hwnd);
// Tree rows: the pixel rectangle of an item's row inside the tree gadget
// (0 when the row is not shown).
int KIT_GTK_TREE_ROW_AREA(int64_t id, int64_t item, int* x, int* y, int* w, int* h);
// List views: the rectangle of a cell, in the coordinates KIT_GTK_CLICK_AT takes.
int KIT_GTK_LIST_CELL_AREA(int64_t id, int64_t row, int64_t col, int* x, int* y, int* w, int* h);

// The executable filter of the file chooser: adds it to a GtkFileChooser
// (chooser) under a name; its test answers non-zero to show a file, for a
// GtkFileFilterInfo (info).
void SETEXEFILTERREQUESTER(void* chooser, const std::string& filtername);
int FILEFILTERFUNC(const void* info, void* data);
// The test on a MIME type alone: it can be executable and is no text.
int KIT_EXE_MIME_SHOWN(const std::string& mime);
