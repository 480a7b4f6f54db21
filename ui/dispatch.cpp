#include "ui/dispatch.h"

#include <string>

#include "kit/kit.h"

// No command has its action yet: every id passes down the chain to the
// fallback.
void MENU_ACTION(int64_t id) { BUTTON_ACTION(id); }

void BUTTON_ACTION(int64_t id) { GADGET_ACTION(static_cast<int32_t>(id)); }

void GADGET_ACTION(int32_t id) {
  MESSBOX("Gadget/menu/button feature not implemented", "sorry option=" + std::to_string(id), 0);
}
