#include "debuginfo/demangle.h"

#include <cctype>

#include "debuginfo/tables.h"

namespace {

constexpr int SUBSTMAX = 20;  // substitution slots 1..20

struct Demangler {
  std::string_view nm;
  size_t pos = 0;
  std::string s;
  std::string q;
  std::string slot[SUBSTMAX + 1];
  int slots = 0;

  bool AtEnd() const { return pos >= nm.size(); }
  char At(size_t i) const { return i < nm.size() ? nm[i] : '\0'; }

  void Store(const std::string& cand) {
    ++slots;
    if (slots <= SUBSTMAX) slot[slots] = cand;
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

  // Reads the source name at pos and moves past it.
  std::string TakeName(int len) {
    pos += len > 9 ? 2 : 1;
    std::string r(nm.substr(pos < nm.size() ? pos : nm.size(), static_cast<size_t>(len)));
    pos += static_cast<size_t>(len);
    return r;
  }

  void Join(const std::string& r) {
    if (q.empty()) {
      q = r;
    } else {
      q += '.';
      q += r;
      s += '.';
    }
    s += r;
  }

  bool EndsWith(std::string_view t) const {
    return s.size() >= t.size() && std::string_view(s).substr(s.size() - t.size()) == t;
  }

  // Writes the comma that starts a new parameter; a new qualified name follows.
  void Comma() {
    s += ',';
    q.clear();
  }

  static std::string Property(std::string r) {
    size_t k = r.find("__get__");
    if (k != std::string::npos) return r.substr(0, k) + " (Get property)";
    k = r.find("__set__");
    if (k != std::string::npos) return r.substr(0, k) + " (Set property)";
    return r;
  }

  void NestedName() {
    q.clear();
    ++pos;
    while (!AtEnd() && At(pos) != 'E') {
      int len = NameLen();
      if (len > 0) {
        Join(Property(TakeName(len)));
        Store(q);
        continue;
      }
      s += ' ';
      s += PARSE_OP(nm.substr(pos, 2));
      s += ' ';
      pos += 2;
      q.clear();
      while (!AtEnd() && At(pos) != 'E') {
        int l2 = NameLen();
        if (l2 > 0) {
          std::string r = TakeName(l2);
          if (r == "FBSTRING") r = "string";
          Join(r);
          Store(q);
        } else {
          s += PARSE_TYPEOPE(At(pos));
          ++pos;
        }
      }
    }
  }

  void Parameters() {
    while (!AtEnd()) {
      char ch = At(pos);
      int len = NameLen();
      if (len > 0) {
        std::string r = TakeName(len);
        if (r == "FBSTRING") r = "String";
        Join(r);
        Store(r);
        continue;
      }
      switch (ch) {
        case 'R':
          if (!EndsWith("(") && !EndsWith(",")) Comma();
          s += '@';
          ++pos;
          break;
        case 'N':
          if (!EndsWith("(") && !EndsWith(",")) s += ',';
          q.clear();
          ++pos;
          break;
        case 'K':
          if (!EndsWith("(") && !EndsWith(",")) {
            s += ",const.";
            q.clear();
          } else {
            s += "const.";
          }
          ++pos;
          break;
        case 'E':
          ++pos;
          break;
        case 'S': {
          if (!EndsWith("(") && !EndsWith(",") && !EndsWith("* ")) Comma();
          bool afterptr = pos > 0 && At(pos - 1) == 'P';
          ++pos;
          std::string r;
          char c = At(pos);
          int ix = -1;
          if (c == '_') {
            ix = 1;
          } else if (At(pos + 1) == '_' && (std::isdigit(static_cast<unsigned char>(c)) ||
                                            (c >= 'A' && c <= 'Z'))) {
            ix = (c <= '9' ? c - '0' : c - 'A' + 10) + 2;
            ++pos;
          }
          if (ix >= 1 && ix <= SUBSTMAX) r = slot[ix];
          if (afterptr) Store("* " + r);
          // Past the "_" (or the character that stood in its place).
          if (!AtEnd()) ++pos;
          if (q.empty()) {
            s += r;
            q = r;
          } else {
            s += "." + r;
            q += "." + r;
          }
          break;
        }
        case 'P':
          ++pos;
          if (EndsWith("(")) {
            s += "* ";
          } else {
            s += ",* ";
            q.clear();
          }
          break;
        case 'u': {
          ++pos;
          int l2 = NameLen();
          if (l2 > 0) {
            std::string r = TakeName(l2);
            for (size_t i = 0; i < r.size(); ++i) {
              unsigned char c = static_cast<unsigned char>(r[i]);
              r[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
            }
            Join(r);
            Store(r);
          }
          break;
        }
        default: {
          std::string r = PARSE_TYPEOPE(ch);
          if (pos > 0 && At(pos - 1) == 'P') {
            Store("* " + r);
            s += r;
          } else {
            if (!EndsWith("(")) Comma();
            s += r;
          }
          ++pos;
          break;
        }
      }
    }
  }
};

}  // namespace

std::string PARSE_TYPEOPE(char letter) {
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
    case 'P': return "*";
    default: return UDT[TYPEUNKNOWN].name;
  }
}

std::string PARSE_OP(std::string_view code) {
  static const char* const ops[][2] = {
      {"aS", "Let"},      {"pl", "+"},         {"pL", "+="},     {"mi", "-"},
      {"mI", "-="},       {"ml", "*"},         {"mL", "*="},     {"dv", "/"},
      {"dV", "/="},       {"Dv", "\\"},        {"DV", "\\="},    {"rm", "mod"},
      {"rM", "mod="},     {"an", "and"},       {"aN", "and="},   {"or", "or"},
      {"oR", "or="},      {"aa", "andalso"},   {"aA", "andalso="}, {"oe", "orelse"},
      {"oE", "orelse="},  {"eo", "xor"},       {"eO", "xor="},   {"ev", "eqv"},
      {"eV", "eqv="},     {"im", "imp"},       {"iM", "imp="},   {"ls", "shl"},
      {"lS", "shl="},     {"rs", "shr"},       {"rS", "shr="},   {"po", "^"},
      {"pO", "^="},       {"ct", "&"},         {"cT", "&="},     {"eq", "eq"},
      {"gt", "gt"},       {"lt", "lt"},        {"ne", "ne"},     {"ge", "ge"},
      {"le", "le"},       {"nt", "not"},       {"ng", "neg"},    {"ps", "ps"},
      {"ab", "ab"},       {"fx", "fix"},       {"fc", "frac"},   {"sg", "sgn"},
      {"fl", "floor"},    {"nw", "new"},       {"na", "new []?"}, {"dl", "del"},
      {"da", "del[]?"},   {"de", "operator *"}, {"pt", "->"},    {"ad", "@"},
      {"fR", "for"},      {"sT", "step"},      {"nX", "next"},   {"cv", "Cast"},
      {"C1", "(Constructor)"}, {"D1", "(Destructor)"}};
  for (const auto& op : ops) {
    if (code == op[0]) return op[1];
  }
  return "Unknow";
}

std::string PARSE_PROC(std::string_view text) {
  size_t cut = text.find('@');
  if (cut == std::string_view::npos) cut = text.find(':');
  if (cut == std::string_view::npos || cut == 0) return "";
  std::string_view nm = text.substr(0, cut);
  bool z = nm.substr(0, 2) == "_Z";
  bool zz = nm.substr(0, 3) == "__Z";
  if (!z && !zz) return std::string(nm);

  Demangler d;
  d.nm = nm;
  d.s.reserve(2 * nm.size());
  d.pos = d.At(2) == 'Z' ? 3 : 2;
  if (d.At(d.pos) == 'N') {
    d.NestedName();
  } else {
    int len = d.NameLen();
    if (len > 0) {
      d.s = d.TakeName(len);
    } else if (!d.AtEnd()) {
      d.s = PARSE_OP(nm.substr(d.pos, 2)) + " ";
      d.pos += 2;
    }
  }
  if (d.At(d.pos) == 'E') ++d.pos;
  d.q.clear();
  d.s += '(';
  d.Parameters();
  d.s += ')';
  if (d.EndsWith("(Void)")) d.s.erase(d.s.size() - 6);
  return d.s;
}
