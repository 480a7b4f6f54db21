// Rewrites the source directory that a compiler-written assembly file names
// in its debugging strings, and moves the string offsets of the records that
// follow the changed strings. Everything else is copied unchanged.
//   fbcrelocate <in.asm> <out.asm> <old-dir> <new-dir>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Holds the whole assembly file in memory and goes over its lines twice. The first pass measures
// the strings of .dbgstr in order, rewrites those that begin with the old directory and notes in
// strs how much each length changed. The second corrects the offsets in .dbgdat from that list,
// through relocate, so it cannot run before the first is complete. The output is opened only after
// both passes, so a failure in either leaves the target as it was.
[[noreturn]] void fail(const std::string& what) {
  std::cerr << "fbcrelocate: " << what << "\n";
  std::exit(1);
}

std::string trim_left(const std::string& s) {
  size_t i = s.find_first_not_of(" \t");
  return i == std::string::npos ? std::string() : s.substr(i);
}

// Section that a directive line switches to, or "" when it switches none.
std::string section_of(const std::string& line) {
  std::string t = trim_left(line);
  if (t.rfind(".section", 0) == 0) {
    std::istringstream in(t.substr(8));
    std::string name;
    in >> name;
    // Reading stops at a blank, not at a comma, so `.section .dbgstr,"",@progbits` first yields
    // the whole operand, which is cut here to .dbgstr.
    size_t comma = name.find(',');
    if (comma != std::string::npos) name.resize(comma);
    return name;
  }
  for (const char* s : {".text", ".data", ".bss"}) {
    std::string d = s;
    // The name must stand alone or be followed by a blank, so that .data1 is not taken for .data.
    if (t == d || t.rfind(d + " ", 0) == 0 || t.rfind(d + "\t", 0) == 0) return d;
  }
  return "";
}

// Decodes the quoted operand of an .ascii directive (gas escapes).
bool decode_ascii(const std::string& t, std::string& out) {
  size_t q = t.find('"');
  if (q == std::string::npos) return false;
  out.clear();
  size_t i = q + 1;
  // Escapes are consumed inside the body, so an escaped quote never reaches this test and only the
  // closing one ends the loop.
  for (; i < t.size() && t[i] != '"'; i++) {
    char c = t[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= t.size()) return false;
    c = t[i];
    if (c >= '0' && c <= '7') {
      // Takes at most three octal digits, so \1012 is 'A' followed by '2'. The inner loop stops
      // one past the last digit, hence the step back before the outer loop advances.
      int v = 0, n = 0;
      while (n < 3 && i < t.size() && t[i] >= '0' && t[i] <= '7') v = v * 8 + (t[i++] - '0'), n++;
      i--;
      out += static_cast<char>(v);
    } else if (c == 'x') {
      int v = 0;
      // Takes as many hex digits as follow and keeps the low byte: \x141 gives 0x41. Looking one
      // ahead leaves i on the last digit, so no step back is needed.
      while (i + 1 < t.size() && std::isxdigit(static_cast<unsigned char>(t[i + 1])))
        v = v * 16 + std::stoi(std::string(1, t[++i]), nullptr, 16);
      out += static_cast<char>(v & 0xFF);
    } else if (c == 'n') out += '\n';
    else if (c == 't') out += '\t';
    else if (c == 'r') out += '\r';
    else if (c == 'b') out += '\b';
    else if (c == 'f') out += '\f';
    else out += c;
  }
  if (i >= t.size()) return false;
  // Only blanks or a comment may follow the closing quote; a second operand is refused because its
  // bytes would be missing from the offsets.
  return trim_left(t.substr(i + 1)).empty() || trim_left(t.substr(i + 1))[0] == '#';
}

std::string encode_ascii(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      // Always three digits, so that a digit after the byte is not read as part of the escape:
      // byte 1 followed by '2' becomes \0012.
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out;
}

// start and len keep describing the old layout even for a rewritten string, because the offsets in
// the records refer to that layout.
struct Str {
  int64_t start;  // offset in the unit's string part
  int64_t len;    // NUL included
  int64_t delta;  // change of length
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) fail("usage: fbcrelocate <in.asm> <out.asm> <old-dir> <new-dir>");
  const std::string olddir = argv[3], newdir = argv[4];
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) fail(std::string("cannot read ") + argv[1]);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);

  // The strings: one per directive, each ending with its NUL.
  std::vector<Str> strs;
  int64_t at = 0, shifted = 0;
  std::string sec;
  for (std::string& line : lines) {
    std::string s = section_of(line);
    if (!s.empty()) {
      sec = s;
      continue;
    }
    if (sec != ".dbgstr") continue;
    std::string t = trim_left(line);
    if (t.empty() || t[0] == '#') continue;
    if (t == ".byte 0") {
      strs.push_back({at, 1, 0});
      at += 1;
      continue;
    }
    std::string text;
    // The first NUL must also be the last byte, which makes each directive exactly one string.
    // Empty text needs its own test: find would return npos, and size() - 1 wraps to the same
    // value.
    if (t.rfind(".ascii", 0) != 0 || !decode_ascii(t, text) || text.empty() ||
        text.find('\0') != text.size() - 1)
      fail("unexpected string line: " + line);
    Str st{at, static_cast<int64_t>(text.size()), 0};
    if (text.compare(0, olddir.size(), olddir) == 0) {
      std::string moved = newdir + text.substr(olddir.size());
      // Both lengths include the NUL. For /a/src -> /b, "/a/src/x.bas" goes from 13 to 9, a delta
      // of -4.
      st.delta = static_cast<int64_t>(moved.size()) - st.len;
      std::string indent = line.substr(0, line.find_first_not_of(" \t"));
      // The NUL is taken off before encoding and written back as the literal \0 that ends the
      // directive.
      moved.pop_back();
      line = indent + ".ascii \"" + encode_ascii(moved) + "\\0\"";
      shifted++;
    }
    strs.push_back(st);
    at += st.len;
  }
  if (shifted == 0) fail("no string names " + olddir);

  // Adds up the changes of the strings that start before the offset; strs is in ascending order,
  // so the first later one ends the search. With a one-byte string at 0 and a 13-byte one at 1
  // that shrinks by 4, offset 1 stays 1 and 14 becomes 10, while 5 fails because its text may have
  // changed.
  auto relocate = [&](int64_t off) {
    int64_t moved = off;
    for (const Str& s : strs) {
      if (s.start >= off) break;
      if (s.delta != 0 && off < s.start + s.len) fail("a record points inside a rewritten string");
      moved += s.delta;
    }
    return moved;
  };

  // The records: 16 bytes, two quads each; the first holds the string offset
  // in its low 32 bits.
  sec.clear();
  int64_t quad = 0;
  for (std::string& line : lines) {
    std::string s = section_of(line);
    if (!s.empty()) {
      sec = s;
      continue;
    }
    if (sec != ".dbgdat") continue;
    std::string t = trim_left(line);
    if (t.empty() || t[0] == '#') continue;
    if (t.rfind(".quad", 0) != 0) fail("unexpected record line: " + line);
    // Even counts are the first quad of a record, odd ones its value, which is left alone. The
    // count runs on over the whole section, so every .quad there must pass through here.
    if (quad++ % 2 != 0) continue;
    std::string operand = trim_left(t.substr(5));
    size_t end = operand.find_first_of(" \t#");
    std::string num = operand.substr(0, end);
    // Two operands on one line would upset the pairing of quads.
    if (num.find(',') != std::string::npos) fail("unexpected record line: " + line);
    uint64_t word = std::stoull(num, nullptr, 0);
    int64_t strx = static_cast<int32_t>(word & 0xFFFFFFFFu);
    int64_t moved = relocate(strx);
    // Keeps the original text of a line whose offset does not change.
    if (moved == strx) continue;
    // Only the low half is replaced, and the code and desc above it are kept: 0x240000000E with
    // offset 14 moved to 10 becomes 0x240000000A.
    word = (word & ~uint64_t{0xFFFFFFFFu}) | (static_cast<uint64_t>(moved) & 0xFFFFFFFFu);
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%llX", static_cast<unsigned long long>(word));
    std::string indent = line.substr(0, line.find_first_not_of(" \t"));
    std::string rest;
    size_t hash = t.find('#');
    if (hash != std::string::npos) {
      // The comment lists code, desc and string offset.
      std::istringstream c(t.substr(hash + 1));
      std::string code, desc;
      c >> code >> desc;
      rest = " # " + code + " " + desc + " " + std::to_string(moved);
    }
    line = indent + ".quad " + hex + rest;
  }

  // Written under a temporary name and renamed at the end, so that a failed write does not replace
  // an existing output file. The inner block closes the stream before the rename.
  std::string tmp = std::string(argv[2]) + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    for (const std::string& l : lines) out << l << "\n";
    if (!out) fail("cannot write " + tmp);
  }
  if (std::rename(tmp.c_str(), argv[2]) != 0) fail(std::string("cannot write ") + argv[2]);
  return 0;
}
