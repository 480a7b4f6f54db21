#include "debuginfo/reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "control/closing.h"
#include "debuginfo/demangle.h"
#include "debuginfo/diag.h"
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

// The executable while ELF_EXTRACT reads it.
int DBGFD = -1;
uint64_t DBGFILESIZE = 0;

// Reads up to n bytes at off; the count read.
size_t ReadAt(void* buf, size_t n, uint64_t off) {
  if (DBGFD < 0 || off >= DBGFILESIZE) return 0;
  if (n > DBGFILESIZE - off) n = static_cast<size_t>(DBGFILESIZE - off);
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

bool EndsWith(sv s, sv t) { return s.size() >= t.size() && s.substr(s.size() - t.size()) == t; }

// Directory part of a path, up to and including its last "/" or "\".
sv DirPart(sv path) {
  size_t k = path.find_last_of("/\\");
  return k == sv::npos ? sv() : path.substr(0, k + 1);
}

void NewSource(std::string path) {
  if (SOURCENB >= SRCMAX) HARD_CLOSING("Storing SOURCE limit reached 1000");
  int64_t n = SOURCENB + 1;
  SOURCENB = n;
  SOURCE[n] = std::move(path);
  SRCNAME[n] = SOURCE_NAME(SOURCE[n]);
  SOURCEPTR[n] = 0;
  LIST_INSERT(SRCLIST, SRCNAME[n].c_str(), n + 1, SRCLISTFIRST);
  SOURCEIX = n;
}

void UseSource(std::string path) {
  int64_t i = CHECK_SOURCE(path);
  if (i >= 0) {
    SOURCEIX = i;
  } else {
    NewSource(std::move(path));
  }
}

// The line row that closes the current procedure, 0 when it has none.
int64_t OwnLastLine() {
  return LINENB > 0 && RLINE[LINENB].proc == PROCNB ? LINENB : 0;
}

// Links PROCLIST over procedures 1..PROCNB as inserting each in turn with
// LIST_INSERT does (ascending bytes, equal names newest first), without its
// walk from the head for every procedure.
struct ProcKey {
  uint64_t head;  // the first 8 bytes, big-endian: orders as the bytes do
  sv name;
  int64_t p;
};

void ProcListBuild() {
  static std::vector<ProcKey> order;
  order.clear();
  for (int64_t p = 1; p <= PROCNB; ++p) {
    const std::string& nm = PROC[p].name;
    uint64_t head = 0;
    for (size_t k = 0; k < 8; ++k) {
      head = (head << 8) | (k < nm.size() ? static_cast<unsigned char>(nm[k]) : 0);
    }
    order.push_back({head, nm, p});
    PROCLIST[p].text = nm.c_str();
  }
  // Names hold no NUL, so comparing them as byte strings is strcmp's order.
  std::sort(order.begin(), order.end(), [](const ProcKey& a, const ProcKey& b) {
    if (a.head != b.head) return a.head < b.head;
    int c = a.name.compare(b.name);
    return c != 0 ? c < 0 : a.p > b.p;
  });
  PROCLISTFIRST = order.empty() ? -1 : order.front().p;
  for (size_t k = 0; k < order.size(); ++k) {
    TLISTNODE& n = PROCLIST[order[k].p];
    n.prev = k == 0 ? -1 : order[k - 1].p;
    n.next = k + 1 == order.size() ? -1 : order[k + 1].p;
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
  std::string full = PATH;
  full += text;
  PATH.clear();
  UseSource(std::move(full));
  UNITSOURCE = SOURCEIX;
}

void DBG_INCLUDE(sv text) {
  // A bare name lies in the folder of its unit's main source.
  std::string full;
  if (text.find_first_of("/\\") == sv::npos) {
    if (UNITSOURCE >= 0 && UNITSOURCE <= SOURCENB) {
      full = DirPart(SOURCE[UNITSOURCE]);
    } else if (SOURCENB >= 0) {
      full = DirPart(SOURCE[0]);
    }
  }
  full += text;
  UseSource(std::move(full));
}

void DBG_LINE(int64_t line, uint64_t offset) {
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

void DBG_PROC(sv text, int64_t line, uint64_t value) {
  if (line != 0) {
    std::string name = PARSE_PROC(text);
    if (name.empty() || (name == "main" && FLAGMAIN == 0)) {
      PROCSKIP = 1;
      return;
    }
    PROCSKIP = 0;
    if (PROCNB >= PROCMAX) HARD_CLOSING("Storing PROC limit reached 20000");
    if (name == "main") {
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
    pr.name = std::move(name);
    pr.db = value;
    size_t colon = text.find(':');
    sv type = colon == sv::npos || colon + 2 > text.size() ? sv() : text.substr(colon + 2, 99);
    PARSE_RETVAL(p, type);
    pr.enabled = 1;
    pr.line = static_cast<int32_t>(line);
    PROC[p + 1].firstlocal = pr.firstlocal;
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
  if (pr.name == "{MODLEVEL}" && static_cast<int64_t>(pr.epiladr - pr.db) <= 7) {
    while (LINENB > 0 && RLINE[LINENB].proc == PROCNB) --LINENB;
    // Its locals are given back with the row.
    if (pr.firstlocal > GBLMAX && pr.firstlocal - 1 <= VRBLOC) {
      VRBLOC = pr.firstlocal - 1;
      PROC[PROCNB + 1].firstlocal = pr.firstlocal;
    }
    PROCNEW = -1;
    --PROCNB;
  }
}

void DBG_EPILOG(uint64_t offset) {
  if (PROCSKIP || PROCNB == 0) return;
  TPROC& pr = PROC[PROCNB];
  pr.epiladr = pr.db + offset;
  int64_t last = OwnLastLine();
  if (last > 0 && pr.epiladr != RLINE[last].adr && pr.name != "main" && pr.name != "{MODLEVEL}") {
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

void LOAD_DAT(uint64_t recoff, uint64_t recsize, uint64_t stroff, uint64_t strsize) {
  DEFAULTTYPE = 0;
  PROCSKIP = 0;
  UNITSOURCE = -1;
  UDT_CLEAR_STALE();

  // One buffer per section for the whole read; nothing is allocated per record.
  uint64_t count = recsize / 16;
  std::unique_ptr<unsigned char[]> recbuf(new unsigned char[static_cast<size_t>(count * 16) + 1]);
  count = ReadAt(recbuf.get(), static_cast<size_t>(count * 16), recoff) / 16;
  std::unique_ptr<char[]> strbuf(new char[static_cast<size_t>(strsize) + 1]);
  strsize = ReadAt(strbuf.get(), static_cast<size_t>(strsize), stroff);
  const unsigned char* recs = recbuf.get();
  const char* strs = strbuf.get();

  // Positions are kept relative to the strings' section.
  int64_t base = 0;
  int64_t far = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const unsigned char* r = recs + i * 16;
    int32_t strx = static_cast<int32_t>(Le(r, 4));
    uint16_t code = static_cast<uint16_t>(Le(r + 4, 2));
    int16_t desc = static_cast<int16_t>(Le(r + 6, 2));
    uint64_t value = Le(r + 8, 8);

    sv text;
    int64_t at = base + strx;
    if (at >= 0 && static_cast<uint64_t>(at) < strsize) {
      size_t avail = static_cast<size_t>(strsize - static_cast<uint64_t>(at));
      size_t take = avail < STRMAX ? avail : STRMAX;
      const char* p = strs + at;
      const void* nul = *p == 0 ? p : std::memchr(p, 0, take);
      size_t len = nul ? static_cast<size_t>(static_cast<const char*>(nul) - p) : take;
      text = sv(p, len);
      int64_t end = at + static_cast<int64_t>(len) + 1;
      if (end > far) far = end;
    }

    switch (code) {
      case 0x00:
        if (far != base + 7) base = far;
        break;
      case 0x20:
      case 0x26:
      case 0x28:
      case 0x80:
      case 0xa0:
        PARSE_VAR(text, static_cast<int64_t>(value), 0);
        break;
      case 0x24:
        DBG_PROC(text, desc, value);
        break;
      case 0x44:
        DBG_LINE(desc, value);
        break;
      case 0x64:
        DBG_FILE(text, value);
        break;
      case 0x84:
        DBG_INCLUDE(text);
        break;
      case 0xe0:
        DBG_EPILOG(value);
        break;
      case 0x2a:
      case 0xff:
        break;
      default:
        OUTPUT_LNX("Unknow stab cod=" + NUMTXT(static_cast<int16_t>(code)));
        break;
    }
  }
  ProcListBuild();
}

namespace {

struct FileGuard {
  ~FileGuard() {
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
