// FreeBASIC keyword lexing and the display form of source bytes.
#include <cstring>

#include "sview/svmodel.h"

namespace {

// Finds keyword ranges in FreeBASIC source and turns source bytes into UTF-8 for display, keeping
// no state between calls. SV_LEXKEYWORDS makes one forward pass over the text, stepping over
// comments, strings and numbers and looking up each remaining word in the list that splitwords
// prepared. The display functions share one walk: utf8len accepts a whole character, or else a
// single byte is replaced through cp1252 and encode. SV_SRC2DISP and SV_DISP2SRC must count
// exactly the widths that SV_DISPLAYTEXT writes, or positions drift from the shown text.
bool identstart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool identchar(unsigned char c) { return identstart(c) || (c >= '0' && c <= '9'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::vector<std::string> splitwords(const std::string& words) {
  std::vector<std::string> out;
  std::string w;
  // The added blank ends the last word too, so no push is needed after the loop.
  for (char c : words + " ") {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!w.empty()) out.push_back(w);
      w.clear();
    } else {
      w += lower(c);
    }
  }
  return out;
}

// Folds only the text side: the set must already be lower case, as splitwords leaves it.
bool isword(const std::vector<std::string>& set, const char* s, size_t n) {
  for (const auto& w : set) {
    if (w.size() != n) continue;
    size_t i = 0;
    while (i < n && lower(s[i]) == w[i]) i++;
    if (i == n) return true;
  }
  return false;
}

bool cont(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the valid UTF-8 character at s, 0 when the byte there stands
// alone. The paragraph separator counts as invalid: it would break a line.
size_t utf8len(const unsigned char* s, size_t n) {
  unsigned char c = s[0];
  if (c < 0x80) return 1;
  // C0 and C1 are left out as lead bytes because they could only start overlong forms.
  if (c >= 0xC2 && c <= 0xDF) return n >= 2 && cont(s[1]) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (n < 3 || !cont(s[1]) || !cont(s[2])) return 0;
    // E0 needs a second byte from A0 up, or the form is overlong; ED with one above 9F would
    // encode a surrogate.
    if (c == 0xE0 && s[1] < 0xA0) return 0;
    if (c == 0xED && s[1] > 0x9F) return 0;
    // Refused here, E2 80 A9 is then taken byte by byte and shown as three characters of 2, 3 and
    // 2 bytes.
    if (c == 0xE2 && s[1] == 0x80 && s[2] == 0xA9) return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (n < 4 || !cont(s[1]) || !cont(s[2]) || !cont(s[3])) return 0;
    // The same limits for four bytes: no overlong forms, and nothing above U+10FFFF.
    if (c == 0xF0 && s[1] < 0x90) return 0;
    if (c == 0xF4 && s[1] > 0x8F) return 0;
    return 4;
  }
  return 0;
}

// The character a lone byte stands for (Windows-1252; its five unused
// codes become the replacement character).
uint32_t cp1252(unsigned char b) {
  static const uint16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  if (b >= 0x80 && b < 0xA0) return high[b - 0x80];
  return b;
}

// Three bytes are enough because cp1252 gives at most 0xFFFD; no 0 byte is added.
size_t encode(uint32_t u, char* out) {
  if (u < 0x80) {
    out[0] = static_cast<char>(u);
    return 1;
  }
  if (u < 0x800) {
    out[0] = static_cast<char>(0xC0 | (u >> 6));
    out[1] = static_cast<char>(0x80 | (u & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (u >> 12));
  out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (u & 0x3F));
  return 3;
}

// Valid only for bytes from 0x80 up. ASCII never gets here, since utf8len returns 1 for it.
size_t displen(unsigned char b) { return cp1252(b) < 0x800 ? 2 : 3; }

}  // namespace

std::vector<std::pair<int64_t, int64_t>> SV_LEXKEYWORDS(const std::string& text, const std::string& words) {
  std::vector<std::pair<int64_t, int64_t>> out;
  std::vector<std::string> set = splitwords(words);
  if (set.empty()) return out;
  const char* s = text.data();
  size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\'') {  // comment to the line end
      while (i < n && s[i] != '\n' && s[i] != '\r') i++;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '\'') {  // block comment
      const char* e = nullptr;
      // Starts after both opening characters, so "/'/" does not close itself; without a closing
      // pair the comment runs to the end of the text.
      for (size_t k = i + 2; k + 1 < n; k++) {
        if (s[k] == '\'' && s[k + 1] == '/') {
          e = s + k + 2;
          break;
        }
      }
      i = e ? static_cast<size_t>(e - s) : n;
    } else if (c == '"') {  // string; "" stands for a quote
      i++;
      // Stopping at the line end keeps an unclosed string from swallowing the lines below.
      while (i < n && s[i] != '\n' && s[i] != '\r') {
        if (s[i] == '"') {
          if (i + 1 < n && s[i + 1] == '"') {
            i += 2;
            continue;
          }
          i++;
          break;
        }
        i++;
      }
    } else if (identstart(c)) {
      size_t b = i;
      while (i < n && identchar(static_cast<unsigned char>(s[i]))) i++;
      // Tested before the keyword set, so REM yields no range even when listed.
      if (i - b == 3 && isword({"rem"}, s + b, 3) && (i >= n || !identchar(static_cast<unsigned char>(s[i])))) {
        while (i < n && s[i] != '\n' && s[i] != '\r') i++;
      } else if (isword(set, s + b, i - b)) {
        // The scan only moves forward, so ranges come out sorted and never overlap.
        out.push_back({static_cast<int64_t>(b), static_cast<int64_t>(i)});
      }
    } else if (c >= '0' && c <= '9') {
      while (i < n && identchar(static_cast<unsigned char>(s[i]))) i++;
    } else {
      i++;
    }
  }
  return out;
}

bool SV_ISDISPLAYCLEAN(const char* s, size_t len) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  size_t i = 0;
  while (i < len) {
    if (p[i] < 0x80) {
      i++;
      continue;
    }
    size_t k = utf8len(p + i, len - i);
    if (k == 0) return false;
    i += k;
  }
  return true;
}

std::string SV_DISPLAYTEXT(const char* s, size_t len) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  std::string out;
  out.reserve(len + len / 8);
  size_t i = 0;
  while (i < len) {
    size_t run = i;
    while (run < len && p[run] < 0x80) run++;
    out.append(s + i, run - i);
    i = run;
    if (i >= len) break;
    // A character cut off by len counts as lone bytes, so the caller should cut between
    // characters.
    size_t k = utf8len(p + i, len - i);
    if (k > 0) {
      out.append(s + i, k);
      i += k;
    } else {
      char buf[4];
      out.append(buf, encode(cp1252(p[i]), buf));
      i++;
    }
  }
  return out;
}

// For the bytes 'a', 0x80, 'b', offset 2 gives 1 + 3 = 4, as 0x80 is shown as the three-byte euro
// sign. An offset past len gives the full display width.
int64_t SV_SRC2DISP(const char* line, int64_t len, int64_t off) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(line);
  int64_t i = 0;
  int64_t d = 0;
  while (i < len) {
    size_t k = utf8len(p + i, static_cast<size_t>(len - i));
    int64_t step = k ? static_cast<int64_t>(k) : 1;
    if (i + step > off) break;
    d += k ? static_cast<int64_t>(k) : static_cast<int64_t>(displen(p[i]));
    i += step;
  }
  return d;
}

int64_t SV_DISP2SRC(const char* line, int64_t len, int64_t dispoff) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(line);
  int64_t i = 0;
  int64_t d = 0;
  while (i < len) {
    size_t k = utf8len(p + i, static_cast<size_t>(len - i));
    int64_t dstep = k ? static_cast<int64_t>(k) : static_cast<int64_t>(displen(p[i]));
    if (d + dstep > dispoff) break;
    d += dstep;
    i += k ? static_cast<int64_t>(k) : 1;
  }
  return i;
}
