// The ten dialog windows, built hidden at start-up with all their gadgets.
#pragma once

#include <cstdint>

extern int64_t HEDITBX;      // "Edit value"
extern int64_t HFINDTEXTBX;  // "Find text"
extern int64_t HINDEXBX;     // "Array management"
extern int64_t HBRKBX;       // "Breakpoint management"
extern int64_t HBRKVBX;      // "Breakpoint on value"
extern int64_t HBPCONDBX;    // "Breakpoint cond var/const"
extern int64_t HCCHAINBX;    // "Procedure call chain"
extern int64_t HSHWEXPBX;    // "Shw/exp : variable"
extern int64_t HDUMPBX;      // "Dump Settings"
extern int64_t HSETTINGS;    // "Settings"
// The attach window, made each time it is needed and destroyed after use
// (0 when it does not exist).
extern int64_t HATTACHBX;

void CREATE_EDITBX();
void CREATE_FINDBOX();
void CREATE_INDEXBX();
void CREATE_BRKBX();
void CREATE_BRKVBX();
void CREATE_BPCONDBX();
void CREATE_CCHAINBX();
void CREATE_SHWEXPBX();
void CREATE_DUMPBX();
void CREATE_SETTINGSBX();
