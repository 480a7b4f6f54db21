// The popup menus, the keyboard shortcuts of the run commands and the
// availability of the commands by run state.
#pragma once

#include <cstdint>

// Popup menus (0 until built).
extern int64_t HMENUSOURCE;
extern int64_t HMENUSOURCE1;
extern int64_t HMENUVAR;
extern int64_t HMENUVAR1;
extern int64_t HMENUVAR2;
extern int64_t HMENUVAR3;
extern int64_t HMENUVAR4;
extern int64_t HMENUVAR5;
extern int64_t HMENUVAR6;
extern int64_t HMENUWCH;
extern int64_t HMENUPRC;
extern int64_t HMENUTHD;
extern int64_t HMENUTOOLS;

// Builds the popup menus (last step of GUI_INIT).
void MENU_SET();
// Toolbar buttons and run-state texts by run mode.
void BUT_ENABLE();
// Popup items by state.
void MENU_ENABLE();
// Shortcuts of the run and breakpoint commands while a program is loaded.
void SHORTCUT_ENABLE();
