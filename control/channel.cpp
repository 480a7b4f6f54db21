/*
 * Carries orders from the GUI thread to the debug thread and executes them there, because Linux
 * accepts ptrace requests only from the tracing thread. EXEC_ORDER posts a command under BLOCKER
 * and sleeps until BRP_STOP, the loop in which the debug thread sits during a stop, has run it and
 * acknowledged it. Before each command the loop copies the breakpoint tables into the private
 * TRACE state. TRACE also records pending single steps and owed signals, so that a thread can get
 * past a trap byte and the trap can be put back behind it.
 */
#include "control/channel.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "control/debugthread.h"
#include "control/trace.h"
#include "debuginfo/diag.h"
#include "debuginfo/tables.h"

// There is one set of order fields: arguments are stored before EXEC_ORDER is called and MSGRESULT
// is read after it returns, so orders cannot overlap.
int64_t MSGCMD = 0;
uint64_t MSGAD = 0;
uint64_t MSGAD2 = 0;
int64_t MSGDATA = 0;
// BOOL2 announces an order and BOOL1 its completion. Both change under BLOCKER, and the side that
// waited for a flag clears it.
uint8_t BOOL1 = 0;
uint8_t BOOL2 = 0;
pthread_mutex_t BLOCKER;
pthread_cond_t CONDID;
int64_t MSGRESULT = 0;
std::atomic<int32_t> PARKED{PKRUN};
// Address of the newest pending step in TRACE.steps, 0 when there is none; STEP_SET and STEP_CLEAR
// keep it in line with the list.
std::atomic<uint64_t> SSADR{0};

// Indexed by the Linux errno value, so the order of the rows matters.
const char ERRORLIBEL[35][36] = {"",
                                 "Operation not permitted",
                                 "No such file or directory",
                                 "No such process",
                                 "Interrupted system call",
                                 "I/O error",
                                 "No such device or address",
                                 "Argument list too long",
                                 "Exec format error",
                                 "Bad file number",
                                 "No child processes",
                                 "Try again",
                                 "Out of memory",
                                 "Permission denied",
                                 "Bad address",
                                 "Block device required",
                                 "Device or resource busy",
                                 "File exists",
                                 "Cross-device link",
                                 "No such device",
                                 "Not a directory",
                                 "Is a directory",
                                 "Invalid argument",
                                 "File table overflow",
                                 "Too many open files",
                                 "Not a typewriter",
                                 "Text file busy",
                                 "File too large",
                                 "No space left on device",
                                 "Illegal seek",
                                 "Read-only file system",
                                 "Too many links",
                                 "Broken pipe",
                                 "Math argument out of domain of func",
                                 "Math result not representable"};

const char* ERRORTEXT(int64_t err) {
  if (err < 1 || err > 34) return "";
  return ERRORLIBEL[err];
}

void CHANNEL_CREATE() {
  // Initialising a mutex or condition variable twice is undefined, hence the flag for repeated
  // calls.
  static bool created = false;
  if (created) return;
  created = true;
  pthread_mutex_init(&BLOCKER, nullptr);
  pthread_cond_init(&CONDID, nullptr);
}

// ---------------------------------------------------------------------------
// GUI thread side.

bool EXEC_ORDER(int64_t command) {
  // With no thread in the command loop nobody would set BOOL1, and the wait below would block the
  // GUI for good.
  if (PARKED.load() != PKSTOP) {
    OUTPUT_LNX("exec_order refused, debugger thread not waiting, command=" + NUMTXT(command));
    return false;
  }
  pthread_mutex_lock(&BLOCKER);
  MSGCMD = command;
  // Set under the lock, so the debug thread cannot test the flag, miss the signal and then go to
  // sleep.
  BOOL2 = 1;
  pthread_cond_signal(&CONDID);
  while (BOOL1 != 1) pthread_cond_wait(&CONDID, &BLOCKER);
  // Consumed here; left at 1, it would let the next order return before it was carried out.
  BOOL1 = 0;
  pthread_mutex_unlock(&BLOCKER);
  return true;
}

// The thread argument is ignored: the debug thread reads through its own current thread. The call
// blocks until the copy is done, so `buffer` may be a local of the caller. A refused order gives
// 0.
int64_t READPROCESSMEMORY(int32_t, uint64_t address, void* buffer, int32_t count, int64_t) {
  MSGAD = address;
  MSGAD2 = reinterpret_cast<uint64_t>(buffer);
  MSGDATA = count;
  if (!EXEC_ORDER(KPT_READMEM)) return 0;
  return MSGRESULT;
}

int64_t WRITEPROCESSMEMORY(int32_t, uint64_t address, const void* buffer, int32_t count,
                           int64_t) {
  MSGAD = address;
  MSGAD2 = reinterpret_cast<uint64_t>(buffer);
  MSGDATA = count;
  if (!EXEC_ORDER(KPT_WRITEMEM)) return 0;
  return MSGRESULT;
}

// Unlike EXEC_ORDER this waits for no acknowledgement and sets no command; it only wakes the
// thread held at the first stop.
bool FIRSTSTOP_RELEASE() {
  if (PARKED.load() != PKFIRST) {
    OUTPUT_LNX("release refused, debugger thread not at the first stop");
    return false;
  }
  pthread_mutex_lock(&BLOCKER);
  BOOL2 = 1;
  pthread_cond_signal(&CONDID);
  pthread_mutex_unlock(&BLOCKER);
  return true;
}

// ---------------------------------------------------------------------------
// Debug thread side: the private state.

TTRACESTATE TRACE;
TDLOG DLOG;

// Writes a minus sign or a space, the digits, then a space: 42 becomes " 42 ". Digits come out
// lowest first and are appended backwards.
TDLOG& TDLOG::N(int64_t v) {
  char d[24];
  int k = 0;
  // Negating as unsigned keeps the most negative value from overflowing.
  uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  do {
    d[k++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  buf += v < 0 ? '-' : ' ';
  while (k > 0) buf += d[--k];
  buf += ' ';
  return *this;
}

// Upper-case hexadecimal without leading zeros; the do loop makes 0 print as "0".
TDLOG& TDLOG::H(uint64_t v) {
  char d[16];
  int k = 0;
  do {
    d[k++] = "0123456789ABCDEF"[v & 15];
    v >>= 4;
  } while (v != 0);
  while (k > 0) buf += d[--k];
  return *this;
}

// The lines gathered since the last flush go out in one call, without their final newline.
void TDLOG::Flush() {
  if (buf.empty()) return;
  if (buf.back() == '\n') buf.pop_back();
  OUTPUT_LNX(buf);
  buf.clear();
}

// Thread ids and addresses mean nothing outside their own process, so all of them go. With trapok
// empty, PUTREMOVE_BREAKS touches no line until PUTBREAKS has filled it again.
void TRACE_RESET() {
  TRACE.curtid = 0;
  TRACE.steps.clear();
  TRACE.sigs.clear();
  TRACE.newpending.clear();
  TRACE.haltarm = false;
  TRACE.haltasked = false;
  TRACE.lineof.clear();
  TRACE.trapok.clear();
  TRACE.procon.clear();
  TRACE.brknb = 0;
  for (auto& b : TRACE.brk) b = TBRKOL();
  TRACE.brkv = TBRKV();
  TRACE.counters = false;
  TRACE.regstid = 0;
  TRACE.deferred.clear();
  SSADR = 0;
}

// Runs before every command with BLOCKER held, while the GUI thread that sent the order is
// waiting. Counts must flow back before the tables are copied, or the copy would overwrite them
// with the values from before the run.
void TRACE_SYNC() {
  if (TRACE.counters) {
    // The debug thread counted down its copies during the run.
    const int64_t nb = std::clamp<int64_t>(BRKNB, 0, BRKMAX);
    for (int64_t r = 1; r <= TRACE.brknb; ++r) {
      const TBRKOL& mine = TRACE.brk[r];
      if (mine.type != BPCOUNT) continue;
      // Deleting a breakpoint moves the later rows up, so a row number alone is not enough. If row
      // 2 was deleted, the counter of row 3 is found in row 2 by its address and type.
      int64_t j = (r <= nb && BRKOL[r].adr == mine.adr && BRKOL[r].type == BPCOUNT) ? r : -1;
      for (int64_t k = 1; j < 0 && k <= nb; ++k) {
        if (BRKOL[k].adr == mine.adr && BRKOL[k].type == BPCOUNT) j = k;
      }
      if (j > 0) BRKOL[j].val1 = mine.val1;
    }
    // Cleared so that a later command of the same stop does not undo a count changed by the GUI in
    // between.
    TRACE.counters = false;
  }
  TRACE.brknb = std::clamp<int64_t>(BRKNB, 0, BRKMAX);
  for (int64_t r = 0; r <= TRACE.brknb; ++r) TRACE.brk[r] = BRKOL[r];
  TRACE.brkv = BRKV;
  const int64_t pnb = std::clamp<int64_t>(PROCNB, 0, PROCMAX);
  // Slot 0 is kept, so procedure numbers index the copy directly.
  TRACE.procon.resize(static_cast<size_t>(pnb) + 1);
  for (int64_t p = 0; p <= pnb; ++p) TRACE.procon[p] = PROC[p].enabled;
}

static int RAW_TRAP_WRITE(int32_t tid, uint64_t adr, uint8_t byte);

// A trap meant for an address some thread is stepping over is not written now, since that thread
// would run into it. The request is noted in `rearm`, STEP_END carries it out, and the caller gets
// 0 as for a write. Other bytes are written at once.
int TRAP_WRITE(int32_t tid, uint64_t adr, uint8_t byte) {
  if (byte == 0xCC) {
    bool stepping = false;
    for (auto& st : TRACE.steps) {
      if (st.adr != adr) continue;
      st.rearm = true;
      stepping = true;
    }
    if (stepping) return 0;
  }
  return RAW_TRAP_WRITE(tid, adr, byte);
}

static int RAW_TRAP_WRITE(int32_t tid, uint64_t adr, uint8_t byte) {
  // A peeked word may itself be -1, so only errno, cleared beforehand, reveals a failure.
  errno = 0;
  long w = ptrace(PTRACE_PEEKTEXT, tid, reinterpret_cast<void*>(adr), nullptr);
  if (errno != 0) return -1;
  // On this little-endian machine the byte at `adr` is the lowest of the word: 0xE5894855 becomes
  // 0xE58948CC and the neighbours stay as they were.
  w = static_cast<long>((static_cast<uint64_t>(w) & ~uint64_t{0xFF}) | byte);
  if (ptrace(PTRACE_POKETEXT, tid, reinterpret_cast<void*>(adr), reinterpret_cast<void*>(w)) == -1)
    return -1;
  return 0;
}

// Like RAW_TRAP_WRITE, but returns the byte that was there (0 to 255), or -1 on failure, so the
// caller learns whether a trap was in place.
int TRAP_SWAP(int32_t tid, uint64_t adr, uint8_t byte) {
  errno = 0;
  long w = ptrace(PTRACE_PEEKTEXT, tid, reinterpret_cast<void*>(adr), nullptr);
  if (errno != 0) return -1;
  const int old = static_cast<int>(static_cast<uint64_t>(w) & 0xFF);
  w = static_cast<long>((static_cast<uint64_t>(w) & ~uint64_t{0xFF}) | byte);
  if (ptrace(PTRACE_POKETEXT, tid, reinterpret_cast<void*>(adr), reinterpret_cast<void*>(w)) == -1)
    return -1;
  return old;
}

// Whether the trap at a line's address stays when its thread goes on: every
// trap while the lines carry theirs, else those of the breakpoints and of
// the one-shot target, as last handed over.
static bool KEEPS_TRAP(uint64_t adr) {
  if (CCSTATE.load() == 1) return true;
  const TBRKOL& b0 = TRACE.brk[0];
  // The range leaves out BPXOP, whose target carries no trap.
  if (b0.type >= BPCURSOR && b0.type <= BPEOP && b0.adr == adr) return true;
  for (int64_t k = 1; k <= TRACE.brknb && k <= BRKMAX; ++k) {
    const TBRKOL& b = TRACE.brk[k];
    if (b.type >= 1 && b.type < BPDISABLED && b.adr == adr) return true;
  }
  return false;
}

// The 0 returned for "no step pending" is what makes RESUME_TID continue a thread instead of
// stepping it.
uint64_t STEP_OF(int32_t tid) {
  for (const auto& s : TRACE.steps)
    if (s.tid == tid) return s.adr;
  return 0;
}

// Ends the pending step of a thread and settles its trap. The address and `rearm` are read first
// because STEP_CLEAR erases the entry.
void STEP_END(int32_t tid) {
  uint64_t adr = 0;
  bool rearm = false;
  for (const auto& st : TRACE.steps) {
    if (st.tid != tid) continue;
    adr = st.adr;
    rearm = st.rearm;
  }
  STEP_CLEAR(tid);
  if (adr == 0) return;
  bool other = false;
  for (auto& st : TRACE.steps) {
    if (st.adr != adr) continue;
    // Another thread is still on this instruction, so the duty passes to it. If A and B step over
    // the same address and A ends first, the trap returns only when B ends.
    st.rearm = st.rearm || rearm;
    other = true;
  }
  if (!other && rearm) RAW_TRAP_WRITE(tid, adr, 0xCC);
}

// Called after a write of `n` bytes, because a write may put a trap under a stepping thread or
// take one away. This is how the single-byte writes of BRK_UNSET reach a pending step.
void STEP_WRITTEN(uint64_t adr, uint64_t n) {
  for (auto& st : TRACE.steps) {
    // The range is half open: 4 bytes written at 0x1000 concern a step at 0x1003 but not one at
    // 0x1004.
    if (st.adr < adr || st.adr >= adr + n) continue;
    auto line = TRACE.lineof.find(st.adr);
    if (line == TRACE.lineof.end()) continue;
    // The thread stepping there must not meet a trap: the line keeps its own
    // byte until the step ends, and learns whether to get its trap back.
    errno = 0;
    long w = ptrace(PTRACE_PEEKTEXT, st.tid, reinterpret_cast<void*>(st.adr), nullptr);
    if (errno != 0) continue;
    // The byte just written decides: 0xCC means the trap returns after the step, anything else
    // that it does not.
    st.rearm = (static_cast<uint64_t>(w) & 0xFF) == 0xCC;
    RAW_TRAP_WRITE(st.tid, st.adr, RLINE[line->second].savedbyte);
  }
}

// A thread has at most one pending step; an older one is dropped without its trap being written
// back.
void STEP_SET(int32_t tid, uint64_t adr) {
  STEP_CLEAR(tid);
  TRACE.steps.push_back({tid, adr});
  SSADR = adr;
}

// Only forgets the step; restoring the trap is the work of STEP_END.
void STEP_CLEAR(int32_t tid) {
  auto& v = TRACE.steps;
  v.erase(std::remove_if(v.begin(), v.end(), [tid](const TPENDSTEP& s) { return s.tid == tid; }),
          v.end());
  SSADR = v.empty() ? 0 : v.back().adr;
}

// One signal is kept per thread, the latest replacing an earlier one, until RESUME_TID delivers
// it.
void SIG_OWE(int32_t tid, int sig) {
  for (auto& s : TRACE.sigs) {
    if (s.tid == tid) {
      s.sig = sig;
      return;
    }
  }
  TRACE.sigs.push_back({tid, sig});
}

// Resumes one stopped thread, and is where owed signals and pending steps take effect: both must
// be recorded before the call.
long RESUME_TID(int32_t tid) {
  int sig = 0;
  auto& v = TRACE.sigs;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it->tid == tid) {
      sig = it->sig;
      // Erased before the resume, so the signal is delivered once. The erase invalidates the
      // iterator, hence the immediate break.
      v.erase(it);
      break;
    }
  }
  // The registers held for this thread go stale as soon as it runs.
  if (TRACE.regstid == tid) TRACE.regstid = 0;
  const auto req = STEP_OF(tid) != 0 ? PTRACE_SINGLESTEP : PTRACE_CONT;
  // A signal number of 0 delivers nothing.
  return ptrace(req, tid, nullptr, reinterpret_cast<void*>(static_cast<long>(sig)));
}

int64_t THREAD_ROW(int32_t tid) {
  // THREADNB is the highest row in use, not a count: rows start at 0 and the loop includes `nb`.
  const int64_t nb = std::min<int64_t>(THREADNB.load(), THREADMAX);
  for (int64_t r = 0; r <= nb; ++r)
    if (THREAD[r].id == tid) return r;
  return -1;
}

int32_t CURRENT_TID() {
  const int32_t cur = THREADCUR.load();
  // Without a valid current row, requests go to the process's main thread.
  if (cur < 0 || cur > THREADMAX || cur > THREADNB.load()) return DEBUGPID.load();
  return THREAD[cur].id;
}

// ---------------------------------------------------------------------------
// Memory.

int64_t READMEMLONGINT(int32_t tid, uint64_t address) {
  // A failed peek returns -1, just like eight 0xFF bytes; errno alone tells them apart.
  return ptrace(PTRACE_PEEKDATA, tid, reinterpret_cast<void*>(address), nullptr);
}

// Reads whole words into a work area, then copies exactly `count` bytes out. Gives 1 when every
// word was read and 0 when one was not; the readable words are delivered in both cases.
int64_t READPROCESSMEMORY_TH2(int32_t tid, uint64_t address, void* buffer, int32_t count,
                              int64_t) {
  if (address == 0 || buffer == nullptr) return 0;
  if (count < 0) count = 0;
  // Words read: one for a count up to 8, else count / 8 and one more for a
  // remainder; the work area is cleared first.
  const size_t words = count <= 8 ? 1 : static_cast<size_t>(count / 8 + (count % 8 != 0));
  std::vector<uint64_t> work(static_cast<size_t>(count / 8 + 1) + 1, 0);
  // One bulk copy; the words it could not reach are read one at a time.
  struct iovec local = {work.data(), words * 8};
  struct iovec remote = {reinterpret_cast<void*>(address), words * 8};
  ssize_t got = process_vm_readv(tid, &local, 1, &remote, 1, 0);
  // A failed bulk copy counts as nothing read, which sends every word through ptrace.
  if (got < 0) got = 0;
  int64_t result = 1;
  // The division drops an incomplete word, which is then read again: after 12 bytes the loop
  // starts at word 1.
  for (size_t w = static_cast<size_t>(got) / 8; w < words; ++w) {
    errno = 0;
    long v = ptrace(PTRACE_PEEKDATA, tid, reinterpret_cast<void*>(address + w * 8), nullptr);
    if (errno != 0) {
      work[w] = ~uint64_t{0};
      result = 0;
    } else {
      work[w] = static_cast<uint64_t>(v);
    }
  }
  std::memcpy(buffer, work.data(), static_cast<size_t>(count));
  return result;
}

// Gives 1 on every path, so the result does not tell whether the bytes arrived.
int64_t WRITEPROCESSMEMORY_TH2(int32_t tid, uint64_t address, const void* buffer, int32_t count,
                               int64_t) {
  if (address == 0 || buffer == nullptr) {
    DLINE("write addrdbge=" + HEXTXT(address) +
               " addrdbgr=" + HEXTXT(reinterpret_cast<uint64_t>(buffer)));
    return 1;
  }
  if (count < 0) count = 0;
  const auto* src = static_cast<const uint8_t*>(buffer);
  // A poke stores 8 bytes, so shorter pieces are laid over the word already there: with n = 3,
  // bytes 3 to 7 keep their values.
  auto merge = [&](uint64_t adr, const uint8_t* from, int n, bool report) {
    errno = 0;
    long w = ptrace(PTRACE_PEEKDATA, tid, reinterpret_cast<void*>(adr), nullptr);
    std::memcpy(&w, from, static_cast<size_t>(n));
    if (ptrace(PTRACE_POKEDATA, tid, reinterpret_cast<void*>(adr), reinterpret_cast<void*>(w)) !=
            0 &&
        report) {
      DLINE("in write peek errno=" + NUMTXT(errno) + HEXTXT(adr));
    }
  };
  if (count <= 8) {
    merge(address, src, count, true);
    // Must follow the write, since it peeks at the byte the write left behind.
    STEP_WRITTEN(address, static_cast<uint64_t>(count));
    return 1;
  }
  // 20 bytes make two full pokes, then a merge of 4 bytes at address + 16.
  const int full = count / 8;
  for (int i = 0; i < full; ++i) {
    long w;
    std::memcpy(&w, src + i * 8, 8);
    ptrace(PTRACE_POKEDATA, tid, reinterpret_cast<void*>(address + static_cast<uint64_t>(i) * 8),
           reinterpret_cast<void*>(w));
  }
  if (count % 8 != 0) merge(address + static_cast<uint64_t>(full) * 8, src + full * 8, count % 8, false);
  STEP_WRITTEN(address, static_cast<uint64_t>(count));
  return 1;
}

// ---------------------------------------------------------------------------
// Trap bytes.

static bool COMPILER_ADDED(int64_t line) {
  const uint16_t p = RLINE[line].proc;
  // A procedure line of -1 marks the lines to leave alone; the bound keeps the index within PROC.
  return p <= PROCMAX && PROC[p].line == -1;
}

// Puts a trap on the first byte of each usable line and keeps the byte it replaces in `savedbyte`.
// It also builds the address index and the trapok flags on which STEP_WRITTEN and PUTREMOVE_BREAKS
// rely, so it has to run before them.
void PUTBREAKS() {
  const int32_t pid = DEBUGPID.load();
  DLINE("in put breaks" + NUMTXT(LINENB) + "pid" + NUMTXT(pid));
  const int64_t nb = std::clamp<int64_t>(LINENB, 0, LINEMAX);
  TRACE.lineof.clear();
  TRACE.lineof.reserve(static_cast<size_t>(nb) * 2 + 1);
  TRACE.trapok.assign(static_cast<size_t>(nb) + 1, 0);
  for (int64_t i = 1; i <= nb; ++i) {
    TRLINE& l = RLINE[i];
    if (COMPILER_ADDED(i)) {
      DLINE(" never reached added by compiler=" + HEXTXT(l.adr) + NUMTXT(l.line));
      continue;
    }
    auto seen = TRACE.lineof.find(l.adr);
    if (seen != TRACE.lineof.end()) {
      // A second line at the same address: its byte is the first one's.
      l.savedbyte = RLINE[seen->second].savedbyte;
      TRACE.trapok[i] = TRACE.trapok[seen->second];
      continue;
    }
    errno = 0;
    long w = ptrace(PTRACE_PEEKTEXT, pid, reinterpret_cast<void*>(l.adr), nullptr);
    if (errno != 0) {
      // Unreadable: the line keeps no trap.
      DLINE("error=" + NUMTXT(errno) + HEXTXT(l.adr));
      continue;
    }
    // Entered only after a successful peek, so a later line at an unreadable address tries for
    // itself.
    TRACE.lineof.emplace(l.adr, i);
    l.savedbyte = static_cast<uint8_t>(w & 0xFF);
    w = static_cast<long>((static_cast<uint64_t>(w) & ~uint64_t{0xFF}) | 0xCC);
    ptrace(PTRACE_POKETEXT, pid, reinterpret_cast<void*>(l.adr), reinterpret_cast<void*>(w));
    TRACE.trapok[i] = 1;
  }
  // Lines that kept no trap are still found by address.
  for (int64_t i = 1; i <= nb; ++i) TRACE.lineof.emplace(RLINE[i].adr, i);
  CCSTATE = 1;
}

// Puts (flag not 0) or removes the traps of all lines that PUTBREAKS could handle.
void PUTREMOVE_BREAKS(int32_t tid, int64_t flag) {
  DLINE("in put/remove breaks" + NUMTXT(LINENB) + "pid=" + NUMTXT(tid));
  // Before PUTBREAKS has run, trapok is empty, the bound is -1 and neither loop runs.
  const int64_t nb = std::min<int64_t>(LINENB, static_cast<int64_t>(TRACE.trapok.size()) - 1);
  if (flag != 0) {
    for (int64_t i = 1; i <= nb; ++i) {
      if (!TRACE.trapok[i] || COMPILER_ADDED(i)) continue;
      const uint16_t p = RLINE[i].proc;
      // Only procedures enabled in the last synchronised copy get their traps.
      if (p >= TRACE.procon.size() || TRACE.procon[p] != 1) continue;
      const uint64_t adr = RLINE[i].adr;
      // A line being stepped over gets its trap back when the step ends.
      if (TRAP_WRITE(tid, adr, 0xCC) == -1) {
        DLINE(std::string("impossible to poketext, errno=") + ERRORTEXT(errno));
        break;
      }
    }
    CCSTATE = 1;
  } else {
    for (int64_t i = 1; i <= nb; ++i) {
      // No test of the procedure here: one disabled since may still have traps in its code.
      if (!TRACE.trapok[i] || COMPILER_ADDED(i)) continue;
      TRAP_WRITE(tid, RLINE[i].adr, RLINE[i].savedbyte);
    }
    // Otherwise a step still under way would bring its trap back after all had been removed.
    for (auto& st : TRACE.steps) st.rearm = false;
    CCSTATE = 0;
  }
}

// ---------------------------------------------------------------------------
// The command loop.

// Executes one command; true when it leaves the loop. KPT_SSTEP's single step
// itself is issued after the acknowledgement.
static bool EXECUTE(int64_t cmd, int32_t& steptid) {
  const int32_t cur = CURRENT_TID();
  switch (cmd) {
    case KPT_CONT:
      ptrace(PTRACE_CONT, cur, nullptr, nullptr);
      DLINE("cont");
      return false;
    case KPT_CONTALL: {
      const int64_t nb = std::min<int64_t>(THREADNB.load(), THREADMAX);
      for (int64_t r = 0; r <= nb; ++r) {
        TTHREAD& t = THREAD[r];
        // ptrace can act only on a stopped thread, so running ones are passed over.
        if (t.state != TSSTOP) continue;
        if (t.nextline >= 1 && t.nextline <= LINENB) {
          // A line that carries its trap keeps it: the thread steps over its
          // first instruction and the trap goes back, so that the line is
          // seen again when it is run again before another stop (a loop, a
          // recursion).
          // In a free run (traps off) only a breakpoint or the one-shot
          // target keeps its trap; any other trap left there is stale.
          const uint64_t adr = RLINE[t.nextline].adr;
          // The line's own byte goes in whatever was there; the step is registered only if a trap
          // was found and is still wanted. A stale trap thus disappears and its thread simply
          // continues.
          if (TRAP_SWAP(t.id, adr, RLINE[t.nextline].savedbyte) == 0xCC && KEEPS_TRAP(adr))
            STEP_SET(t.id, adr);
        }
        // After STEP_SET, because the choice between stepping and continuing depends on it.
        RESUME_TID(t.id);
        t.state = TSRUN;
      }
      return true;
    }
    case KPT_GETREGS:
      if (ptrace(PTRACE_GETREGS, cur, nullptr, &REGS) != 0)
        DLINE("error in getregs=" + NUMTXT(errno));
      TRACE.regstid = 0;
      return false;
    case KPT_SETREGS:
      if (ptrace(PTRACE_SETREGS, cur, nullptr, &REGS) == -1)
        DLINE("error in setregs=" + NUMTXT(errno));
      // A copy of the registers read earlier no longer matches the thread.
      TRACE.regstid = 0;
      return false;
    case KPT_CCSET:
      TRAP_WRITE(cur, MSGAD, 0xCC);
      return false;
    case KPT_CCALL:
      PUTREMOVE_BREAKS(cur, MSGDATA);
      return false;
    case KPT_WRITEMEM:
      // MSGAD2 holds a pointer of the GUI thread, valid here because both threads share one
      // address space.
      MSGRESULT = WRITEPROCESSMEMORY_TH2(cur, MSGAD, reinterpret_cast<const void*>(MSGAD2),
                                         static_cast<int32_t>(MSGDATA));
      return false;
    case KPT_READMEM:
      MSGRESULT = READPROCESSMEMORY_TH2(cur, MSGAD, reinterpret_cast<void*>(MSGAD2),
                                        static_cast<int32_t>(MSGDATA));
      return false;
    case KPT_RESTORE:
      // No step is registered here, so the trap removed does not come back by itself.
      TRAP_WRITE(cur, MSGAD, static_cast<uint8_t>(MSGDATA));
      RESUME_TID(cur);
      return true;
    case KPT_KILL:
      DLINE("sending sigkill");
      kill(DEBUGPID.load(), SIGKILL);
      PRUN = 0;
      return true;
    case KPT_SSTEP:
      TRAP_WRITE(cur, MSGAD, static_cast<uint8_t>(MSGDATA));
      STEP_SET(cur, MSGAD);
      // Resuming is left to BRP_STOP, through `steptid`.
      steptid = cur;
      return true;
    case KPT_XIP: {
      // Read afresh, since REGS may hold another thread's values and the whole set is written back
      // to change only rip.
      ptrace(PTRACE_GETREGS, cur, nullptr, &REGS);
      DLINE("update xip=" + HEXTXT(REGS.rip) + " " + HEXTXT(MSGAD));
      REGS.rip = MSGAD;
      ptrace(PTRACE_SETREGS, cur, nullptr, &REGS);
      TRACE.regstid = 0;
      return false;
    }
    case KPT_SIGNAL: {
      // Events that would only resume their thread are taken here; what is
      // left pending is an event the event loop reports.
      int st = 0;
      pid_t r;
      do {
        st = 0;
        // WNOHANG returns 0 at once when nothing is pending; __WALL includes cloned threads.
        r = waitpid(-1, &st, WNOHANG | __WALL | __WNOTHREAD);
      } while (r > 0 && TRACE_INTERNAL(r, st));
      // waitpid has consumed this event, so it is kept here or lost. A value of 0 or less means
      // there was none.
      THREADSAVED = r;
      STATUSSAVED = r > 0 ? st : 0;
      DLINE("KPT_SIGNAL thread=" + NUMTXT(r) + "status=" + HEXTXT(static_cast<uint32_t>(st)));
      return false;
    }
    default:
      DLINE("msgcmd not handled exiting loop=" + NUMTXT(cmd));
      return true;
  }
}

// Publishes a stop to the GUI, then serves orders until one of them ends the stop. All of this
// runs on the debug thread, which handles no other event meanwhile unless KPT_SIGNAL asks for it.
void BRP_STOP(int64_t row, int64_t code, int64_t data, int64_t event) {
  THREADCUR = static_cast<int32_t>(row);
  const int32_t tid = (row >= 0 && row <= THREADMAX) ? THREAD[row].id : 0;
  DLOG.T("brp_stop=").N(row).N(tid).N(code).H(static_cast<uint64_t>(data)).End();
  // A stop answers a halt that was asked; the halt's SIGSTOP, still to
  // come, will only be taken. A thread's end answers none: the halt stays.
  if (event == DESTOP) {
    HALTSIGNAL = 0;
    TRACE.haltasked = false;
    TRACE.haltarm = false;
  }
  DLOG.Flush();
  PARKEDEND = event == DETHRDEND;
  // Set before the event is published, so a GUI that sees the event can send an order without
  // being refused.
  PARKED = PKSTOP;
  STOPCODE = code;
  DEBUGDATA = data;
  // The release store comes last: a reader that acquires the event also sees the code and data
  // written above.
  DEBUGEVENT.store(event, std::memory_order_release);
  for (;;) {
    pthread_mutex_lock(&BLOCKER);
    while (BOOL2 != 1) pthread_cond_wait(&CONDID, &BLOCKER);
    // Taken under the lock, so one announcement runs one command.
    BOOL2 = 0;
    const int64_t cmd = MSGCMD;
    TRACE_SYNC();
    int32_t steptid = 0;
    const bool leaves = EXECUTE(cmd, steptid);
    // Changed before the acknowledgement; otherwise the GUI could wake, find PKSTOP and post an
    // order to a loop that is about to end.
    if (leaves) PARKED = PKRUN;
    DLOG.Flush();
    BOOL1 = 1;
    pthread_cond_signal(&CONDID);
    pthread_mutex_unlock(&BLOCKER);
    // Issued after the lock is released, so the GUI is not held up by the step.
    if (steptid != 0) RESUME_TID(steptid);
    if (leaves) {
      DLINE("in br_stop exit while");
      // The exchange takes the request and clears it in one go, so a halt that was asked for is
      // sent once, after the command has left the stop.
      if (HALTWANTED.exchange(0) != 0) HALT_SEND();
      return;
    }
  }
}
