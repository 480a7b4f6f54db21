// Test driver standing in for the GUI thread's poll and stop handling: it
// takes each posted event, answers the first stop, handles line stops the
// way the stepping protocol does and sends commands through the channel.
#pragma once

#include <cstdint>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

struct TEVT {
  int64_t event = 0;
  int64_t code = 0;
  int64_t data = 0;
};

// Resets the tables and run state a debugging run leaves behind.
void RESET_RUN();

// Starts `exe` as a process started elsewhere: under a parent of its own,
// with its standard output sent to `outfile` when one is given. The parent
// exits with the program's exit status, or 128 + the signal that ended it.
// Returns the program's id (0 on failure); `parent` is the parent's.
int32_t START_ELSEWHERE(const std::string& exe, int32_t& parent, const std::string& outfile = "");

class TDRIVER {
 public:
  using Loader = std::function<void()>;
  // `load` fills the tables at the first stop (default: ELF_EXTRACT(EXENAME)).
  explicit TDRIVER(Loader load = nullptr);
  ~TDRIVER();

  void Launch(const std::string& path);
  void Attach(int32_t pid);

  // Takes the next posted event; false after the timeout.
  bool Next(TEVT& e, int timeout_ms = 30000);
  // Takes events until one of `event` arrives, answering first stops; false
  // when another event or nothing comes.
  bool Expect(int64_t event, TEVT& e, int timeout_ms = 30000);
  // First stop: the tables are filled, then the bare release.
  void Load();

  // A line stop (event 1): the line is looked up, the thread's instruction
  // pointer put back on it and the previous line re-armed; an entry line is
  // passed at once. The RLINE row, -1 for no line, -2 for a passed entry.
  int64_t Stop(const TEVT& e);
  // Asks for a pending event of another thread; true when one was there
  // (the debug thread has then left its loop to take it). Pending, Step and
  // Run do nothing after a stop that Stop() has answered already.
  bool Pending();
  // Resumes every stopped thread in stepping mode.
  void Step();
  // Resumes every stopped thread in a free run: trap bytes only on the
  // enabled breakpoints and row 0 (every line with a break on value).
  void Run();
  // A thread's end (event 5): its row goes, then the release.
  void ThreadEnd(const TEVT& e);
  // Steps to the end of the program, or until `limit` lines were reached
  // (the program then waits at the last one); the lines reached (numbers)
  // in order. `tids`, when given, receives the thread of each.
  std::vector<int64_t> StepAll(std::vector<int32_t>* tids = nullptr, size_t limit = SIZE_MAX);

  // Ends the run: a program still there is killed, the events drained up to
  // event 4, the debug thread joined.
  void Finish();

  Loader load;
  bool resumed = false;  // the stop taken was answered already (an entry line)
  TEVT end;            // the event 4 taken
  bool ended = false;
  std::thread th;
};

// The RLINE row of a line address, -1 when none.
int64_t LINE_OF(uint64_t adr);
