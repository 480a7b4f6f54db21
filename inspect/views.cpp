/*
 * Fills the read-only editor 331 with text gathered from the program under test or from the
 * debugger's tables, and brings up its window. STRING_SH resolves the tree selection through
 * VARFIND to an address and reads characters there, narrow or wide, up to STRINGSHMAX. SHOW_REGS
 * and DLL_LIST format tables and end in the same Show call, while ENUM_LIST returns its text to
 * the caller.
 */
#include "inspect/views.h"

#include <cstring>
#include <vector>

#include "control/channel.h"
#include "debuginfo/tables.h"
#include "inspect/format.h"
#include "inspect/varfind.h"
#include "kit/kit.h"
#include "ui/mainwin.h"

namespace {

constexpr int64_t EDITOR = 331;

void Show(const std::string& text) {
  READONLYEDITOR(EDITOR, 0);
  SETGADGETTEXT(EDITOR, text);
  READONLYEDITOR(EDITOR, 1);
  HIDEWINDOW(HEDITORBX, 0);
}

std::string Hex(uint64_t v) {
  char b[24];
  std::snprintf(b, sizeof b, "%llX", static_cast<unsigned long long>(v));
  return b;
}

// U+20AC, for example, takes the three-byte branch and becomes E2 82 AC. Values from 0x110000 up
// are outside Unicode and turn into a question mark.
void Utf8(std::string& s, uint32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x110000) {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += '?';
  }
}

// Wide characters (a WString holds the platform's 32-bit wchar_t) up to a
// 0 or the limit, read in blocks.
std::string WideText(uint64_t a) {
  std::string s;
  constexpr int32_t BLOCK = 4096;
  uint32_t buf[BLOCK / 4];
  int64_t count = 0;
  for (uint64_t at = a; count < STRINGSHMAX; at += BLOCK) {
    int32_t readable = 0;
    MEM_READ(at, buf, BLOCK, &readable);
    for (int32_t i = 0; i < readable / 4 && count < STRINGSHMAX; ++i, ++count) {
      if (buf[i] == 0) return s;
      Utf8(s, buf[i]);
    }
    // A short read means that readable memory ends here; the whole characters before that point
    // have already been taken.
    if (readable < BLOCK) break;
  }
  return s;
}

}  // namespace

void STRING_SH(int64_t id) {
  if (VAR_FIND2(GADGETID(id)) == -1) return;
  const int64_t t = VARFIND.type;
  if (t != TYPEZSTRING && t != TYPESTRING && t != TYPEFSTRING && t != TYPEUSHORT) {
    MESSBOX("Show string error", "Select only a string variable", 0);
    return;
  }
  TMEMHOLD hold;
  uint64_t a = VARFIND.adr;
  if (VARFIND.ptrlevel >= 1) a = MEM_WORD(a);
  if (VARFIND.ptrlevel == 2) a = MEM_WORD(a);
  std::string text;
  if (t == TYPEUSHORT) {
    text = WideText(a);
  } else {
    // A variable-length string's address is that of its descriptor, whose first word points to the
    // characters. It is 0 for an empty string, which the probe below skips.
    if (t == TYPESTRING) a = MEM_WORD(a);
    // The readable length, probed from the longest down.
    int64_t n = 0;
    // Tries 52000, 26000, 13000 and so on; the first distance with four readable bytes becomes the
    // limit of the read.
    for (int64_t d = STRINGSHMAX; d > 0; d /= 2) {
      uint32_t probe = 0;
      if (a != 0 && MEM_READ(a + static_cast<uint64_t>(d), &probe, 4) == 1) {
        n = d;
        break;
      }
    }
    std::vector<char> buf(static_cast<size_t>(STRINGSHMAX + 5), 0);
    int32_t readable = 0;
    if (n > 0) MEM_READ(a, buf.data(), static_cast<int32_t>(n), &readable);
    text.assign(buf.data(), strnlen(buf.data(), static_cast<size_t>(readable)));
  }
  Show(text);
  SETWINDOWTEXT(HEDITORBX, VARFIND.name);
}

void SHOW_REGS() {
  // REGS is filled by this order, so it has to succeed before the table below is built.
  if (!EXEC_ORDER(KPT_GETREGS)) return;
  const int32_t cur = THREADCUR.load();
  const int32_t id = cur >= 0 && cur <= THREADMAX ? THREAD[cur].id : 0;
  std::string s = "Current Thread Id=" + std::to_string(id) + " / " + Hex(static_cast<uint32_t>(id)) + "\r";
  const struct {
    const char* name;
    uint64_t value;
  } regs[] = {{"Rax=", REGS.rax}, {"Rcx=", REGS.rcx}, {"Rdx=", REGS.rdx}, {"Rbx=", REGS.rbx},
              {"Rsp=", REGS.rsp}, {"Rbp=", REGS.rbp}, {"Rsi=", REGS.rsi}, {"R8 =", REGS.r8},
              {"R9 =", REGS.r9},  {"R10=", REGS.r10}, {"R11=", REGS.r11}, {"R12=", REGS.r12},
              {"R13=", REGS.r13}, {"R14=", REGS.r14}, {"R15=", REGS.r15}, {"Rip=", REGS.rip}};
  for (const auto& r : regs) {
    std::string dec = std::to_string(r.value);
    // Twenty digits hold the largest 64-bit value, which keeps the hexadecimal column aligned.
    if (dec.size() < 20) dec.append(20 - dec.size(), ' ');
    s += std::string("\r") + r.name + dec + "  " + "/ " + Hex(r.value);
  }
  s += "\r\r";
  Show(s);
}

void DLL_LIST() {
  std::string s;
  for (int64_t i = 1; i <= DLLNB && i <= DLLMAX; ++i) {
    s += DLLDATA[i].name;
    if (DLLDATA[i].handle == 0) s += "  Currently not used";
    s += "\r\n";
  }
  Show(s);
}

std::string ENUM_LIST() {
  std::string s;
  for (int64_t t = 1; t <= UDTMAX && t <= TYPEMAX; ++t) {
    // An enumeration is recognised by an enumidx equal to its own index; its components keep the
    // enumerator's value in the type field.
    if (UDT[t].enumidx != t) continue;
    s += UDT[t].name + "\r";
    for (int64_t q = std::max<int64_t>(UDT[t].firstcomp, 1); q <= UDT[t].lastcomp && q <= CUDTMAX; ++q)
      s += CUDT[q].name + "=" + std::to_string(CUDT[q].type) + "\r";
  }
  return s;
}
