// The popup menus, the keyboard shortcuts of the run commands and the
// availability of the commands by run state.
#pragma once

#include <cstdint>
#include <string>

// Popup menus (0 until built).
extern int64_t HMENUSOURCE;   // source view
extern int64_t HMENUSOURCE1;  //   "Manage breakpoints"
extern int64_t HMENUVAR;      // proc/var tree
extern int64_t HMENUVAR1;     //   "Set watched"
extern int64_t HMENUVAR2;     //   "Break on var value"
extern int64_t HMENUVAR3;     //   "List to log / Copy to clipboard"
extern int64_t HMENUVAR4;     //   "Collapse / Expand"
extern int64_t HMENUVAR5;     //   "Array tracking"
extern int64_t HMENUVAR6;     //   "Breakpoint conditional"
extern int64_t HMENUWCH;      // watched tree
extern int64_t HMENUPRC;      // procedures tree
extern int64_t HMENUTHD;      // threads tree
extern int64_t HMENUTOOLS;    // toolbar button 611

// Builds the popup menus (last step of GUI_INIT).
void MENU_SET();
// Toolbar buttons and run-state texts by run mode.
void BUT_ENABLE();
// Popup items by state.
void MENU_ENABLE();
// Shortcuts of the run and breakpoint commands while a program is loaded.
void SHORTCUT_ENABLE();

// FASTTIMER as decimal text: up to 16 significant digits, no trailing point.
std::string FASTTIMER_TEXT();
