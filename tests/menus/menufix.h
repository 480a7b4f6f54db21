// Start-up of the user interface on the kit for the menu and dispatch
// tests, the run states they need, and a stand-in for a debug thread that
// is parked at a stop.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "control/channel.h"
#include "control/debugrun.h"
#include "control/stop.h"
#include "debuginfo/tables.h"
#include "inspect/dump.h"
#include "inspect/varfind.h"
#include "kit/kit.h"
#include "ui/dialogs.h"
#include "ui/dispatch.h"
#include "ui/mainwin.h"
#include "ui/menus.h"
#include "ui/settings.h"
#include "ui/srcview.h"
#include "ui/startup.h"

struct TCLOSED {
  int status;
};
inline void THROW_CLOSED(int status) { throw TCLOSED{status}; }

// A folder of its own for the settings file, emptied at each start, so that
// no file of another run or test is read; removed at the end.
inline std::string MENUS_INIDIR() {
  static std::string dir = [] {
    std::string d = testing::TempDir() + "menus_ini_" + std::to_string(getpid());
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(testing::TempDir() + "menus_ini_" + std::to_string(getpid()), ec);
    });
    return d;
  }();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  return dir;
}

// The run state of a program under test, as the tests set it.
inline void RUNSTATE_CLEAR() {
  PRUN = 0;
  RUNTYPE = RTNONE;
  STOPCODE = 0;
  PARKED = PKRUN;
  DEBUGEVENT = 0;
  STOPWAITING = false;
  AFTERKILLED = -1;
  BRKNB = 0;
  WTCHCPT = 0;
  PROCNB = 0;
  BRKOL[0].type = 0;
  FASTTIMER = 0;
  THREADCUR = 0;
  THREAD[0] = TTHREAD{};
  RLINECUR = 0;
  PROCSV = 0;
  LINENB = 0;
}

// A fresh start-up without arguments, stopped before the event loop.
inline void MENUS_START() {
  KIT_RESET();
  RUNSTATE_CLEAR();
  INIDIR = MENUS_INIDIR();
  EXENAME.clear();
  for (int n = 0; n <= EXEMAX; n++) {
    SAVEXE[n].clear();
    CMDEXE[n].clear();
  }
  VLOG.clear();
  COMPILERVERSION.clear();
  FLAGUPDATE = 1;
  HMENUEXE = 0;
  HATTACHBX = 0;
  DUMPADR = 0;
  CLOSE_ALL_EXIT = THROW_CLOSED;
  static char arg0[] = "quintrel";
  static char* argv[] = {arg0, nullptr};
  STARTUP(1, argv);
  KIT_ASKED_CLEAR();
  KIT_SCRIPT_CLEAR();
}

// Pops every queued event and hands it to the loop's handler.
inline void MENUS_DRAIN() {
  while (int code = WINDOWEVENT()) EVENT_HANDLE(code);
}

// Number of recorded boxes titled as the fallback.
inline int FALLBACKS() {
  int n = 0;
  for (const TKITASK& a : KIT_ASKED())
    if (a.title == FALLBACKTITLE) n++;
  return n;
}

// Stands in for the debug thread parked at a reported stop: it takes each
// request of the channel, records it and acknowledges it as the command
// loop does, and stops being parked after a command that resumes the
// program.
class TPARKED {
 public:
  TPARKED() {
    PARKED = PKSTOP;
    thread_ = std::thread([this] { Serve(); });
  }
  ~TPARKED() {
    pthread_mutex_lock(&BLOCKER);
    quit_ = true;
    pthread_cond_broadcast(&CONDID);
    pthread_mutex_unlock(&BLOCKER);
    thread_.join();
    PARKED = PKRUN;
  }
  TPARKED(const TPARKED&) = delete;
  TPARKED& operator=(const TPARKED&) = delete;

  // Parked again after a resuming command.
  void Park() { PARKED = PKSTOP; }
  std::vector<int64_t> Commands() {
    pthread_mutex_lock(&BLOCKER);
    std::vector<int64_t> c = commands_;
    pthread_mutex_unlock(&BLOCKER);
    return c;
  }
  // Commands that came while the stand-in was not parked.
  int Unparked() {
    pthread_mutex_lock(&BLOCKER);
    int n = unparked_;
    pthread_mutex_unlock(&BLOCKER);
    return n;
  }

 private:
  void Serve() {
    pthread_mutex_lock(&BLOCKER);
    for (;;) {
      while (BOOL2 != 1 && !quit_) pthread_cond_wait(&CONDID, &BLOCKER);
      if (BOOL2 != 1) break;
      BOOL2 = 0;
      int64_t cmd = MSGCMD;
      commands_.push_back(cmd);
      if (PARKED.load() != PKSTOP) unparked_++;
      if (cmd == KPT_READMEM && MSGAD2 != 0 && MSGDATA > 0)
        std::memset(reinterpret_cast<void*>(MSGAD2), 0, static_cast<size_t>(MSGDATA));
      MSGRESULT = 1;
      if (cmd == KPT_EXIT || cmd == KPT_CONTALL || cmd == KPT_RESTORE || cmd == KPT_KILL ||
          cmd == KPT_SSTEP)
        PARKED = PKRUN;
      BOOL1 = 1;
      pthread_cond_broadcast(&CONDID);
    }
    pthread_mutex_unlock(&BLOCKER);
  }

  std::thread thread_;
  bool quit_ = false;
  std::vector<int64_t> commands_;
  int unparked_ = 0;
};

class MenusTest : public ::testing::Test {
 protected:
  void SetUp() override { MENUS_START(); }
  void TearDown() override {
    RUNSTATE_CLEAR();
    KIT_SCRIPT_CLEAR();
  }
};
