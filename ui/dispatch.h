// The three chained command dispatchers: menu events, gadget events of the
// toolbar and the main window, gadget events of the views and dialogs.
#pragma once

#include <cstdint>

void MENU_ACTION(int64_t id);
void BUTTON_ACTION(int64_t id);
void GADGET_ACTION(int32_t id);
