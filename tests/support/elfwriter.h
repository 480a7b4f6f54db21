// Writes small ELF64 files whose .dbgdat/.dbgstr sections hold chosen
// records, the way the FreeBASIC compiler lays them out, and damages them on
// request (truncation, section table outside the file, ...).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qtestelf {

// Stab codes.
constexpr uint16_t N_UNDF = 0x00;
constexpr uint16_t N_GSYM = 0x20;
constexpr uint16_t N_FUN = 0x24;
constexpr uint16_t N_STSYM = 0x26;
constexpr uint16_t N_LCSYM = 0x28;
constexpr uint16_t N_MAIN = 0x2a;
constexpr uint16_t N_SLINE = 0x44;
constexpr uint16_t N_SO = 0x64;
constexpr uint16_t N_LSYM = 0x80;
constexpr uint16_t N_SOL = 0x84;
constexpr uint16_t N_PSYM = 0xa0;
constexpr uint16_t N_RBRAC = 0xe0;
constexpr uint16_t N_SIGN = 0xff;

// Builds the two debugging sections. Each unit's string part starts with a
// zero byte and "DUMMY"; a record's string offset counts from its unit's
// part, and an empty string refers to the part's leading zero byte.
class Stabs {
 public:
  // Starts a unit: the header record and the signature record.
  void Unit();
  // A record with its string (appended to the unit's part).
  void Add(uint16_t code, int16_t desc, uint64_t value, const std::string& text = "");
  // A record with a raw string offset (relative to the unit's part).
  void Raw(int32_t strx, uint16_t code, int16_t desc, uint64_t value);
  // Appends bytes to the current unit's string part; returns their offset.
  int32_t AddString(const std::string& bytes);

  // Helpers for common shapes.
  void Dir(const std::string& dir) { Add(N_SO, 0, 0, dir); }
  void File(const std::string& name) { Add(N_SO, 0, 0, name); }
  void EndUnit(uint64_t adr = 0) { Add(N_SO, 0, adr, ""); }
  void ProcStart(const std::string& text, int16_t line, uint64_t adr) { Add(N_FUN, line, adr, text); }
  void Line(int16_t line, uint64_t offset) { Add(N_SLINE, line, offset); }
  void Epilog(uint64_t offset) { Add(N_RBRAC, 0, offset); }
  void ProcEnd(uint64_t size) { Add(N_FUN, 0, size); }
  void Sym(const std::string& text, int64_t value = 0, uint16_t code = N_LSYM) {
    Add(code, 0, static_cast<uint64_t>(value), text);
  }

  std::string dat;  // .dbgdat
  std::string str;  // .dbgstr

 private:
  size_t part_ = 0;  // start of the current unit's part in str
  bool open_ = false;
};

struct Section {
  std::string name;
  std::string data;
};

// An ELF64 little-endian executable image: header, section data, the
// section-name strings and the section table (64-byte headers) at the end.
// Header 0 is the null section, then `sections` in order, then .shstrtab.
class Image {
 public:
  explicit Image(const std::vector<Section>& sections);
  // The image of the two debugging sections (in this order).
  static Image Of(const Stabs& s, bool strfirst = false);

  std::string bytes;

  size_t Header(int index) const;       // file position of a section header
  int Index(const std::string& name) const;  // section header index, -1 none
  uint64_t Offset(const std::string& name) const;
  // Damage helpers.
  void SetU16(size_t pos, uint16_t v);
  void SetU32(size_t pos, uint32_t v);
  void SetU64(size_t pos, uint64_t v);
  void SetShoff(uint64_t v) { SetU64(40, v); }
  void SetShnum(uint16_t v) { SetU16(60, v); }
  void SetShstrndx(uint16_t v) { SetU16(62, v); }
  void SetSectionOffset(const std::string& name, uint64_t v) { SetU64(Header(Index(name)) + 24, v); }
  void SetSectionSize(const std::string& name, uint64_t v) { SetU64(Header(Index(name)) + 32, v); }
  void Truncate(size_t n) { bytes.resize(n < bytes.size() ? n : bytes.size()); }

  // Writes the image; the path.
  std::string Write(const std::string& path) const;

 private:
  uint64_t shoff_ = 0;
  std::vector<std::string> names_;
};

// A fresh path in the test's temporary folder.
std::string TempPath(const std::string& name);

}  // namespace qtestelf
