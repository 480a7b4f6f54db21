// The three chained command dispatchers: menu events, gadget events of the
// toolbar and the main window, gadget events of the views and dialogs.
#pragma once

#include <cstdint>
#include <string>

// The last-executables popup of button 616 (0 until its first use).
extern int64_t HMENUEXE;
// Compiler of the program under test, "" when unknown (shown by "Compile
// info").
extern std::string COMPILERVERSION;

// Title and text start of the box of an id that no dispatcher owns.
constexpr const char* FALLBACKTITLE = "Gadget/menu/button feature not implemented";
constexpr const char* FALLBACKTEXT = "sorry option=";
// The page that the About box offers to open, and the program that opens it.
constexpr const char* ABOUTPAGE = "https://www.freebasic.net/forum/";
constexpr const char* ABOUTBROWSER = "firefox";

// A menu item or a keyboard shortcut (event 1026).
void MENU_ACTION(int64_t id);
// A gadget event of the toolbar or the main window (event 1025), and the ids
// MENU_ACTION passes on.
void BUTTON_ACTION(int64_t id);
// The gadgets of the views and the dialog windows; the fallback box for an
// id without an owner.
void GADGET_ACTION(int32_t id);
