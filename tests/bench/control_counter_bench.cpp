// Passes over a line with a breakpoint that never stops, in a free run:
// the debugger (a counter breakpoint), a minimal tracer doing the same
// restore, step and re-insert cycle, and gdb with "break *ADDRESS if 0".
//   control_counter_bench [passes=1000000] [gdb passes=20000] [rounds=3]
// All three run the same loop program; its pass count is set at its start.
// The debugger and the minimal tracer run in turns, each best round kept
// (a shared machine's load comes and goes).
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "control/channel.h"
#include "ctlprogs.h"
#include "debuginfo/tables.h"
#include "driver.h"
#include "elfsyms.h"

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The debugger: a counter breakpoint on the loop's first line, free run.
double Quintrel(long passes) {
  const uint64_t line = LABEL(CTL_LOOP1M, "QL_main_2");
  const uint64_t limit = LABEL(CTL_LOOP1M, "qlimit");
  TDRIVER d([] { FILL_FROM_LABELS(CTL_LOOP1M); });
  d.Launch(CTL_LOOP1M);
  TEVT e;
  if (!d.Expect(DESTOP, e)) return 0;
  d.Stop(e);
  WRITEPROCESSMEMORY(PID, limit, &passes, 8);
  TBRKOL& b = BRKOL[1];
  b.type = BPCOUNT;
  b.adr = line;
  b.rline = LINE_OF(line);
  b.val1 = b.val2 = 4000000000LL;
  BRKNB = 1;
  const double t0 = Now();
  d.Run();
  if (!d.Next(e, 3600 * 1000) || e.event != DEEND) return 0;
  const double t = Now() - t0;
  d.Finish();
  return passes / t;
}

long Peek(pid_t c, uint64_t a) { return ptrace(PTRACE_PEEKTEXT, c, reinterpret_cast<void*>(a), nullptr); }
void Poke(pid_t c, uint64_t a, long w) { ptrace(PTRACE_POKETEXT, c, reinterpret_cast<void*>(a), reinterpret_cast<void*>(w)); }

// The minimal tracer: trap on the line, at each hit its byte back, one
// step, the trap again, on.
double Minimal(long passes) {
  const uint64_t line = LABEL(CTL_LOOP1M, "QL_main_2");
  const uint64_t limit = LABEL(CTL_LOOP1M, "qlimit");
  const pid_t c = fork();
  if (c == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    char* const argv[] = {nullptr};
    execv(CTL_LOOP1M, argv);
    _exit(127);
  }
  int st = 0;
  waitpid(c, &st, 0);
  ptrace(PTRACE_POKEDATA, c, reinterpret_cast<void*>(limit), reinterpret_cast<void*>(passes));
  const long orig = Peek(c, line);
  Poke(c, line, (orig & ~0xFFL) | 0xCC);
  long hits = 0;
  const double t0 = Now();
  ptrace(PTRACE_CONT, c, nullptr, nullptr);
  while (waitpid(c, &st, 0) == c && WIFSTOPPED(st)) {
    user_regs_struct r;
    ptrace(PTRACE_GETREGS, c, nullptr, &r);
    if (r.rip - 1 == line) {
      ++hits;
      Poke(c, line, (Peek(c, line) & ~0xFFL) | (orig & 0xFF));
      r.rip = line;
      ptrace(PTRACE_SETREGS, c, nullptr, &r);
      ptrace(PTRACE_SINGLESTEP, c, nullptr, nullptr);
      waitpid(c, &st, 0);
      Poke(c, line, (Peek(c, line) & ~0xFFL) | 0xCC);
    }
    ptrace(PTRACE_CONT, c, nullptr, nullptr);
  }
  return hits / (Now() - t0);
}

// gdb on the same program, its pass count set once it has started.
double Gdb(long passes) {
  char cmd[1024];
  std::snprintf(cmd, sizeof cmd,
                "gdb -nx -batch -ex 'break main' -ex run -ex 'set var qlimit=%ld' -ex delete "
                "-ex 'break *0x%llx if 0' -ex continue %s > /dev/null 2>&1",
                passes, static_cast<unsigned long long>(LABEL(CTL_LOOP1M, "QL_main_2")), CTL_LOOP1M);
  const double t0 = Now();
  if (std::system(cmd) != 0) return 0;
  return passes / (Now() - t0);
}

}  // namespace

int main(int argc, char** argv) {
  const long passes = argc > 1 ? std::atol(argv[1]) : 1000000;
  const long gdbpasses = argc > 2 ? std::atol(argv[2]) : 20000;
  // The debugger's diagnostic lines and the program's output go nowhere.
  std::fflush(stdout);
  const int out = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
  double q = 0, m = 0;
  for (int k = 0; k < rounds; ++k) {
    q = std::max(q, Quintrel(passes));
    m = std::max(m, Minimal(passes));
  }
  const double g = Gdb(gdbpasses);
  dup2(out, STDOUT_FILENO);
  std::printf("passes over a breakpoint that never stops (hits per second, best of %d)\n", rounds);
  std::printf("  quintrel counter breakpoint : %10.0f  (%ld passes)\n", q, passes);
  std::printf("  minimal tracer              : %10.0f  (%ld passes)\n", m, passes);
  std::printf("  gdb break *ADDRESS if 0     : %10.0f  (%ld passes)\n", g, gdbpasses);
  std::printf("  quintrel / minimal          : %10.2f\n", m > 0 ? q / m : 0.0);
  return q > 0 && m > 0 ? 0 : 1;
}
