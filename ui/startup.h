#pragma once
// The start-up sequence and the event loop of the GUI thread.

#include <cstdint>
#include <string>

extern std::string FONTNAME;  // "Courier new"
extern std::string SLASH;     // the path separator "/"

// The start-up sequence and the event loop of `main`; never returns.
int QUINTREL_MAIN(int argc, char** argv);
// The start-up sequence alone, up to the entry of the loop.
void STARTUP(int argc, char** argv);
// The event loop (forever).
[[noreturn]] void EVENT_LOOP();
// Acts on one event code taken from the queue.
void EVENT_HANDLE(int code);
// Left press (513): the handler by the view that took it; returns the id of
// that view (886 or 869), 0 when none.
int64_t LEFTDOWN_ACTION();
// Right release (517): the popup menu by where the pointer is.
void CONTEXT_MENU();
