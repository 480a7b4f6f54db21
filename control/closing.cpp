#include "control/closing.h"

#include <unistd.h>

#include <cstdlib>

#include "debuginfo/diag.h"

static void DefaultExit(int status) { _exit(status); }
HardClosingExit HARD_CLOSING_EXIT = DefaultExit;

void HARD_CLOSING(const std::string& reason) {
  OUTPUT_LNX("Sorry an unrecoverable problem occurs : " + reason);
  HARD_CLOSING_EXIT(1);
  std::abort();
}
