/*
 * Reads the program's memory through a page cache and turns typed values into display text. A read
 * goes from MEM_READ to Fetch, which requests the missing pages through MEM_READER; the bytes are
 * then copied out of the cached pages word by word. Holds are counted and the last release empties
 * the cache, so a caller opens a hold to let several reads share pages, as VAR_SH2 does. VAR_ADD
 * works from a value's text instead and reads no memory.
 */
#include "inspect/format.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "control/channel.h"
#include "control/procnames.h"
#include "debuginfo/tables.h"

// ---------------------------------------------------------------------------
// Memory.

namespace {

int64_t ChannelRead(int32_t pid, uint64_t address, void* buffer, int32_t count, int64_t unused) {
  return READPROCESSMEMORY(pid, address, buffer, count, unused);
}
int64_t ChannelWrite(int32_t pid, uint64_t address, const void* buffer, int32_t count,
                     int64_t unused) {
  return WRITEPROCESSMEMORY(pid, address, buffer, count, unused);
}

constexpr uint64_t PAGE = 4096;
constexpr uint64_t RUNMAX = 64;  // pages fetched by one request at most

// An unreadable page is kept as well, with readable false, so that it is not requested again while
// cached.
struct TPAGE {
  bool readable = false;
  uint8_t bytes[PAGE];
};

// The index maps a page to its slot. Each TPAGE is allocated on its own, so pointers to it stay
// good when slots grows.
struct TCACHE {
  int holds = 0;
  std::unordered_map<uint64_t, size_t> index;  // page number -> slot
  std::vector<TPAGE*> slots;
  size_t used = 0;
  uint64_t lastpage = ~uint64_t{0};
  TPAGE* last = nullptr;

  // Frees no block: later Make calls fill the same ones again. The shortcut must be reset too, or
  // Find would still return a dropped page.
  void Drop() {
    index.clear();
    used = 0;
    lastpage = ~uint64_t{0};
    last = nullptr;
  }
  // Returns null for a page not cached. Only a hit updates the shortcut, so a miss followed by
  // Make leaves no stale null behind.
  TPAGE* Find(uint64_t page) {
    if (page == lastpage) return last;
    auto it = index.find(page);
    if (it == index.end()) return nullptr;
    lastpage = page;
    last = slots[it->second];
    return last;
  }
  // The block may hold an older page, so the caller must set both readable and bytes.
  TPAGE* Make(uint64_t page) {
    if (used == slots.size()) slots.push_back(new TPAGE);
    TPAGE* p = slots[used];
    index[page] = used++;
    return p;
  }
};
TCACHE CACHE;

// Fetches pages first .. first + n - 1, none of them cached yet.
void FetchRun(uint64_t first, uint64_t n) {
  std::vector<uint8_t> buf(n * PAGE);
  ++MEMREQUESTS;
  const int64_t ok =
      MEM_READER(PID.load(), first * PAGE, buf.data(), static_cast<int32_t>(n * PAGE), 0);
  // A single page ends the splitting whatever the answer. One bad page in a run of 64 costs 1 + 6
  // * 2 = 13 requests: two for each size from 32 down to 1.
  if (ok == 1 || n == 1) {
    for (uint64_t i = 0; i < n; ++i) {
      TPAGE* p = CACHE.Make(first + i);
      p->readable = ok == 1;
      std::memcpy(p->bytes, buf.data() + i * PAGE, PAGE);
    }
    return;
  }
  // Some page of the run cannot be read: the halves tell which.
  FetchRun(first, n / 2);
  FetchRun(first + n / 2, n - n / 2);
}

// Both ends are included. With pages 10 to 14 wanted and 12 cached, it requests 10 to 11, then 13
// to 14.
void Fetch(uint64_t firstpage, uint64_t lastpage) {
  uint64_t p = firstpage;
  while (p <= lastpage) {
    if (CACHE.Find(p)) {
      ++p;
      continue;
    }
    uint64_t q = p;
    while (q + 1 <= lastpage && q + 1 - p < RUNMAX && !CACHE.Find(q + 1)) ++q;
    FetchRun(p, q - p + 1);
    p = q + 1;
  }
}

// A word may lie across two pages, and then both must be readable: from offset 4092, four bytes
// come from each.
bool WordReadable(uint64_t w) {
  const TPAGE* a = CACHE.Find(w / PAGE);
  if (!a || !a->readable) return false;
  const TPAGE* b = CACHE.Find((w + 7) / PAGE);
  return b && b->readable;
}

void CopyOut(uint64_t from, uint8_t* to, size_t n) {
  while (n > 0) {
    const TPAGE* p = CACHE.Find(from / PAGE);
    const size_t off = static_cast<size_t>(from % PAGE);
    const size_t k = std::min(n, static_cast<size_t>(PAGE) - off);
    std::memcpy(to, p->bytes + off, k);
    to += k;
    from += k;
    n -= k;
  }
}

}  // namespace

MEMREADFN MEM_READER = ChannelRead;
MEMWRITEFN MEM_WRITER = ChannelWrite;
int64_t MEMREQUESTS = 0;

void MEM_HOLD() { ++CACHE.holds; }

void MEM_RELEASE() {
  if (CACHE.holds > 0 && --CACHE.holds == 0) CACHE.Drop();
}

void MEM_DROP() { CACHE.Drop(); }

int64_t MEM_READ(uint64_t address, void* buffer, int32_t count, int32_t* readable) {
  if (readable) *readable = 0;
  if (address == 0 || buffer == nullptr) return 0;
  if (count < 0) count = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  // At least one word is tested, even for a count of 0. A count of 70 gives 77 / 8 = 9 words.
  const uint64_t words = count <= 8 ? 1 : (static_cast<uint64_t>(count) + 7) / 8;
  // Refuses a range that would run past the top of the address space, so the sums below cannot
  // wrap.
  if (address > ~uint64_t{0} - words * 8) {
    std::memset(out, 0xFF, static_cast<size_t>(count));
    return 0;
  }
  // Keeps the fetched pages until the copy is done; without an outer hold they are dropped on
  // return.
  TMEMHOLD hold;
  Fetch(address / PAGE, (address + words * 8 - 1) / PAGE);
  int64_t result = 1;
  bool prefix = true;
  for (uint64_t k = 0; k < words; ++k) {
    const uint64_t w = address + k * 8;
    const size_t at = static_cast<size_t>(k * 8);
    const size_t n = std::min<size_t>(8, static_cast<size_t>(count) - std::min<size_t>(at, count));
    if (WordReadable(w)) {
      CopyOut(w, out + at, n);
      // Counting stops at the first unreadable word, though later readable words are still copied.
      if (prefix && readable) *readable += static_cast<int32_t>(n);
    } else {
      std::memset(out + at, 0xFF, n);
      result = 0;
      prefix = false;
    }
  }
  return result;
}

uint64_t MEM_WORD(uint64_t address) {
  // Preset to all ones because MEM_READ leaves the buffer untouched for address 0.
  uint64_t v = ~uint64_t{0};
  MEM_READ(address, &v, 8);
  return v;
}

int64_t MEM_WRITE(uint64_t address, const void* buffer, int32_t count) {
  CACHE.Drop();
  return MEM_WRITER(PID.load(), address, buffer, count, 0);
}

// ---------------------------------------------------------------------------
// Value texts.

namespace {

const TUDT& TypeRow(int64_t t) {
  static const TUDT none;
  return t >= 0 && t <= TYPEMAX ? UDT[t] : none;
}

std::string Trimmed(const char* s) {
  std::string t = s;
  if (!t.empty() && t.back() == '.') t.pop_back();
  return t;
}

// Characters up to the first zero byte among the readable bytes; false when
// nothing at the address can be read.
bool Chars(uint64_t a, std::string& text) {
  char buf[71] = {};
  int32_t readable = 0;
  MEM_READ(a, buf, 70, &readable);
  if (readable == 0) return false;
  // The limit keeps the 0xFF filler of unreadable words out of the text.
  text.assign(buf, strnlen(buf, static_cast<size_t>(readable)));
  return true;
}

}  // namespace

// The level holds both kind and depth: up to KPTRSUB it is the number of stars of a data pointer;
// above that, the excess over KPTRSUB or KPTRFUNC gives the stars of a Sub or Function pointer.
// The heading is built first, so a failed read still shows the type.
std::string VAR_SH2(int64_t t, uint64_t a, uint8_t level, const std::string& loc) {
  const TUDT& u = TypeRow(t);
  std::string s;
  if (level == 0) {
    s = u.name + ">";
  } else if (level <= KPTRSUB) {
    s = std::string(level, '*') + " " + u.name + ">";
  } else if (level <= KPTRFUNC) {
    s = std::string(level - KPTRSUB, '*') + " Sub>";
  } else {
    s = std::string(level - KPTRFUNC, '*') + " Function>";
  }
  if (FLAGVERBOSE != 0) {
    if (level > 0) {
      s += "[sz8 / " + loc + std::to_string(a) + "]";
    } else {
      char hex[24];
      std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(a));
      s += "[sz " + std::to_string(u.size) + " / " + loc + hex + "]";
    }
  }
  const std::string novalue = " No valid value";
  if (a == 0) return s + novalue;
  TMEMHOLD hold;
  uint8_t b[8] = {};
  // Needs the whole 8-byte word: a one-byte value at the very end of a readable page fails if the
  // next page is unreadable.
  auto read = [&](int32_t n) { return MEM_READ(a, b, n) == 1; };
  if (level > 0) {
    if (!read(8)) return s + novalue;
    uint64_t p;
    std::memcpy(&p, b, 8);
    return s + "=" + (level <= KPTRSUB ? std::to_string(p) : PROC_NAME(p));
  }
  if (t >= 1 && t <= TYPEBASICLAST) {
    std::string v;
    switch (t) {
      case TYPELONG: case TYPEULONG: {
        if (!read(4)) return s + novalue;
        uint32_t x;
        std::memcpy(&x, b, 4);
        v = t == TYPELONG ? std::to_string(static_cast<int32_t>(x)) : std::to_string(x);
        break;
      }
      case TYPEBYTE: case TYPEUBYTE:
        if (!read(1)) return s + novalue;
        v = t == TYPEBYTE ? std::to_string(static_cast<int8_t>(b[0])) : std::to_string(b[0]);
        break;
      case TYPESHORT: case TYPEUSHORT: {
        if (!read(2)) return s + novalue;
        uint16_t x;
        std::memcpy(&x, b, 2);
        v = t == TYPESHORT ? std::to_string(static_cast<int16_t>(x)) : std::to_string(x);
        break;
      }
      case TYPEVOID: case TYPEINTEGER: case TYPEUINTEGER: {
        if (!read(8)) return s + novalue;
        uint64_t x;
        std::memcpy(&x, b, 8);
        v = t == TYPEUINTEGER ? std::to_string(x) : std::to_string(static_cast<int64_t>(x));
        break;
      }
      case TYPESINGLE: {
        if (!read(4)) return s + novalue;
        float f;
        std::memcpy(&f, b, 4);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(f));
        v = Trimmed(buf);
        break;
      }
      case TYPEDOUBLE: {
        if (!read(8)) return s + novalue;
        double d;
        std::memcpy(&d, b, 8);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.16g", d);
        v = Trimmed(buf);
        break;
      }
      case TYPEZSTRING: case TYPEFSTRING:
        if (!Chars(a, v)) return s + novalue;
        break;
      case TYPESTRING: {
        if (!read(8)) return s + novalue;
        uint64_t data;
        std::memcpy(&data, b, 8);
        // A zero data address is an empty string, not a failure: nothing follows the equals sign.
        if (data != 0 && !Chars(data, v)) return s + novalue;
        break;
      }
      case TYPEBOOLEAN:
        if (!read(1)) return s + novalue;
        v = b[0] != 0 ? "True" : "False";
        break;
      default:  // fb_Object, and 17
        break;
    }
    return s + "=" + v;
  }
  if (u.enumidx != 0) {
    if (!read(8)) return s + novalue;
    int32_t v;
    std::memcpy(&v, b, 4);
    return s + "=" + std::to_string(v) + " >> " + ENUM_FIND(t, v);
  }
  return s;
}

std::string ENUM_FIND(int64_t t, int64_t value) {
  const TUDT& u = TypeRow(t);
  for (int64_t q = std::max<int64_t>(u.firstcomp, 1); q <= u.lastcomp && q <= CUDTMAX; ++q) {
    // In an enumeration's rows the type field holds the enumerator's value. With duplicate values
    // the first row wins.
    if (CUDT[q].type == value) return CUDT[q].name;
  }
  return "Unknown Enum value";
}

namespace {

// Stops at the first character that is not a digit; no digits give 0. A negative number becomes
// its two's complement, so "-1" gives 64 one bits.
uint64_t ValueOf(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  uint64_t v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + static_cast<uint64_t>(s[i++] - '0');
  return neg ? ~v + 1 : v;
}

// With n above 0 the higher digits are cut off: -2 in 4 hexadecimal digits is "FFFE". With n 0
// there are no leading zeros, and the value 0 still gives "0".
std::string Digits(uint64_t v, int bits, int n) {
  // n digits of `bits` bits each (n 0: every significant digit).
  static const char* d = "0123456789ABCDEF";
  std::string s;
  const uint64_t mask = (uint64_t{1} << bits) - 1;
  if (n > 0) {
    for (int k = n - 1; k >= 0; --k) {
      const int sh = k * bits;
      s += sh < 64 ? d[(v >> sh) & mask] : '0';
    }
    return s;
  }
  do {
    s.insert(s.begin(), d[v & mask]);
    v >>= bits;
  } while (v != 0);
  return s;
}

// The last group may be shorter: "ABC" by 2 gives "AB" and "C".
std::vector<std::string> Groups(const std::string& hex, size_t n) {
  std::vector<std::string> g;
  for (size_t i = 0; i < hex.size(); i += n) g.push_back(hex.substr(i, n));
  return g;
}

uint64_t HexOf(const std::string& s) {
  uint64_t v = 0;
  for (char c : s) {
    int x = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10
            : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 0;
    v = v * 16 + static_cast<uint64_t>(x);
  }
  return v;
}

std::string Joined(const std::string& hex, size_t n) {
  std::string s;
  for (const std::string& g : Groups(hex, n)) {
    if (!s.empty()) s += ",";
    s += std::to_string(HexOf(g));
  }
  return s;
}

}  // namespace

std::string VAL_STRING(const std::string& hex) {
  std::string s;
  for (const std::string& g : Groups(hex, 2)) {
    const uint64_t c = HexOf(g);
    s += c < 32 ? '.' : static_cast<char>(c);
  }
  return s;
}

std::string VAL_BYTE(const std::string& hex) { return Joined(hex, 2); }

std::string VAL_WORD(const std::string& hex) { return Joined(hex, 4); }

// Bytes and shorts use a fixed width, the wider types only their significant digits. For a short
// "258", mode 1 gives "0102" and mode 4 gives "1,2".
std::string VAR_ADD(const std::string& text, int64_t t, int64_t mode) {
  const uint64_t v = ValueOf(text);
  switch (t) {
    case TYPEBYTE: case TYPEUBYTE:
      if (mode == 1) return Digits(v, 4, 2);
      if (mode == 2) return Digits(v, 1, 8);
      if (mode == 3) return VAL_STRING(Digits(v, 4, 2));
      return "";
    case TYPESHORT: case TYPEUSHORT:
      if (mode == 1) return Digits(v, 4, 4);
      if (mode == 2) return Digits(v, 1, 16);
      if (mode == 3) return VAL_STRING(Digits(v, 4, 4));
      if (mode == 4) return VAL_BYTE(Digits(v, 4, 4));
      return "";
    case TYPELONG: case TYPEVOID: case TYPEULONG: case TYPEINTEGER: case TYPEUINTEGER:
      if (mode == 1) return Digits(v, 4, 0);
      if (mode == 2) return Digits(v, 1, 0);
      if (mode == 3) return VAL_STRING(Digits(v, 4, 0));
      if (mode == 4) return VAL_BYTE(Digits(v, 4, 0));
      if (mode == 5) return VAL_WORD(Digits(v, 4, 0));
      return "";
    default:
      return "";
  }
}
