/*
 * Loads a whole file into memory and walks its section headers, merging the named entries of its
 * symbol tables into one map.
 */
#include "elfsyms.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace qtestelf {

namespace {

// Yields 0 when pos + n exceeds the data; otherwise bytes 34 12 give 0x1234.
uint64_t Get(const std::string& b, size_t pos, int n) {
  uint64_t v = 0;
  if (pos + n > b.size()) return 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[pos + i]);
  return v;
}

}  // namespace

std::map<std::string, uint64_t> ElfSymbols(const std::string& path) {
  std::map<std::string, uint64_t> out;
  std::ifstream f(path, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // An unreadable file leaves b empty and so ends here with an empty map.
  if (b.size() < 64) return out;
  uint64_t shoff = Get(b, 40, 8);
  uint64_t shnum = Get(b, 60, 2);
  for (uint64_t k = 0; k < shnum; ++k) {
    size_t h = static_cast<size_t>(shoff + 64 * k);
    if (Get(b, h + 4, 4) != 2) continue;  // SHT_SYMTAB
    uint64_t off = Get(b, h + 24, 8);
    uint64_t size = Get(b, h + 32, 8);
    // The symbol table's link field holds the header index of its string table.
    size_t link = static_cast<size_t>(shoff + 64 * Get(b, h + 40, 4));
    uint64_t stroff = Get(b, link + 24, 8);
    for (uint64_t e = off; e + 24 <= off + size && e + 24 <= b.size(); e += 24) {
      size_t name = static_cast<size_t>(stroff + Get(b, static_cast<size_t>(e), 4));
      if (name >= b.size()) continue;
      std::string nm(b.c_str() + name);
      // A repeated name keeps its last value.
      if (!nm.empty()) out[nm] = Get(b, static_cast<size_t>(e) + 8, 8);
    }
  }
  return out;
}

}  // namespace qtestelf
