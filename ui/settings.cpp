#include "ui/settings.h"

#include <cstdlib>
#include <string>

#include "debuginfo/tables.h"
#include "kit/kit.h"

// Not built yet: the settings file comes with its reader and writer.
void INI_READ() {}
void INI_WRITE() {}

void SETTINGS_UPDATE() {
  if (GETGADGETSTATE(922)) {
    CMDEXE[0] = GETGADGETTEXT(921);
    SETGADGETSTATE(922, 0);
  }
  // The delay reads as a 32-bit signed integer.
  AUTOSTEP = static_cast<int32_t>(std::strtoll(GETGADGETTEXT(919).c_str(), nullptr, 10));
  if (AUTOSTEP < 50) {
    AUTOSTEP = 50;
    SETGADGETTEXT(919, "50");
    MESSBOX("Delay for autostepping", "Too small, reset to 50", 0);
  } else if (AUTOSTEP > 10000) {
    AUTOSTEP = 10000;
    SETGADGETTEXT(919, "10000");
    MESSBOX("Delay for autostepping", "Too big, reset to 10000", 0);
  }
}

// Not built yet: the settings window's own handlers.
void SETTINGS_GADGET(int64_t) {}
