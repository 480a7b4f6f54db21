// Helpers of the record loader: a hash index of table rows beside its linear
// lookups, and scans and copies of short texts that need no library call.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace qload {

// The position of the first byte c among the n at p; n when none. Reads
// only those n bytes.
inline size_t Find(const char* p, size_t n, char c) {
  const uint64_t ones = 0x0101010101010101ull;
  const uint64_t pat = ones * static_cast<unsigned char>(c);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, p + i, 8);
    v ^= pat;
    uint64_t z = (v - ones) & ~v & 0x8080808080808080ull;
    if (z != 0) return i + (static_cast<size_t>(std::countr_zero(z)) >> 3);
  }
  for (; i < n; ++i) {
    if (p[i] == c) return i;
  }
  return n;
}

// The first byte c of t (npos when none); `also` gets the first byte d
// before it (npos when none there).
inline size_t FindFirst(std::string_view t, char c, char d, size_t& also) {
  const uint64_t ones = 0x0101010101010101ull;
  const uint64_t high = 0x8080808080808080ull;
  const uint64_t pc = ones * static_cast<unsigned char>(c);
  const uint64_t pd = ones * static_cast<unsigned char>(d);
  const char* p = t.data();
  size_t n = t.size();
  also = std::string_view::npos;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, p + i, 8);
    uint64_t vc = v ^ pc, vd = v ^ pd;
    uint64_t zc = (vc - ones) & ~vc & high;
    uint64_t zd = (vd - ones) & ~vd & high;
    if (also == std::string_view::npos && zd != 0) {
      size_t k = i + (static_cast<size_t>(std::countr_zero(zd)) >> 3);
      if (zc == 0 || k < i + (static_cast<size_t>(std::countr_zero(zc)) >> 3)) also = k;
    }
    if (zc != 0) return i + (static_cast<size_t>(std::countr_zero(zc)) >> 3);
  }
  for (; i < n; ++i) {
    if (p[i] == c) return i;
    if (p[i] == d && also == std::string_view::npos) also = i;
  }
  return std::string_view::npos;
}

inline size_t Find(std::string_view t, char c) {
  size_t k = Find(t.data(), t.size(), c);
  return k == t.size() ? std::string_view::npos : k;
}

// Copies n bytes between texts that do not overlap.
inline void Copy(char* d, const char* s, size_t n) {
  if (n >= 8) {
    if (n > 16) {
      std::memcpy(d, s, n);
      return;
    }
    uint64_t a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + n - 8, 8);
    std::memcpy(d, &a, 8);
    std::memcpy(d + n - 8, &b, 8);
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(d, &a, 4);
    std::memcpy(d + n - 4, &b, 4);
  } else if (n > 0) {
    d[0] = s[0];
    d[n / 2] = s[n / 2];
    d[n - 1] = s[n - 1];
  }
}

}  // namespace qload

// A hash index of table rows beside the loader's linear lookups: rows are
// filed under a hash of their key, and every row found under a hash is
// checked against the table by the caller, so an index can only speed a
// lookup up, never change its answer.

class TROWHASH {
 public:
  // Forgets every row (the slots of an older generation read as free).
  void Clear() {
    used_ = 0;
    if (++gen_ == 0) {
      std::memset(static_cast<void*>(slots_.data()), 0, slots_.size() * sizeof(Slot));
      gen_ = 1;
    }
  }
  bool Empty() const { return used_ == 0; }

  void Add(uint64_t hash, int64_t row) {
    if (2 * (used_ + 1) > slots_.size()) Grow();
    Put(hash, row);
    ++used_;
  }

  // Calls f(row) for each row filed under `hash` until f answers true;
  // true when one did.
  template <class F>
  bool Each(uint64_t hash, F f) const {
    if (slots_.empty()) return false;
    size_t mask = slots_.size() - 1;
    for (size_t k = static_cast<size_t>(hash) & mask;; k = (k + 1) & mask) {
      const Slot& s = slots_[k];
      if (s.gen != gen_) return false;
      if (s.hash == hash && f(s.row)) return true;
    }
  }

  static uint64_t Of(std::string_view text, uint64_t seed = 0) {
    uint64_t h = 1469598103934665603ull ^ seed;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return Mix(h);
  }
  static uint64_t Mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return x;
  }

 private:
  struct Slot {
    uint64_t hash;
    int32_t row;
    uint32_t gen;  // in use when it is the table's generation
  };

  void Put(uint64_t hash, int64_t row) {
    size_t mask = slots_.size() - 1;
    size_t k = static_cast<size_t>(hash) & mask;
    while (slots_[k].gen == gen_) k = (k + 1) & mask;
    slots_[k].hash = hash;
    slots_[k].row = static_cast<int32_t>(row);
    slots_[k].gen = gen_;
  }

  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    uint32_t oldgen = gen_;
    gen_ = 1;
    slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{0, 0, 0});
    for (const Slot& s : old) {
      if (s.gen == oldgen) Put(s.hash, s.row);
    }
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
  uint32_t gen_ = 1;
};
