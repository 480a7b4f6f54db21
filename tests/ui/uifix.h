// Start-up of the user interface on the kit, for the tests.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "control/debugrun.h"
#include "debuginfo/tables.h"
#include "inspect/dump.h"
#include "inspect/shwexp.h"
#include "kit/kit.h"
#include "ui/dialogs.h"
#include "ui/mainwin.h"
#include "ui/menus.h"
#include "ui/settings.h"
#include "ui/startup.h"

// The exit of the orderly end, as an exception.
struct TCLOSED {
  int status;
};
inline void THROW_CLOSED(int status) { throw TCLOSED{status}; }

// A folder of the tests' own for the settings file, so that no start-up
// reads what another test or test program wrote.
inline std::string UI_INIDIR() {
  static std::string dir = [] {
    std::string d = testing::TempDir() + "ui_ini_" + std::to_string(getpid());
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// A fresh start-up without arguments, stopped before the event loop. The
// settings file is read from `inidir`; by default from UI_INIDIR(), emptied
// first.
inline void UI_START(const std::string& inidir = "") {
  INIDIR = inidir;
  if (INIDIR.empty()) {
    INIDIR = UI_INIDIR();
    std::remove((INIDIR + "/quintrel.ini").c_str());
    std::remove((INIDIR + "/quintrelsav.ini").c_str());
  }
  KIT_RESET();
  EXENAME.clear();
  CMDEXE[0].clear();
  AUTOSTEP = 50;
  IWPREV = 0;
  IHPREV = 0;
  HATTACHBX = 0;
  DUMPADR = 0;
  HMENUSOURCE = HMENUVAR = HMENUPRC = HMENUTHD = HMENUWCH = 0;
  CLOSE_ALL_EXIT = THROW_CLOSED;
  static char arg0[] = "quintrel";
  static char* argv[] = {arg0, nullptr};
  STARTUP(1, argv);
}

// Pops every queued event and hands it to the loop's handler.
inline void UI_DRAIN() {
  while (int code = WINDOWEVENT()) EVENT_HANDLE(code);
}
