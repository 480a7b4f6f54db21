// libFuzzer target: any file given to the record reader must load or be
// refused without a crash, a hang, a leak or undefined behaviour.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "control/closing.h"
#include "debuginfo/reader.h"
#include "debuginfo/symparse.h"
#include "debuginfo/tables.h"

namespace {

struct FatalStop {};

void ThrowingExit(int) { throw FatalStop{}; }

std::string INPUT;

// The counters a new program under test starts from.
void Reset() { LOAD_RESET(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  BASICTYPES_INIT();
  HARD_CLOSING_EXIT = ThrowingExit;
  INPUT = "/tmp/quintrel_fuzz_" + std::to_string(::getpid());
  // The reader's diagnostic lines are not wanted here.
  int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, STDOUT_FILENO);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(INPUT.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  Reset();
  try {
    ELF_EXTRACT(INPUT);
  } catch (const FatalStop&) {
  }
  // Whatever was loaded stays inside the tables.
  if (LINENB < 0 || LINENB > LINEMAX || PROCNB < 0 || PROCNB > PROCMAX ||
      SOURCENB < -1 || SOURCENB > SRCMAX || VRBGBL > GBLMAX || VRBLOC > VRBMAX ||
      CUDTNB > CUDTMAX || ARRNB > ARRMAX || UDTMAX > TYPEMAX) {
    __builtin_trap();
  }
  return 0;
}
