// Runs a sample program with no terminal (standard input from /dev/null,
// standard output into a pipe) and checks its output byte for byte and how
// it ended. With --traced the program runs under ptrace as under the
// debugger: every thread traced, each signal passed on.
//   fbcrun [--traced] <expected-output-file> exit:<code>|signal:<number or SIGNAME> <program> [args...]
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Lets the traced program run to its end; returns its final wait status.
bool run_traced(pid_t pid, int& status) {
  int st;
  // If the child failed before or in execv, it exits instead of stopping, and tracing is given up
  // here.
  if (waitpid(pid, &st, 0) != pid || !WIFSTOPPED(st)) return false;  // the exec stop
  // Set while the program is still held at its first stop, so no thread can start untraced.
  // EXITKILL ends the program if this tool goes away.
  if (ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL) != 0) return false;
  ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  for (;;) {
    // Waits for any thread, as each one stops on its own and stays stopped until continued; __WALL
    // includes those made by clone.
    pid_t w = waitpid(-1, &st, __WALL);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (WIFEXITED(st) || WIFSIGNALED(st)) {
      // The end of another thread is passed over; only the end of the process first started gives
      // the result.
      if (w == pid) {
        status = st;
        return true;
      }
      continue;
    }
    if (!WIFSTOPPED(st)) continue;
    // A ptrace event stop has its event number above the low 16 bits of the status. A signal such
    // as SIGFPE has none, is passed on below, and if it kills the program comes back as the final
    // status.
    int sig = WSTOPSIG(st);
    // Clone events, the first stop of a new thread and traps are the
    // tracer's own; any other signal goes on to the program.
    if ((st >> 16) != 0 || sig == SIGTRAP || sig == SIGSTOP) sig = 0;
    ptrace(PTRACE_CONT, w, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(sig)));
  }
}

// Makes bytes printable for a message on one line. count is in input bytes, so the result can be
// longer, and a start past the end gives an empty string.
std::string shown(const std::string& s, size_t from, size_t count) {
  std::string out;
  for (size_t i = from; i < s.size() && i < from + count; i++) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\n') out += "\\n";
    else if (c >= 32 && c < 127) out += static_cast<char>(c);
    else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  bool traced = argc > 1 && std::strcmp(argv[1], "--traced") == 0;
  if (traced) {
    // Drops the option, so the positions used below are the same in both modes and the program is
    // always argv[3].
    argv++;
    argc--;
  }
  if (argc < 4) {
    std::cerr << "usage: fbcrun [--traced] <expected-output-file> exit:<code>|signal:<number or SIGNAME> <program> [args...]\n";
    return 2;
  }
  std::ifstream ef(argv[1], std::ios::binary);
  if (!ef) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 2;
  }
  std::stringstream es;
  es << ef.rdbuf();
  const std::string expected = es.str();
  const std::string how = argv[2];
  bool want_signal = how.rfind("signal:", 0) == 0;
  if (!want_signal && how.rfind("exit:", 0) != 0) {
    std::cerr << "bad end: " << how << "\n";
    return 2;
  }
  const std::string what = how.substr(how.find(':') + 1);
  // Gives 11 for signal:11 but 0 for signal:SIGSEGV, whose number is then looked up in the table
  // below.
  int want = std::atoi(what.c_str());
  if (want_signal && what.rfind("SIG", 0) == 0) {
    const struct {
      const char* name;
      int sig;
    } names[] = {{"SIGFPE", SIGFPE}, {"SIGSEGV", SIGSEGV}, {"SIGBUS", SIGBUS},
                 {"SIGILL", SIGILL}, {"SIGABRT", SIGABRT}, {"SIGKILL", SIGKILL}};
    want = 0;
    for (const auto& n : names)
      if (what == n.name) want = n.sig;
    if (want == 0) {
      std::cerr << "unknown signal: " << what << "\n";
      return 2;
    }
  }

  int fds[2];
  if (pipe(fds) != 0) {
    std::perror("pipe");
    return 2;
  }
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    return 2;
  }
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    // Failures in the child show only as exit codes: 126 for the redirection, 125 for the trace
    // request, 127 for execv. _exit leaves the stream buffers copied from the parent unflushed.
    if (null < 0 || dup2(null, 0) < 0 || dup2(fds[1], 1) < 0) _exit(126);
    close(null);
    close(fds[0]);
    close(fds[1]);
    if (traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
    // Passes on the rest of argv, including its closing null pointer, with the program's path as
    // its own argv[0].
    execv(argv[3], argv + 3);
    _exit(127);
  }
  // The parent must give up its write end, or the reader would never see end of file and the join
  // would hang.
  close(fds[1]);
  std::string got;
  // Drains the pipe while the program runs; otherwise a program that fills it would block in write
  // and never end. Tracing stays on the main thread, because ptrace requests must come from the
  // thread that is the tracer.
  std::thread reader([&] {
    char buf[4096];
    for (;;) {
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
  });
  int status = 0;
  if (traced) {
    if (!run_traced(pid, status)) {
      std::perror("tracing");
      // Ending the program closes its end of the pipe, which lets the reader finish and be joined.
      kill(pid, SIGKILL);
      reader.join();
      return 2;
    }
  } else {
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) {
        std::perror("waitpid");
        return 2;
      }
    }
  }
  // Until this join the reader may still be appending to got, so the comparison has to come after
  // it.
  reader.join();
  close(fds[0]);

  bool ok = true;
  if (got != expected) {
    ok = false;
    size_t i = 0;
    while (i < got.size() && i < expected.size() && got[i] == expected[i]) i++;
    // Both excerpts start at the same byte, up to 20 before the difference: one at byte 50 shows
    // bytes 30 to 89. If one output is a prefix of the other, i is the shorter length.
    size_t from = i > 20 ? i - 20 : 0;
    std::cout << "output differs at byte " << i << " (expected " << expected.size() << " bytes, got "
              << got.size() << ")\n  expected: \"" << shown(expected, from, 60) << "\"\n  got:      \""
              << shown(got, from, 60) << "\"\n";
  }
  // The kind of end is tested before its number, so exit code 11 does not pass for signal 11.
  if (want_signal) {
    if (!WIFSIGNALED(status) || WTERMSIG(status) != want) {
      ok = false;
      std::cout << "expected death by signal " << want << " (" << strsignal(want) << "), got "
                << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                        : "exit " + std::to_string(WEXITSTATUS(status)))
                << "\n";
    }
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != want) {
    ok = false;
    std::cout << "expected exit code " << want << ", got "
              << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                      : "exit " + std::to_string(WEXITSTATUS(status)))
              << "\n";
  }
  if (ok) std::cout << "output (" << got.size() << " bytes) and end as expected\n";
  return ok ? 0 : 1;
}
