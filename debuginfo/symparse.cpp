/*
 * Turns the symbol strings of debugging records into rows of the VRB, UDT, CUDT and ARR tables.
 * PARSE_VAR filters a string and sends it by its marks to the type, enumeration, dynamic-array or
 * plain-variable path. For a variable, PARSE_SCOPE must run first: it takes the row and aims
 * VRBPTR at it, and PARSE_VAR2 then decodes the type reference into that row. Fields go the same
 * way through CUDT(CUDTNB). The duplicate checks give a row back by lowering its counter, with
 * hash indexes used for long ranges while a load runs.
 */
#include "debuginfo/symparse.h"

#include <cmath>
#include <cstdlib>

#include "control/closing.h"
#include "debuginfo/reader.h"
#include "debuginfo/loadhelp.h"
#include "debuginfo/tables.h"
#include "kit/kit.h"

int64_t DEFAULTTYPE = 0;
int64_t* VRBPTR = &VRBLOC;
int64_t UDTIDX = 0;

namespace {

using sv = std::string_view;
constexpr size_t NPOS = sv::npos;

// Highest UDT row any load wrote.
int64_t UDTWRITTEN = 0;

// The indexes beside the linear lookups, used while a load runs (between
// SYM_INDEX_START and SYM_INDEX_STOP, when nothing else writes the tables).
// Below INDEXMIN rows a lookup stays linear.
constexpr int64_t INDEXMIN = 48;
// Outside a load other code may write the tables, which would leave the indexes stale, so the
// lookups consult them only while this is true.
bool INDEXING = false;

// Locals of the current procedure, rows LOCFROM .. LOCUPTO - 1, by address
// and name.
TROWHASH LOCIDX;
// -1 equals no real range start (those are 3001 or more), so the next indexed lookup files its
// range afresh.
int64_t LOCFROM = -1;
int64_t LOCUPTO = 0;

// Globals 1 .. GBLUPTO - 1 by address.
TROWHASH GBLIDX;
// The next global row to file; rows are filed late, by the lookup that needs them, when their
// address is final.
int64_t GBLUPTO = 1;

// Every UDT row stored as an enumeration, by name.
TROWHASH ENUMIDX;

// The address seeds the hash of the name, so equal names at different addresses, common among
// locals, spread over different slots.
uint64_t LocalKey(const TVRB& v) { return TROWHASH::Of(v.name, TROWHASH::Mix(static_cast<uint64_t>(v.adr))); }
uint64_t AdrKey(int64_t adr) { return TROWHASH::Mix(static_cast<uint64_t>(adr) ^ 0x9e3779b97f4a7c15ull); }

bool Has(sv s, sv t) { return s.find(t) != NPOS; }
bool Starts(sv s, sv t) {
  if (s.size() < t.size()) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    if (s[i] != t[i]) return false;
  }
  return true;
}

// substr throws when the position lies past the end; a string cut short gives an empty view here
// and so reads as 0.
sv From(sv s, size_t pos) { return pos < s.size() ? s.substr(pos) : sv(); }

TVRB& CurVrb() { return VRB[*VRBPTR]; }

// The mark outlives LOAD_RESET, which sets UDTMAX back to 0; UDT_CLEAR_STALE needs it to know how
// far old rows reach.
void NoteUdt(int64_t row) {
  if (row > UDTWRITTEN) UDTWRITTEN = row;
}

// A type whose name begins with "FBARRAY" is an array descriptor: the element
// comes from its first field, one pointer level less.
bool Descriptor(int64_t type, int64_t& eltype, int32_t& elptr) {
  // Basic types and the bitfield mark have no fields to look at, and a row not yet defined has
  // firstcomp 0. On false the two outputs stay unset, so callers read them only after true.
  if (type <= TYPEBASICLAST || type >= KBITFIELD) return false;
  const TUDT& u = UDT[type];
  if (!Starts(u.name, "FBARRAY")) return false;
  if (u.firstcomp < 1 || u.firstcomp > CUDTNB) return false;
  eltype = CUDT[u.firstcomp].type;
  elptr = CUDT[u.firstcomp].ptrlevel - 1;
  return true;
}

// The pointer-level code of a type text holding n "*" and a procedure mark
// "=f"/"=F" at `f`: a Sub when the number after it is 7.
int32_t ProcPointer(sv text, size_t f, int64_t n) {
  // Skips the two characters of the mark. In "20=*21=f7" n is 1 and the number is 7, giving 201;
  // any other number there gives 221.
  int64_t ret = VAL_INT(From(text, f + 2));
  return static_cast<int32_t>(n + (ret == TYPEVOID ? KPTRSUB : KPTRFUNC));
}

int64_t Count(sv s, char c) {
  int64_t n = 0;
  for (char ch : s) n += ch == c;
  return n;
}

}  // namespace

int64_t VAL_INT(sv text) {
  size_t i = 0;
  bool neg = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    neg = text[i] == '-';
    ++i;
  }
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Once v has 18 digits further ones are read over: the largest value multiplied is
    // 99999999999999999, so the result stays below 10^18 and can't overflow.
    if (v < 100000000000000000) v = v * 10 + (text[i] - '0');
  }
  return neg ? -v : v;
}

int64_t VAL_ROUND(sv text) {
  // strtod needs a terminated string, which a view doesn't promise, so at most 63 characters are
  // copied.
  char buf[64];
  size_t n = text.size() < sizeof buf - 1 ? text.size() : sizeof buf - 1;
  text.copy(buf, n);
  buf[n] = '\0';
  // Only a plain decimal number is taken (no hexadecimal, no infinity).
  size_t k = 0;
  if (k < n && (buf[k] == '-' || buf[k] == '+')) ++k;
  if (k >= n || !((buf[k] >= '0' && buf[k] <= '9') || buf[k] == '.')) return 0;
  double d = std::strtod(buf, nullptr);
  // Casting a double outside the int64_t range is undefined, so such numbers read as 0.
  if (!(d > -9.0e18 && d < 9.0e18)) return 0;
  // In the default rounding mode a tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  return static_cast<int64_t>(std::nearbyint(d));
}

// The test for 15 comes first because row 15 of UDT is another type. With UDTCPT at 100, number 9
// stays 9 and number 18 becomes 118.
int64_t TYPE_CODE(int64_t number) {
  if (number == 15) return TYPEBOOLEAN;
  if (number > TYPEBASICLAST) number += UDTCPT;
  // A shifted number of 80000 or more would otherwise be taken for the bitfield mark or index past
  // UDT.
  if (number < 0 || number >= KBITFIELD) return TYPEUNKNOWN;
  return number;
}

// With UDTMAX 40 and rows written up to 90, this clears rows 41 to 90 and lowers the mark to 40.
// Rows 0 to 17 are kept even when UDTMAX is 0.
void UDT_CLEAR_STALE() {
  int64_t from = UDTMAX + 1 > TYPEBASICLAST + 1 ? UDTMAX + 1 : TYPEBASICLAST + 1;
  for (int64_t i = from; i <= UDTWRITTEN && i < TYPEMAX; ++i) UDT[i] = TUDT();
  if (UDTWRITTEN >= from) UDTWRITTEN = from - 1;
}

void SYM_INDEX_START() {
  INDEXING = true;
  LOCIDX.Clear();
  LOCFROM = -1;
  LOCUPTO = 0;
  GBLIDX.Clear();
  GBLUPTO = 1;
  ENUMIDX.Clear();
  // PARSE_ENUM files a row only while indexing is on, so enumerations already in the table must be
  // filed here to be found as twins.
  for (int64_t i = 1; i <= UDTMAX && i < TYPEMAX; ++i) {
    if (UDT[i].enumidx != 0) ENUMIDX.Add(TROWHASH::Of(UDT[i].name), i);
  }
}

void SYM_INDEX_STOP() { INDEXING = false; }

void LOCAL_INDEX_RESET() { LOCFROM = -1; }

int COMMON_EXIST(int64_t adr) {
  if (INDEXING && VRBGBL >= INDEXMIN && VRBGBL <= GBLMAX) {
    // Fewer globals than were filed means that rows were given back or the table restarted; the
    // index can't drop single rows, so it is built anew.
    if (VRBGBL < GBLUPTO - 1) {
      GBLIDX.Clear();
      GBLUPTO = 1;
    }
    for (; GBLUPTO <= VRBGBL; ++GBLUPTO) GBLIDX.Add(AdrKey(VRB[GBLUPTO].adr), GBLUPTO);
    // Different addresses may share a hash, so the row itself decides.
    bool found = GBLIDX.Each(AdrKey(adr), [&](int64_t i) { return i <= VRBGBL && VRB[i].adr == adr; });
    return found ? -1 : 0;
  }
  for (int64_t i = 1; i <= VRBGBL; ++i) {
    if (VRB[i].adr == adr) return -1;
  }
  return 0;
}

// Expects PARSE_SCOPE to have just stored row VRBLOC and the caller to have set its name. Another
// local counts as the same only when both address and name agree.
int LOCAL_EXIST() {
  int64_t from = PROC[PROCNB].firstlocal;
  if (from <= GBLMAX) from = GBLMAX + 1;
  const TVRB& nw = VRB[VRBLOC];
  // PARSE_SCOPE set this bound to VRBLOC + 1, so minus 2 is the row before the new one: for new
  // row 3010 the bound is 3011 and the search ends at 3009. Without this the row would find
  // itself.
  int64_t to = PROC[PROCNB + 1].firstlocal - 2;
  bool found = false;
  if (INDEXING && to - from >= INDEXMIN && to < VRBLOC) {
    // Another procedure's range, or rows filed beyond the present end, make the filed rows
    // useless; otherwise only the rows added since the last lookup are filed.
    if (from != LOCFROM || LOCUPTO > to + 1) {
      LOCIDX.Clear();
      LOCFROM = from;
      LOCUPTO = from;
    }
    for (; LOCUPTO <= to; ++LOCUPTO) LOCIDX.Add(LocalKey(VRB[LOCUPTO]), LOCUPTO);
    found = LOCIDX.Each(LocalKey(nw), [&](int64_t i) {
      return i >= from && i <= to && VRB[i].adr == nw.adr && VRB[i].name == nw.name;
    });
  } else {
    for (int64_t i = from; i <= to; ++i) {
      if (VRB[i].adr == nw.adr && VRB[i].name == nw.name) {
        found = true;
        break;
      }
    }
  }
  if (found) {
    // Both counters move back together, undoing PARSE_SCOPE; the end of the procedure's range must
    // stay one past VRBLOC.
    --VRBLOC;
    --PROC[PROCNB + 1].firstlocal;
    return -1;
  }
  return 0;
}

// Takes the row, resets it and points VRBPTR at it, which CurVrb and PARSE_VAR2 then follow. Any
// letter not listed, normally the first digit of the type number, means a plain local.
int PARSE_SCOPE(char letter, int64_t value, int64_t base) {
  if (letter == 'S' || letter == 'G') {
    // The check precedes the allocation, so a common variable already known takes no row and
    // leaves VRBPTR alone.
    if (letter == 'G' && COMMON_EXIST(value) == -1) return 0;
    if (VRBGBL >= GBLMAX) HARD_CLOSING("Init Globals reached limit 3000");
    ++VRBGBL;
    // Counters are reset between programs but rows are not, so old contents must go before the new
    // fields are set.
    VRB[VRBGBL] = TVRB();
    VRB[VRBGBL].adr = value;
    VRBPTR = &VRBGBL;
    if (letter == 'S') {
      VRB[VRBGBL].storage = SKSHARED;
      // A shared variable's value is relative to `base`; a common one's is kept as it came.
      VRB[VRBGBL].adr = base + value;
    } else {
      VRB[VRBGBL].storage = SKCOMMON;
    }
    return 2;
  }
  if (VRBLOC >= VRBMAX) HARD_CLOSING("Init locals reached limit=17000");
  ++VRBLOC;
  VRB[VRBLOC] = TVRB();
  VRB[VRBLOC].adr = value;
  VRBPTR = &VRBLOC;
  // The row after the current procedure carries the end of its locals, which LOCAL_EXIST reads.
  PROC[PROCNB + 1].firstlocal = VRBLOC + 1;
  switch (letter) {
    case 'V': VRB[VRBLOC].storage = SKSTATIC; return 2;
    case 'v': VRB[VRBLOC].storage = SKBYREF; return 2;
    case 'p': VRB[VRBLOC].storage = SKBYVAL; return 2;
    default: VRB[VRBLOC].storage = SKLOCAL; return 1;
  }
}

// In "20=ar1;1;10;9" with start at the "a", the bounds read are 1 and 10 and the result is the
// position of "9", the element type. Each further "ar" after the bounds starts another dimension.
size_t PARSE_ARRAY(sv text, size_t start, int mode) {
  if (ARRNB >= ARRMAX) HARD_CLOSING("Max array reached limit=1500");
  ++ARRNB;
  TARR& a = ARR[ARRNB];
  a = TARR();
  int64_t count = 0;
  size_t pos = start;
  // With "=r(" in the text a range description stands before the bounds, and they begin after the
  // first ";;" instead of the first ";".
  sv delim = Has(text, "=r(") ? sv(";;") : sv(";");
  while (pos < text.size() && text.find("ar", pos) != NPOS) {
    size_t d = text.find(delim, pos);
    if (d == NPOS) {
      // A dimension without its separator is not counted, and the caller gets the end of the text.
      pos = text.size();
      break;
    }
    pos = d + delim.size();
    size_t e = text.find(';', pos);
    int64_t lo = VAL_ROUND(text.substr(pos, e == NPOS ? NPOS : e - pos));
    pos = e == NPOS ? text.size() : e + 1;
    e = text.find(';', pos);
    int64_t hi = VAL_ROUND(From(text, pos).substr(0, e == NPOS ? NPOS : e - pos));
    pos = e == NPOS ? text.size() : e + 1;
    // A row holds six dimensions; further ones are read over.
    if (count < ARRDIMMAX) {
      a.dim[count].lbound = lo;
      a.dim[count].ubound = hi;
    }
    ++count;
  }
  a.nbdim = count < ARRDIMMAX ? count : ARRDIMMAX;
  // The row linked here must already be allocated: the last CUDT row, or the one VRBPTR names.
  if (mode == 0) {
    CUDT[CUDTNB].arr = ARRNB;
  } else {
    CurVrb().arr = ARRNB;
  }
  return pos;
}

// The pointer level is the number of "*" and the type is the number after the last "=".
// "25=*24=*9" thus gives level 2 and type 9, Integer.
void PARSE_VAR2(sv text, int mode) {
  int64_t type = 0;
  int32_t ptr = 0;
  int64_t arr = 0;
  if (qload::Find(text, '=') == NPOS) {
    type = TYPE_CODE(VAL_INT(text.substr(0, 9)));
  } else {
    size_t pos = 0;
    size_t ar = text.find("=ar1");
    if (ar != NPOS) {
      // Dimensions are consumed first, so the "=" and "*" searched below belong to the element
      // type.
      pos = PARSE_ARRAY(text, ar + 1, mode);
      arr = ARRNB;
    }
    sv rest = From(text, pos);
    int64_t n = Count(rest, '*');
    size_t eq = rest.rfind('=');
    size_t e = eq == NPOS ? 0 : eq + 1;
    if (n > 0) {
      size_t f = rest.find("=f");
      if (f != NPOS) {
        ptr = ProcPointer(rest, f, n);
      } else {
        ptr = static_cast<int32_t>(n);
        // Steps over the "*" right after the last "=", since VAL_INT would read 0 from it.
        if (e < rest.size() && rest[e] == '*') ++e;
      }
    }
    type = TYPE_CODE(VAL_INT(From(rest, e)));
  }
  if (mode == 0) {
    TCUDT& c = CUDT[CUDTNB];
    c.type = type;
    c.ptrlevel = ptr;
    c.arr = arr;
  } else {
    TVRB& v = CurVrb();
    v.type = type;
    v.ptrlevel = ptr;
    // Writes the array link again, so a caller that wants -1 for a dynamic array must set it after
    // this call.
    v.arr = arr;
  }
}

void PARSE_RETVAL(int64_t p, sv text) {
  // One pass: the "*" count, the last "=", the first "=f" and "=F".
  int64_t n = 0;
  size_t eq = NPOS, fl = NPOS, fu = NPOS;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '*') {
      ++n;
    } else if (c == '=') {
      eq = i;
      // The zero character stands in for a missing neighbour when "=" ends the text.
      char d = i + 1 < text.size() ? text[i + 1] : '\0';
      if (d == 'f' && fl == NPOS) fl = i;
      if (d == 'F' && fu == NPOS) fu = i;
    }
  }
  size_t e = eq == NPOS ? 0 : eq + 1;
  TPROC& pr = PROC[p];
  if (n > 0) {
    // The lower-case mark wins wherever both occur; PARSE_VAR2 knows only that one.
    size_t f = fl != NPOS ? fl : fu;
    if (f != NPOS) {
      pr.retptr = ProcPointer(text, f, n);
    } else {
      pr.retptr = static_cast<int32_t>(n);
      if (e < text.size() && text[e] == '*') ++e;
    }
  } else {
    pr.retptr = 0;
  }
  pr.rettype = TYPE_CODE(VAL_INT(From(text, e)));
}

// Reads up to two length-prefixed parts. A single part, as in "_ZN4AREAE", gives "AREA." with the
// dot kept; a text without "_ZN" gives an empty name.
std::string PARSE_NAME(sv text) {
  size_t p = text.find("_ZN");
  if (p == NPOS) return "";
  p += 3;
  std::string part[2];
  for (auto& out : part) {
    if (p > text.size()) p = text.size();  // a part cut short by the string's end
    size_t d = p;
    while (d < text.size() && text[d] >= '0' && text[d] <= '9') ++d;
    int64_t len = VAL_INT(text.substr(p, d - p));
    if (d == p || len <= 0) break;
    out = std::string(From(text, d).substr(0, static_cast<size_t>(len)));
    p = d + static_cast<size_t>(len);
  }
  return part[0] + "." + part[1];
}

// In "AREA:Tt18=s16X:9,0,64;Y:9,64,64;;" the number is 18, the size 16, and the fields X and Y lie
// at bytes 0 and 8. Each field is name, type reference, bit offset and bit size.
void PARSE_UDT(sv text) {
  size_t colon = text.find(':');
  size_t eq = text.find('=');
  if (colon == NPOS || eq == NPOS) return;
  std::string name(text.substr(0, colon));
  // The number follows ":T" or, when the text holds ":Tt", starts one character later.
  size_t numstart = colon + (Has(text, ":Tt") ? 3 : 2);
  int64_t number = numstart < eq ? VAL_INT(text.substr(numstart, eq - numstart)) : 0;
  // Numbers 0..17 name basic types; a definition there would overwrite them.
  if (number <= TYPEBASICLAST) return;
  UDTIDX = number + UDTCPT;
  if (UDTIDX > UDTMAX) UDTMAX = UDTIDX;
  if (UDTMAX > TYPEMAX - 1) HARD_CLOSING("Storing UDT limit reached 80000");
  NoteUdt(UDTIDX);
  TUDT& u = UDT[UDTIDX];
  u = TUDT();
  u.name = name;
  // Such a type keeps a row with only its name: size and component range stay 0.
  if (Starts(name, "TMP$")) return;

  size_t pos = eq + 2;
  size_t sizeend = pos;
  while (sizeend < text.size() && static_cast<unsigned char>(text[sizeend]) <= '?') ++sizeend;
  u.size = VAL_INT(From(text, pos).substr(0, sizeend - pos));
  // With no field stored lastcomp ends up one below firstcomp, which marks an empty range.
  u.firstcomp = CUDTNB + 1;
  pos = sizeend;
  while (pos < text.size() && text[pos] != ';') {
    size_t c = text.find(':', pos);
    size_t k1 = c == NPOS ? NPOS : text.find(',', c);
    size_t k2 = k1 == NPOS ? NPOS : text.find(',', k1 + 1);
    size_t sc = k2 == NPOS ? NPOS : text.find(';', k2 + 1);
    if (sc == NPOS) break;  // a field cut short: the list ends here
    if (CUDTNB >= CUDTMAX) HARD_CLOSING("Storing CUDT limit reached 100000");
    // The counter must move before PARSE_VAR2 runs, because mode 0 writes to the row it names, the
    // same row as f.
    ++CUDTNB;
    TCUDT& f = CUDT[CUDTNB];
    f = TCUDT();
    f.name = std::string(text.substr(pos, c - pos));
    PARSE_VAR2(text.substr(c + 1, k1 - c - 1), 0);
    int64_t eltype;
    int32_t elptr;
    if (Descriptor(f.type, eltype, elptr)) {
      f.ptrlevel = elptr;
      f.type = eltype;
      // Set after PARSE_VAR2, and also keeps the field out of the bitfield test below, which wants
      // arr 0.
      f.arr = -1;
    }
    int64_t bitofs = VAL_INT(text.substr(k1 + 1, k2 - k1 - 1));
    int64_t bitsize = VAL_INT(text.substr(k2 + 1, sc - k2 - 1));
    f.offset = bitofs;
    // A width other than the type's full size marks a bitfield. A 3-bit field of a 4-byte type at
    // bit 35 has 3 against 32, so it gets bit position 3, width 3 and byte offset 4.
    if (f.arr == 0 && f.ptrlevel == 0 && f.type != TYPEZSTRING && f.type < KBITFIELD &&
        bitsize != 8 * UDT[f.type].size) {
      f.type = KBITFIELD;
      f.bitpos = bitofs & 7;
      f.bitwidth = bitsize;
    }
    f.offset = bitofs >> 3;
    pos = sc + 1;
  }
  u.lastcomp = CUDTNB;
}

// In "COLOR:T20=eRED:0,GREEN:1,;" the number is 20 and two CUDT rows receive the names with the
// values 0 and 1. A lone ";" ends the list.
void PARSE_ENUM(sv text) {
  size_t colon = text.find(':');
  size_t eq = text.find('=');
  if (colon == NPOS || eq == NPOS) return;
  std::string name(text.substr(0, colon));
  size_t numstart = colon + 2;
  int64_t number = numstart < eq ? VAL_INT(text.substr(numstart, eq - numstart)) : 0;
  if (number <= TYPEBASICLAST) return;
  UDTIDX = number + UDTCPT;
  if (UDTIDX > UDTMAX) UDTMAX = UDTIDX;
  if (UDTMAX > TYPEMAX - 1) HARD_CLOSING("Storing ENUM=" + name + " limit reached " + "80000");
  NoteUdt(UDTIDX);
  TUDT& u = UDT[UDTIDX];
  u = TUDT();
  u.name = name;
  // A nonzero value marks the row as an enumeration; ENUM_CHECK may replace it with the row of an
  // earlier twin.
  u.enumidx = UDTIDX;
  u.size = 8;
  if (INDEXING) ENUMIDX.Add(TROWHASH::Of(u.name), UDTIDX);
  u.firstcomp = CUDTNB + 1;
  // ENUM_CHECK returns to this count when it drops the new enumerators, so it must be saved before
  // the first is stored.
  CUDTNBSAV = CUDTNB;
  size_t pos = eq + 2;
  if (Has(text, ";")) {
    while (pos < text.size() && text[pos] != ';') {
      size_t c = text.find(':', pos);
      size_t k = c == NPOS ? NPOS : text.find(',', c);
      if (k == NPOS) break;  // an enumerator cut short: the list ends here
      if (CUDTNB >= CUDTMAX) {
        HARD_CLOSING("Storing ENUM=" + name + " limit reached " + "100000");
      }
      ++CUDTNB;
      TCUDT& m = CUDT[CUDTNB];
      m = TCUDT();
      m.name = std::string(text.substr(pos, c - pos));
      // An enumerator has no type of its own; the field holds its value.
      m.type = VAL_ROUND(text.substr(c + 1, k - c - 1));
      pos = k + 1;
    }
    u.lastcomp = CUDTNB;
    ENUM_CHECK(UDTIDX);
    return;
  }
  if (CUDTNB >= CUDTMAX) HARD_CLOSING("Storing ENUM=" + name + " limit reached " + "100000");
  ++CUDTNB;
  CUDT[CUDTNB] = TCUDT();
  // Without any ";" the list can't be read; one placeholder gives the type a valid component
  // range.
  CUDT[CUDTNB].name = "DUMMY";
  u.firstcomp = CUDTNB;
  u.lastcomp = CUDTNB;
  MESSBOX("Storing ENUM=" + name, "Data not correctly formated ", 0);
}

// Lets a repeated enumeration share the enumerators of an earlier one. Twins agree in name, number
// of enumerators, and first and last enumerator names. Row `a` must be the one just stored, since
// its enumerators are dropped from the end of CUDT.
void ENUM_CHECK(int64_t a) {
  TUDT& ua = UDT[a];
  int64_t n = ua.lastcomp - ua.firstcomp;
  auto in = [](int64_t r) { return r >= 1 && r <= CUDTNB; };
  auto twin = [&](int64_t i) {
    if (i == a || i < 1 || i > UDTMAX - 1) return false;
    const TUDT& ui = UDT[i];
    if (ui.enumidx == 0 || ui.name != ua.name || ui.lastcomp - ui.firstcomp != n) return false;
    // Two empty enumerations have n = -1 and no enumerators to compare, so the name alone decides.
    if (n >= 0) {
      if (!in(ui.firstcomp) || !in(ui.lastcomp) || !in(ua.firstcomp) || !in(ua.lastcomp)) return false;
      if (CUDT[ui.lastcomp].name != CUDT[ua.lastcomp].name) return false;
      if (CUDT[ui.firstcomp].name != CUDT[ua.firstcomp].name) return false;
    }
    return true;
  };
  int64_t match = -1;
  if (INDEXING && a >= 1 && a < TYPEMAX) {
    // The lowest twin among the enumerations filed under the name.
    ENUMIDX.Each(TROWHASH::Of(ua.name), [&](int64_t i) {
      // Probe order isn't row order, so every candidate is visited and the lowest kept, the row
      // the linear search would stop at. Returning false keeps Each going.
      if ((match < 0 || i < match) && twin(i)) match = i;
      return false;
    });
  } else {
    for (int64_t i = 1; i <= UDTMAX - 1; ++i) {
      if (twin(i)) {
        match = i;
        break;
      }
    }
  }
  if (match < 0) return;
  const TUDT& ui = UDT[match];
  // With 200 saved, new rows 201 to 203 and a twin at 50 to 52, the type now points at 50 to 52
  // and CUDTNB returns to 200, so the next component reuses row 201.
  ua.firstcomp = ui.firstcomp;
  ua.lastcomp = ui.lastcomp;
  ua.enumidx = match;
  CUDTNB = CUDTNBSAV;
}

namespace {

// What the filters and the dispatch ask of a symbol string, found in one
// pass: the first ":" and "$", and which two-character marks it holds.
struct TTEXTMARKS {
  size_t colon = NPOS;
  size_t dollar = NPOS;
  bool colt = false;   // ":t"
  bool colT = false;   // ":T"
  bool dsemi = false;  // ";;"
  bool eqe = false;    // "=e"
  bool uz = false;     // "_Z"
  bool qn = false;     // "QN"
};

// The characters Marks looks at.
constexpr unsigned char MCOLON = 1, MDOLLAR = 2, MSEMI = 3, MEQ = 4, MUNDER = 5, MQ = 6;
// Built at compile time; characters of no interest map to 0, so the loop in Marks passes them with
// one lookup.
struct TMARKCLASS {
  unsigned char of[256] = {};
  constexpr TMARKCLASS() {
    of[static_cast<unsigned char>(':')] = MCOLON;
    of[static_cast<unsigned char>('$')] = MDOLLAR;
    of[static_cast<unsigned char>(';')] = MSEMI;
    of[static_cast<unsigned char>('=')] = MEQ;
    of[static_cast<unsigned char>('_')] = MUNDER;
    of[static_cast<unsigned char>('Q')] = MQ;
  }
};
constexpr TMARKCLASS MARKCLASS;

TTEXTMARKS Marks(sv t) {
  TTEXTMARKS m;
  size_t n = t.size();
  for (size_t i = 0; i < n; ++i) {
    // A plain char may be negative; the cast keeps the index within 0 to 255.
    unsigned char k = MARKCLASS.of[static_cast<unsigned char>(t[i])];
    if (k == 0) continue;
    char d = i + 1 < n ? t[i + 1] : '\0';
    switch (k) {
      case MCOLON:
        if (m.colon == NPOS) m.colon = i;
        m.colt |= d == 't';
        m.colT |= d == 'T';
        break;
      case MDOLLAR:
        if (m.dollar == NPOS) m.dollar = i;
        break;
      case MSEMI: m.dsemi |= d == ';'; break;
      case MEQ: m.eqe |= d == 'e'; break;
      case MUNDER: m.uz |= d == 'Z'; break;
      default: m.qn |= d == 'N'; break;
    }
  }
  return m;
}

// Stores one variable (the string after the filters).
void StoreVariable(sv text, int64_t value, int64_t base, const TTEXTMARKS& m) {
  size_t colon = m.colon;
  if (colon == NPOS || colon + 1 >= text.size()) return;
  char letter = text[colon + 1];
  bool local = letter != 'S' && letter != 'G';
  // Type definitions that reach this point are not variables.
  if (letter == 't' || letter == 'T') return;
  // Tested before PARSE_SCOPE, so that a skipped procedure's local takes no row.
  if (local && PROCSKIP) return;
  int k = PARSE_SCOPE(letter, value, base);
  if (k == 0) return;
  TVRB& v = CurVrb();
  // The cheap "_Z" mark spares most names the search. Names decoded this way bypass both duplicate
  // checks below.
  if (m.uz && Has(text, "_ZN")) {
    v.name = PARSE_NAME(text);
  } else {
    v.name.clear();
    v.name.append(text.substr(0, colon));
    // Only the global stored just before is compared; on a repeated name the new row is given
    // back.
    if (v.storage == SKSHARED && VRBGBL > 1 && VRB[VRBGBL - 1].name == v.name) {
      --VRBGBL;
      return;
    }
    if (v.storage == SKLOCAL && LOCAL_EXIST() == -1) return;
  }
  // For "x:18" k is 1 and for "x:S18" it is 2, so both pass on "18".
  PARSE_VAR2(From(text, colon + static_cast<size_t>(k)), 2);
  int64_t eltype;
  int32_t elptr;
  if (Descriptor(v.type, eltype, elptr)) {
    v.type = eltype;
    v.ptrlevel = elptr;
    v.arr = -1;
  }
}

void StoreDynamicArray(sv text, int64_t value, int64_t base, const TTEXTMARKS& m) {
  size_t colon = m.colon;
  if (colon == NPOS || colon + 1 >= text.size()) return;
  char letter = text[colon + 1];
  if (letter == 't' || letter == 'T') return;
  if (letter != 'S' && letter != 'G' && PROCSKIP) return;
  if (PARSE_SCOPE(letter, value, base) == 0) return;
  TVRB& v = CurVrb();
  v.name.clear();
  v.name.append(text.substr(0, colon));
  // The element type follows the last ";;"; the dispatch sends only strings holding that mark
  // here.
  size_t last = text.rfind(";;");
  PARSE_VAR2(From(text, last + 2), 1);
  v.arr = -1;
}

}  // namespace

namespace {

// The common shape of a variable: NAME ":" [S, G, V, v or p] DIGITS, the name
// of letters, digits and "_" holding neither "_Z" nor "QN" and beginning
// neither with "LT_" nor with "Lt_". No filter of PARSE_VAR holds such a
// string back and it is stored as a variable; `m` gets its marks.
bool PlainVariable(sv t, TTEXTMARKS& m) {
  size_t n = t.size();
  size_t i = 0;
  char prev = '\0';
  for (; i < n; ++i) {
    char c = t[i];
    if (c == ':') break;
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok || (prev == '_' && c == 'Z') || (prev == 'Q' && c == 'N')) return false;
    prev = c;
  }
  if (i == 0 || i + 1 >= n) return false;
  if (i >= 3 && t[0] == 'L' && (t[1] == 'T' || t[1] == 't') && t[2] == '_') return false;
  size_t k = i + 1;
  char l = t[k];
  if (l == 'S' || l == 'G' || l == 'V' || l == 'v' || l == 'p') ++k;
  if (k >= n) return false;
  // Only digits may follow, so there is no "=", ";" or "$" and the default marks hold apart from
  // the colon.
  for (; k < n; ++k) {
    if (t[k] < '0' || t[k] > '9') return false;
  }
  m = TTEXTMARKS();
  m.colon = i;
  return true;
}

}  // namespace

// After the shortcut for plain variables the order matters: the built-in block switch, the filters
// on the name, the cut at "$", then the choice of parser.
void PARSE_VAR(sv text, int64_t value, int64_t base) {
  TTEXTMARKS m;
  if (PlainVariable(text, m)) {
    if (DEFAULTTYPE != 1) StoreVariable(text, value, base, m);
    return;
  }
  m = Marks(text);
  if (m.colt) {
    if (Has(text, "va_list:t")) {
      DEFAULTTYPE = 0;
    } else if (Has(text, "integer:t")) {
      DEFAULTTYPE = 1;
    }
  }
  // Follows the switch, so the string that opens the built-in block is itself passed over.
  if (DEFAULTTYPE == 1) return;

  size_t colon = m.colon;
  // The filters see only the name, the colon and the letter after it; marks inside the type
  // reference must not hold a symbol back.
  sv head = colon == NPOS ? text.substr(0, 1) : text.substr(0, colon + 2);
  size_t d = m.dollar < head.size() ? m.dollar : NPOS;
  if (d == NPOS) {
    if (colon != NPOS && colon + 1 < text.size() && text[colon + 1] == 't') {
      // A type definition whose name is not all upper case.
      for (size_t i = 0; i < colon; ++i) {
        if (text[i] >= 'a' && text[i] <= 'z') return;
      }
    } else if (m.uz && (Has(head, "_ZTSN") || Has(head, "_ZTVN"))) {
      return;
    }
    if (!head.empty() && (head[0] == 'L' || head[0] == '_' || head[0] == '.') &&
        (Starts(head, "LT_") || Starts(head, "_{") || Starts(head, ".Lt") || Starts(head, "Lt_"))) {
      return;
    }
  } else {
    if (head.find('$', d + 1) != NPOS && !Has(head, "$fb_Object")) return;
    if (Has(head, ":t") && !Starts(head, "$fb_O") && !Starts(head, "TMP$")) return;
    if (Has(head, "$fb_RTTI") || Has(head, "fb$result$")) return;
    if (Starts(head, "vr$") || Starts(head, "tmp$")) return;
  }

  std::string own;
  // Cuts the part from "$" up to the colon: "COUNT$1:18" becomes "COUNT:18". A name that starts
  // with "$" or "TMP$" stays whole.
  if (d != NPOS && !Starts(head, "TMP$") && d != 0 && colon != NPOS && d < colon) {
    own.reserve(text.size());
    own.append(text.substr(0, d));
    own.append(text.substr(colon));
    // The view now points into `own`, which must live until the parsers return; the marks are
    // taken again because the colon has moved.
    text = own;
    m = Marks(text);
  }

  // Type definitions and dynamic arrays both hold ";;", so ":T" has to be tested first to tell
  // them apart.
  if (m.dsemi && m.colT) {
    PARSE_UDT(text);
  } else if (m.dsemi) {
    StoreDynamicArray(text, value, base, m);
  } else if (m.eqe) {
    PARSE_ENUM(text);
  } else if ((m.qn && Has(text, "QNTL_COMPIL_INFO")) || Starts(text, ":")) {
    return;
  } else {
    StoreVariable(text, value, base, m);
  }
}
