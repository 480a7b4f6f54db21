/*
 * Turns mangled procedure names into readable text with dotted names, operator words and a
 * parameter list. PARSE_PROC_TO cuts the name out of its text and hands it to a per-thread
 * Demangler when it starts with "_Z" or "__Z"; other names pass unchanged. The Demangler reads
 * once from left to right, writing the result to one buffer while a second holds the current
 * qualified name and a third the texts that later "S" codes refer back to. Unknown codes give a
 * placeholder text and reading goes on, so there is no error return.
 */
#include "debuginfo/demangle.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

#include "debuginfo/loadhelp.h"
#include "debuginfo/tables.h"

namespace {

using sv = std::string_view;

constexpr int SUBSTMAX = 20;  // substitution slots 1..20

// The text of a built-in type letter: a basic type's name, read from its row.
sv TypeText(char letter) {
  switch (letter) {
    case 'a': return UDT[TYPEBYTE].name;
    case 'b': return UDT[TYPEBOOLEAN].name;
    case 'c': return UDT[TYPEZSTRING].name;
    case 'd': return UDT[TYPEDOUBLE].name;
    case 'f': return UDT[TYPESINGLE].name;
    case 'h': return UDT[TYPEUBYTE].name;
    case 'i': return UDT[TYPELONG].name;
    case 'j': return UDT[TYPEULONG].name;
    case 'l':
    case 'x': return UDT[TYPEINTEGER].name;
    case 's': return UDT[TYPESHORT].name;
    case 't': return UDT[TYPEUSHORT].name;
    case 'v': return UDT[TYPEVOID].name;
    case 'w': return "wstring";
    case 'y': return UDT[TYPEUINTEGER].name;
    // Parameters handles 'P' itself, so this serves the types after an operator in a nested name,
    // and PARSE_TYPEOPE.
    case 'P': return "*";
    default: return UDT[TYPEUNKNOWN].name;
  }
}

// Packs two characters into one number so that a switch can compare them: 'p', 'l' gives 0x706C
// and 'p', 'L' gives 0x704C, so case matters. The casts keep a negative char from filling the
// upper bits.
constexpr int Op2(char a, char b) {
  return (static_cast<unsigned char>(a) << 8) | static_cast<unsigned char>(b);
}

sv OpText(sv code) {
  // A name that ends after one character of an operator code arrives here as a shorter piece.
  if (code.size() != 2) return "Unknow";
  switch (Op2(code[0], code[1])) {
    case Op2('a', 'S'): return "Let";
    case Op2('p', 'l'): return "+";
    case Op2('p', 'L'): return "+=";
    case Op2('m', 'i'): return "-";
    case Op2('m', 'I'): return "-=";
    case Op2('m', 'l'): return "*";
    case Op2('m', 'L'): return "*=";
    case Op2('d', 'v'): return "/";
    case Op2('d', 'V'): return "/=";
    case Op2('D', 'v'): return "\\";
    case Op2('D', 'V'): return "\\=";
    case Op2('r', 'm'): return "mod";
    case Op2('r', 'M'): return "mod=";
    case Op2('a', 'n'): return "and";
    case Op2('a', 'N'): return "and=";
    case Op2('o', 'r'): return "or";
    case Op2('o', 'R'): return "or=";
    case Op2('a', 'a'): return "andalso";
    case Op2('a', 'A'): return "andalso=";
    case Op2('o', 'e'): return "orelse";
    case Op2('o', 'E'): return "orelse=";
    case Op2('e', 'o'): return "xor";
    case Op2('e', 'O'): return "xor=";
    case Op2('e', 'v'): return "eqv";
    case Op2('e', 'V'): return "eqv=";
    case Op2('i', 'm'): return "imp";
    case Op2('i', 'M'): return "imp=";
    case Op2('l', 's'): return "shl";
    case Op2('l', 'S'): return "shl=";
    case Op2('r', 's'): return "shr";
    case Op2('r', 'S'): return "shr=";
    case Op2('p', 'o'): return "^";
    case Op2('p', 'O'): return "^=";
    case Op2('c', 't'): return "&";
    case Op2('c', 'T'): return "&=";
    case Op2('e', 'q'): return "eq";
    case Op2('g', 't'): return "gt";
    case Op2('l', 't'): return "lt";
    case Op2('n', 'e'): return "ne";
    case Op2('g', 'e'): return "ge";
    case Op2('l', 'e'): return "le";
    case Op2('n', 't'): return "not";
    case Op2('n', 'g'): return "neg";
    case Op2('p', 's'): return "ps";
    case Op2('a', 'b'): return "ab";
    case Op2('f', 'x'): return "fix";
    case Op2('f', 'c'): return "frac";
    case Op2('s', 'g'): return "sgn";
    case Op2('f', 'l'): return "floor";
    case Op2('n', 'w'): return "new";
    case Op2('n', 'a'): return "new []?";
    case Op2('d', 'l'): return "del";
    case Op2('d', 'a'): return "del[]?";
    case Op2('d', 'e'): return "operator *";
    case Op2('p', 't'): return "->";
    case Op2('a', 'd'): return "@";
    case Op2('f', 'R'): return "for";
    case Op2('s', 'T'): return "step";
    case Op2('n', 'X'): return "next";
    case Op2('c', 'v'): return "Cast";
    case Op2('C', '1'): return "(Constructor)";
    case Op2('D', '1'): return "(Destructor)";
    default: return "Unknow";
  }
}

// A text that grows by plain copies; it keeps its room when cleared.
class TTEXTBUF {
 public:
  void Clear() { n_ = 0; }
  size_t Size() const { return n_; }
  bool Empty() const { return n_ == 0; }
  sv View() const { return sv(p_, n_); }
  // Needs a text that is not empty; EndsWith(char) tests that first.
  char Back() const { return p_[n_ - 1]; }
  void Cut(size_t k) { n_ = k; }

  [[gnu::always_inline]] void Add(char c) {
    if (n_ == cap_) Grow(1);
    p_[n_++] = c;
  }
  [[gnu::always_inline]] void Add(sv t) {
    if (t.size() <= cap_ - n_) {
      qload::Copy(p_ + n_, t.data(), t.size());
      n_ += t.size();
      return;
    }
    AddSlow(sv(), t);
  }
  // Adds a and then t; t may lie in this very text.
  void Add(sv a, sv t) { AddSlow(a, t); }

 private:
  void AddSlow(sv a, sv t) {
    size_t more = a.size() + t.size();
    if (more > cap_ - n_) {
      uintptr_t p = reinterpret_cast<uintptr_t>(t.data());
      uintptr_t b = reinterpret_cast<uintptr_t>(p_);
      // Growing may free the old storage, so the offset of t is noted first and t is pointed at
      // the new storage afterwards. Only t is treated this way: a must lie outside this text.
      bool inside = cap_ > 0 && p >= b && p < b + cap_;
      size_t off = static_cast<size_t>(p - b);
      Grow(more);
      if (inside) t = sv(p_ + off, t.size());
    }
    qload::Copy(p_ + n_, a.data(), a.size());
    n_ += a.size();
    qload::Copy(p_ + n_, t.data(), t.size());
    n_ += t.size();
  }

  void Grow(size_t more) {
    size_t want = n_ + more;
    // Capacity starts at 64 and doubles: with 60 characters held and 10 more to come, 70 are
    // needed and 64 becomes 128.
    size_t cap = cap_ < 64 ? 64 : cap_;
    while (cap < want) cap *= 2;
    room_.resize(cap);
    p_ = room_.data();
    cap_ = cap;
  }

  std::vector<char> room_;
  char* p_ = nullptr;
  size_t cap_ = 0;
  size_t n_ = 0;
};

// One demangling at a time per thread; its texts keep their room between
// calls, so that a load of many names allocates nothing.
struct Demangler {
  sv nm;
  size_t pos = 0;
  TTEXTBUF s;      // the result text being built
  TTEXTBUF q;      // the qualified name being built
  TTEXTBUF cands;  // the texts of the substitution candidates, back to back
  size_t candat[SUBSTMAX + 1] = {};
  size_t candlen[SUBSTMAX + 1] = {};
  int slots = 0;  // candidates offered so far; slots above it hold nothing
  TTEXTBUF work;

  bool AtEnd() const { return pos >= nm.size(); }
  char At(size_t i) const { return i < nm.size() ? nm[i] : '\0'; }

  // Candidates are kept as offset and length, which stay right when `cands` grows and moves. Past
  // SUBSTMAX the count still rises but nothing is stored, so the numbers of the earlier slots do
  // not change.
  void Store(sv cand) {
    ++slots;
    if (slots <= SUBSTMAX) {
      candat[slots] = cands.Size();
      cands.Add(cand);
      candlen[slots] = cand.size();
    }
  }
  void StorePtr(sv r) {
    ++slots;
    if (slots <= SUBSTMAX) {
      candat[slots] = cands.Size();
      // The 2 counts the "* " put in front. r may be a view into `cands` itself, which the
      // two-part Add allows.
      candlen[slots] = r.size() + 2;
      cands.Add("* ", r);
    }
  }

  // Length of a source name at pos (its one or two leading digits read as
  // a decimal number), 0 when none begins there.
  int NameLen() const {
    char c0 = At(pos);
    if (c0 < '0' || c0 > '9') return 0;
    int v = c0 - '0';
    char c1 = At(pos + 1);
    if (c1 >= '0' && c1 <= '9') v = v * 10 + (c1 - '0');
    return v;
  }

  // The source name at pos; moves past it.
  sv TakeName(int len) {
    // A length above 9 took two digits, any other one. For "3FOO" pos moves by 1, then by 3.
    pos += len > 9 ? 2 : 1;
    // A length that runs past the end gives what is left; pos may then lie beyond the end, which
    // AtEnd and At both accept.
    sv r = nm.substr(pos < nm.size() ? pos : nm.size(), static_cast<size_t>(len));
    pos += static_cast<size_t>(len);
    return r;
  }

  // Appends a part to both texts, with a dot when a qualified name is already open. An empty q
  // therefore marks the start of a new name, and whoever starts one must clear q first.
  void Join(sv r) {
    if (q.Empty()) {
      q.Add(r);
    } else {
      q.Add('.');
      q.Add(r);
      s.Add('.');
    }
    s.Add(r);
  }

  bool EndsWith(sv t) const {
    sv v = s.View();
    return v.size() >= t.size() && v.substr(v.size() - t.size()) == t;
  }
  bool EndsWith(char c) const { return !s.Empty() && s.Back() == c; }

  // Writes the comma that starts a new parameter; a new qualified name follows.
  void Comma() {
    s.Add(',');
    q.Clear();
  }

  // A property's accessor name: the part before "__get__" or "__set__" and
  // its marker (in `work`); any other name as it is.
  sv Property(sv r) {
    size_t get = sv::npos, set = sv::npos;
    // Both markers are 7 characters long. The first "__get__" wins even when a "__set__" comes
    // before it; "VALUE__get__" becomes "VALUE (Get property)".
    for (size_t i = 0; i + 7 <= r.size(); ++i) {
      if (r[i] != '_' || r[i + 1] != '_') continue;
      sv t = r.substr(i, 7);
      if (t == "__get__") {
        get = i;
        break;
      }
      if (set == sv::npos && t == "__set__") set = i;
    }
    size_t k = get != sv::npos ? get : set;
    if (k == sv::npos) return r;
    // The view returned below lasts only until `work` is used again, so it has to be joined at
    // once.
    work.Clear();
    work.Add(r.substr(0, k));
    work.Add(get != sv::npos ? " (Get property)" : " (Set property)");
    return work.View();
  }

  // Starts on the 'N' and stops on the closing 'E', which Run skips. Every prefix becomes a
  // candidate: "N3FOO3BARE" stores "FOO" in slot 1 and "FOO.BAR" in slot 2.
  void NestedName() {
    q.Clear();
    ++pos;
    while (!AtEnd() && At(pos) != 'E') {
      int len = NameLen();
      if (len > 0) {
        Join(Property(TakeName(len)));
        Store(q.View());
        continue;
      }
      s.Add(' ');
      s.Add(OpText(nm.substr(pos, 2)));
      s.Add(' ');
      pos += 2;
      // What follows the operator is a type of its own, such as the target of a cast:
      // "N3FOOcv3BARE" reads "FOO Cast BAR". Without the clear it would come out as a further part
      // of FOO.
      q.Clear();
      while (!AtEnd() && At(pos) != 'E') {
        int l2 = NameLen();
        if (l2 > 0) {
          sv r = TakeName(l2);
          if (r == "FBSTRING") r = "string";
          Join(r);
          Store(q.View());
        } else {
          s.Add(TypeText(At(pos)));
          ++pos;
        }
      }
    }
  }

  // Expects "(" to be written already, because the comma rules look at the end of `s`. Each branch
  // moves pos forward, also for an unknown letter, so the loop ends on any input.
  void Parameters() {
    while (!AtEnd()) {
      char ch = At(pos);
      int len = NameLen();
      if (len > 0) {
        sv r = TakeName(len);
        if (r == "FBSTRING") r = "String";
        Join(r);
        Store(r);
        continue;
      }
      switch (ch) {
        case 'R':
          if (!EndsWith('(') && !EndsWith(',')) Comma();
          s.Add('@');
          ++pos;
          break;
        case 'N':
          if (!EndsWith('(') && !EndsWith(',')) s.Add(',');
          q.Clear();
          // The parts up to 'E' are joined by dots through q, so it has to start empty.
          ++pos;
          break;
        case 'K':
          if (!EndsWith('(') && !EndsWith(',')) {
            s.Add(",const.");
            q.Clear();
          } else {
            s.Add("const.");
          }
          ++pos;
          break;
        case 'E':
          ++pos;
          break;
        case 'S': {
          // After "* " the pointer branch has already written any comma that was needed.
          if (!EndsWith('(') && !EndsWith(',') && !EndsWith("* ")) Comma();
          bool afterptr = pos > 0 && At(pos - 1) == 'P';
          ++pos;
          char c = At(pos);
          int ix = -1;
          if (c == '_') {
            ix = 1;
          } else if (At(pos + 1) == '_' && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) {
            // "S_" is slot 1, so the digits start at 2: "S0_" is slot 2, "S9_" slot 11, "SA_" slot
            // 12 and "SI_" slot 20, the last one kept.
            ix = (c <= '9' ? c - '0' : c - 'A' + 10) + 2;
            ++pos;
          }
          // The slot is read before the store below; its text stays at its
          // place among the candidates, which may move as a whole.
          bool held = ix >= 1 && ix <= SUBSTMAX && ix <= slots;
          // A slot not filled in this run may still have an offset from an earlier name; it is
          // read as an empty text instead.
          size_t at = held ? candat[ix] : 0;
          size_t len = held ? candlen[ix] : 0;
          // A pointer to a known type is a new candidate as well, so it takes the next slot.
          if (afterptr) StorePtr(cands.View().substr(at, len));
          sv r = cands.View().substr(at, len);
          // Past the "_" (or the character that stood in its place).
          if (!AtEnd()) ++pos;
          if (q.Empty()) {
            s.Add(r);
            // q takes the text so that a part that follows is joined to it: with "FOO" in slot 1,
            // "NS_3BARE" gives "FOO.BAR".
            q.Add(r);
          } else {
            s.Add('.');
            s.Add(r);
            q.Add('.');
            q.Add(r);
          }
          break;
        }
        case 'P':
          ++pos;
          if (EndsWith('(')) {
            s.Add("* ");
          } else {
            s.Add(",* ");
            q.Clear();
          }
          break;
        case 'u': {
          ++pos;
          int l2 = NameLen();
          if (l2 > 0) {
            sv r = TakeName(l2);
            work.Clear();
            for (size_t i = 0; i < r.size(); ++i) {
              // The character functions are undefined for negative values other than EOF, hence
              // the unsigned char. "u7INTEGER" becomes "Integer", and the slot gets the same
              // spelling.
              unsigned char c = static_cast<unsigned char>(r[i]);
              work.Add(static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c)));
            }
            Join(work.View());
            Store(work.View());
          }
          break;
        }
        default: {
          sv r = TypeText(ch);
          // The pointer branch has written the star and any comma, so only the type name is added
          // here, while the slot gets the name with its star.
          if (pos > 0 && At(pos - 1) == 'P') {
            StorePtr(r);
            s.Add(r);
          } else {
            if (!EndsWith('(')) Comma();
            s.Add(r);
          }
          ++pos;
          break;
        }
      }
    }
  }

  // Appends to `result` without clearing it. Example: "_ZN3FOO3BAREPS_" stores "FOO" and
  // "FOO.BAR", then 'P' writes "* " and "S_" brings back slot 1, giving "FOO.BAR(* FOO)".
  void Run(sv name, std::string& result) {
    nm = name;
    s.Clear();
    q.Clear();
    cands.Clear();
    // Resetting the count is enough to drop the old candidates, since reads are checked against
    // it.
    slots = 0;
    pos = At(2) == 'Z' ? 3 : 2;
    if (At(pos) == 'N') {
      NestedName();
    } else {
      int len = NameLen();
      if (len > 0) {
        s.Add(TakeName(len));
      } else if (!AtEnd()) {
        s.Add(OpText(nm.substr(pos, 2)));
        s.Add(' ');
        pos += 2;
      }
    }
    if (At(pos) == 'E') ++pos;
    // Otherwise the first parameter's name would be joined by a dot to the procedure's own name.
    q.Clear();
    s.Add('(');
    Parameters();
    s.Add(')');
    // The "(" in the test limits this to a list with void as its one parameter. Six characters go,
    // brackets included, so such a name ends without a list.
    if (EndsWith("(Void)")) s.Cut(s.Size() - 6);
    result.append(s.View());
  }
};

}  // namespace

void PARSE_PROC_TO(std::string_view text, std::string& out) {
  // Cleared before `text` is read, so `text` must not be a view into `out`. `out` stays empty when
  // no separator is found or nothing stands before it.
  out.clear();
  // The name ends at the first "@", or else at the first ":".
  size_t colon = sv::npos;
  size_t cut = qload::FindFirst(text, '@', ':', colon);
  if (cut == sv::npos) cut = colon;
  if (cut == sv::npos || cut == 0) return;
  sv nm = text.substr(0, cut);
  bool z = nm.size() >= 2 && nm[0] == '_' && nm[1] == 'Z';
  bool zz = nm.size() >= 3 && nm[0] == '_' && nm[1] == '_' && nm[2] == 'Z';
  if (!z && !zz) {
    out.append(nm);
    return;
  }
  // One per thread, so threads can parse at the same time without sharing buffers, and the room
  // gained by one name serves the next.
  thread_local Demangler d;
  d.Run(nm, out);
}

std::string PARSE_PROC(std::string_view text) {
  std::string s;
  PARSE_PROC_TO(text, s);
  return s;
}

// Gives the caller its own copy, unlike the view from TypeText; an unlisted letter gives the name
// in the TYPEUNKNOWN row.
std::string PARSE_TYPEOPE(char letter) { return std::string(TypeText(letter)); }

// A code that is unlisted or not exactly two characters long gives "Unknow".
std::string PARSE_OP(std::string_view code) { return std::string(OpText(code)); }
