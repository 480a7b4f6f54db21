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

namespace loadfix {

struct FatalStop {
  int status;
};

inline void ThrowingExit(int status) { throw FatalStop{status}; }

inline std::vector<std::pair<std::string, std::string>>& Messages() {
  static std::vector<std::pair<std::string, std::string>> m;
  return m;
}
inline void RecordMessage(const std::string& title, const std::string& text) {
  Messages().emplace_back(title, text);
}

// The counters a new program under test starts from.
inline void ResetTables() {
  BASICTYPES_INIT();
  VRBGBL = 0;
  VRBLOC = GBLMAX;
  SOURCENB = -1;
  DLLNB = PROCNB = LINENB = CUDTNB = ARRNB = 0;
  UDTCPT = UDTMAX = 0;
  PROCFN = 0;
  PROCNEW = -1;
  PROCLISTFIRST = -1;
  FLAGMAIN = 1;
  PROC[1].firstlocal = GBLMAX + 1;
  PATH.clear();
  SOURCEIX = 0;
  PROCSKIP = 0;
  DEFAULTTYPE = 0;
  Messages().clear();
}

class Load : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTables();
    HARD_CLOSING_EXIT = ThrowingExit;
    DBG_MESSAGE = RecordMessage;
  }
};

// Runs f, which must end in the fatal path; returns what it printed.
template <class F>
std::string FatalOutput(F f) {
  ::testing::internal::CaptureStdout();
  bool stopped = false;
  try {
    f();
  } catch (const FatalStop&) {
    stopped = true;
  }
  std::string out = ::testing::internal::GetCapturedStdout();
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
