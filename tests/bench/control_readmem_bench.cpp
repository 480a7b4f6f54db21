// Reading 1 MiB of a stopped program's memory through the command channel.
//   control_readmem_bench [rounds=50]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "control/channel.h"
#include "ctlprogs.h"
#include "debuginfo/tables.h"
#include "driver.h"
#include "elfsyms.h"

// Times bulk reads of the debugged program's memory and checks what arrives. The driver first runs
// CTL_BIG until it stops at the label QL_main_2, and the clock starts only then. Standard output
// points at /dev/null from before the launch until after Finish, so only the result line reaches
// the real output. The saved descriptor must stay open until that last dup2.
int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
  std::fflush(stdout);
  const int out = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  const uint64_t at = LABEL(CTL_BIG, "QL_main_2");
  const uint64_t big = LABEL(CTL_BIG, "qbig");
  TDRIVER d([] { FILL_FROM_LABELS(CTL_BIG); });
  d.Launch(CTL_BIG);
  TEVT e;
  while (d.Expect(DESTOP, e)) {
    d.Stop(e);
    if (static_cast<uint64_t>(e.data) == at) break;
    d.Step();
  }
  const int n = 1 << 20;
  std::vector<unsigned char> buf(n);
  bool same = true;
  int64_t r = 1;
  const auto t0 = std::chrono::steady_clock::now();
  // Starting from 1, r stays 1 only if each call returns an odd value; a single 0 turns it to 0
  // for good.
  for (int k = 0; k < rounds; ++k) r &= READPROCESSMEMORY(PID, big, buf.data(), n);
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Byte i should hold i * 7 modulo 256, so byte 37 is 259 - 256 = 3. Only what the last round
  // left in buf is compared.
  for (int i = 0; i < n; ++i) same = same && buf[i] == static_cast<unsigned char>(i * 7);
  d.Finish();
  dup2(out, STDOUT_FILENO);
  std::printf("1 MiB read through the channel: %.0f MB/s (%d rounds, result %lld, bytes %s)\n",
              rounds * (n / 1e6) / t, rounds, static_cast<long long>(r), same ? "right" : "WRONG");
  return same && r == 1 ? 0 : 1;
}
