// Shared fixture of the debug-information tests: the reset a new program
// gets, the fatal path turned into an exception, and the loader's messages.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "control/closing.h"
#include "debuginfo/reader.h"
#include "debuginfo/symparse.h"
#include "debuginfo/tables.h"
#include "kit/kit.h"

namespace loadfix {

struct FatalStop {
  int status;
};

inline void ThrowingExit(int status) { throw FatalStop{status}; }

// The message boxes shown since the last reset: (title, text).
inline std::vector<std::pair<std::string, std::string>> Messages() {
  std::vector<std::pair<std::string, std::string>> m;
  for (const TKITASK& a : KIT_ASKED()) {
    if (a.kind == 1) m.emplace_back(a.title, a.text);
  }
  return m;
}

// The counters a new program under test starts from.
inline void ResetTables() {
  BASICTYPES_INIT();
  LOAD_RESET();
  PATH.clear();
  SOURCEIX = 0;
  PROCSKIP = 0;
  DEFAULTTYPE = 0;
  KIT_ASKED_CLEAR();
  KIT_SCRIPT_CLEAR();
}

class Load : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTables();
    HARD_CLOSING_EXIT = ThrowingExit;
  }
};

// Runs f, which must end in the fatal path; returns what it printed and the
// texts of the message boxes it showed.
template <class F>
std::string FatalOutput(F f) {
  KIT_ASKED_CLEAR();
  ::testing::internal::CaptureStdout();
  bool stopped = false;
  try {
    f();
  } catch (const FatalStop&) {
    stopped = true;
  }
  std::string out = ::testing::internal::GetCapturedStdout();
  for (const auto& m : Messages()) out += m.first + "\n" + m.second + "\n";
  EXPECT_TRUE(stopped) << "no fatal stop; output: " << out;
  return out;
}

// Runs f and returns what it printed on standard output.
template <class F>
std::string Output(F f) {
  ::testing::internal::CaptureStdout();
  f();
  return ::testing::internal::GetCapturedStdout();
}

}  // namespace loadfix
