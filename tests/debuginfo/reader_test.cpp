/*
 * Builds small ELF images out of stab records, loads them with ELF_EXTRACT and compares the global
 * tables of sources, lines, procedures, variables and types with what the records should give.
 * Most tests open a unit with Program, add procedures with Proc and hand the records to LoadStabs,
 * which wraps them in an image that LoadImage writes to a temporary file and loads. The tables are
 * global, so a test that loads more than once has to reset them first, with SetUp or ResetTables,
 * unless the leftovers are its subject. One large program is also sent record by record through
 * the handlers, and both results must agree. The last tests give the loader damaged files, strings
 * outside their section and more rows than the tables hold.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "debuginfo/diag.h"
#include "elfwriter.h"
#include "loadfix.h"

namespace {

using namespace qtestelf;
using loadfix::FatalOutput;
using loadfix::Messages;
using loadfix::Output;

const char* const NOTFOUND = "Debug data not found, compile with -gen gas/gas64 and -g";

class Reader : public loadfix::Load {
 protected:
  void TearDown() override {
    for (const std::string& p : written_) ::unlink(p.c_str());
  }
  // The number of files written so far makes the name, so each load in a test has its own file as
  // long as the list only grows. The result is that of ELF_EXTRACT: -1 after a load, 0 when no
  // debug data was found.
  int64_t LoadImage(const Image& img) {
    std::string path = TempPath("reader_" + std::to_string(written_.size()));
    img.Write(path);
    written_.push_back(path);
    return ELF_EXTRACT(path);
  }
  int64_t LoadStabs(const Stabs& s) { return LoadImage(Image::Of(s)); }
  // Loads and returns what the load printed.
  std::string LoadOutput(const Stabs& s) {
    return Output([&] { LoadStabs(s); });
  }

  // A unit with one source file "/src/a.bas".
  static Stabs Program() {
    Stabs s;
    s.Unit();
    s.Dir("/src/");
    s.File("a.bas");
    s.Add(N_SOL, 0, 0, "a.bas");
    return s;
  }
  // A procedure at adr with the given lines (line, offset), epilog and size.
  static void Proc(Stabs& s, const std::string& text, int16_t decl, uint64_t adr,
                   std::vector<std::pair<int16_t, uint64_t>> lines, uint64_t epilog, uint64_t size) {
    // Line offsets, the epilog and the size all count from adr. A line at offset 0 is the entry
    // line; the tests use later offsets for the body.
    s.ProcStart(text, decl, adr);
    for (auto [l, o] : lines) s.Line(l, o);
    s.Epilog(epilog);
    s.ProcEnd(size);
  }
  // Requires exactly one message box since the last reset, so a second message, or one left from
  // an earlier load, makes it false.
  static bool NotFound() {
    return Messages().size() == 1 && Messages()[0].first == "Loading error" &&
           Messages()[0].second == NOTFOUND;
  }
  std::vector<std::string> written_;
};

TEST_F(Reader, ReadsAProgram) {
  Stabs s = Program();
  s.Sym("integer:t1=-1");
  s.Sym("va_list:t17=-11");
  s.Sym("PAIR:Tt18=s16A:9,0,64;B:12,64,64;;");
  Proc(s, "ADD3:F1", 15, 0x401000, {{1, 0}, {16, 25}, {17, 51}}, 54, 59);
  // The parameter comes after ADD3's end record and still belongs to ADD3: it takes row GBLMAX +
  // 1, and main's range starts at GBLMAX + 2.
  s.Sym("A:p1", -44, N_PSYM);
  s.Add(N_MAIN, 1, 0x401100, "main");
  s.ProcStart("main:F1", 1, 0x401100);
  s.Line(1, 0);
  s.Sym("V:9", -72);
  s.Line(20, 39);
  s.Line(21, 47);
  s.Epilog(80);
  s.ProcEnd(85);
  s.Sym("G_INT:S9", 0x404000, N_STSYM);
  s.EndUnit(0x401200);
  EXPECT_EQ(LoadStabs(s), -1);
  EXPECT_TRUE(Messages().empty());

  ASSERT_EQ(SOURCENB, 0);
  EXPECT_EQ(SOURCE[0], "/src/a.bas");
  EXPECT_EQ(SRCNAME[0], "a.bas");
  EXPECT_EQ(SRCLISTFIRST, 1);
  ASSERT_EQ(PROCNB, 2);
  const TPROC& add = PROC[1];
  EXPECT_EQ(add.name, "ADD3");
  EXPECT_EQ(add.db, 0x401000u);
  EXPECT_EQ(add.firstadr, 0x401000u + 25);
  EXPECT_EQ(add.epiladr, 0x401000u + 54);
  EXPECT_EQ(add.endadr, 0x401000u + 59);
  EXPECT_EQ(add.line, 15);
  EXPECT_EQ(add.rettype, 1);
  EXPECT_EQ(add.enabled, 1);
  EXPECT_EQ(add.firstlocal, GBLMAX + 1);
  EXPECT_EQ(PROC[2].firstlocal, GBLMAX + 2);
  EXPECT_EQ(PROCMAIN, 2);
  // The declaration line of main was given as 1; it is replaced by its first line past the entry,
  // 20.
  EXPECT_EQ(PROC[2].line, 20);
  // The row after the last procedure closes its range: main's locals run from PROC[2].firstlocal
  // to just before PROC[3].firstlocal.
  EXPECT_EQ(PROC[3].firstlocal, GBLMAX + 3);
  EXPECT_EQ(PROCFN, 0x401100u + 80 + 1);
  // Entry line, lines, the last line moved onto the epilog; main keeps its
  // last line and its first one is marked.
  struct {
    uint64_t adr;
    int64_t line;
    uint16_t proc;
  } rows[] = {{0x401000, 1, 1},   {0x401019, 16, 1}, {0x401036, 17, 1},
              {0x401100, 99999999, 2}, {0x401127, 20, 2}, {0x40112F, 21, 2}};
  ASSERT_EQ(LINENB, 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(RLINE[i + 1].adr, rows[i].adr) << i;
    EXPECT_EQ(RLINE[i + 1].line, rows[i].line) << i;
    EXPECT_EQ(RLINE[i + 1].proc, rows[i].proc) << i;
    EXPECT_EQ(RLINE[i + 1].source, 0) << i;
  }
  // Globals fill VRB from row 1 and locals from GBLMAX + 1. VRBGBL and VRBLOC are the last rows in
  // use, so VRBLOC equals GBLMAX when there are no locals.
  ASSERT_EQ(VRBGBL, 1);
  EXPECT_EQ(VRB[1].name, "G_INT");
  EXPECT_EQ(VRB[1].adr, 0x404000);
  EXPECT_EQ(VRBLOC, GBLMAX + 2);
  EXPECT_EQ(VRB[GBLMAX + 1].name, "A");
  EXPECT_EQ(VRB[GBLMAX + 2].name, "V");
  EXPECT_EQ(UDT[18].name, "PAIR");
  EXPECT_EQ(UDTMAX, 18);
  // The list of procedures by name: "ADD3" before "main".
  EXPECT_EQ(PROCLISTFIRST, 1);
  EXPECT_EQ(PROCLIST[1].next, 2);
}

TEST_F(Reader, SectionsAreFoundInEitherOrder) {
  Stabs s = Program();
  Proc(s, "F:F7", 3, 0x401000, {{1, 0}, {4, 8}}, 8, 12);
  s.EndUnit();
  EXPECT_EQ(LoadImage(Image::Of(s, /*strfirst=*/true)), -1);
  EXPECT_EQ(PROCNB, 1);
  EXPECT_EQ(PROC[1].name, "F");
  EXPECT_EQ(SOURCE[0], "/src/a.bas");
}

TEST_F(Reader, MissingSectionsGiveTheMessage) {
  Stabs s = Program();
  s.EndUnit();
  struct {
    const char* what;
    std::vector<Section> sections;
  } cases[] = {
      {"no .dbgdat", {{".text", "xx"}, {".dbgstr", s.str}}},
      {"no .dbgstr", {{".dbgdat", s.dat}}},
      {"empty .dbgdat", {{".dbgdat", ""}, {".dbgstr", s.str}}},
      {"no sections", {}},
  };
  for (const auto& c : cases) {
    // NotFound wants a single message, so the one from the previous case has to be cleared before
    // each load.
    SetUp();
    EXPECT_EQ(LoadImage(Image(c.sections)), 0) << c.what;
    EXPECT_TRUE(NotFound()) << c.what;
    EXPECT_EQ(SOURCENB, -1) << c.what;
  }
  SetUp();
  EXPECT_EQ(ELF_EXTRACT("/nonexistent/file"), 0);
  EXPECT_TRUE(NotFound());
  SetUp();
  // A directory path exists but has no file contents to read, and must end in the same message as
  // a missing file.
  EXPECT_EQ(ELF_EXTRACT("/tmp"), 0);
  EXPECT_TRUE(NotFound());
}

TEST_F(Reader, PartialRecordAtTheEndIsNotRead) {
  Stabs s = Program();
  s.EndUnit();
  // Nine bytes more: a record of code 0x63 if the count were rounded up.
  std::string dat = s.dat + std::string("\0\0\0\0\x63\0\0\0\0", 9);
  std::string out = Output([&] { EXPECT_EQ(LoadImage(Image({{".dbgdat", dat}, {".dbgstr", s.str}})), -1); });
  // The code 0x63 would print "Unknow stab cod= 99", so empty output shows that the nine bytes,
  // less than a 12-byte record, were left alone.
  EXPECT_EQ(out, "");
  EXPECT_EQ(SOURCENB, 0);
}

TEST_F(Reader, UnknownCodesArePassedOver) {
  Stabs s = Program();
  s.Add(0x63, 0, 0, "x");
  s.Add(0x0124, 5, 0x401000, "F:F7");  // N_FUN with an "other" byte
  s.Add(0x8001, 0, 0);
  s.Add(N_MAIN, 1, 0, "main");
  Proc(s, "G:F7", 3, 0x401000, {{1, 0}, {4, 8}}, 8, 12);
  s.EndUnit();
  std::string out = LoadOutput(s);
  // The code is compared and printed as a signed 16-bit number: 0x0124 is 292 and so no N_FUN, and
  // 0x8001 is 32769 - 65536 = -32767. N_MAIN is known and prints nothing.
  EXPECT_EQ(out, "Unknow stab cod= 99 \nUnknow stab cod= 292 \nUnknow stab cod=-32767 \n");
  ASSERT_EQ(PROCNB, 1);
  EXPECT_EQ(PROC[1].name, "G");
}

// String offsets start again in each unit, so the second unit's names are found only if the base
// has moved past the strings of the first. Otherwise SECOND and G2 would read text of the first
// unit.
TEST_F(Reader, StringBaseOfEachUnit) {
  Stabs s = Program();
  Proc(s, "FIRST:F7", 3, 0x401000, {{1, 0}, {4, 8}}, 8, 12);
  s.Sym("G1:S9", 0x404000, N_STSYM);
  s.EndUnit(0x401010);
  s.Unit();
  s.Dir("/other/");
  s.File("b.bas");
  s.Add(N_SOL, 0, 0, "b.bas");
  Proc(s, "SECOND:F9", 6, 0x401010, {{1, 0}, {7, 8}}, 8, 12);
  s.Sym("G2:S12", 0x404008, N_STSYM);
  s.EndUnit(0x401020);
  EXPECT_EQ(LoadStabs(s), -1);
  ASSERT_EQ(SOURCENB, 1);
  EXPECT_EQ(SOURCE[1], "/other/b.bas");
  ASSERT_EQ(PROCNB, 2);
  EXPECT_EQ(PROC[2].name, "SECOND");
  EXPECT_EQ(PROC[2].source, 1);
  EXPECT_EQ(RLINE[LINENB].source, 1);
  ASSERT_EQ(VRBGBL, 2);
  EXPECT_EQ(VRB[2].name, "G2");
  EXPECT_EQ(VRB[2].type, 12);
}

// Each unit numbers its own types from 18, so the loader adds an offset to keep rows apart. The
// second unit fills rows up to 20, which makes the offset 20 - 17 = 3, and type 18 of the third
// unit becomes 21.
TEST_F(Reader, TypeNumbersOfEachUnitFollowThePrevious) {
  Stabs s = Program();
  s.Sym("G0:S9", 0x404000, N_STSYM);
  s.EndUnit();  // no type yet: the offset stays 0
  s.Unit();
  s.File("/src/b.bas");
  s.Sym("A:Tt18=s8X:9,0,64;;");
  s.Sym("B:Tt20=s8Y:18,0,64;;");
  s.Sym("GA:S20", 0x404008, N_STSYM);
  s.EndUnit();
  s.Unit();
  s.File("/src/c.bas");
  s.Sym("C:Tt18=s8Z:9,0,64;;");
  s.Sym("GC:S18", 0x404010, N_STSYM);
  s.Sym("GP:S19=*18", 0x404018, N_STSYM);
  s.EndUnit();
  LoadStabs(s);
  EXPECT_EQ(UDT[18].name, "A");
  EXPECT_EQ(UDT[20].name, "B");
  EXPECT_EQ(CUDT[UDT[20].firstcomp].type, 18);
  EXPECT_EQ(UDT[21].name, "C");
  ASSERT_EQ(VRBGBL, 4);
  EXPECT_EQ(VRB[2].type, 20);
  EXPECT_EQ(VRB[3].type, 21);
  EXPECT_EQ(VRB[4].type, 21);
  // The type 19=*18 is a pointer: GP takes the row of the target, 18 + 3 = 21, with one pointer
  // level.
  EXPECT_EQ(VRB[4].ptrlevel, 1);
  // The offset is now 21 - 17 = 4. Number 19 was used only for the pointer and took no row, or the
  // offset would be higher.
  EXPECT_EQ(UDTCPT, 4);
}

// Record sequences and the rows they leave.
TEST_F(Reader, LineAndProcedureRules) {
  {
    SCOPED_TRACE("two lines at one address leave the later; line 0 adds nothing");
    SetUp();
    Stabs s = Program();
    Proc(s, "F:F7", 3, 0x401000, {{1, 0}, {4, 8}, {0, 12}, {5, 16}, {6, 16}, {7, 20}}, 20, 24);
    s.EndUnit();
    LoadStabs(s);
    ASSERT_EQ(LINENB, 4);
    EXPECT_EQ(RLINE[3].line, 6);
    EXPECT_EQ(RLINE[3].adr, 0x401010u);
    EXPECT_EQ(PROC[1].firstadr, 0x401008u);
  }
  {
    SCOPED_TRACE("a procedure added by the compiler");
    SetUp();
    Stabs s = Program();
    Proc(s, "F:F7", 3, 0x401000, {{1, 0}, {4, 8}}, 8, 12);
    Proc(s, "_ZN5SHAPEC1Ev:f7", 36, 0x401010, {{1, 0}}, 40, 45);
    s.EndUnit();
    std::string out = LoadOutput(s);
    EXPECT_EQ(out, "Procedure added by compiler (constructor, etc) =SHAPE (Constructor) \n");
    ASSERT_EQ(PROCNB, 2);
    // The only line is at offset 0, which marks the procedure as added by the compiler. It keeps
    // its PROC row with line -1, but its entry row is taken out of RLINE, so the last row is still
    // F's.
    EXPECT_EQ(PROC[2].line, -1);
    EXPECT_EQ(PROC[2].endadr, 0x401010u + 45);
    EXPECT_EQ(LINENB, 2);
    EXPECT_EQ(RLINE[2].proc, 1);
  }
  {
    SCOPED_TRACE("an empty module-level procedure leaves nothing");
    SetUp();
    Stabs s = Program();
    Proc(s, "A:F7", 3, 0x401000, {{1, 0}, {4, 8}}, 8, 12);
    Proc(s, "{MODLEVEL}:f7", 1, 0x401010, {{1, 0}, {6, 7}}, 7, 12);
    Proc(s, "B:F7", 9, 0x401020, {{1, 0}, {10, 8}, {11, 12}}, 12, 16);
    s.EndUnit();
    std::string out = LoadOutput(s);
    EXPECT_EQ(out, "");
    // The number and line rows of the dropped procedure are used again: B becomes procedure 2, and
    // its three lines follow A's two, giving five rows.
    ASSERT_EQ(PROCNB, 2);
    EXPECT_EQ(PROC[2].name, "B");
    EXPECT_EQ(PROC[2].firstadr, 0x401028u);
    ASSERT_EQ(LINENB, 5);
    EXPECT_EQ(RLINE[3].proc, 2);
    EXPECT_EQ(RLINE[3].adr, 0x401020u);
    // The list holds A and B only.
    EXPECT_EQ(PROCLISTFIRST, 1);
    EXPECT_EQ(PROCLIST[1].next, 2);
    EXPECT_EQ(PROCLIST[2].next, -1);
    EXPECT_STREQ(PROCLIST[2].text, "B");
  }
  {
    SCOPED_TRACE("a module-level procedure with code is kept");
    SetUp();
    Stabs s = Program();
    // The line and epilog are at 8 where the case above has 7, and the size is 13 instead of 12.
    // That one byte decides between keeping and dropping.
    Proc(s, "{MODLEVEL}:f7", 1, 0x401010, {{1, 0}, {6, 8}}, 8, 13);
    s.EndUnit();
    LoadStabs(s);
    ASSERT_EQ(PROCNB, 1);
    EXPECT_EQ(LINENB, 2);
    // Its last line is not moved onto the epilog.
    EXPECT_EQ(RLINE[2].adr, 0x401018u);
  }
  {
    SCOPED_TRACE("a second main is not stored, nor anything of it");
    SetUp();
    Stabs s = Program();
    Proc(s, "main:F1", 1, 0x401000, {{1, 0}, {5, 8}, {6, 12}}, 16, 20);
    s.ProcStart("main:F1", 1, 0x401100);
    s.Line(1, 0);
    s.Line(30, 8);
    s.Sym("X:9", -48);
    // A shared variable and a type belong to no procedure, so these two are stored even while the
    // local X and the lines of the second main are skipped.
    s.Sym("GX:S9", 0x404000, N_STSYM);
    s.Sym("T:Tt18=s8A:9,0,64;;");
    s.Epilog(8);
    s.ProcEnd(12);
    s.EndUnit();
    LoadStabs(s);
    ASSERT_EQ(PROCNB, 1);
    EXPECT_EQ(PROCMAIN, 1);
    // The first main ends at offsets 16 and 20. The epilog and end records of the skipped one must
    // not overwrite them with its own 8 and 12.
    EXPECT_EQ(PROC[1].epiladr, 0x401010u);
    EXPECT_EQ(PROC[1].endadr, 0x401014u);
    EXPECT_EQ(LINENB, 3);
    EXPECT_EQ(RLINE[3].adr, 0x40100Cu);
    EXPECT_EQ(VRBLOC, GBLMAX);
    EXPECT_EQ(VRBGBL, 1);
    EXPECT_EQ(UDT[18].name, "T");
  }
  {
    SCOPED_TRACE("main's last line equal to a declaration line of its source goes");
    SetUp();
    Stabs s = Program();
    Proc(s, "F:F7", 9, 0x401000, {{1, 0}, {10, 8}}, 8, 12);
    Proc(s, "main:F1", 1, 0x401010, {{1, 0}, {20, 8}, {9, 12}}, 16, 20);
    s.EndUnit();
    LoadStabs(s);
    EXPECT_EQ(LINENB, 4);
    EXPECT_EQ(RLINE[3].line, 99999999);
    EXPECT_EQ(RLINE[4].line, 20);
    EXPECT_EQ(PROC[2].line, 20);
  }
  {
    SCOPED_TRACE("main with a single line row");
    SetUp();
    Stabs s = Program();
    Proc(s, "main:F1", 1, 0x401010, {{1, 0}}, 16, 20);
    s.EndUnit();
    LoadStabs(s);
    // Its only row is marked; the declaration line stays.
    ASSERT_EQ(LINENB, 1);
    EXPECT_EQ(RLINE[1].line, 99999999);
    EXPECT_EQ(PROC[1].line, 1);
  }
  {
    SCOPED_TRACE("procedures without lines leave the previous one's rows alone");
    SetUp();
    Stabs s = Program();
    Proc(s, "F:F7", 3, 0x401000, {{1, 0}, {4, 8}}, 8, 12);
    Proc(s, "G:F7", 5, 0x401010, {}, 30, 40);
    Proc(s, "H:F7", 7, 0x401040, {}, 30, 40);
    s.EndUnit();
    LoadStabs(s);
    ASSERT_EQ(LINENB, 2);
    EXPECT_EQ(RLINE[2].adr, 0x401008u);
    EXPECT_EQ(RLINE[2].line, 4);
    EXPECT_EQ(PROC[2].line, 5);
    EXPECT_EQ(PROC[2].firstadr, 0u);
  }
  {
    SCOPED_TRACE("records before any procedure");
    SetUp();
    Stabs s = Program();
    s.Line(4, 8);
    s.Epilog(8);
    s.ProcEnd(12);
    s.Sym("EARLY:9", -48);
    Proc(s, "F:F7", 3, 0x401000, {{1, 0}, {4, 8}}, 8, 12);
    s.EndUnit();
    LoadStabs(s);
    EXPECT_EQ(PROCNB, 1);
    EXPECT_EQ(LINENB, 2);
    // The early local belongs to no procedure: F's range starts after it.
    EXPECT_EQ(PROC[1].firstlocal, GBLMAX + 2);
  }
  {
    SCOPED_TRACE("a start record without a name is passed over");
    SetUp();
    Stabs s = Program();
    Proc(s, "F:F7", 3, 0x401000, {{1, 0}, {4, 8}}, 8, 12);
    s.ProcStart(":F7", 5, 0x401010);
    s.Line(6, 4);
    s.Sym("Y:9", -48);
    s.Epilog(8);
    s.ProcEnd(12);
    s.EndUnit();
    LoadStabs(s);
    EXPECT_EQ(PROCNB, 1);
    EXPECT_EQ(LINENB, 2);
    // The epilog record after the nameless start must not reach F, whose own value at offset 8
    // stays.
    EXPECT_EQ(PROC[1].epiladr, 0x401008u);
    EXPECT_EQ(VRBLOC, GBLMAX);
  }
}

TEST_F(Reader, ProcedureListIsTheSortedInsertion) {
  // Names with duplicates, prefixes, both cases and high bytes.
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    // Unsigned multiplication wraps, so the names are scattered but the same in each run. Five
    // letters with 37 numbers, plus the five single letters, give at most 190 different names for
    // 300 procedures, so duplicates are certain.
    unsigned h = static_cast<unsigned>(i) * 2654435761u;
    std::string n = std::string(1, "aZm_\xc3"[h % 5]) + std::to_string(h % 37);
    if (h % 7 == 0) n.resize(1);
    names.push_back(n);
  }
  Stabs s = Program();
  for (size_t i = 0; i < names.size(); ++i) {
    s.ProcStart(names[i] + ":F7", 3, 0x401000 + 16 * i);
    s.ProcEnd(10);
  }
  s.EndUnit();
  LoadStabs(s);
  ASSERT_EQ(PROCNB, static_cast<int64_t>(names.size()));
  // The same names inserted one by one.
  static TLISTNODE ref[PROCMAX + 1];
  // The value -1 stands for an empty list, and in next and prev for its ends.
  int64_t head = -1;
  for (size_t i = 0; i < names.size(); ++i) {
    LIST_INSERT(ref, names[i].c_str(), static_cast<int64_t>(i + 1), head);
  }
  std::vector<int64_t> got, want;
  for (int64_t k = PROCLISTFIRST; k != -1; k = PROCLIST[k].next) {
    got.push_back(k);
    EXPECT_STREQ(PROCLIST[k].text, PROC[k].name.c_str());
    // Each forward link is checked against the back link of its target, since the comparison of
    // the two orders below follows next only.
    if (PROCLIST[k].next != -1) {
      EXPECT_EQ(PROCLIST[PROCLIST[k].next].prev, k);
    }
  }
  for (int64_t k = head; k != -1; k = ref[k].next) want.push_back(k);
  // Row numbers are compared and not names, so procedures with equal names must also come in the
  // same order as with single insertions.
  EXPECT_EQ(got, want);
  EXPECT_EQ(PROCLIST[PROCLISTFIRST].prev, -1);
}

// A large program whose lookups (sources, duplicate locals, common
// variables, twin enumerations) go past the sizes at which the loader keeps
// indexes beside its searches: loaded from a file, and record by record
// through the handlers (plain searches), the tables must come out the same.
struct BigRecord {
  uint16_t code;
  int16_t desc;
  uint64_t value;
  std::string text;
};

std::vector<BigRecord> BigProgram() {
  std::vector<BigRecord> r;
  r.push_back({N_SO, 0, 0, "/src/"});
  r.push_back({N_SO, 0, 0, "main.bas"});
  // Enumerations: ten names, three member lists; twins of earlier rows.
  for (int i = 0; i < 120; ++i) {
    // The name repeats every 10 and the member list every 3, so a pair of both returns after 30.
    // Type 48 is thus a twin of 18, while type 28 has the same name as 18 but other members.
    const char* members[] = {"A:0,B:1,;", "A:0,B:1,C:2,;", "A:0,Z:1,;"};
    r.push_back({N_LSYM, 0, 0,
                 "E" + std::to_string(i % 10) + ":T" + std::to_string(18 + i) + "=e" + members[i % 3]});
  }
  uint64_t adr = 0x401000;
  for (int p = 0; p < 60; ++p) {
    r.push_back({N_SOL, 0, 0, "inc" + std::to_string(p % 40) + ".bi"});
    // The source just added, by its full path.
    r.push_back({N_SOL, 0, 0, "/src/inc" + std::to_string(p % 40) + ".bi"});
    // For p = 0 this adds inc7.bi before its own turn, so later records find some sources out of
    // order. The names still come to 40 in all.
    if (p % 3 == 0) r.push_back({N_SOL, 0, 0, "/src/inc" + std::to_string((p + 7) % 40) + ".bi"});
    // Odd procedures share a prefix and differ in the last character only, so a comparison of the
    // leading characters can't settle their order. Names repeat in both groups.
    std::string name = p % 2 ? "COMMON_PREFIX_LONGER_THAN_16_" + std::to_string(p % 7)
                             : "P" + std::to_string(p % 5);
    r.push_back({N_FUN, static_cast<int16_t>(3 + p), adr, name + ":F7"});
    r.push_back({N_SLINE, 1, 0, ""});
    r.push_back({N_SLINE, static_cast<int16_t>(4 + p), 8, ""});
    // Locals: 80 distinct, then repeats of the first 20 (dropped), the same
    // names at other offsets and other names at the same offsets (kept).
    for (int j = 0; j < 140; ++j) {
      // For j from 80 to 139, k runs three times through 0 to 19. Turn one repeats rows exactly,
      // turn two moves the offset by 4 (L1 from -8 to -12), and turn three adds an X to the name.
      // That leaves 80 + 20 + 20 = 120 locals.
      int k = j < 80 ? j : (j - 80) % 20;
      int64_t off = -8 * k - (j >= 100 && j < 120 ? 4 : 0);
      std::string nm = "L" + std::to_string(k) + (j >= 120 ? "X" : "");
      r.push_back({N_LSYM, 0, static_cast<uint64_t>(off), nm + ":9"});
      // The local just stored, again.
      if (j == 70) r.push_back({N_LSYM, 0, static_cast<uint64_t>(off), nm + ":9"});
      // This runs for j = 0, 9, ... 135, 16 times. A parameter with the name and offset of a local
      // is still kept, because its storage differs.
      if (j % 9 == 0) r.push_back({N_PSYM, 0, static_cast<uint64_t>(off), nm + ":p9"});
    }
    // Common variables, most at addresses already taken.
    for (int g = 0; g < 3; ++g) {
      // The index (3 * p + g) % 70 first wraps at p = 23, g = 1, which gives 0 again. From there
      // each address is taken and the variable is dropped although its name is new, so 70 rows
      // remain.
      r.push_back({N_GSYM, 0, 0x500000 + 8 * static_cast<uint64_t>((3 * p + g) % 70), "C" + std::to_string(p) + ":G9"});
    }
    // The common variable just stored, again.
    r.push_back({N_GSYM, 0, 0x500000 + 8 * static_cast<uint64_t>((3 * p + 2) % 70), "D:G9"});
    r.push_back({N_STSYM, 0, 0x600000 + 8 * static_cast<uint64_t>(p), "S" + std::to_string(p) + ":S9"});
    r.push_back({N_SLINE, static_cast<int16_t>(5 + p), 16, ""});
    r.push_back({N_RBRAC, 0, 20, ""});
    r.push_back({N_FUN, 0, 24, ""});
    adr += 32;
    if (p == 30) {
      // An empty module-level procedure with locals: dropped with them.
      r.push_back({N_FUN, 1, adr, "{MODLEVEL}:f7"});
      for (int j = 0; j < 60; ++j) {
        r.push_back({N_LSYM, 0, static_cast<uint64_t>(-8 * j), "L" + std::to_string(j) + ":9"});
      }
      r.push_back({N_RBRAC, 0, 4, ""});
      r.push_back({N_FUN, 0, 8, ""});
      adr += 16;
    }
  }
  r.push_back({N_SO, 0, adr, ""});
  return r;
}

struct BigTables {
  std::vector<std::string> rows;
  bool operator==(const BigTables&) const = default;
};

// Writes the tables as text rows, so two loads can be compared after the globals have been
// overwritten, and a difference can be shown as a readable row.
BigTables Snapshot() {
  BigTables t;
  auto add = [&](std::string row) { t.rows.push_back(std::move(row)); };
  add("counts " + std::to_string(SOURCENB) + " " + std::to_string(LINENB) + " " +
      std::to_string(PROCNB) + " " + std::to_string(VRBGBL) + " " + std::to_string(VRBLOC) + " " +
      std::to_string(UDTMAX) + " " + std::to_string(CUDTNB));
  for (int64_t i = 0; i <= SOURCENB; ++i) add(SOURCE[i] + "|" + SRCNAME[i]);
  for (int64_t i = 1; i <= LINENB; ++i) {
    const TRLINE& l = RLINE[i];
    add(std::to_string(l.adr) + " " + std::to_string(l.line) + " " + std::to_string(l.proc) + " " +
        std::to_string(l.source));
  }
  // One row beyond PROCNB is included because its firstlocal closes the range of the last
  // procedure.
  for (int64_t i = 1; i <= PROCNB + 1; ++i) {
    const TPROC& p = PROC[i];
    add(p.name + " " + std::to_string(p.db) + " " + std::to_string(p.firstadr) + " " +
        std::to_string(p.epiladr) + " " + std::to_string(p.endadr) + " " + std::to_string(p.source) +
        " " + std::to_string(p.line) + " " + std::to_string(p.firstlocal));
  }
  auto var = [&](int64_t i) {
    const TVRB& v = VRB[i];
    add(v.name + " " + std::to_string(v.adr) + " " + std::to_string(v.storage) + " " +
        std::to_string(v.type));
  };
  for (int64_t i = 1; i <= VRBGBL; ++i) var(i);
  for (int64_t i = GBLMAX + 1; i <= VRBLOC; ++i) var(i);
  for (int64_t i = TYPEBASICLAST + 1; i <= UDTMAX; ++i) {
    const TUDT& u = UDT[i];
    add(u.name + " " + std::to_string(u.firstcomp) + " " + std::to_string(u.lastcomp) + " " +
        std::to_string(u.enumidx));
  }
  for (int64_t i = 1; i <= CUDTNB; ++i) add(CUDT[i].name + " " + std::to_string(CUDT[i].type));
  return t;
}

TEST_F(Reader, LargeLoadsFindWhatThePlainSearchesFind) {
  std::vector<BigRecord> recs = BigProgram();
  Stabs s;
  s.Unit();
  // The records bring their own closing N_SO, so no EndUnit is added.
  for (const BigRecord& r : recs) s.Add(r.code, r.desc, r.value, r.text);
  ASSERT_EQ(LoadStabs(s), -1);
  BigTables loaded = Snapshot();

  // What the records must give, whatever searched them.
  EXPECT_EQ(SOURCENB, 40);
  // Seventy common addresses are left of the 180 tries, and each of the 60 procedures adds one
  // shared variable at an address of its own.
  EXPECT_EQ(VRBGBL, 70 + 60);
  // A twin points to the first enumeration with the same name and members: row 18 + 95 = 113
  // points to 18 + 5 = 23.
  for (int i = 30; i < 120; ++i) EXPECT_EQ(UDT[18 + i].enumidx, 18 + i % 30) << i;
  // The module-level procedure put in after p = 30 takes no number, and its 60 locals don't widen
  // the range of a neighbour, as the check of each range below shows.
  EXPECT_EQ(PROCNB, 60);
  for (int p = 1; p <= PROCNB; ++p) {
    EXPECT_EQ(PROC[p + 1].firstlocal - PROC[p].firstlocal, 120 + 16) << p;
  }

  // The procedure list is the one-by-one insertion of the names.
  static TLISTNODE ref[PROCMAX + 1];
  int64_t head = -1;
  for (int64_t i = 1; i <= PROCNB; ++i) LIST_INSERT(ref, PROC[i].name.c_str(), i, head);
  std::vector<int64_t> got, want;
  for (int64_t k = PROCLISTFIRST; k != -1; k = PROCLIST[k].next) got.push_back(k);
  for (int64_t k = head; k != -1; k = ref[k].next) want.push_back(k);
  EXPECT_EQ(got, want);

  // The same records through the handlers, outside a load.
  loadfix::ResetTables();
  // The handlers are called here without ELF_EXTRACT, so the clearing of type rows has to be asked
  // for before the first record.
  UDT_CLEAR_STALE();
  for (const BigRecord& r : recs) {
    switch (r.code) {
      case N_SO: DBG_FILE(r.text, r.value); break;
      case N_SOL: DBG_INCLUDE(r.text); break;
      case N_FUN: DBG_PROC(r.text, r.desc, r.value); break;
      case N_SLINE: DBG_LINE(r.desc, r.value); break;
      case N_RBRAC: DBG_EPILOG(r.value); break;
      // All symbol records share one parser. The cast brings back the sign of stack offsets, which
      // were stored as unsigned: -8 went in as a value close to 2 to the power of 64.
      default: PARSE_VAR(r.text, static_cast<int64_t>(r.value), 0); break;
    }
  }
  BigTables handled = Snapshot();
  ASSERT_EQ(loaded.rows.size(), handled.rows.size());
  for (size_t i = 0; i < loaded.rows.size(); ++i) {
    // Stops at the first difference, because one extra or lost row shifts those after it and would
    // only repeat the failure.
    ASSERT_EQ(loaded.rows[i], handled.rows[i]) << "row " << i;
  }
}

TEST_F(Reader, SourcesAndIncludes) {
  Stabs s;
  s.Unit();
  s.Dir("/src/");
  s.Dir("/work/");  // a later directory replaces the first
  s.File("m.bas");
  s.Add(N_SOL, 0, 0, "/inc/a.bi");  // used as it stands
  Proc(s, "A:F7", 3, 0x401000, {{1, 0}, {4, 8}}, 8, 12);
  s.Add(N_SOL, 0, 0, "b.bi");  // directory of the first source
  Proc(s, "B:F7", 3, 0x401010, {{1, 0}, {4, 8}}, 8, 12);
  s.Add(N_SOL, 0, 0, "m.bas");  // known
  // A backslash counts as a separator too, so this name is used as it stands and does not get
  // /work/ in front.
  s.Add(N_SOL, 0, 0, "x\\c.bi");
  s.Add(N_SO, 0, 0, "/inc/a.bi");  // known from an include
  Proc(s, "C:F7", 3, 0x401020, {{1, 0}, {4, 8}}, 8, 12);
  s.Dir("/up/");
  s.File("D.BAS");  // an upper-case extension is a directory
  s.File("d.bi");
  s.EndUnit();
  LoadStabs(s);
  ASSERT_EQ(SOURCENB, 4);
  EXPECT_EQ(SOURCE[0], "/work/m.bas");
  EXPECT_EQ(SOURCE[1], "/inc/a.bi");
  EXPECT_EQ(SOURCE[2], "/work/b.bi");
  EXPECT_EQ(SOURCE[3], "x\\c.bi");
  EXPECT_EQ(SRCNAME[3], "c.bi");
  EXPECT_EQ(SOURCE[4], "D.BASd.bi");
  EXPECT_EQ(PROC[1].source, 1);
  EXPECT_EQ(PROC[2].source, 2);
  // C follows a source record for a file already known from an include, so it gets that row, 1,
  // and no new one is made.
  EXPECT_EQ(PROC[3].source, 1);
  // The sources' list is sorted by file name.
  std::vector<std::string> names;
  for (int64_t k = SRCLISTFIRST; k != -1; k = SRCLIST[k].next) names.push_back(SRCLIST[k].text);
  // The order is by byte value, so the upper-case D comes before the lower-case a.
  EXPECT_EQ(names, (std::vector<std::string>{"D.BASd.bi", "a.bi", "b.bi", "c.bi", "m.bas"}));
  // The directory is used up once the unit's source has been stored.
  EXPECT_EQ(PATH, "");
}

// The name is what follows the last separator of either kind. A path that ends in a separator
// gives an empty name.
TEST_F(Reader, SourceNames) {
  EXPECT_EQ(SOURCE_NAME("/a/b/c.bas"), "c.bas");
  EXPECT_EQ(SOURCE_NAME("c.bas"), "c.bas");
  EXPECT_EQ(SOURCE_NAME("a\\b/c\\d.bi"), "d.bi");
  EXPECT_EQ(SOURCE_NAME("a/"), "");
}

TEST_F(Reader, NothingOfAnEarlierLoadIsTaken) {
  Stabs a = Program();
  a.Sym("E:T19=eX:1,Y:2,;");
  a.Sym("F:T20=eP:1,Q:2,;");
  Proc(a, "F:F7", 3, 0x401000, {{1, 0}, {4, 8}}, 8, 12);
  // Ends inside the built-in block.
  a.Sym("integer:t1=-1");
  a.EndUnit();
  LoadStabs(a);
  ASSERT_EQ(UDT[20].enumidx, 20);

  loadfix::ResetTables();
  Stabs b = Program();
  // A procedure without line at a non-zero offset and without epilog.
  b.ProcStart("G:F7", 3, 0x402000);
  b.Line(1, 0);
  b.ProcEnd(12);
  b.Sym("GV:S9", 0x404000, N_STSYM);
  b.Sym("U:Tt19=s8A:9,0,64;;");
  b.Sym("W:Tt21=s8A:9,0,64;;");
  b.Sym("F:T22=eP:1,Q:2,;");
  b.EndUnit();
  EXPECT_EQ(LoadOutput(b), "Procedure added by compiler (constructor, etc) =G\n");
  EXPECT_EQ(VRBGBL, 1);  // symbols are read again
  // The first load left 0x401008 in both fields of this row. G sets neither, so zero shows that
  // the row was cleared.
  EXPECT_EQ(PROC[1].firstadr, 0u);
  EXPECT_EQ(PROC[1].epiladr, 0u);
  // Row 19 held the enumeration E before and is a plain structure now, so its old index must not
  // remain.
  EXPECT_EQ(UDT[19].enumidx, 0);
  // Row 20 lies in a gap of this load: the old enumeration there is gone.
  EXPECT_EQ(UDT[20].name, "");
  // This F has the name and members of row 20 of the first load. Pointing to itself shows that the
  // old row was not taken for its twin.
  EXPECT_EQ(UDT[22].enumidx, 22);
  EXPECT_EQ(CUDT[UDT[22].firstcomp].name, "P");
}

TEST_F(Reader, DamagedFilesNeverCrash) {
  Stabs s = Program();
  s.Sym("PAIR:Tt18=s16A:9,0,64;B:12,64,64;;");
  Proc(s, "_ZN3GEO3VECC1Edd:F7", 3, 0x401000, {{1, 0}, {4, 8}, {5, 12}}, 16, 20);
  s.Sym("V:18", -48);
  s.Sym("A:S19=ar1;0;9;9", 0x404000, N_STSYM);
  s.EndUnit();
  Image good = Image::Of(s);
  // Every truncation point.
  for (size_t n = 0; n <= good.bytes.size(); ++n) {
    SetUp();
    Image img = good;
    img.Truncate(n);
    // Starts from a value that ELF_EXTRACT gives for neither outcome here, so a load that never
    // assigned it would fail the check.
    int64_t r = 1;
    Output([&] { r = LoadImage(img); });
    EXPECT_TRUE(r == 0 || r == -1);
    // The undamaged program has three line rows, so a truncated one may give fewer but not more.
    EXPECT_LE(LINENB, 3);
    // Taking the path off the list lets the next turn write over the same file instead of leaving
    // one for each length. The cases below use that name again and put it back, so TearDown
    // removes it.
    written_.pop_back();
  }
  // Some values lie near the top of 64 bits, where a plain sum of offset and size wraps and looks
  // small: ~0ull - 3 plus 12 gives 8. A bounds check must hold for these as well.
  struct {
    const char* what;
    void (*damage)(Image&);
  } cases[] = {
      {"section table beyond the file", [](Image& i) { i.SetShoff(1u << 30); }},
      {"section table at the last byte", [](Image& i) { i.SetShoff(i.bytes.size() - 1); }},
      {"huge section table offset", [](Image& i) { i.SetShoff(~0ull - 10); }},
      {"more headers than the file holds", [](Image& i) { i.SetShnum(0xffff); }},
      {"names' header beyond the table", [](Image& i) { i.SetShstrndx(0xfff0); }},
      {"names beyond the file", [](Image& i) { i.SetSectionOffset(".shstrtab", 1u << 30); }},
      {"records beyond the file", [](Image& i) { i.SetSectionOffset(".dbgdat", 1u << 30); }},
      {"records' size beyond the file", [](Image& i) { i.SetSectionSize(".dbgdat", 1ull << 40); }},
      {"huge records' offset", [](Image& i) { i.SetSectionOffset(".dbgdat", ~0ull - 3); }},
      {"strings beyond the file", [](Image& i) { i.SetSectionOffset(".dbgstr", 1u << 30); }},
      {"strings' size beyond the file", [](Image& i) { i.SetSectionSize(".dbgstr", ~0ull); }},
      {"strings cut short", [](Image& i) { i.SetSectionSize(".dbgstr", 20); }},
  };
  for (const auto& c : cases) {
    SetUp();
    Image img = good;
    c.damage(img);
    int64_t r = 1;
    Output([&] { r = LoadImage(img); });
    EXPECT_TRUE(r == 0 || r == -1) << c.what;
    // Some damage leaves a part that can still be read, so -1 is accepted. Only a load that gives
    // 0 must have shown the message.
    if (r == 0) {
      EXPECT_TRUE(NotFound()) << c.what;
    }
  }
}

TEST_F(Reader, StringsOutsideTheirSection) {
  Stabs s = Program();
  s.Raw(1 << 30, N_SO, 0, 0);       // beyond .dbgstr: an empty string
  s.Raw(-1000, N_SOL, 0, 0);        // before it
  s.Raw(-5, N_FUN, 3, 0x401000);    // before it, no name: passed over
  s.Raw(0x7fffffff, N_LSYM, 0, 0);
  Proc(s, "F:F7", 3, 0x401000, {{1, 0}, {4, 8}}, 8, 12);
  s.EndUnit();
  // Bad string offsets count as empty strings and don't end the load: F, which comes after them,
  // is still stored.
  EXPECT_EQ(LoadStabs(s), -1);
  EXPECT_EQ(SOURCENB, 1);  // the empty include name gives the folder itself
  EXPECT_EQ(SOURCE[1], "/src/");
  EXPECT_EQ(PROCNB, 1);
}

TEST_F(Reader, StringsAreCutAt2000Bytes) {
  Stabs s;
  s.Unit();
  // With the extension the name has 2504 bytes. The first 2000 are all "a", so the text is taken
  // as a directory and no source row is made.
  std::string longname(2500, 'a');
  longname += ".bas";
  s.File(longname);  // the cut leaves no extension: a directory
  std::string udt = "BIG:Tt18=s8";
  while (udt.size() < 2100) udt += "F" + std::to_string(udt.size()) + ":9,0,64;";
  udt += ";";
  s.Sym(udt);
  // The last string of the section has no NUL and ends with the section.
  s.AddString("tail");
  // The empty string returns the end of the strings, and four bytes back is the start of "tail".
  // Reading it must stop at the end of the section, as no NUL follows.
  s.Raw(s.AddString("") - 4, N_SO, 0, 0);
  EXPECT_EQ(LoadStabs(s), -1);
  EXPECT_EQ(SOURCENB, -1);
  // The record after the first cut one is read at its own place.
  EXPECT_EQ(PATH, "tail");
  // The cut falls inside the list of members, and a description without its end stores no type at
  // all.
  EXPECT_EQ(UDT[18].name, "");
  EXPECT_EQ(VRBLOC, GBLMAX);
  EXPECT_EQ(VRBGBL, 0);
  // PATH is global and outlives the fixture, so the directory is not left for code that runs
  // without ResetTables.
  PATH.clear();
}

TEST_F(Reader, FullTablesOfTheReaderTakeTheFatalPath) {
  {
    Stabs s;
    s.Unit();
    // Source rows run from 0 to SRCMAX, which is SRCMAX + 1 files. The loop adds one more, and
    // that one has to stop the load.
    for (int i = 0; i <= SRCMAX + 1; ++i) s.File("/s/f" + std::to_string(i) + ".bas");
    std::string out = FatalOutput([&] { LoadStabs(s); });
    EXPECT_NE(out.find("Storing SOURCE limit reached 1000"), std::string::npos) << out;
    EXPECT_EQ(SOURCENB, SRCMAX);
  }
  {
    SetUp();
    Stabs s = Program();
    s.ProcStart("F:F7", 3, 0x401000);
    // The remainder keeps line numbers within 2 to 30001, inside int16_t. Each offset is new, so
    // no line replaces another and the table really fills.
    for (int i = 0; i <= LINEMAX; ++i) s.Line(static_cast<int16_t>(2 + i % 30000), 4 * i + 4);
    s.ProcEnd(10);
    std::string out = FatalOutput([&] { LoadStabs(s); });
    EXPECT_NE(out.find("Storing RLINE limit reached 100000"), std::string::npos) << out;
    EXPECT_EQ(LINENB, LINEMAX);
  }
  {
    SetUp();
    Stabs s = Program();
    for (int i = 0; i <= PROCMAX; ++i) {
      s.ProcStart("P" + std::to_string(i) + ":F7", 3, 0x401000 + 16 * i);
      s.ProcEnd(10);
    }
    std::string out = FatalOutput([&] { LoadStabs(s); });
    EXPECT_NE(out.find("Storing PROC limit reached 20000"), std::string::npos) << out;
    // The counter stays at the limit: the row beyond it is refused before it is counted.
    EXPECT_EQ(PROCNB, PROCMAX);
  }
}

}  // namespace
