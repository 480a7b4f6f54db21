/*
 * Builds ELF64 images in memory: stab records and their strings grow as two byte strings, which
 * then become sections of an image that can be patched and written to disk. A unit has to be
 * opened before strings are added, because string offsets count from the unit's start. The image
 * remembers its section table position and names from construction, so later lookups don't depend
 * on patched header fields.
 */
#include "elfwriter.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace qtestelf {

namespace {

void PutLe(std::string& out, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

void Stabs::Unit() {
  // Taken before the zero byte is pushed, so offset 0 means the empty string.
  part_ = str.size();
  str.push_back('\0');
  open_ = true;
  // Length 6 takes in the literal's closing zero; the text lands at offset 1 and the signature's
  // at 7.
  Raw(AddString(std::string("DUMMY", 6)), N_UNDF, 0, 0);
  Add(N_SIGN, 0, 0, "FreeBASIC 1.10.0");
}

// Adds no terminator, and throws before the first Unit().
int32_t Stabs::AddString(const std::string& bytes) {
  if (!open_) throw std::logic_error("no unit");
  int32_t at = static_cast<int32_t>(str.size() - part_);
  str += bytes;
  return at;
}

// Each record takes 16 bytes: 4 + 2 + 2 + 8.
void Stabs::Raw(int32_t strx, uint16_t code, int16_t desc, uint64_t value) {
  PutLe(dat, static_cast<uint32_t>(strx), 4);
  PutLe(dat, code, 2);
  PutLe(dat, static_cast<uint16_t>(desc), 2);
  PutLe(dat, value, 8);
}

void Stabs::Add(uint16_t code, int16_t desc, uint64_t value, const std::string& text) {
  int32_t strx = 0;
  // Empty text appends nothing and keeps offset 0.
  if (!text.empty()) {
    std::string z = text;
    z.push_back('\0');
    strx = AddString(z);
  }
  Raw(strx, code, desc, value);
}

Image::Image(const std::vector<Section>& sections) {
  std::string shstr(1, '\0');
  std::vector<uint32_t> nameoff;
  std::vector<uint64_t> off;
  std::vector<uint64_t> size;
  // Holds the ELF header's place, so bytes.size() is already a file position when sections are
  // appended.
  bytes.assign(64, '\0');
  names_.push_back("");
  nameoff.push_back(0);
  off.push_back(0);
  size.push_back(0);
  auto place = [&](const std::string& name, const std::string& data) {
    names_.push_back(name);
    nameoff.push_back(static_cast<uint32_t>(shstr.size()));
    shstr += name;
    shstr.push_back('\0');
    off.push_back(bytes.size());
    size.push_back(data.size());
    bytes += data;
  };
  for (const Section& s : sections) place(s.name, s.data);
  // The names' section holds its own name too.
  names_.push_back(".shstrtab");
  nameoff.push_back(static_cast<uint32_t>(shstr.size()));
  shstr += ".shstrtab";
  shstr.push_back('\0');
  off.push_back(bytes.size());
  // Measured after the section's own name went in, so the size covers it.
  size.push_back(shstr.size());
  bytes += shstr;
  while (bytes.size() % 8) bytes.push_back('\0');
  shoff_ = bytes.size();
  for (size_t i = 0; i < names_.size(); ++i) {
    std::string h;
    PutLe(h, nameoff[i], 4);
    // Only the last header is typed as a string table; .dbgstr gets 1 like other data.
    PutLe(h, i == 0 ? 0 : (i + 1 == names_.size() ? 3 : 1), 4);  // PROGBITS / STRTAB
    PutLe(h, 0, 8);                                               // flags
    PutLe(h, 0, 8);                                               // address
    PutLe(h, off[i], 8);
    PutLe(h, size[i], 8);
    PutLe(h, 0, 4);
    PutLe(h, 0, 4);
    PutLe(h, 1, 8);
    PutLe(h, 0, 8);
    bytes += h;
  }
  std::string eh = std::string("\x7f" "ELF", 4);
  eh.push_back(2);  // 64-bit
  eh.push_back(1);  // little-endian
  eh.push_back(1);  // version
  eh.append(9, '\0');
  PutLe(eh, 2, 2);     // executable
  PutLe(eh, 0x3e, 2);  // x86-64
  PutLe(eh, 1, 4);
  PutLe(eh, 0x401000, 8);
  PutLe(eh, 0, 8);  // no program headers
  PutLe(eh, shoff_, 8);
  PutLe(eh, 0, 4);
  PutLe(eh, 64, 2);
  PutLe(eh, 0, 2);
  PutLe(eh, 0, 2);
  PutLe(eh, 64, 2);
  PutLe(eh, names_.size(), 2);
  PutLe(eh, names_.size() - 1, 2);
  // The header could not be built earlier, as it needs shoff_ and the section count; it is exactly
  // 64 bytes, so nothing shifts.
  bytes.replace(0, 64, eh);
}

Image Image::Of(const Stabs& s, bool strfirst) {
  if (strfirst) return Image({{".dbgstr", s.str}, {".dbgdat", s.dat}});
  // Here .dbgdat starts at 80, after the 64-byte header and 16 bytes of .text.
  return Image({{".text", std::string(16, '\xc3')}, {".dbgdat", s.dat}, {".dbgstr", s.str}});
}

// Uses the stored shoff_, so it still finds headers after SetShoff().
size_t Image::Header(int index) const { return static_cast<size_t>(shoff_) + 64 * static_cast<size_t>(index); }

int Image::Index(const std::string& name) const {
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) return static_cast<int>(i);
  }
  return -1;
}

// Reads the header field in bytes, so a value set by SetSectionOffset() shows up here.
uint64_t Image::Offset(const std::string& name) const {
  uint64_t v = 0;
  size_t p = Header(Index(name)) + 24;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[p + i]);
  return v;
}

void Image::SetU16(size_t pos, uint16_t v) {
  for (int i = 0; i < 2; ++i) bytes[pos + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}
void Image::SetU32(size_t pos, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[pos + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}
void Image::SetU64(size_t pos, uint64_t v) {
  for (int i = 0; i < 8; ++i) bytes[pos + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

std::string Image::Write(const std::string& path) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  std::string d = dir && *dir ? dir : "/tmp";
  // The process id keeps parallel runs apart, but the same name gives the same path again within
  // one process.
  return d + "/qtestelf_" + std::to_string(::getpid()) + "_" + name;
}

}  // namespace qtestelf
