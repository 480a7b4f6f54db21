// The real compiler's sample programs: every source, line, procedure,
// variable and type their records give. Expectations come from the samples'
// sources and record listings; addresses are checked against the
// executables' symbol tables.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "elfsyms.h"
#include "loadfix.h"
#include "samples.h"

namespace {

// One expected row of PROC with the lines and variables that belong to it. A line of -1 marks a
// procedure added by the compiler; those have no line records, so their lines string is empty. src
// is an index into SampleExp::sources.
struct ProcExp {
  const char* shown;
  const char* sym;  // link name in the symbol table; nullptr: a local label
  int32_t line;
  int src;
  const char* lines;  // "line@offset ..." after the loader's rules
  // "A:r:9:0:-48:dyn" reads as name A, by reference, type 9, no pointer level, address -48,
  // dynamic array. The words stand in the order of the VRB rows.
  const char* vars;   // "NAME:kind:type:ptr:adr[:bounds|dyn] ..."
};

// One expected row of UDT. row is the type number itself, the one the vars strings use.
struct TypeExp {
  int64_t row;
  const char* name;
  int64_t size;
  // The bitfield "B:80000:0:0:3:5" has pointer level 0, byte offset 0, first bit 3 and a width of
  // five, so it fills bits 3 to 7 of its byte.
  const char* comps;  // fields "NAME:type:ptr:offset[:bitpos:width|:bounds|:dyn]" or enumerators "NAME=value"
};

// Everything expected of one executable. The strings are borrowed pointers, so text built at run
// time must stay alive until CheckSample returns. compileradded must equal the number of procs
// whose line is -1.
struct SampleExp {
  const char* exe;
  std::vector<const char*> sources;
  std::vector<ProcExp> procs;
  const char* globals;  // as vars; adr is the symbol name + "$"
  std::vector<TypeExp> types;
  int compileradded;
};

// Empty pieces are dropped, so an empty spec gives no words and stands for no variables or no
// lines. A blank field between two colons would shift the later ones.
std::vector<std::string> Words(const std::string& s, char sep = ' ') {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string w;
  while (std::getline(in, w, sep)) {
    if (!w.empty()) out.push_back(w);
  }
  return out;
}

// There is no letter for SKSTATIC; an unlisted letter gives 0.
uint8_t Kind(const std::string& k) {
  if (k == "l") return SKLOCAL;
  if (k == "s") return SKSHARED;
  if (k == "c") return SKCOMMON;
  if (k == "r") return SKBYREF;
  if (k == "v") return SKBYVAL;
  return 0;
}

// Checks the array part of a row: "" none, "dyn", or "lo..hi,lo..hi".
void CheckArr(int64_t arr, const std::string& want, const std::string& what) {
  if (want.empty()) {
    EXPECT_EQ(arr, 0) << what;
    return;
  }
  // arr has three meanings: 0 for no array, -1 for a dynamic array, and a positive value for a row
  // of ARR.
  if (want == "dyn") {
    EXPECT_EQ(arr, -1) << what;
    return;
  }
  ASSERT_GT(arr, 0) << what;
  std::vector<std::string> dims = Words(want, ',');
  ASSERT_EQ(ARR[arr].nbdim, static_cast<int64_t>(dims.size())) << what;
  for (size_t d = 0; d < dims.size(); ++d) {
    // For "-2..2" the dots are found at 2, so the lower bound is "-2" and the upper bound is read
    // from position 4.
    size_t dots = dims[d].find("..");
    EXPECT_EQ(ARR[arr].dim[d].lbound, std::stoll(dims[d].substr(0, dots))) << what;
    EXPECT_EQ(ARR[arr].dim[d].ubound, std::stoll(dims[d].substr(dots + 2))) << what;
  }
}

// Compares the VRB rows from..to, both included, with the words of spec in order. An empty spec
// needs to = from - 1, and three words need to = from + 2. A wrong count ends this function only;
// the caller goes on with its other checks.
void CheckVars(int64_t from, int64_t to, const char* spec, const std::string& where,
               const std::map<std::string, uint64_t>& syms) {
  std::vector<std::string> want = Words(spec);
  ASSERT_EQ(to - from + 1, static_cast<int64_t>(want.size())) << where;
  for (size_t k = 0; k < want.size(); ++k) {
    std::vector<std::string> f = Words(want[k], ':');
    const TVRB& v = VRB[from + static_cast<int64_t>(k)];
    std::string what = where + " " + want[k];
    EXPECT_EQ(v.name, f[0]) << what;
    EXPECT_EQ(v.storage, Kind(f[1])) << what;
    EXPECT_EQ(v.type, std::stoll(f[2])) << what;
    EXPECT_EQ(v.ptrlevel, std::stoi(f[3])) << what;
    // "$" is for variables with a fixed address: the symbol table lists G_INT as "G_INT$", and the
    // row must hold that symbol's value. Other words give the number itself, such as -48.
    if (f[4] == "$") {
      auto it = syms.find(f[0] + "$");
      ASSERT_NE(it, syms.end()) << what;
      EXPECT_EQ(static_cast<uint64_t>(v.adr), it->second) << what;
    } else {
      EXPECT_EQ(v.adr, std::stoll(f[4])) << what;
    }
    CheckArr(v.arr, f.size() > 5 ? f[5] : "", what);
  }
}

// Loads one executable and compares the loader's global tables with the expectation: sources,
// procedures with their lines and locals, globals, then types. The tables must be fresh, since
// rows are counted from their start. Fatal checks guard the counts that later indexes depend on.
void CheckSample(const SampleExp& s) {
  SCOPED_TRACE(s.exe);
  std::string exe = std::string(SAMPLES_BIN_DIR) + "/" + s.exe;
  std::map<std::string, uint64_t> syms = qtestelf::ElfSymbols(exe);
  ASSERT_FALSE(syms.empty()) << exe;
  // A load must return -1 here. Its printed text is kept, because the notices about added
  // procedures are counted in it further down.
  std::string out = loadfix::Output([&] { EXPECT_EQ(ELF_EXTRACT(exe), -1); });
  EXPECT_TRUE(loadfix::Messages().empty());

  // SOURCENB is the index of the last source, not a count: three sources give 2.
  ASSERT_EQ(SOURCENB + 1, static_cast<int64_t>(s.sources.size()));
  for (size_t i = 0; i < s.sources.size(); ++i) {
    EXPECT_EQ(SOURCE[i], std::string(SAMPLES_SRC_DIR) + s.sources[i]);
    EXPECT_EQ(SRCNAME[i], s.sources[i]);
  }

  // Procedures, their lines in record order, their locals.
  ASSERT_EQ(PROCNB, static_cast<int64_t>(s.procs.size()));
  // row runs on across the procedures, since RLINE is one table in which the lines of a procedure
  // directly follow those of the one before.
  int64_t row = 0;
  uint64_t highest = 0;
  int added = 0;
  for (size_t i = 0; i < s.procs.size(); ++i) {
    const ProcExp& e = s.procs[i];
    // PROC is filled from row 1, so PROCNB is both the count and the last row.
    const TPROC& p = PROC[i + 1];
    SCOPED_TRACE(e.shown);
    EXPECT_EQ(p.name, e.shown);
    EXPECT_EQ(p.line, e.line);
    EXPECT_EQ(p.source, e.src);
    EXPECT_EQ(p.enabled, 1);
    // With a null link name the start address goes unchecked.
    if (e.sym) {
      ASSERT_TRUE(syms.count(e.sym)) << e.sym;
      EXPECT_EQ(p.db, syms.at(e.sym));
    }
    if (e.line == -1) ++added;
    // PROCFN must end up one past the highest epiladr, whichever procedure holds it.
    if (p.epiladr > highest) highest = p.epiladr;
    EXPECT_GT(p.endadr, p.epiladr);
    uint64_t firstadr = 0;
    for (const std::string& l : Words(e.lines)) {
      ++row;
      ASSERT_LE(row, LINENB);
      size_t at = l.find('@');
      int64_t line = std::stoll(l.substr(0, at));
      uint64_t off = std::stoull(l.substr(at + 1));
      EXPECT_EQ(RLINE[row].line, line) << l;
      EXPECT_EQ(RLINE[row].adr, p.db + off) << l;
      EXPECT_EQ(RLINE[row].proc, i + 1) << l;
      EXPECT_EQ(RLINE[row].source, e.src) << l;
      // The first non-zero offset gives firstadr: "1@0 8@12 9@19" leads to p.db + 12. Without line
      // records it stays 0, and so must p.firstadr.
      if (firstadr == 0 && off != 0) firstadr = p.db + off;
    }
    EXPECT_EQ(p.firstadr, firstadr);
    // The locals end where those of the next procedure begin. For the last procedure this reads
    // PROC[PROCNB + 1], so the loader has to set firstlocal in that extra row too.
    CheckVars(p.firstlocal, PROC[i + 2].firstlocal - 1, e.vars, e.shown, syms);
  }
  // Equality rules out rows beyond the expected ones.
  EXPECT_EQ(row, LINENB);
  EXPECT_EQ(PROCFN, highest + 1);
  EXPECT_EQ(added, s.compileradded);
  size_t said = 0;
  for (size_t k = out.find("Procedure added by compiler"); k != std::string::npos;
       k = out.find("Procedure added by compiler", k + 1)) {
    ++said;
  }
  EXPECT_EQ(said, static_cast<size_t>(s.compileradded)) << out;
  // Lines ascend, so the line search by bisection holds.
  for (int64_t k = 2; k <= LINENB; ++k) EXPECT_LT(RLINE[k - 1].adr, RLINE[k].adr) << k;

  // Globals occupy rows 1 to VRBGBL, so an empty spec requires VRBGBL to be 0.
  CheckVars(1, VRBGBL, s.globals, "globals", syms);

  for (const TypeExp& t : s.types) {
    SCOPED_TRACE(t.name);
    const TUDT& u = UDT[t.row];
    EXPECT_EQ(u.name, t.name);
    EXPECT_EQ(u.size, t.size);
    std::vector<std::string> comps = Words(t.comps);
    ASSERT_EQ(u.lastcomp - u.firstcomp + 1, static_cast<int64_t>(comps.size()));
    for (size_t k = 0; k < comps.size(); ++k) {
      const TCUDT& c = CUDT[u.firstcomp + static_cast<int64_t>(k)];
      // An equals sign, as in "CRED=1", tells an enumerator from a field. Its value is kept in the
      // type member of CUDT, and the owning row has a non-zero enumidx.
      size_t eq = comps[k].find('=');
      if (eq != std::string::npos) {
        EXPECT_NE(u.enumidx, 0);
        EXPECT_EQ(c.name, comps[k].substr(0, eq));
        EXPECT_EQ(c.type, std::stoll(comps[k].substr(eq + 1)));
        continue;
      }
      EXPECT_EQ(u.enumidx, 0);
      std::vector<std::string> f = Words(comps[k], ':');
      EXPECT_EQ(c.name, f[0]) << comps[k];
      EXPECT_EQ(c.type, std::stoll(f[1])) << comps[k];
      EXPECT_EQ(c.ptrlevel, std::stoi(f[2])) << comps[k];
      EXPECT_EQ(c.offset, std::stoll(f[3])) << comps[k];
      // A bitfield needs its position and width as parts five and six; for other types part five,
      // if given, is the array spec.
      if (c.type == KBITFIELD) {
        ASSERT_EQ(f.size(), 6u) << comps[k];
        EXPECT_EQ(c.bitpos, std::stoll(f[4])) << comps[k];
        EXPECT_EQ(c.bitwidth, std::stoll(f[5])) << comps[k];
      } else {
        CheckArr(c.arr, f.size() > 4 ? f[4] : "", comps[k]);
      }
    }
  }
}

const char* const ARGS = "__FB_ARGC__:v:1:0:-44 __FB_ARGV__:v:4:2:-56 fb:l:1:0:-60";

// The tests keep the result in a named variable because SampleExp stores only its c_str().
std::string Main(const char* more) { return std::string(ARGS) + " " + more; }

class Samples : public loadfix::Load {};

// Goes through the basic type numbers as locals and as shared variables. G_INT and G_LINT are both
// type 9, and G_UINT and G_ULINT both 10, so the type does not tell such pairs apart.
TEST_F(Samples, Scalars) {
  std::string mainvars = Main("M_INT:l:9:0:-72 M_STR:l:13:0:-96");
  CheckSample({"01_scalars",
               {"01_scalars.bas"},
               {{"LOCALS_DEMO", "LOCALS_DEMO", 20, 0,
                 "1@0 21@11 22@19 23@26 24@30 25@34 26@40 27@46 28@53 29@61 30@68 31@82 32@86 "
                 "33@115 34@147 37@181 38@188 39@209 40@355 41@554",
                 "L_INT:l:9:0:-48 L_LNG:l:1:0:-52 L_BYT:l:2:0:-53 L_UBYT:l:3:0:-54 L_SHT:l:5:0:-56 "
                 "L_USHT:l:6:0:-58 L_ULNG:l:8:0:-64 L_UINT:l:10:0:-72 L_SNG:l:11:0:-76 "
                 "L_DBL:l:12:0:-88 L_BOOL:l:16:0:-89 L_ZS:l:4:0:-100 L_FS:l:14:0:-106 "
                 "L_STR:l:13:0:-136"},
                {"main", "main", 43, 0,
                 "99999999@0 43@39 44@47 45@78 46@112 47@129 48@134 49@139 50@300",
                 mainvars.c_str()}},
               "G_INT:s:9:0:$ G_LNG:s:1:0:$ G_BYT:s:2:0:$ G_UBYT:s:3:0:$ G_SHT:s:5:0:$ "
               "G_USHT:s:6:0:$ G_ULNG:s:8:0:$ G_UINT:s:10:0:$ G_LINT:s:9:0:$ G_ULINT:s:10:0:$ "
               "G_SNG:s:11:0:$ G_DBL:s:12:0:$ G_BOOL:s:16:0:$ G_ZS:s:4:0:$ G_FS:s:14:0:$ "
               "G_STR:s:13:0:$ G_UNINIT:s:9:0:$",
               {},
               0});
  EXPECT_EQ(UDTMAX, 0);
}

// Procedures with a result also have a local named fb, whose type is the result's: IS_EVEN has
// type 16, and MAKE_PAIR type 18, which is the user type PAIR.
TEST_F(Samples, Procedures) {
  std::string mainvars = Main("V:l:9:0:-72 D:l:12:0:-80 PP:l:18:0:-144");
  CheckSample(
      {"02_procs",
       {"02_procs.bas"},
       {{"INC_BYREF", "INC_BYREF", 7, 0, "1@0 8@12 9@19", "X:r:9:0:-48"},
        {"INC_BYVAL", "INC_BYVAL", 11, 0, "1@0 12@12 13@16", "X:v:9:0:-48"},
        {"ADD3", "ADD3", 15, 0, "1@0 16@25 17@54",
         "A:v:1:0:-44 B:v:5:0:-46 C:v:2:0:-47 fb:l:1:0:-52"},
        {"SCALE", "SCALE", 19, 0, "1@0 20@25 21@65 22@81",
         "D:r:12:0:-48 F:v:11:0:-52 fb:l:12:0:-64"},
        {"GREET", "GREET", 24, 0, "1@0 25@46 26@76 27@103 28@343 29@370 30@444",
         "NM:r:13:0:-48 TIMES:v:9:0:-56 fb:l:13:0:-96 R:l:13:0:-136 I:l:9:0:-144"},
        {"MAKE_PAIR", "MAKE_PAIR", 32, 0, "1@0 33@36 34@55 35@71 36@104",
         "A:v:9:0:-48 B:v:12:0:-56 fb:l:18:0:-72 P:l:18:0:-88"},
        {"SWAP_PAIR", "SWAP_PAIR", 38, 0, "1@0 39@12 40@23 41@139", "P:r:18:0:-48 T:l:9:0:-56"},
        {"IS_EVEN", "IS_EVEN", 43, 0, "1@0 44@16 45@59", "N:v:10:0:-48 fb:l:16:0:-49"},
        {"main", "main", 47, 0,
         "99999999@0 47@39 48@47 49@56 50@65 51@113 52@183 53@197 54@315 55@510 56@565 57@577 "
         "58@645",
         mainvars.c_str()}},
       "",
       {{18, "PAIR", 16, "A:9:0:0 B:12:0:8"}},
       0});
}

// FILL has two variables I, at -64 and -72, and both rows are kept. In SHAPE the four 8-byte VEC2
// of PTS run from 24 to 56, where HIST starts; in INTORDBL both fields start at 0. Two of the five
// added procedures have only a local label, hence the null link names.
TEST_F(Samples, UserTypesAndEnumerations) {
  std::string mainvars = Main("LOCAL_SHAPE:l:18:0:-208 LC:l:19:0:-216");
  CheckSample(
      {"03_udt_enum",
       {"03_udt_enum.bas"},
       {{"AREA", "AREA", 41, 0, "1@0 42@20 43@54 44@88 45@110",
         "S:r:18:0:-48 fb:l:12:0:-56 W:l:12:0:-64 H:l:12:0:-72"},
        {"FILL", "FILL", 47, 0,
         "1@0 48@19 49@31 50@55 51@63 52@144 53@155 54@163 55@194 56@205 57@238 58@273 59@384 "
         "60@405",
         "S:v:18:1:-48 K:v:19:0:-56 I:l:9:0:-64 I:l:9:0:-72"},
        {"main", "main", 62, 0,
         "99999999@0 62@39 63@51 64@62 65@73 66@84 67@103 68@122 69@136 70@301 71@460",
         mainvars.c_str()},
        {"SHAPE (Constructor) ", "_ZN5SHAPEC1Ev", -1, 0, "", "THIS:r:18:0:-48"},
        {"SHAPE Let (@,const.,SHAPE)", "_ZN5SHAPEaSERKS_", -1, 0, "",
         "THIS:r:18:0:-48 __FB_RHS__:r:18:0:-56"},
        {"SHAPE (Destructor) ", "_ZN5SHAPED1Ev", -1, 0, "", "THIS:r:18:0:-48"},
        {".L_0040", nullptr, -1, 0, "", ""},
        {".L_0043", nullptr, -1, 0, "", ""}},
       "G_SHAPE:s:18:0:$ G_COLOR:s:19:0:$",
       {{19, "COLOR_E", 8, "CRED=1 CGREEN=2 CBLUE=10"},
        {20, "VEC2", 8, "X:11:0:0 Y:11:0:4"},
        {24, "FLAGS", 16, "A:80000:0:0:0:3 B:80000:0:0:3:5 C:80000:0:1:0:1 BIG:1:0:8"},
        {25, "INTORDBL", 8, "I:9:0:0 D:12:0:0"},
        {18, "SHAPE", 144,
         "ID:9:0:0 KIND:19:0:8 POS:20:0:16 PTS:20:0:24:0..3 HIST:5:0:56:1..5 NXT:18:1:72 "
         "LABEL:4:0:80 NAME_:13:0:96 FL:24:0:120 U:25:0:136"}},
       5});
  // An enumeration that was not merged with an earlier one points at its own row.
  EXPECT_EQ(UDT[19].enumidx, 19);
}

// Dynamic arrays appear in variable rows as their element type with "dyn": MDYN is type 9, not the
// number of an FBARRAY row. Static ones list a range per dimension, such as "1..2,-1..1" for L2.
TEST_F(Samples, Arrays) {
  // Fields of an array descriptor. "%" is replaced by the element type, and the upper bound of
  // DIMTB is added at the end.
  const char* desc =
      "DATA:%:1:0 PTR:%:1:8 SIZE:9:0:16 ELEMENT_LEN:9:0:24 DIMENSIONS:9:0:32 FLAGS:9:0:40 "
      "DIMTB:22:0:48:0..";
  auto fbarray = [&](int elem, int dims) {
    std::string s = desc;
    for (size_t k; (k = s.find('%')) != std::string::npos;) s.replace(k, 1, std::to_string(elem));
    return s + std::to_string(dims - 1);
  };
  // DIMTB starts at 48 and has rows of 24 bytes, so two dimensions make 48 + 2 * 24 = 96, the size
  // of FBARRAY2. The FBARRAY rows say 240, which is room for eight, though their bound is 0..0.
  std::string a18 = fbarray(9, 1), a24 = fbarray(5, 1), a29 = fbarray(11, 2),
              a34 = fbarray(1, 3), a38 = fbarray(12, 1);
  std::string mainvars = Main("MDYN:l:9:0:-304:dyn I:l:9:0:-312");
  CheckSample(
      {"04_arrays",
       {"04_arrays.bas"},
       {{"FILL_DYN", "FILL_DYN", 8, 0, "1@0 9@19 10@75 11@113 12@140 13@154",
         "A:r:9:0:-48:dyn N:v:9:0:-56 I:l:9:0:-64"},
        {"SUM_ARR", "SUM_ARR", 15, 0, "1@0 16@23 17@31 18@69 19@91 20@105 21@119",
         "A:r:9:0:-48:dyn fb:l:9:0:-56 S:l:9:0:-64 I:l:9:0:-72"},
        {"LOCALS", "LOCALS", 23, 0,
         "1@0 24@11 25@107 26@278 27@487 28@583 29@635 30@729 31@781 32@788 33@798 34@941",
         "L1:l:5:0:-48:3..6 L2:l:11:0:-144:1..2,-1..1 L3:l:1:0:-272:0..1,1..2,2..3 "
         "LDYN:l:12:0:-632:dyn I:l:9:0:-640"},
        {"main", "main", 36, 0,
         "99999999@0 36@39 37@100 38@134 39@141 40@175 41@192 42@288 43@343 44@369 45@534 "
         "46@771 47@776 48@788",
         mainvars.c_str()}},
       "G_A1:s:9:0:$:1..5 G_A2:s:12:0:$:-2..2,3..4 G_A3:s:2:0:$:1..2,0..2,5..8 G_DYN:s:9:0:$:dyn "
       "G_STRS:s:13:0:$:0..2",
       {{22, "__FB_ARRAYDIMTB", 24, "ELEMENTS:9:0:0 LBOUND:9:0:8 UBOUND:9:0:16"},
        {18, "FBARRAY", 240, a18.c_str()},
        {24, "FBARRAY1", 72, a24.c_str()},
        {29, "FBARRAY2", 96, a29.c_str()},
        {34, "FBARRAY3", 120, a34.c_str()},
        {38, "FBARRAY", 240, a38.c_str()}},
       0});
}

// Pointers to procedures have type 0 and a pointer level of 201 for a Sub or 221 for a Function.
// Other pointers count their levels, so PPI is type 9 with level 2. NODE refers to itself, so NXT
// must carry the row of the type that holds it.
TEST_F(Samples, Pointers) {
  std::string mainvars = Main(
      "X:l:9:0:-72 PI:l:9:1:-80 PPI:l:9:2:-88 PANY:l:7:1:-96 PZ:l:4:1:-104 PD:l:12:1:-112 "
      "N2:l:29:0:-136 N1:l:29:0:-152 PN:l:29:1:-160 SUBP:l:0:201:-168 FUNP:l:0:221:-176");
  CheckSample({"05_pointers",
               {"05_pointers.bas"},
               {{"HELLO", "HELLO", 7, 0, "1@0 8@15 9@63", "N:v:9:0:-48"},
                {"TWICE", "TWICE", 11, 0, "1@0 12@20 13@37", "N:v:9:0:-48 fb:l:9:0:-56"},
                {"APPLY", "APPLY", 15, 0, "1@0 16@27 17@44",
                 "F:v:0:221:-48 V:v:9:0:-56 fb:l:9:0:-64"},
                {"main", "main", 25, 0,
                 "99999999@0 25@39 26@47 27@55 28@63 29@71 30@82 31@122 32@139 33@158 34@183 "
                 "35@197 36@211 38@225 39@239 40@252 41@271 42@454 43@656 44@806",
                 mainvars.c_str()}},
               "G_TARGET:s:9:0:$ G_PI:s:9:1:$ G_PPI:s:9:2:$ G_SUBP:s:0:201:$ G_FUNP:s:0:221:$",
               {{29, "NODE", 16, "VALUE:9:0:0 NXT:29:1:8"}},
               0});
}

// Shown names are compared down to trailing spaces: a constructor without parameters ends in ") ".
// Constructors and destructors written in the source have line records, so none counts as added.
// ORIGIN has no THIS row, unlike the other procedures of GEO.VEC.
TEST_F(Samples, NamespacesOverloadsAndOperators) {
  std::string mainvars = Main("A:l:18:0:-80 B:l:18:0:-96 C:l:18:0:-112");
  const char* self = "THIS:r:18:0:-48";
  CheckSample(
      {"06_oop",
       {"06_oop.bas"},
       {{"GEO.VEC (Constructor) ", "_ZN3GEO3VECC1Ev", 17, 0, "1@0 18@12 19@67", self},
        {"GEO.VEC (Constructor) (Double,Double)", "_ZN3GEO3VECC1Edd", 20, 0, "1@0 21@22 22@71",
         "THIS:r:18:0:-48 X:v:12:0:-56 Y:v:12:0:-64"},
        {"GEO.VEC (Destructor) ", "_ZN3GEO3VECD1Ev", 23, 0, "1@0 24@12", self},
        {"GEO.VEC.LENGTH", "_ZN3GEO3VEC6LENGTHEv", 25, 0, "1@0 26@20 27@103",
         "THIS:r:18:0:-48 fb:l:12:0:-56"},
        {"GEO.VEC.X2 (Get property)", "_ZN3GEO3VEC9X2__get__Ev", 28, 0, "1@0 29@20 30@60",
         "THIS:r:18:0:-48 fb:l:12:0:-56"},
        {"GEO.VEC.X2 (Set property)(Double)", "_ZN3GEO3VEC9X2__set__Ed", 31, 0,
         "1@0 32@17 33@53", "THIS:r:18:0:-48 V:v:12:0:-56"},
        {"GEO.VEC Cast string", "_ZN3GEO3VECcv8FBSTRINGEv", 34, 0, "1@0 35@42 36@393",
         "THIS:r:18:0:-48 fb:l:13:0:-72"},
        {"GEO.VEC += (@,GEO.VEC)", "_ZN3GEO3VECpLERS0_", 37, 0, "1@0 38@16 39@79",
         "THIS:r:18:0:-48 R:r:18:0:-56"},
        {"GEO.VEC.ORIGIN", "_ZN3GEO3VEC6ORIGINEv", 40, 0, "1@0 41@15 42@44", ""},
        {"GEO + (@,GEO.VEC,)", "_ZN3GEOplERNS_3VECES1_", 44, 0, "1@0 45@23 46@96",
         "A:r:18:0:-56 B:r:18:0:-64"},
        {"GEO * (@,GEO.VEC,Double)", "_ZN3GEOmlERNS_3VECEd", 47, 0, "1@0 48@24 49@88",
         "A:r:18:0:-56 K:v:12:0:-64"},
        {"GEO.INNER.DEPTH", "_ZN3GEO5INNER5DEPTHEv", 52, 0, "1@0 53@16 54@30", "fb:l:9:0:-48"},
        {"DESCRIBE(Integer)", "_Z8DESCRIBEl", 59, 0, "1@0 60@42 61@158",
         "I:v:9:0:-48 fb:l:13:0:-72"},
        {"DESCRIBE(Double)", "_Z8DESCRIBEd", 62, 0, "1@0 63@43 64@160",
         "D:v:12:0:-48 fb:l:13:0:-72"},
        {"DESCRIBE(@String)", "_Z8DESCRIBER8FBSTRING", 65, 0, "1@0 66@42 67@147",
         "S:r:13:0:-48 fb:l:13:0:-72"},
        {"DESCRIBE(@,GEO.VEC)", "_Z8DESCRIBERN3GEO3VECE", 68, 0, "1@0 69@42 70@158",
         "V:r:18:0:-48 fb:l:13:0:-72"},
        {"main", "main", 72, 0, "99999999@0 72@39 73@117 74@233 75@249 76@273 77@559",
         mainvars.c_str()}},
       "",
       {{18, "VEC", 16, "X:12:0:0 Y:12:0:8"}},
       0});
}

// Sources are numbered 0 to 2. Rows follow the records, so BUMP from source 1 comes before main
// from source 0. The common variable G_MOD2_TOTAL is looked up by symbol like the shared ones.
TEST_F(Samples, TwoUnitsAndAnInclude) {
  std::string mainvars = Main("CNT:l:18:0:-96");
  CheckSample({"07_include",
               {"07_include.bas", "07_include.bi", "07_mod2.bas"},
               {{"BUMP", "BUMP", 13, 1, "1@0 14@15 15@22 16@131", "C:r:18:0:-48"},
                {"main", "main", 5, 0, "99999999@0 5@39 6@48 7@57 8@66 9@133", mainvars.c_str()},
                {"COUNTER (Constructor) ", "_ZN7COUNTERC1Ev", -1, 0, "", "THIS:r:18:0:-48"},
                {"COUNTER Let (@,const.,COUNTER)", "_ZN7COUNTERaSERKS_", -1, 0, "",
                 "THIS:r:18:0:-48 __FB_RHS__:r:18:0:-56"},
                {"COUNTER (Destructor) ", "_ZN7COUNTERD1Ev", -1, 0, "", "THIS:r:18:0:-48"},
                {"MOD2_SQUARE", "MOD2_SQUARE", 6, 2, "1@0 7@20 8@33 9@44 10@58",
                 "X:v:9:0:-48 fb:l:9:0:-56 R:l:9:0:-64"},
                {"{MODLEVEL}", "fb_ctor__07_mod2", 1, 2, "1@0 6@8", ""}},
               "G_FROM_BI:s:9:0:$ G_MOD2_TOTAL:c:9:0:$",
               {{18, "COUNTER", 32, "N:9:0:0 TAG:13:0:8"}},
               3});
  // COUNTER took row 18, so the shift of 1 would put a type 18 of the next unit in row 19.
  EXPECT_EQ(UDTCPT, 1);
}

// main has two variables T, at -304 and -328, told apart by address alone. ARGS holds three
// 16-byte WORKARG from -120 up to -72, where N lies. TH keeps the type and pointer level of its
// elements beside the bounds 1..3.
TEST_F(Samples, Threads) {
  std::string mainvars = Main(
      "N:l:9:0:-72 ARGS:l:20:0:-120:1..3 TH:l:7:1:-216:1..3 ACC:l:12:0:-296 T:l:9:0:-304 "
      "I:l:9:0:-312 T:l:9:0:-328");
  CheckSample({"08_threads",
               {"08_threads.bas"},
               {{"WORKER", "WORKER", 11, 0,
                 "1@0 12@15 13@23 14@31 15@53 16@79 17@93 18@105 19@116 20@123 21@135",
                 "P:v:7:1:-48 WA:l:20:1:-56 LOCAL_SUM:l:9:0:-64 I:l:9:0:-72"},
                {"main", "main", 23, 0,
                 "99999999@0 23@39 24@47 25@118 26@130 27@280 28@415 29@426 30@455 31@486 "
                 "32@550 34@571 35@585 36@609 37@681 38@704 39@715 40@742 41@759 42@771",
                 mainvars.c_str()}},
               "G_MUTEX:s:7:1:$ G_TOTAL:s:9:0:$ G_DONE:s:9:0:$",
               {{20, "WORKARG", 16, "ID:9:0:0 ITERS:9:0:8"}},
               0});
  // The descriptor of an array of pointers holds them with two levels.
  EXPECT_EQ(CUDT[UDT[31].firstcomp].ptrlevel, 2);
}

// A pointer parameter and a plain integer differ only in the pointer level: P is "9:1" where A is
// "9:0".
TEST_F(Samples, Crash) {
  std::string mainvars = Main("MODE:l:13:0:-104 ZERO:l:9:0:-112 NP:l:9:1:-120");
  CheckSample({"09_crash",
               {"09_crash.bas"},
               {{"DIVIDE", "DIVIDE", 5, 0, "1@0 6@24 7@38 8@52",
                 "A:v:9:0:-48 B:v:9:0:-56 fb:l:9:0:-64 Q:l:9:0:-72"},
                {"POKE_NULL", "POKE_NULL", 10, 0, "1@0 11@12 12@23", "P:v:9:1:-48"},
                // Lines 24 and 25 share an address: the later stays.
                {"main", "main", 14, 0,
                 "99999999@0 14@39 15@81 16@89 17@97 18@148 19@188 20@220 21@262 22@271 23@273 "
                 "25@338",
                 mainvars.c_str()}},
               "",
               {},
               0});
}

// A recursive procedure has one row per variable however deep the calls go. HANOI has no fb row,
// being without a result.
TEST_F(Samples, Recursion) {
  std::string mainvars = Main("MV:l:9:0:-72");
  CheckSample(
      {"10_recursion",
       {"10_recursion.bas"},
       {{"FACT", "FACT", 2, 0, "1@0 3@23 4@40 5@83", "N:v:9:0:-48 fb:l:9:0:-56"},
        {"FIB", "FIB", 7, 0, "1@0 8@23 9@39 10@56 11@82 12@108 13@126",
         "N:v:9:0:-48 fb:l:9:0:-56 A:l:9:0:-64 B:l:9:0:-72"},
        {"HANOI", "HANOI", 15, 0, "1@0 16@31 17@40 18@78 19@85 20@123",
         "N:v:9:0:-48 SRC:v:9:0:-56 DST:v:9:0:-64 VIA:v:9:0:-72 MOVES:r:9:0:-80"},
        {"main", "main", 22, 0, "99999999@0 22@39 23@47 24@79", mainvars.c_str()}},
       "",
       {},
       0});
}

// Variables of inner scopes are listed flat in the procedure's range, so the two V at -56 and -64
// are separate rows. Source lines without a record, such as 8 and 22, have no row.
TEST_F(Samples, Scopes) {
  std::string mainvars = Main("J:l:9:0:-72");
  CheckSample({"11_scopes",
               {"11_scopes.bas"},
               {{"SCOPED", "SCOPED", 6, 0,
                 "1@0 7@15 9@23 10@35 11@74 13@168 14@176 16@189 17@196 18@244 19@260 20@308 "
                 "21@310 23@358 25@373 26@392 27@500",
                 "K:v:9:0:-48 V:l:9:0:-56 V:l:9:0:-64 INNER_ONLY:l:12:0:-72 I:l:9:0:-80 "
                 "LOOPVAR:l:9:0:-88"},
                {"main", "main", 29, 0, "99999999@0 29@39 30@47 31@54 32@63 33@67 34@69",
                 mainvars.c_str()}},
               "G_WIDE:s:6:0:$",
               {},
               0});
}

// Loads one program, another, then the first again, with a reset before each new load. The
// different program in the middle helps to expose rows or counters that ResetTables leaves behind.
TEST_F(Samples, ASecondLoadGivesTheSameTables) {
  std::string exe = std::string(SAMPLES_BIN_DIR) + "/03_udt_enum";
  loadfix::Output([&] { ELF_EXTRACT(exe); });
  int64_t lines = LINENB, procs = PROCNB, locals = VRBLOC, fields = CUDTNB;
  std::string last = PROC[PROCNB].name;
  loadfix::ResetTables();
  loadfix::Output([&] { ELF_EXTRACT(std::string(SAMPLES_BIN_DIR) + "/06_oop"); });
  loadfix::ResetTables();
  loadfix::Output([&] { ELF_EXTRACT(exe); });
  EXPECT_EQ(LINENB, lines);
  EXPECT_EQ(PROCNB, procs);
  EXPECT_EQ(VRBLOC, locals);
  EXPECT_EQ(CUDTNB, fields);
  EXPECT_EQ(PROC[PROCNB].name, last);
  // Rows count from AREA as 1, so the two labels are 7 and 8, and ".L_0040" sorts before
  // ".L_0043".
  EXPECT_EQ(PROCLISTFIRST, 7);  // ".L_0040": "." sorts before the letters
}

}  // namespace
