/*
 * Runs a program under ptrace and records the source lines it reaches. The line tables give the
 * addresses; the child stops at its exec, gets a trap byte at each address and is resumed. A trap
 * hit logs its line, then the original instruction is stepped before the trap goes back.
 */
#include "oracle.h"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <unordered_map>

#include "debuginfo/tables.h"

namespace {

uint8_t Poke(pid_t c, uint64_t adr, uint8_t byte) {
  long w = ptrace(PTRACE_PEEKTEXT, c, reinterpret_cast<void*>(adr), nullptr);
  const uint8_t old = static_cast<uint8_t>(w & 0xFF);
  w = static_cast<long>((static_cast<uint64_t>(w) & ~uint64_t{0xFF}) | byte);
  ptrace(PTRACE_POKETEXT, c, reinterpret_cast<void*>(adr), reinterpret_cast<void*>(w));
  return old;
}

}  // namespace

std::vector<int64_t> ORACLE_LINES(const std::string& path) {
  std::unordered_map<uint64_t, int64_t> at;  // line start -> line number
  std::unordered_map<uint64_t, uint8_t> code;  // line start -> its own byte
  // Counts down so that a lower row overwrites a higher one at the same address.
  for (int64_t i = LINENB; i >= 1; --i) {
    const TRLINE& l = RLINE[i];
    if (PROC[l.proc].line == -1) continue;
    // A procedure's entry address is stored as -1: it is trapped like the others but fails the
    // later > 0 test.
    at[l.adr] = l.adr == PROC[l.proc].db ? -1 : l.line;  // the first row of an address wins
  }
  std::vector<int64_t> out;
  const pid_t c = fork();
  if (c == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    char* const argv[] = {nullptr};
    execv(path.c_str(), argv);
    _exit(127);
  }
  int st = 0;
  waitpid(c, &st, 0);
  for (const auto& [adr, line] : at) code[adr] = Poke(c, adr, 0xCC);
  ptrace(PTRACE_CONT, c, nullptr, nullptr);
  while (waitpid(c, &st, 0) == c && WIFSTOPPED(st)) {
    if (WSTOPSIG(st) != SIGTRAP) {
      // Signals other than SIGTRAP are passed on, so the program still receives them.
      ptrace(PTRACE_CONT, c, nullptr, reinterpret_cast<void*>(static_cast<long>(WSTOPSIG(st))));
      continue;
    }
    user_regs_struct r;
    ptrace(PTRACE_GETREGS, c, nullptr, &r);
    // The CPU is already past the one-byte trap: rip 0x401001 means the trap at 0x401000.
    const uint64_t a = r.rip - 1;
    auto it = at.find(a);
    if (it == at.end()) {
      ptrace(PTRACE_CONT, c, nullptr, nullptr);
      continue;
    }
    if (it->second > 0) out.push_back(it->second);
    // Over the line's first instruction with its own byte, then the trap back.
    Poke(c, a, code[a]);
    r.rip = a;
    ptrace(PTRACE_SETREGS, c, nullptr, &r);
    ptrace(PTRACE_SINGLESTEP, c, nullptr, nullptr);
    waitpid(c, &st, 0);
    if (!WIFSTOPPED(st)) break;
    Poke(c, a, 0xCC);
    ptrace(PTRACE_CONT, c, nullptr, nullptr);
  }
  return out;
}
