// The main window with its toolbar, source area, panel of five tabs and
// status bar; the two hidden text windows; the small window helpers.
#pragma once

#include <cstdint>
#include <string>

extern int64_t HMAIN;       // the main window
extern int64_t HLOGBX;      // the hidden log window (editor 330)
extern int64_t HEDITORBX;   // the hidden show-string window (editor 331)
extern int64_t HTVIEWVAR;   // widget of the proc/var tree 507
extern int64_t HTVIEWWCH;   // widget of the watched tree 510

// Client size of the main window at the last resize acted on.
extern int32_t IWPREV;
extern int32_t IHPREV;

constexpr const char* TITLEBASE = "Quintrel V 3.00 BETA g (64bit) ";

// Builds the main window, the text windows, the dialog windows and the popup
// menus, once at start-up.
void GUI_INIT();
// Lays the main window out again after a resize.
void SIZE_CHANGED();
// A 35 x 30 image button; tooltip may be null, tipid -1 for none, disabled
// 1 or 0.
void LOAD_BUTTON2(int64_t id, int x, int y, const uint8_t* image, const char* tooltip,
                  int64_t tipid, int disabled);
// A hidden dialog window fixed at its size and centred on the screen.
int64_t CREATE_WINDOW(const std::string& title, int x, int y, int w, int h);
// Writes a status-bar field (0..6) and its tooltip.
void STATUSBAR_TEXT(int field, const std::string& text);
// The main window's title with the current executable.
void SETTITLE();
// Keeps the value of a spin gadget within [minimum, maximum].
void UPDOWN_CHECK(int64_t id, int64_t minimum, int64_t maximum);
// The gadget-release step of the fatal path.
void FREEGADGETS();
