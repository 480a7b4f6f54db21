// Test support for the data views: a memory of the program made in the
// test (with holes that cannot be read), the user interface on the kit, and
// fresh tables.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "control/closing.h"
#include "debuginfo/tables.h"
#include "inspect/format.h"
#include "kit/kit.h"
#include "tests/ui/uifix.h"

// Memory of readable regions; everything else cannot be read. Reads follow
// the channel's rules: whole 8-byte words from the address, 0xFF for the
// bytes of a word that is not wholly readable.
struct TFAKEMEM {
  std::map<uint64_t, std::vector<uint8_t>> regions;  // start -> bytes
  int64_t reads = 0;
  int64_t writes = 0;

  uint8_t* Byte(uint64_t a) {
    auto it = regions.upper_bound(a);
    if (it == regions.begin()) return nullptr;
    --it;
    if (a - it->first >= it->second.size()) return nullptr;
    return &it->second[a - it->first];
  }
  void Map(uint64_t start, size_t n, uint8_t fill = 0) { regions[start].assign(n, fill); }
  template <class T>
  void Put(uint64_t a, const T& v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    for (size_t i = 0; i < sizeof v; ++i) *Byte(a + i) = p[i];
  }
  void PutBytes(uint64_t a, const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) *Byte(a + i) = static_cast<uint8_t>(s[i]);
  }
  template <class T>
  T Get(uint64_t a) {
    T v;
    auto* p = reinterpret_cast<uint8_t*>(&v);
    for (size_t i = 0; i < sizeof v; ++i) p[i] = *Byte(a + i);
    return v;
  }
  int64_t Read(uint64_t a, void* buf, int32_t count) {
    ++reads;
    if (a == 0 || buf == nullptr) return 0;
    if (count < 0) count = 0;
    const int64_t words = count <= 8 ? 1 : (count + 7) / 8;
    std::vector<uint8_t> work(static_cast<size_t>(words * 8));
    int64_t ok = 1;
    for (int64_t w = 0; w < words; ++w) {
      bool good = true;
      for (int i = 0; i < 8; ++i) good = good && Byte(a + static_cast<uint64_t>(w * 8 + i));
      for (int i = 0; i < 8; ++i)
        work[static_cast<size_t>(w * 8 + i)] = good ? *Byte(a + static_cast<uint64_t>(w * 8 + i)) : 0xFF;
      if (!good) ok = 0;
    }
    std::memcpy(buf, work.data(), static_cast<size_t>(count));
    return ok;
  }
};

inline TFAKEMEM* FAKEMEM = nullptr;

inline int64_t FakeRead(int32_t, uint64_t a, void* buf, int32_t n, int64_t) {
  return FAKEMEM->Read(a, buf, n);
}
inline int64_t FakeWrite(int32_t, uint64_t a, const void* buf, int32_t n, int64_t) {
  ++FAKEMEM->writes;
  const auto* p = static_cast<const uint8_t*>(buf);
  for (int32_t i = 0; i < n; ++i)
    if (uint8_t* b = FAKEMEM->Byte(a + static_cast<uint64_t>(i))) *b = p[i];
  return 1;
}

// Puts the data views on a fake memory, and back on the channel.
inline MEMREADFN CHANNEL_READER = MEM_READER;
inline MEMWRITEFN CHANNEL_WRITER = MEM_WRITER;
inline void FAKE_ON(TFAKEMEM& m) {
  FAKEMEM = &m;
  MEM_READER = FakeRead;
  MEM_WRITER = FakeWrite;
}
inline void FAKE_OFF() {
  MEM_READER = CHANNEL_READER;
  MEM_WRITER = CHANNEL_WRITER;
  FAKEMEM = nullptr;
}

struct TFATAL : std::runtime_error {
  using std::runtime_error::runtime_error;
};
inline void FatalExit(int) { throw TFATAL("fatal"); }

// Tables of a new program: no types beyond the basic ones, no rows.
inline void FRESH_TABLES() {
  BASICTYPES_INIT();
  UDTMAX = 17;
  CUDTNB = 0;
  ARRNB = 0;
  VRBGBL = 0;
  VRBLOC = 3000;
  PROCNB = 0;
  PROCRNB = 0;
  VRRNB = 0;
  LINENB = 0;
  for (int i = 0; i <= 3; ++i) PROCR[i] = TPROCR();
  PROCR[1].firstvrr = 1;
  FLAGVERBOSE = 0;
  VARFIND = TVARFIND();
}
