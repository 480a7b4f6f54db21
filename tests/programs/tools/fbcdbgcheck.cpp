// Checks the debugging records of a built sample against the compiler's
// listing of them: same records in the same order with the same codes,
// descs, values and strings, except the source directory (old -> new) and
// the addresses. Addresses must move by one amount per unit and section
// (code, data, bss), as the unit's code and data are laid out unchanged.
//   fbcdbgcheck <executable> <listing> <old-dir> <new-dir>
#include <elf.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Brings both sides of the comparison into one form, Rec: section and decode take the records out
// of the executable's .dbgdat and .dbgstr, parse_listing takes them out of the text. main then
// pairs the two lists by index in one pass, so one missing or extra record can make the pairs
// after it disagree too. The unit number and the address shifts build up during that pass, which
// ties the result to record order. The exit status is 0 for a match, 1 for differences or absent
// sections, and 2 for wrong usage or input that is refused.
struct Rec {
  int code = 0;
  int desc = 0;
  int64_t value = 0;
  std::string str;
};

bool read_file(const char* path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::stringstream s;
  s << f.rdbuf();
  out = s.str();
  return true;
}

bool section(const std::string& elf, const char* name, std::string& out) {
  if (elf.size() < sizeof(Elf64_Ehdr) || std::memcmp(elf.data(), ELFMAG, SELFMAG) != 0) return false;
  Elf64_Ehdr eh;
  std::memcpy(&eh, elf.data(), sizeof eh);
  // shdr copies entries without a bounds check of its own, so the table's presence, entry size,
  // extent and name table index are tested before its first use.
  if (eh.e_shoff == 0 || eh.e_shentsize != sizeof(Elf64_Shdr) ||
      eh.e_shoff + uint64_t{eh.e_shnum} * sizeof(Elf64_Shdr) > elf.size() || eh.e_shstrndx >= eh.e_shnum)
    return false;
  auto shdr = [&](int i) {
    // Copied out rather than read through a cast pointer, since an offset into the string's buffer
    // need not be aligned for the struct.
    Elf64_Shdr sh;
    std::memcpy(&sh, elf.data() + eh.e_shoff + uint64_t(i) * sizeof sh, sizeof sh);
    return sh;
  };
  Elf64_Shdr names = shdr(eh.e_shstrndx);
  for (int i = 0; i < eh.e_shnum; i++) {
    Elf64_Shdr sh = shdr(i);
    // A header whose name would start beyond the file is passed over. For the others strcmp stops
    // at the latest at the NUL that std::string keeps after its last byte.
    if (names.sh_offset + sh.sh_name >= elf.size()) continue;
    if (std::strcmp(elf.data() + names.sh_offset + sh.sh_name, name) != 0) continue;
    if (sh.sh_offset + sh.sh_size > elf.size()) return false;
    out = elf.substr(sh.sh_offset, sh.sh_size);
    return true;
  }
  return false;
}

// Records of .dbgdat with their strings; each unit reads its strings from
// just past the last string of the units before it.
std::vector<Rec> decode(const std::string& dat, const std::string& str) {
  std::vector<Rec> recs;
  int64_t base = 0, furthest = 0;
  // Takes whole records only: 40 bytes give two, and the 8 left over show up in main's size check.
  for (size_t at = 0; at + 16 <= dat.size(); at += 16) {
    // Code is read unsigned and desc signed, so the bytes FF FF give code 65535 but desc -1.
    int32_t strx;
    uint16_t code;
    int16_t desc;
    int64_t value;
    std::memcpy(&strx, dat.data() + at, 4);
    std::memcpy(&code, dat.data() + at + 4, 2);
    std::memcpy(&desc, dat.data() + at + 6, 2);
    std::memcpy(&value, dat.data() + at + 8, 8);
    Rec r;
    r.code = code;
    r.desc = desc;
    r.value = value;
    int64_t pos = base + strx;
    // An offset outside .dbgstr leaves the string empty, but the record is still added so that
    // later indexes stay in step with the listing.
    if (pos >= 0 && pos < static_cast<int64_t>(str.size())) {
      size_t end = str.find('\0', static_cast<size_t>(pos));
      if (end == std::string::npos) end = str.size();
      r.str = str.substr(static_cast<size_t>(pos), end - static_cast<size_t>(pos));
      // Keeps the highest end seen, as records may refer back to earlier strings. "main" at 10 has
      // its NUL at 14 and gives 15; a later record naming offset 1 does not lower that.
      if (static_cast<int64_t>(end) + 1 > furthest) furthest = static_cast<int64_t>(end) + 1;
    }
    // Runs after the record's own string was read, so a code 0 record still uses the old base and
    // the records after it the new one. With base 0, a furthest of 120 moves base to 120, while
    // exactly 7 leaves it at 0.
    if (code == 0 && furthest != base + 7) base = furthest;
    recs.push_back(r);
  }
  return recs;
}

bool parse_listing(const std::string& text, std::vector<Rec>& out) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    Rec r;
    std::istringstream f(line);
    std::string value;
    if (!(f >> r.code >> r.desc >> value)) return false;
    // Base 0 takes decimal and 0x forms alike. Parsing unsigned lets 0xFFFFFFFFFFFFFFFF through,
    // which the cast turns into -1; a written minus is cut off here and applied afterwards.
    r.value = static_cast<int64_t>(std::stoull(value[0] == '-' ? value.substr(1) : value, nullptr, 0));
    if (value[0] == '-') r.value = -r.value;
    size_t open = line.find('"');
    // The closing quote is looked for together with the comment that follows it, so quotes inside
    // the string or the comment do not end it early. Lines without such a comment fall back to
    // their last quote.
    size_t close = line.rfind("\"   #");
    if (close == std::string::npos) close = line.rfind('"');
    // A lone quote makes open and close equal and is refused, while an empty string has close one
    // past open and is accepted.
    if (open == std::string::npos || close == std::string::npos || close <= open) return false;
    r.str = line.substr(open + 1, close - open - 1);
    out.push_back(r);
  }
  return true;
}

// Section class of an address-bearing record, or 0 when its value is no
// address.
int address_class(const Rec& r) {
  switch (r.code) {
    case 0x64:  // source file
    case 0x2a:  // main
      return 1;
    case 0x24:  // procedure start (its end record holds a size)
      return r.desc != 0 ? 1 : 0;
    case 0x26:  // data
      return 2;
    case 0x28:  // bss
      return 3;
    default:
      return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: fbcdbgcheck <executable> <listing> <old-dir> <new-dir>\n";
    return 2;
  }
  const std::string olddir = argv[3], newdir = argv[4];
  std::string elf, listing, dat, str;
  if (!read_file(argv[1], elf) || !read_file(argv[2], listing)) {
    std::cerr << "cannot read the executable or the listing\n";
    return 2;
  }
  if (!section(elf, ".dbgdat", dat) || !section(elf, ".dbgstr", str)) {
    std::cout << "no .dbgdat/.dbgstr sections in " << argv[1] << "\n";
    return 1;
  }
  std::vector<Rec> want;
  if (!parse_listing(listing, want)) {
    std::cerr << "bad listing " << argv[2] << "\n";
    return 2;
  }
  std::vector<Rec> got = decode(dat, str);

  int errors = 0;
  auto report = [&](size_t i, const std::string& what) {
    // Every difference counts towards the result, but only the first 20 are printed.
    if (++errors <= 20) std::cout << "record " << i + 1 << ": " << what << "\n";
  };
  if (dat.size() % 16 != 0) report(0, ".dbgdat size " + std::to_string(dat.size()) + " is no multiple of 16");
  if (got.size() != want.size())
    report(0, "count " + std::to_string(got.size()) + ", listing has " + std::to_string(want.size()));

  // The first code 0 record raises this to 0, and each further one starts the next unit before its
  // own fields are compared.
  int unit = -1;
  std::map<std::pair<int, int>, int64_t> shift;
  size_t renamed = 0;
  for (size_t i = 0; i < got.size() && i < want.size(); i++) {
    const Rec& g = got[i];
    Rec w = want[i];
    if (w.code == 0) unit++;
    // A plain prefix test, the same as fbcrelocate applies, so the two must change together. With
    // /a/src -> /b, "/a/src/x.bas" is expected as "/b/x.bas".
    if (w.str.compare(0, olddir.size(), olddir) == 0) {
      w.str = newdir + w.str.substr(olddir.size());
      renamed++;
    }
    if (g.code != w.code || g.desc != w.desc)
      report(i, "code/desc " + std::to_string(g.code) + " " + std::to_string(g.desc) + ", listing " +
                    std::to_string(w.code) + " " + std::to_string(w.desc));
    if (g.str != w.str) report(i, "string \"" + g.str + "\", listing \"" + w.str + "\"");
    // The listing's record decides whether the value is an address; a differing code in the
    // executable was already reported above.
    int cls = address_class(w);
    if (cls == 0) {
      if (g.value != w.value)
        report(i, "value " + std::to_string(g.value) + ", listing " + std::to_string(w.value));
      continue;
    }
    auto key = std::make_pair(unit, cls);
    int64_t d = g.value - w.value;
    auto it = shift.find(key);
    // The first address of a unit and class sets the shift for the rest. Listed 0x10 and found
    // 0x401010 give 0x401000, so a listed 0x40 must then be found at 0x401040.
    if (it == shift.end()) shift[key] = d;
    else if (it->second != d)
      report(i, "address moved by " + std::to_string(d) + ", other addresses of the unit by " +
                    std::to_string(it->second));
  }
  // Without this, an old-dir that matches nothing could pass without the renaming having been
  // checked.
  if (renamed == 0) report(0, "no string of the listing names " + olddir);
  if (errors > 0) {
    std::cout << errors << " differences\n";
    return 1;
  }
  std::cout << got.size() << " records match, " << renamed << " strings renamed\n";
  return 0;
}
