#include "control/closing.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "control/debugrun.h"
#include "debuginfo/tables.h"
#include "kit/kit.h"
#include "ui/mainwin.h"

static void DefaultExit(int status) {
  std::fflush(stdout);
  _exit(status);
}
HardClosingExit HARD_CLOSING_EXIT = DefaultExit;

void HARD_CLOSING(const std::string& reason) {
  MESSBOX("Need to close Quintrel",
          "Sorry an unrecoverable problem occurs :\r" + reason + "\r\r" + "Report to dev please", 0);
  FREEGADGETS();
  if (HMAIN != 0 && ISWINDOW(HMAIN)) CLOSE_WINDOW(HMAIN);
  // A traced program left behind would die of its trap bytes, or run on
  // untraced, once the debugger is gone: it ends now, also when the fatal
  // stop came while its records were being loaded.
  const int32_t pid = PID.load();
  if ((PRUN.load() == 1 || RUNALIVE) && pid > 0) kill(pid, SIGKILL);
  HARD_CLOSING_EXIT(1);
  std::abort();
}
