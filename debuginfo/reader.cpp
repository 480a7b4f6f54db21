#include "debuginfo/reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "control/closing.h"
#include "debuginfo/demangle.h"
#include "debuginfo/diag.h"
#include "debuginfo/loadhelp.h"
#include "debuginfo/symparse.h"
#include "debuginfo/tables.h"
#include "kit/kit.h"

std::string PATH;
uint8_t PROCSKIP = 0;

namespace {

using sv = std::string_view;

constexpr size_t STRMAX = 2000;  // bytes taken of a record's string
constexpr size_t SECNAMEMAX = 40;

// The main source of the unit being read (-1 none yet).
int64_t UNITSOURCE = -1;

// The executable while ELF_EXTRACT reads it, mapped into memory when it can
// be (DBGMAP, nullptr otherwise: then it is read with pread).
int DBGFD = -1;
uint64_t DBGFILESIZE = 0;
const unsigned char* DBGMAP = nullptr;

// The bytes of the file from off, n at most: how many there are (0 when the
// file is not mapped).
size_t MappedAt(const unsigned char*& p, size_t n, uint64_t off) {
  if (DBGMAP == nullptr || off >= DBGFILESIZE) return 0;
  if (n > DBGFILESIZE - off) n = static_cast<size_t>(DBGFILESIZE - off);
  p = DBGMAP + off;
  return n;
}

// Reads up to n bytes at off; the count read.
size_t ReadAt(void* buf, size_t n, uint64_t off) {
  if (DBGFD < 0 || off >= DBGFILESIZE) return 0;
  if (n > DBGFILESIZE - off) n = static_cast<size_t>(DBGFILESIZE - off);
  if (DBGMAP != nullptr) {
    std::memcpy(buf, DBGMAP + off, n);
    return n;
  }
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(DBGFD, static_cast<char*>(buf) + done, n - done,
                        static_cast<off_t>(off + done));
    if (r <= 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

uint64_t Le(const unsigned char* p, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

static_assert(std::endian::native == std::endian::little, "records are read in place");

template <class T>
T At(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

bool EndsWith(sv s, sv t) { return s.size() >= t.size() && s.substr(s.size() - t.size()) == t; }

// A name against a fixed text (lengths first).
bool Is(const std::string& s, sv t) { return sv(s) == t; }

// Directory part of a path, up to and including its last "/" or "\".
sv DirPart(sv path) {
  size_t k = path.find_last_of("/\\");
  return k == sv::npos ? sv() : path.substr(0, k + 1);
}

// While LOAD_DAT runs, sources 0 .. SRCUPTO - 1 are also filed by path.
bool SRCINDEXING = false;
TROWHASH SRCIDX;
int64_t SRCUPTO = 0;

// CHECK_SOURCE, through the index while a load runs.
int64_t FindSource(sv path) {
  if (!SRCINDEXING || SOURCENB < 16 || SOURCENB > SRCMAX) return CHECK_SOURCE(path);
  if (SOURCENB < SRCUPTO - 1) {
    SRCIDX.Clear();
    SRCUPTO = 0;
  }
  for (; SRCUPTO <= SOURCENB; ++SRCUPTO) SRCIDX.Add(TROWHASH::Of(SOURCE[SRCUPTO]), SRCUPTO);
  int64_t best = -1;
  SRCIDX.Each(TROWHASH::Of(path), [&](int64_t i) {
    if (i <= SOURCENB && (best < 0 || i < best) && SOURCE[i] == path) best = i;
    return false;
  });
  return best;
}

void NewSource(sv path) {
  if (SOURCENB >= SRCMAX) HARD_CLOSING("Storing SOURCE limit reached 1000");
  int64_t n = SOURCENB + 1;
  SOURCENB = n;
  SOURCE[n].assign(path);
  size_t k = path.find_last_of("/\\");
  SRCNAME[n].assign(k == sv::npos ? path : path.substr(k + 1));
  SOURCEPTR[n] = 0;
  LIST_INSERT(SRCLIST, SRCNAME[n].c_str(), n + 1, SRCLISTFIRST);
  SOURCEIX = n;
}

void UseSource(sv path) {
  int64_t i = FindSource(path);
  if (i >= 0) {
    SOURCEIX = i;
  } else {
    NewSource(path);
  }
}

// Room for the path being put together, kept from one record to the next.
std::string& PathWork() {
  static std::string work;
  return work;
}

// The line row that closes the current procedure, 0 when it has none.
int64_t OwnLastLine() {
  return LINENB > 0 && RLINE[LINENB].proc == PROCNB ? LINENB : 0;
}

// Links PROCLIST over procedures 1..PROCNB as inserting each in turn with
// LIST_INSERT does (ascending bytes, equal names newest first), without its
// walk from the head for every procedure: the procedures are sorted by a
// stable radix sort on their first 16 bytes, from the newest, and names that
// agree that far are ordered by their whole text.
struct TPROCKEY {
  uint64_t k0;  // bytes 0..7 and 8..15 of the name, big-endian, 0 past its end:
  uint64_t k1;  // they order as the bytes do
  int64_t p;
};

sv KeyName(const TPROCKEY& e) { return PROC[e.p].name; }

[[gnu::always_inline]] inline bool KeyLess(const TPROCKEY& a, const TPROCKEY& b) {
  if (a.k0 != b.k0) return a.k0 < b.k0;
  if (a.k1 != b.k1) return a.k1 < b.k1;
  return KeyName(a).compare(KeyName(b)) < 0;
}

// Sorts a[0..n) stably by KeyLess, one key byte a level, with b[0..n) as
// room; the result is left in a, or in b when `tob`.
void KeySort(TPROCKEY* a, TPROCKEY* b, size_t n, bool tob) {
  if (n <= 24) {
    for (size_t i = 1; i < n; ++i) {
      TPROCKEY e = a[i];
      size_t j = i;
      for (; j > 0 && KeyLess(e, a[j - 1]); --j) a[j] = a[j - 1];
      a[j] = e;
    }
    if (tob) std::memcpy(static_cast<void*>(b), a, n * sizeof(TPROCKEY));
    return;
  }
  // Bytes that every key shares are passed over at once.
  int depth;
  uint64_t x0 = 0, x1 = 0;
  for (size_t i = 1; i < n; ++i) {
    x0 |= a[i].k0 ^ a[0].k0;
    x1 |= a[i].k1 ^ a[0].k1;
  }
  if (x0 != 0) {
    depth = std::countl_zero(x0) / 8;
  } else if (x1 != 0) {
    depth = 8 + std::countl_zero(x1) / 8;
  } else {
    for (size_t i = 1; i < n; ++i) {
      if (KeyName(a[i]) != KeyName(a[0])) {
        std::stable_sort(a, a + n, KeyLess);
        break;
      }
    }
    // Equal names stay as they are: newest first.
    if (tob) std::memcpy(static_cast<void*>(b), a, n * sizeof(TPROCKEY));
    return;
  }
  // One counting pass on the byte at `depth` (its values lo..hi) from a into
  // b; each bucket is then sorted from b, into a unless `tob`.
  int sh = depth < 8 ? 56 - 8 * depth : 56 - 8 * (depth - 8);
  bool low = depth >= 8;
  auto byte = [&](const TPROCKEY& e) { return static_cast<unsigned>((low ? e.k1 : e.k0) >> sh) & 0xff; };
  uint32_t count[256] = {};
  unsigned lo = 255, hi = 0;
  for (size_t i = 0; i < n; ++i) {
    unsigned k = byte(a[i]);
    ++count[k];
    lo = k < lo ? k : lo;
    hi = k > hi ? k : hi;
  }
  uint32_t start[256];
  uint32_t at = 0;
  for (unsigned k = lo; k <= hi; ++k) {
    start[k] = at;
    at += count[k];
  }
  for (size_t i = 0; i < n; ++i) b[start[byte(a[i])]++] = a[i];
  at = 0;
  for (unsigned k = lo; k <= hi; ++k) {
    uint32_t c = count[k];
    if (c == 1 && !tob) {
      a[at] = b[at];
    } else if (c > 1) {
      KeySort(b + at, a + at, c, !tob);
    }
    at += c;
  }
}

void ProcListBuild() {
  static std::vector<TPROCKEY> order, tmp;
  size_t n = PROCNB > 0 ? static_cast<size_t>(PROCNB) : 0;
  order.resize(n);
  tmp.resize(n);
  for (size_t k = 0; k < n; ++k) {
    int64_t p = PROCNB - static_cast<int64_t>(k);
    const std::string& nm = PROC[p].name;
    char b[16] = {};
    qload::Copy(b, nm.data(), nm.size() < 16 ? nm.size() : 16);
    uint64_t k0, k1;
    std::memcpy(&k0, b, 8);
    std::memcpy(&k1, b + 8, 8);
    order[k] = {__builtin_bswap64(k0), __builtin_bswap64(k1), p};
    PROCLIST[p].text = nm.c_str();
  }
  KeySort(order.data(), tmp.data(), n, false);
  PROCLISTFIRST = n == 0 ? -1 : order.front().p;
  for (size_t k = 0; k < n; ++k) {
    TLISTNODE& node = PROCLIST[order[k].p];
    node.prev = k == 0 ? -1 : order[k - 1].p;
    node.next = k + 1 == n ? -1 : order[k + 1].p;
  }
}

}  // namespace

std::string SOURCE_NAME(sv path) {
  size_t k = path.find_last_of("/\\");
  return std::string(k == sv::npos ? path : path.substr(k + 1));
}

int64_t CHECK_SOURCE(sv path) {
  for (int64_t i = 0; i <= SOURCENB; ++i) {
    if (SOURCE[i] == path) return i;
  }
  return -1;
}

void DBG_FILE(sv text, uint64_t) {
  if (text.empty()) {
    UDTCPT = UDTMAX < TYPEBASICLAST ? 0 : UDTMAX - TYPEBASICLAST;
    return;
  }
  if (!EndsWith(text, ".bas") && !EndsWith(text, ".bi")) {
    PATH = std::string(text);
    return;
  }
  std::string& full = PathWork();
  full.assign(PATH);
  full.append(text);
  PATH.clear();
  UseSource(full);
  UNITSOURCE = SOURCEIX;
}

void DBG_INCLUDE(sv text) {
  // A bare name lies in the folder of its unit's main source.
  std::string& full = PathWork();
  full.clear();
  if (text.find_first_of("/\\") == sv::npos) {
    if (UNITSOURCE >= 0 && UNITSOURCE <= SOURCENB) {
      full.assign(DirPart(SOURCE[UNITSOURCE]));
    } else if (SOURCENB >= 0) {
      full.assign(DirPart(SOURCE[0]));
    }
  }
  full.append(text);
  UseSource(full);
}

namespace {

[[gnu::always_inline]] inline void LineRecord(int64_t line, uint64_t offset) {
  if (line == 0 || PROCNB == 0 || PROCSKIP) return;
  uint64_t adr = offset + PROC[PROCNB].db;
  if (LINENB == 0 || adr != RLINE[LINENB].adr || RLINE[LINENB].proc != PROCNB) {
    if (LINENB >= LINEMAX) HARD_CLOSING("Storing RLINE limit reached 100000");
    ++LINENB;
  }
  TRLINE& r = RLINE[LINENB];
  r.adr = adr;
  r.line = line;
  r.savedbyte = 0;
  r.proc = static_cast<uint16_t>(PROCNB);
  r.source = static_cast<uint16_t>(SOURCEIX);
  if (PROCNEW != PROCNB && offset != 0) {
    PROCNEW = PROCNB;
    PROC[PROCNB].firstadr = adr;
  }
}

}  // namespace

void DBG_LINE(int64_t line, uint64_t offset) { LineRecord(line, offset); }

void DBG_PROC(sv text, int64_t line, uint64_t value) {
  if (line != 0) {
    // The name is made in room kept from one procedure to the next.
    static std::string name;
    PARSE_PROC_TO(text, name);
    if (name.empty() || (FLAGMAIN == 0 && Is(name, "main"))) {
      PROCSKIP = 1;
      return;
    }
    PROCSKIP = 0;
    if (PROCNB >= PROCMAX) HARD_CLOSING("Storing PROC limit reached 20000");
    if (Is(name, "main")) {
      PROCMAIN = PROCNB + 1;
      FLAGMAIN = 0;
    }
    int64_t p = ++PROCNB;
    TPROC& pr = PROC[p];
    int64_t first = pr.firstlocal;
    pr = TPROC();
    pr.firstlocal = first;
    pr.source = static_cast<uint16_t>(SOURCEIX);
    // Its node in PROCLIST is linked when the records are read.
    pr.name.clear();
    pr.name.append(name);
    pr.db = value;
    size_t colon = text.find(':');
    sv type = colon == sv::npos || colon + 2 > text.size() ? sv() : text.substr(colon + 2, 99);
    PARSE_RETVAL(p, type);
    pr.enabled = 1;
    pr.line = static_cast<int32_t>(line);
    PROC[p + 1].firstlocal = pr.firstlocal;
    LOCAL_INDEX_RESET();
    return;
  }

  // Procedure end.
  if (PROCSKIP || PROCNB == 0) {
    PROCSKIP = 0;
    return;
  }
  TPROC& pr = PROC[PROCNB];
  pr.endadr = pr.db + value;
  pr.source = static_cast<uint16_t>(SOURCEIX);
  if (pr.epiladr > PROCFN) PROCFN = pr.epiladr + 1;
  int64_t last = OwnLastLine();
  if (last > 0 && RLINE[last].line == 1) {
    pr.line = -1;
    --LINENB;
    OUTPUT_LNX("Procedure added by compiler (constructor, etc) =" + pr.name);
  }
  if (Is(pr.name, "{MODLEVEL}") && static_cast<int64_t>(pr.epiladr - pr.db) <= 7) {
    while (LINENB > 0 && RLINE[LINENB].proc == PROCNB) --LINENB;
    // Its locals are given back with the row.
    if (pr.firstlocal > GBLMAX && pr.firstlocal - 1 <= VRBLOC) {
      VRBLOC = pr.firstlocal - 1;
      PROC[PROCNB + 1].firstlocal = pr.firstlocal;
    }
    PROCNEW = -1;
    --PROCNB;
    LOCAL_INDEX_RESET();
  }
}

void DBG_EPILOG(uint64_t offset) {
  if (PROCSKIP || PROCNB == 0) return;
  TPROC& pr = PROC[PROCNB];
  pr.epiladr = pr.db + offset;
  int64_t last = OwnLastLine();
  if (last > 0 && pr.epiladr != RLINE[last].adr && !Is(pr.name, "main") && !Is(pr.name, "{MODLEVEL}")) {
    RLINE[last].adr = pr.epiladr;
  }
  if (FLAGMAIN == 0 && PROCNB == PROCMAIN && last > 0) {
    int64_t first = last;
    while (first > 1 && RLINE[first - 1].proc == PROCMAIN) --first;
    RLINE[first].line = 99999999;
    if (first < last) pr.line = static_cast<int32_t>(RLINE[first + 1].line);
    for (int64_t j = 1; j <= PROCNB; ++j) {
      if (PROC[j].source == pr.source && PROC[j].line == RLINE[last].line) {
        --LINENB;
        break;
      }
    }
  }
}

namespace {

// The indexes of a load: on while LOAD_DAT runs, off however it ends.
struct TINDEXING {
  TINDEXING() {
    SRCIDX.Clear();
    SRCUPTO = 0;
    SRCINDEXING = true;
    SYM_INDEX_START();
  }
  ~TINDEXING() {
    SRCINDEXING = false;
    SYM_INDEX_STOP();
  }
};

}  // namespace

void LOAD_DAT(uint64_t recoff, uint64_t recsize, uint64_t stroff, uint64_t strsize) {
  DEFAULTTYPE = 0;
  PROCSKIP = 0;
  UNITSOURCE = -1;
  UDT_CLEAR_STALE();
  TINDEXING indexing;

  // The records and strings are read in place from the mapped file, or else
  // into one buffer per section for the whole read.
  uint64_t count = recsize / 16;
  const unsigned char* recs = nullptr;
  const unsigned char* strp = nullptr;
  std::unique_ptr<unsigned char[]> recbuf, strbuf;
  if (DBGMAP != nullptr) {
    count = MappedAt(recs, static_cast<size_t>(count * 16), recoff) / 16;
    strsize = MappedAt(strp, static_cast<size_t>(strsize), stroff);
  } else {
    recbuf.reset(new unsigned char[static_cast<size_t>(count * 16) + 1]);
    count = ReadAt(recbuf.get(), static_cast<size_t>(count * 16), recoff) / 16;
    strbuf.reset(new unsigned char[static_cast<size_t>(strsize) + 1]);
    strsize = ReadAt(strbuf.get(), static_cast<size_t>(strsize), stroff);
    recs = recbuf.get();
    strp = strbuf.get();
  }
  const char* strs = reinterpret_cast<const char*>(strp);

  // Positions are kept relative to the strings' section. The byte before
  // the furthest string end is a NUL when `farnul`: then a string that begins
  // before that end also ends by it, and a record whose handler needs no text
  // need not be measured.
  int64_t base = 0;
  int64_t far = 0;
  bool farnul = false;
  auto text_at = [&](int64_t at) -> sv {
    if (at < 0 || static_cast<uint64_t>(at) >= strsize) return sv();
    size_t avail = static_cast<size_t>(strsize - static_cast<uint64_t>(at));
    size_t take = avail < STRMAX ? avail : STRMAX;
    const char* p = strs + at;
    size_t len = *p == 0 ? 0 : qload::Find(p, take, '\0');
    int64_t end = at + static_cast<int64_t>(len) + 1;
    if (end > far) {
      far = end;
      farnul = len < take;
    }
    return sv(p, len);
  };
  auto pass_at = [&](int64_t at) {
    if (!(farnul && at >= 0 && at < far)) text_at(at);
  };

  for (uint64_t i = 0; i < count; ++i) {
    const unsigned char* r = recs + i * 16;
    int64_t at = base + At<int32_t>(r);
    uint16_t code = At<uint16_t>(r + 4);
    int16_t desc = At<int16_t>(r + 6);
    uint64_t value = At<uint64_t>(r + 8);

    // Line records are most of them.
    if (code == 0x44) {
      pass_at(at);
      LineRecord(desc, value);
      continue;
    }
    switch (code) {
      case 0x00:
        pass_at(at);
        if (far != base + 7) base = far;
        break;
      case 0x20:
      case 0x26:
      case 0x28:
      case 0x80:
      case 0xa0:
        PARSE_VAR(text_at(at), static_cast<int64_t>(value), 0);
        break;
      case 0x24:
        if (desc != 0) {
          DBG_PROC(text_at(at), desc, value);
        } else {
          pass_at(at);
          DBG_PROC(sv(), 0, value);
        }
        break;
      case 0x64:
        DBG_FILE(text_at(at), value);
        break;
      case 0x84:
        DBG_INCLUDE(text_at(at));
        break;
      case 0xe0:
        pass_at(at);
        DBG_EPILOG(value);
        break;
      case 0x2a:
      case 0xff:
        pass_at(at);
        break;
      default:
        pass_at(at);
        OUTPUT_LNX("Unknow stab cod=" + NUMTXT(static_cast<int16_t>(code)));
        break;
    }
  }
  ProcListBuild();
}

namespace {

struct FileGuard {
  ~FileGuard() {
    if (DBGMAP != nullptr) ::munmap(const_cast<unsigned char*>(DBGMAP), DBGFILESIZE);
    DBGMAP = nullptr;
    if (DBGFD >= 0) ::close(DBGFD);
    DBGFD = -1;
    DBGFILESIZE = 0;
  }
};

}  // namespace

int64_t ELF_EXTRACT(const std::string& path) {
  FileGuard guard;
  DBGFD = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st;
  if (DBGFD >= 0 && ::fstat(DBGFD, &st) == 0 && S_ISREG(st.st_mode)) {
    DBGFILESIZE = static_cast<uint64_t>(st.st_size);
  }
  if (DBGFILESIZE > 0) {
    void* m = ::mmap(nullptr, DBGFILESIZE, PROT_READ, MAP_PRIVATE, DBGFD, 0);
    if (m != MAP_FAILED) DBGMAP = static_cast<const unsigned char*>(m);
  }

  uint64_t datoff = 0, datsize = 0, stroff = 0, strsize = 0;
  bool havedat = false, havestr = false;
  unsigned char eh[64];
  if (ReadAt(eh, sizeof eh, 0) == sizeof eh) {
    uint64_t shoff = Le(eh + 40, 8);
    uint64_t shnum = Le(eh + 60, 2);
    uint64_t shstrndx = Le(eh + 62, 2);
    auto header = [&](uint64_t k, unsigned char* sh) {
      if (shoff > DBGFILESIZE || k >= (DBGFILESIZE - shoff) / 64) return false;
      return ReadAt(sh, 64, shoff + 64 * k) == 64;
    };
    unsigned char sh[64];
    bool names = header(shstrndx, sh);
    uint64_t namesoff = names ? Le(sh + 24, 8) : 0;
    // Every header is looked at: the two sections may come in either order.
    for (uint64_t k = 0; names && k < shnum; ++k) {
      if (!header(k, sh)) break;
      uint64_t nameoff = namesoff + Le(sh, 4);
      char nm[SECNAMEMAX + 1] = {};
      if (nameoff >= namesoff) ReadAt(nm, SECNAMEMAX, nameoff);
      uint64_t off = Le(sh + 24, 8);
      uint64_t size = Le(sh + 32, 8);
      // A section is used only as far as it lies in the file.
      uint64_t room = off < DBGFILESIZE ? DBGFILESIZE - off : 0;
      if (size > room) size = room;
      if (!havedat && std::strcmp(nm, ".dbgdat") == 0 && off != 0 && size >= 16) {
        havedat = true;
        datoff = off;
        datsize = size;
      } else if (!havestr && std::strcmp(nm, ".dbgstr") == 0 && room > 0) {
        havestr = true;
        stroff = off;
        strsize = size;
      }
    }
  }
  if (havedat && havestr) {
    LOAD_DAT(datoff, datsize, stroff, strsize);
    return -1;
  }
  MESSBOX("Loading error", "Debug data not found, compile with -gen gas/gas64 and -g", 0);
  return 0;
}
