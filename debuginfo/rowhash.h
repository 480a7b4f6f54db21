// A hash index of table rows beside the loader's linear lookups: rows are
// filed under a hash of their key, and every row found under a hash is
// checked against the table by the caller, so an index can only speed a
// lookup up, never change its answer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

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
