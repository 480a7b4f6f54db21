// The settings file and the settings window.
#pragma once

#include <cstdint>

// Reads the settings file (start-up).
void INI_READ();
// Writes the settings file, keeping the previous one as the backup.
void INI_WRITE();
// The settings window was closed: applies its command line and delay.
void SETTINGS_UPDATE();
// A gadget event of the settings window (ids 911 to 938).
void SETTINGS_GADGET(int64_t id);
