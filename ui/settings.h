// The settings file and the settings window.
#pragma once

#include <cstdint>
#include <string>

// Kept in the settings file.
extern int64_t SETBUTTONS;   // toolbar mask: bit n shows button 600 + n; -1 all shown
extern uint8_t FLAGLOG;      // a log output is defined (watch tracing)
extern uint8_t FLAGTRACE;    // 1 traces procedures, with bit 2 also every line
extern int64_t FONTSIZE;     // 8
extern int64_t FONTCOLOR;    // 0
// What the file held for the font and the main window's geometry (read by
// nothing: they only pass through the file).
extern std::string RESTOREFONTNAME;
extern int64_t RESTOREFONTSIZE;
extern int64_t RESTOREFONTCOLOR;
extern int64_t RESTOREX;
extern int64_t RESTOREY;
extern int64_t RESTOREW;
extern int64_t RESTOREH;

// Of the settings window only (LOGTYP and FLAGVERBOSE are declared with
// their readers, inspect/varfind.h and inspect/format.h).
extern uint8_t FLAGASCII;    // "Only Ascii value<127 in dump"

// Folder of the settings file; empty (the default) means the folder of the
// debugger's own executable. Tests point it elsewhere.
extern std::string INIDIR;
// The folder actually used, without a final "/".
std::string INI_FOLDER();

// A number read by the VALINT rules: leading blanks skipped, an optional
// sign, decimal digits or "&H", "&O", "&B" and their digits; reading stops
// at the first character that does not fit; no digits give 0. The value is
// taken modulo 2^32 as a 32-bit signed integer.
int32_t VALINT(const std::string& text);

// Reads the settings file (start-up).
void INI_READ();
// Writes the settings file, keeping the previous one as the backup.
void INI_WRITE();
// Entry 921 takes the current command line and the settings window is shown.
void SETTINGS_OPEN();
// The settings window was closed: applies its command line and delay.
void SETTINGS_UPDATE();
// A gadget event of the settings window (ids 911 to 938).
void SETTINGS_GADGET(int64_t id);
