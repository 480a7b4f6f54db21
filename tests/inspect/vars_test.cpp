// The proc/var tree on a memory of the test's own: rows and texts of every
// storage kind, arrays static and dynamic, fields and bitfields, descriptors
// the program has garbled; selection, search, lists and the text views.
#include <gtest/gtest.h>

#include "fix.h"
#include "inspect/vars.h"
#include "inspect/varfind.h"
#include "inspect/views.h"
#include "sview/sview.h"
#include "ui/srcview.h"

namespace {

constexpr uint64_t FRAME = 0x7000100;  // frame base of instance 1
constexpr uint64_t GLOB = 0x600000;    // the globals
constexpr uint64_t HEAP = 0x900000;    // arrays' elements, strings

// Tests fill the symbol tables by hand with the helpers below and put the matching bytes into a
// fake memory. The row code then runs without a debugged program, on layouts a real compiler would
// rarely give.
class Tree : public ::testing::Test {
 protected:
  // The tables are emptied before a test adds to them, since the helpers append at the global
  // counters. FatalExit stands in for the program's closing, so a fatal error reaches the test as
  // a TFATAL exception instead of ending the test run.
  void SetUp() override {
    UI_START();
    FRESH_TABLES();
    FAKE_ON(mem);
    HARD_CLOSING_EXIT = FatalExit;
    // FRAME - 0x1000 is 0x6FFF100 and rounds down to 0x6FFF000. Three pages from there reach
    // 0x7002000, so offsets on both sides of the frame base are mapped.
    mem.Map((FRAME - 0x1000) & ~uint64_t{0xFFF}, 0x3000);  // memory comes in whole pages
    mem.Map(GLOB, 0x1000);
    mem.Map(HEAP, 0x20000);
    KIT_ASKED_CLEAR();
  }
  // mem is a member and dies with the fixture, so the fake must be switched off before that.
  void TearDown() override { FAKE_OFF(); }

  // The new type starts with an empty field range, its last index one below its first. Field then
  // extends the range at the end.
  int64_t Type(const std::string& name, int64_t size) {
    const int64_t t = ++UDTMAX;
    UDT[t] = TUDT();
    UDT[t].name = name;
    UDT[t].size = size;
    UDT[t].firstcomp = CUDTNB + 1;
    UDT[t].lastcomp = CUDTNB;
    return t;
  }
  // Appends to the type's range, so all fields of one type must be added before the next type gets
  // any; otherwise the range would take in the other type's fields. arr is 0 for no array, an
  // index from Bounds for a static one and -1 for a dynamic one.
  int64_t Field(int64_t t, const std::string& name, int64_t type, int64_t offset, int64_t arr = 0,
                int32_t ptr = 0) {
    const int64_t q = ++CUDTNB;
    CUDT[q] = TCUDT();
    CUDT[q].name = name;
    CUDT[q].type = type;
    CUDT[q].offset = offset;
    CUDT[q].arr = arr;
    CUDT[q].ptrlevel = ptr;
    UDT[t].lastcomp = q;
    return q;
  }
  // Each pair is a lower and an upper bound, both inclusive. The index returned goes into arr of a
  // variable or field.
  int64_t Bounds(std::vector<std::pair<int64_t, int64_t>> b) {
    const int64_t a = ++ARRNB;
    ARR[a] = TARR();
    ARR[a].nbdim = static_cast<int64_t>(b.size());
    for (size_t k = 0; k < b.size(); ++k) ARR[a].dim[k] = {b[k].first, b[k].second};
    return a;
  }
  // adr is the absolute address of the variable. A dynamic array has its descriptor there, a
  // String the pointer to its characters.
  int64_t Global(const std::string& name, int64_t type, uint64_t adr, uint8_t sk = SKSHARED,
                 int64_t arr = 0, int32_t ptr = 0) {
    const int64_t v = ++VRBGBL;
    VRB[v] = TVRB();
    VRB[v].name = name;
    VRB[v].type = type;
    VRB[v].adr = static_cast<int64_t>(adr);
    VRB[v].storage = sk;
    VRB[v].arr = arr;
    VRB[v].ptrlevel = ptr;
    return v;
  }
  // Here adr is an offset from the frame base, and the row's address comes from the instance's
  // frame. Locals have a counter of their own, and a procedure owns the rows from its firstlocal
  // up to the next procedure's firstlocal.
  int64_t Local(const std::string& name, int64_t type, int64_t ofs, uint8_t sk = SKLOCAL,
                int64_t arr = 0, int32_t ptr = 0) {
    const int64_t v = ++VRBLOC;
    VRB[v] = TVRB();
    VRB[v].name = name;
    VRB[v].type = type;
    VRB[v].adr = ofs;
    VRB[v].storage = sk;
    VRB[v].arr = arr;
    VRB[v].ptrlevel = ptr;
    return v;
  }
  // Instance r of procedure `proc` over VRB rows first..last, as the
  // instance code makes it.
  int64_t Instance(int64_t proc, uint64_t frame, int64_t first, int64_t last, int64_t entry = 1) {
    const int64_t r = ++PROCRNB;
    PROCR[r] = TPROCR();
    PROCR[r].frame = frame;
    PROCR[r].proc = proc;
    // The first row is noted before VAR_INI appends any. The tree item must exist by then too, as
    // the variables hang below it.
    PROCR[r].firstvrr = VRRNB + 1;
    PROCR[r].treeitem = ADDTREEVIEWITEM(507, PROC[proc].name + ":Void", 0, 0, -1, 0);
    VAR_INI(r, first, last, entry);
    PROCR[r + 1].firstvrr = VRRNB + 1;
    // Done last, so main's range widens to the globals without changing where its own rows were
    // put. A search in instance 1 thus finds both.
    if (PROC[proc].name == "main") PROCR[r].firstvrr = 1;
    return r;
  }
  std::string Text(int64_t n) { return GETTEXTTREEVIEW(507, VRR[n].treeitem); }
  // A variable's row keeps its VRB index in decl. The first match wins, so after a procedure has
  // been instantiated twice this still gives the older instance's row. 0 means no row.
  int64_t Row(int64_t vrb) {
    for (int64_t n = 1; n <= VRRNB; ++n)
      if (VRR[n].decl == vrb) return n;
    return 0;
  }
  // A field's row keeps its CUDT index negated. The same field occurs once under every variable of
  // its type, so the search begins at the row of the one that is meant.
  int64_t FieldRow(int64_t after, int64_t q) {
    for (int64_t n = after; n <= VRRNB; ++n)
      if (VRR[n].decl == -q) return n;
    return 0;
  }
  // Writes the parts of a dynamic array descriptor the tree reads: the data pointer at 8, the
  // number of dimensions at 32, then 24 bytes per dimension from 48, with the bounds at 8 and 16
  // inside each. For a single dimension that puts the lower bound at 56 and the upper at 64.
  void Descriptor(uint64_t at, uint64_t first, std::vector<std::pair<int64_t, int64_t>> dims) {
    mem.Put<uint64_t>(at, first);  // origin: not read by the tree
    mem.Put<uint64_t>(at + 8, first);
    mem.Put<uint64_t>(at + 32, dims.size());
    for (size_t k = 0; k < dims.size(); ++k) {
      mem.Put<int64_t>(at + 48 + 24 * k + 8, dims[k].first);
      mem.Put<int64_t>(at + 48 + 24 * k + 16, dims[k].second);
    }
  }
  TFAKEMEM mem;
};

// Takes one variable of each storage kind through load, entry, refresh, resize and erase. The
// counts of memory writes matter as much as the texts, as the tree may change the program's memory
// in one case only, the entry into a procedure.
TEST_F(Tree, StorageKindsArraysAndTexts) {
  const int64_t tab = Bounds({{0, 9}});
  const int64_t g1 = Global("COUNT", TYPELONG, GLOB);
  const int64_t g2 = Global("TAB", TYPEDOUBLE, GLOB + 0x100, SKSTATIC, tab);
  const int64_t g3 = Global("NAME", TYPESTRING, GLOB + 0x200, SKCOMMON);
  const int64_t g4 = Global("GDYN", TYPEINTEGER, GLOB + 0x300, SKSHARED, -1);
  PROCNB = 1;
  PROC[1].name = "main";
  // The locals of procedure 1 are bounded by the two firstlocal values, so this one is set before
  // they are added and the next procedure's after them.
  PROC[1].firstlocal = VRBLOC + 1;
  const int64_t l1 = Local("I", TYPEINTEGER, -24);
  const int64_t l2 = Local("LST", TYPELONG, -200, SKLOCAL, -1);
  const int64_t l3 = Local("R", TYPEINTEGER, -32, SKBYREF);
  const int64_t l4 = Local("V", TYPESHORT, -40, SKBYVAL);
  const int64_t l5 = Local("P", TYPEINTEGER, -48, SKLOCAL, 0, 2);
  PROC[2].firstlocal = VRBLOC + 1;
  mem.Put<int32_t>(GLOB, 0);
  // Elements are 8 bytes apart from lower bound 0, so index 3 lies 24 bytes in; the test selects
  // it below.
  mem.Put<double>(GLOB + 0x100 + 3 * 8, 1.5);
  mem.Put<uint64_t>(GLOB + 0x200, HEAP + 0x10000);
  mem.PutBytes(HEAP + 0x10000, std::string("bob\0", 4));
  Descriptor(GLOB + 0x300, HEAP, {{10, 13}});
  mem.Put<int64_t>(HEAP, 100);
  mem.Put<int64_t>(FRAME - 24, 5);
  mem.Put<uint64_t>(FRAME - 200 + 8, 0xDEAD);  // stale data pointer on the stack
  // A by-reference parameter's slot holds the address of the value, here a place among the
  // globals, so the tree has to take one more step to reach -77.
  mem.Put<uint64_t>(FRAME - 32, GLOB + 0x800);
  mem.Put<int64_t>(GLOB + 0x800, -77);
  mem.Put<int16_t>(FRAME - 40, -3);
  mem.Put<uint64_t>(FRAME - 48, 0x7FFFFFFFFFF8ull);

  GLOBALS_LOAD(0);
  EXPECT_EQ(GETTEXTTREEVIEW(507, GETFIRSTITEMTREEVIEW(507)), "Globals (shared/common) in : main ");
  EXPECT_EQ(PROCR[0].treeitem, GETFIRSTITEMTREEVIEW(507));
  // Four globals take rows 1 to 4, so the first procedure's rows begin at 5.
  EXPECT_EQ(PROCR[1].firstvrr, 5);
  const int64_t writes = mem.writes;
  Instance(1, FRAME, PROC[1].firstlocal, PROC[2].firstlocal - 1);
  // Entering: the local dynamic array is marked not sized, nothing else.
  EXPECT_EQ(mem.writes, writes + 1);
  EXPECT_EQ(mem.Get<uint64_t>(FRAME - 200 + 8), 0u);
  EXPECT_EQ(mem.Get<uint64_t>(GLOB + 0x308), HEAP);
  EXPECT_EQ(PROCR[1].firstvrr, 1);
  EXPECT_EQ(PROCR[2].firstvrr, VRRNB + 1);
  EXPECT_EQ(Text(Row(l1)), "Not filled");
  // The index is set between building the rows and filling them, and the refresh respects it: TAB
  // shows element 3 at once.
  VRR[Row(g2)].ix[0] = 3;
  VAR_SH();
  EXPECT_EQ(Text(Row(g1)), "COUNT <Shared / long>=0");
  EXPECT_EQ(Text(Row(g2)), "TAB [ 0-9:3 ]<Static / Double>=1.5");
  EXPECT_EQ(Text(Row(g3)), "NAME <Common / String>=bob");
  EXPECT_EQ(Text(Row(g4)), "GDYN [ Dyn 10-13:10 ]<Shared / Integer>=100");
  EXPECT_EQ(Text(Row(l1)), "I <Integer>=5");
  EXPECT_EQ(Text(Row(l2)), "LST [ Dyn array not defined]<long> No valid value");
  EXPECT_EQ(Text(Row(l3)), "R <Byref param / Integer>=-77");
  EXPECT_EQ(Text(Row(l4)), "V <Byval param / Short>=-3");
  EXPECT_EQ(Text(Row(l5)), "P <** Integer>=140737488355320");
  FLAGVERBOSE = 1;
  VAR_SH();
  // The brackets give size, declared offset and address; FRAME - 24 is 0x70000E8. A reference
  // shows two addresses, the slot in decimal and the value's in hexadecimal.
  EXPECT_EQ(Text(Row(l1)), "I <Integer>[sz 8 / -24 / 70000E8]=5");
  EXPECT_EQ(Text(Row(l3)), "R <Byref param / Integer>[sz 8 / -32 / " + std::to_string(FRAME - 32) +
                                " / 600800]=-77");
  EXPECT_EQ(Text(Row(l2)), "LST [ Dyn array not defined]<long>[sz 4 / -200 / " +
                                std::to_string(FRAME - 200 + 8) + " >> 0] No valid value");
  FLAGVERBOSE = 0;
  // The program sizes the local array 0..9, then to 0..4 with index 7.
  Descriptor(FRAME - 200, HEAP + 0x100, {{0, 9}});
  mem.Put<int32_t>(HEAP + 0x100, 41);
  mem.Put<int32_t>(HEAP + 0x100 + 4 * 4, 45);
  VAR_SH();
  EXPECT_EQ(Text(Row(l2)), "LST [ Dyn 0-9:0 ]<long>=41");
  // The chosen index 7 no longer exists once the array shrinks to 0..4. The refresh pulls it back
  // to 4 and stores it, so the row reads the long 16 bytes in, 45, and not memory beyond the
  // array.
  VRR[Row(l2)].ix[0] = 7;
  Descriptor(FRAME - 200, HEAP + 0x100, {{0, 4}});
  VAR_SH();
  EXPECT_EQ(Text(Row(l2)), "LST [ Dyn 0-4:4 ]<long>=45");
  EXPECT_EQ(VRR[Row(l2)].ix[0], 4);
  // Erased: not sized again.
  mem.Put<uint64_t>(FRAME - 200 + 8, 0);
  VAR_SH();
  EXPECT_EQ(Text(Row(l2)), "LST [ Dyn array not defined]<long> No valid value");
  EXPECT_EQ(VRR[Row(l2)].adr, 0u);
  // An instance rebuilt from the stack keeps its arrays' data.
  const int64_t w = mem.writes;
  // With the entry argument 0 the data pointer is left alone. Clearing it here would lose the
  // array of a procedure that is already running.
  Instance(1, FRAME, PROC[1].firstlocal, PROC[2].firstlocal - 1, 0);
  EXPECT_EQ(mem.writes, w);
  // A new program without globals gets no globals item.
  DELETEALLTREEVIEWITEM(507);
  FRESH_TABLES();
  GLOBALS_LOAD(0);
  EXPECT_EQ(COUNTTREEVIEWITEMS(507), 0);
  EXPECT_EQ(VRRNB, 0);
}

// One array of structures covers nesting, arrays within elements, bitfields and a dynamic array as
// a field. Changing the index of the outer array must move every row below it.
TEST_F(Tree, FieldsArraysOfTypesAndBitfields) {
  const int64_t vec = Type("VEC2", 8);
  const int64_t fx = Field(vec, "X", TYPESINGLE, 0);
  const int64_t fy = Field(vec, "Y", TYPESINGLE, 4);
  const int64_t flags = Type("FLAGS", 8);
  const int64_t fa = Field(flags, "A", KBITFIELD, 0);
  // Bit 2 with width 3 means shift right by 2 and mask with 7. 0xFF in the first element gives 7,
  // while 0xC0 in the second has those bits clear and gives 0.
  CUDT[fa].bitpos = 2;
  CUDT[fa].bitwidth = 3;
  const int64_t fb = Field(flags, "B", KBITFIELD, 0);
  CUDT[fb].bitpos = 7;
  CUDT[fb].bitwidth = 1;
  const int64_t fc = Field(flags, "C", KBITFIELD, 0);  // spans bytes 0 and 1
  CUDT[fc].bitpos = 6;
  CUDT[fc].bitwidth = 5;
  // The size is also the distance between array elements: element 2 of SHAPES starts 96 bytes
  // after element 1.
  const int64_t shape = Type("SHAPE", 96);
  const int64_t pts = Bounds({{0, 3}});
  const int64_t sid = Field(shape, "ID", TYPEINTEGER, 0);
  const int64_t spos = Field(shape, "POS", vec, 8);
  const int64_t spts = Field(shape, "PTS", vec, 16, pts);
  const int64_t sfl = Field(shape, "FL", flags, 48);
  const int64_t sdyn = Field(shape, "D", TYPEINTEGER, 56, -1);
  const int64_t arr = Bounds({{1, 3}});
  const int64_t g = Global("SHAPES", shape, GLOB, SKSHARED, arr);
  // The values name their own place. X of point p in element e is 100 * e + p, with e counted from
  // 0, so the 102 expected later can come only from the second element's point 2.
  for (int e = 0; e < 3; ++e) {
    const uint64_t at = GLOB + 96 * static_cast<uint64_t>(e);
    mem.Put<int64_t>(at, 10 + e);
    mem.Put<float>(at + 8, 1.5f + static_cast<float>(e));
    mem.Put<float>(at + 12, -2.5f);
    for (int p = 0; p < 4; ++p) mem.Put<float>(at + 16 + 8 * static_cast<uint64_t>(p), static_cast<float>(100 * e + p));
    mem.Put<uint8_t>(at + 48, e == 0 ? 0xFF : 0xC0);
    mem.Put<uint8_t>(at + 49, e == 0 ? 0x00 : 0x07);
  }
  Descriptor(GLOB + 96 + 56, HEAP, {{0, 1}});  // element 2's D is sized
  mem.Put<int64_t>(HEAP, 64);
  GLOBALS_LOAD(0);
  // Rows in pre-order: the variable, its fields depth first.
  const int64_t n = Row(g);
  ASSERT_EQ(n, 1);
  std::vector<int64_t> order;
  // Field rows are negative, the variable's own row positive. X and Y appear twice, once below POS
  // and once below PTS, which is why the checks look for the second X from the PTS row onward.
  for (int64_t r = 1; r <= VRRNB; ++r) order.push_back(VRR[r].decl);
  EXPECT_EQ(order, (std::vector<int64_t>{g, -sid, -spos, -fx, -fy, -spts, -fx, -fy, -sfl, -fa, -fb, -fc, -sdyn}));
  EXPECT_EQ(VRR[FieldRow(1, spts)].fieldofs, 16);
  VAR_SH();
  EXPECT_EQ(Text(n), "SHAPES [ 1-3:1 ]<Shared / SHAPE>");
  EXPECT_EQ(Text(FieldRow(n, sid)), "ID <Integer>=10");
  EXPECT_EQ(Text(FieldRow(n, fx)), "X <Single>=1.5");
  EXPECT_EQ(Text(FieldRow(n, spts)), "PTS [ 0-3:0 ]<VEC2>");
  EXPECT_EQ(Text(FieldRow(FieldRow(n, spts), fx)), "X <Single>=0");
  EXPECT_EQ(Text(FieldRow(n, fa)), "A <BITFIELD>=7");
  EXPECT_EQ(Text(FieldRow(n, fb)), "B <BITFIELD>=1");
  EXPECT_EQ(Text(FieldRow(n, fc)), "C <BITFIELD>=3");
  EXPECT_EQ(Text(FieldRow(n, sdyn)), "D [ Dyn array not defined]<Integer> No valid value");
  // Element 2, and element 2 of its PTS: every field follows.
  VRR[n].ix[0] = 2;
  VRR[FieldRow(n, spts)].ix[0] = 2;
  VAR_SH();
  EXPECT_EQ(Text(FieldRow(n, sid)), "ID <Integer>=11");
  EXPECT_EQ(Text(FieldRow(n, fx)), "X <Single>=2.5");
  EXPECT_EQ(Text(FieldRow(n, fy)), "Y <Single>=-2.5");
  EXPECT_EQ(Text(FieldRow(FieldRow(n, spts), fx)), "X <Single>=102");
  EXPECT_EQ(Text(FieldRow(n, fa)), "A <BITFIELD>=0");
  EXPECT_EQ(Text(FieldRow(n, fb)), "B <BITFIELD>=1");
  // 0x07C0 >> 6 holds 31 in five bits, of which the first byte has two.
  EXPECT_EQ(Text(FieldRow(n, fc)), "C <BITFIELD>=31");
  EXPECT_EQ(Text(FieldRow(n, sdyn)), "D [ Dyn 0-1:0 ]<Integer>=64");
  FLAGVERBOSE = 1;
  VAR_SH();
  // The address is GLOB + 96 for element 2 plus 48 for FL, 0x600090, and the middle number is the
  // field's offset within FLAGS.
  EXPECT_EQ(Text(FieldRow(n, fa)), "A <BITFIELD>[sz 1 / 0 / 600090]=0");
  FLAGVERBOSE = 0;
}

// The descriptors lie in memory that a program can overwrite, so counts, bounds and pointers may
// hold anything. Each variable here has one such oddity, and a refresh must give a text for it
// without reading out of range or disturbing neighbouring rows.
TEST_F(Tree, GarbledDescriptorsAndWideArrays) {
  const int64_t six = Bounds({{0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {2, 3}});
  const int64_t g1 = Global("D1", TYPEINTEGER, GLOB, SKSHARED, -1);
  const int64_t g2 = Global("D2", TYPEINTEGER, GLOB + 0x100, SKSHARED, -1);
  const int64_t g3 = Global("D3", TYPEINTEGER, GLOB + 0x200, SKSHARED, -1);
  const int64_t g4 = Global("S6", TYPEBYTE, GLOB + 0x400, SKSHARED, six);
  const int64_t g5 = Global("D7", TYPEBYTE, GLOB + 0x600, SKSHARED, -1);
  const int64_t g6 = Global("DE", TYPEBYTE, GLOB + 0x700, SKSHARED, -1);
  const int64_t g7 = Global("PW", TYPEINTEGER, GLOB + 0x7F8, SKSHARED, 0, 1);
  mem.Put<uint64_t>(GLOB + 8, HEAP);
  mem.Put<uint64_t>(GLOB + 32, 1000000);  // a dimension count no array has
  mem.Put<uint64_t>(GLOB + 0x108, HEAP);
  // A data pointer with no dimensions behind it counts as not sized, the same as a null pointer.
  mem.Put<uint64_t>(GLOB + 0x120, 0);
  // The dimension count and bounds are sound here, so they are still shown; it is the element that
  // cannot be read.
  mem.Put<uint64_t>(GLOB + 0x208, 0x123456789ull);  // wild data pointer
  mem.Put<uint64_t>(GLOB + 0x220, 1);
  mem.Put<int64_t>(GLOB + 0x238, 0);
  mem.Put<int64_t>(GLOB + 0x240, 3);
  // Each byte holds its own position, so the value shown equals the element number the tree worked
  // out.
  for (int i = 0; i < 64; ++i) mem.Put<int8_t>(GLOB + 0x400 + static_cast<uint64_t>(i), static_cast<int8_t>(i));
  // Seven dimensions of two elements, the last one moving fastest. With the first five indexes at
  // 1 and the others at 0 the element is 64 + 32 + 16 + 8 + 4 = 124.
  Descriptor(GLOB + 0x600, HEAP + 0x200, {{0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}});
  for (int i = 0; i < 128; ++i) mem.Put<int8_t>(HEAP + 0x200 + static_cast<uint64_t>(i), static_cast<int8_t>(i));
  Descriptor(GLOB + 0x700, HEAP + 0x300, {{5, 4}});  // an empty dimension
  // A pointer's value is shown as a number and needs no read at its target, so an unmapped target
  // does no harm: 0x5000000 is 83886080.
  mem.Put<uint64_t>(GLOB + 0x7F8, 0x5000000);  // points where nothing is mapped
  GLOBALS_LOAD(0);
  VAR_SH();
  // A row keeps five indexes, so the loop ends there and the dimensions beyond stay at their lower
  // bound.
  for (int k = 0; k < 5; ++k) VRR[Row(g5)].ix[k] = 1;
  VAR_SH();
  EXPECT_EQ(Text(Row(g1)), "D1 [ Dyn array not defined]<Shared / Integer> No valid value");
  EXPECT_EQ(Text(Row(g2)), "D2 [ Dyn array not defined]<Shared / Integer> No valid value");
  EXPECT_EQ(Text(Row(g3)), "D3 [ Dyn 0-3:0 ]<Shared / Integer> No valid value");
  // Six static dimensions: five indexes kept, the sixth at its lower bound.
  VRR[Row(g4)].ix[4] = 1;
  VAR_SH();
  EXPECT_EQ(Text(Row(g4)), "S6 [ 0-1:0 0-1:0 0-1:0 0-1:0 0-1:1 2-3:2 ]<Shared / Byte>=2");
  EXPECT_EQ(Text(Row(g5)), "D7 [ Dyn 0-1:1 0-1:1 0-1:1 0-1:1 0-1:1 0-1:0 0-1:0 ]<Shared / Byte>=124");
  EXPECT_EQ(Text(Row(g6)), "DE [ Dyn 5-4:4 ]<Shared / Byte> No valid value");
  EXPECT_EQ(Text(Row(g7)), "PW <Shared / * Integer>=83886080");
  // The rows next to them are untouched.
  EXPECT_EQ(VRR[Row(g5) + 1].decl, g6);
  EXPECT_EQ(VRR[Row(g4)].ix[4], 1);
}

// The row table has a fixed size. With one place left, the first variable still gets its row at
// VRRMAX, and then the debugger asks to close instead of writing behind the table.
TEST_F(Tree, TheLastRowIsMadeTheNextStopsTheDebugger) {
  const int64_t v1 = Global("A", TYPEINTEGER, GLOB);
  Global("B", TYPEINTEGER, GLOB + 8);
  PROCR[0].treeitem = ADDTREEVIEWITEM(507, "Globals", 0, 0, -1, 0);
  VRRNB = VRRMAX - 1;
  KIT_ASKED_CLEAR();
  // Two variables are requested for instance 0. The exception comes from the exit hook installed
  // in SetUp.
  EXPECT_THROW(VAR_INI(0, 1, 2, 0), TFATAL);
  EXPECT_EQ(VRRNB, VRRMAX);
  EXPECT_EQ(VRR[VRRMAX].decl, v1);
  ASSERT_FALSE(KIT_ASKED().empty());
  EXPECT_EQ(KIT_ASKED().front().title, "Need to close Quintrel");
  EXPECT_NE(KIT_ASKED().front().text.find("Too many running variables/fields, limit=200000"),
            std::string::npos);
}

class Select : public Tree {
 protected:
  // Builds main and a SUB1 called from it, with names that clash on purpose: UDT is both a global
  // and a local of SUB1, and TAB is a global array but a plain local in SUB1. NS.V has a dot in
  // its own name, so it is not a field path.
  void SetUp() override {
    Tree::SetUp();
    udt = Type("UDT", 16);
    fa = Field(udt, "A", TYPEINTEGER, 0);
    fb = Field(udt, "B", TYPEDOUBLE, 8);
    ga = Global("TAB", TYPEINTEGER, GLOB, SKSHARED, Bounds({{0, 9}}));
    gb = Global("NS.V", TYPEINTEGER, GLOB + 0x100);
    gc = Global("UDT", udt, GLOB + 0x200);
    PROCNB = 2;
    PROC[1].name = "main";
    PROC[1].firstlocal = VRBLOC + 1;
    la = Local("X", TYPEINTEGER, -16);
    lb = Local("DYN", TYPEINTEGER, -100, SKLOCAL, -1);
    PROC[2].name = "SUB1";
    PROC[2].firstlocal = VRBLOC + 1;
    lc = Local("UDT", udt, -64);
    ld = Local("TAB", TYPEINTEGER, -32);
    PROC[3].firstlocal = VRBLOC + 1;
    mem.Put<int64_t>(GLOB, 42);
    mem.Put<int64_t>(FRAME - 0x200 - 64, 7);
    GLOBALS_LOAD(0);
    Instance(1, FRAME, PROC[1].firstlocal, PROC[2].firstlocal - 1);
    Instance(2, FRAME - 0x200, PROC[2].firstlocal, PROC[3].firstlocal - 1);
    VAR_SH();
    // Messages raised while building are dropped, so each test sees its own.
    KIT_ASKED_CLEAR();
  }
  // Joins title and text of the newest message, so one comparison checks both; "" means nothing
  // was asked.
  std::string Asked() {
    if (KIT_ASKED().empty()) return "";
    return KIT_ASKED().back().title + "|" + KIT_ASKED().back().text;
  }
  int64_t udt, fa, fb, ga, gb, gc, la, lb, lc, ld;
};

// Compares the two selection calls. VAR_FIND returns the row, negated for a field and 0 when
// refused, while VAR_FIND2 fills VARFIND and returns the row, or -1 when refused.
TEST_F(Select, FromTheTreeWithItsRefusals) {
  SETSELECTTREEVIEWITEM(507, PROCR[1].treeitem);
  EXPECT_EQ(VAR_FIND(), 0);
  EXPECT_EQ(Asked(), "Variable selection error|          Select only a variable");
  // A marker: a refused selection must leave VARFIND as it was, so this name has to survive both
  // refusals.
  VARFIND.name = "kept";
  EXPECT_EQ(VAR_FIND2(HTVIEWVAR), -1);
  EXPECT_EQ(Asked(), "Variable selection error2|         Select only a variable");
  SETSELECTTREEVIEWITEM(507, VRR[Row(lb)].treeitem);
  EXPECT_EQ(VAR_FIND(), 0);
  EXPECT_EQ(Asked(), "Variable selection error|Dynamic array not yet sized !!");
  EXPECT_EQ(VAR_FIND2(HTVIEWVAR), -1);
  EXPECT_EQ(VARFIND.name, "kept");
  // A field: negated by VAR_FIND, and VARFIND names its top-level variable.
  const int64_t f = FieldRow(Row(lc), fb);
  SETSELECTTREEVIEWITEM(507, VRR[f].treeitem);
  EXPECT_EQ(VAR_FIND(), -f);
  EXPECT_EQ(VAR_FIND2(HTVIEWVAR), f);
  EXPECT_EQ(VARFIND.name, "B");
  EXPECT_EQ(VARFIND.type, TYPEDOUBLE);
  EXPECT_EQ(VARFIND.vrb, lc);
  // The address adds up from SUB1's frame, FRAME - 0x200, the variable's offset -64 and the
  // field's offset 8.
  EXPECT_EQ(VARFIND.adr, FRAME - 0x200 - 64 + 8);
  EXPECT_EQ(VARFIND.vrr, f);
  EXPECT_EQ(VARFIND.gadget, HTVIEWVAR);
  EXPECT_EQ(VARFIND.treeitem, VRR[f].treeitem);
  EXPECT_EQ(VAR_PARENT(VRR[f].treeitem), Row(lc));
  EXPECT_EQ(VAR_PARENT(PROCR[1].treeitem), 0);
  // No watch can be selected yet.
  EXPECT_EQ(VAR_FIND2(HTVIEWWCH), -1);
  EXPECT_EQ(VARFIND.vrr, f);
  // Rows removed below the selection move it down; its own row drops it.
  VARFIND_ROWSGONE(1, 2);
  EXPECT_EQ(VARFIND.vrr, f - 2);
  VARFIND_ROWSGONE(f - 2, 1);
  EXPECT_EQ(VARFIND.vrr, -1);
}

// A path is searched within one instance only. SUB1 does not see main's X, and its own UDT and TAB
// are found where main gets the globals of the same names.
TEST_F(Select, NamePaths) {
  const std::string udta[] = {"", "UDT", "A"};
  const std::string tab[] = {"", "TAB"};
  const std::string x[] = {"", "X"};
  const std::string bad[] = {"", "UDT", "B", "A"};
  // Instance 1 (main) also covers the globals.
  EXPECT_EQ(VAR_SEARCH(1, udta, 2, 0), FieldRow(Row(gc), fa));
  EXPECT_EQ(VAR_SEARCH(1, tab, 1, 1), Row(ga));
  // TAB is an array here, and the flag 0 asks for a plain variable, so nothing is found. In SUB1
  // the same request finds the plain local.
  EXPECT_EQ(VAR_SEARCH(1, tab, 1, 0), -1);
  EXPECT_EQ(VAR_SEARCH(1, x, 1, 0), Row(la));
  EXPECT_EQ(VAR_SEARCH(2, udta, 2, 0), FieldRow(Row(lc), fa));
  EXPECT_EQ(VAR_SEARCH(2, tab, 1, 0), Row(ld));
  EXPECT_EQ(VAR_SEARCH(2, x, 1, 0), -1);
  EXPECT_EQ(VAR_SEARCH(2, bad, 3, 0), -1);
  // An instance that does not exist, like a path through a field without components, gives -1.
  EXPECT_EQ(VAR_SEARCH(7, x, 1, 0), -1);
}

// The name is cut out around caret column p, counted from 0. An opening parenthesis stays on the
// name, which lets the caller tell tab(i) as an array from a plain tab.
TEST_F(Select, NameUnderTheCaret) {
  struct Case {
    std::string line;
    int64_t p;
    std::string want;
  };
  const Case cases[] = {
      {"x = tab(i)", 8, "tab("},   // right after the parenthesis
      {"x = tab(i)", 6, "tab("},   // on the letters
      {"x = tab(i)", 5, "tab("},
      {"print udt.a + 1", 11, "udt.a"},
      {"print .a", 8, ".a"},
      {"  ", 1, ""},
      {"", 0, ""},
      {"ab", 0, ""},
      {"ab", 1, "ab"},
      {std::string(300, 'q'), 250, std::string(300, 'q')},
      {"x = " + std::string(195, 'q'), 5000, std::string(195, 'q')},  // caret past the fetched text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " @" + std::to_string(c.p));
    EXPECT_EQ(VAR_TIPNAME(c.line, c.p), c.want);
  }
}

TEST_F(Select, ShowVarFromTheSourceView) {
  const TSVNEW v = SV_NEW();
  // The lookup reads the text and caret from the global view handle, so it must point at this view
  // before VAR_TIP runs and is cleared at the end.
  HSCINT = v.view;
  const std::string text = "x = tab(i)\nprint udt.a\nprint .a\nns.v = 1\nnothing\n" +
                           std::string("a.b.c.d.e.f.g.h.i.j.k") + "\nprint udt.a\n";
  SCI_SEND(HSCINT, SCI_SETTEXT, 0, reinterpret_cast<intptr_t>(text.c_str()));
  auto caret = [&](int64_t line, int64_t col) {
    SCI_SEND(HSCINT, SCI_GOTOPOS, static_cast<uintptr_t>(SCI_SEND(HSCINT, SCI_POSITIONFROMLINE, static_cast<uintptr_t>(line), 0) + col), 0);
  };
  // The line after the caret's last line (line 8, 1-based) belongs to SUB1.
  LINENB = 1;
  RLINE[1].line = 8;
  RLINE[1].source = 0;
  RLINE[1].proc = 2;
  SRCDISPLAYED = 0;
  struct Case {
    int64_t line, col;
    int64_t row;          // selected row, 0: refused
    std::string message;  // title|text of the refusal
  };
  // Lines count from 0 here, as Scintilla does. The last case has eleven parts, one more than a
  // path may have.
  const Case cases[] = {
      {0, 8, Row(ga), ""},
      {1, 11, FieldRow(Row(gc), fa), ""},
      {6, 11, FieldRow(Row(lc), fa), ""},  // SUB1's newest instance first
      {2, 8, 0, "Selection variable error|\".a\" : Empty string or incomplete name (udt components)"},
      {3, 3, Row(gb), ""},
      {4, 3, 0, "Selection variable error|\"NOTHING\" is not a running variable"},
      {5, 21, 0, "Selection variable error|\"a.b.c.d.e.f.g.h.i.j.k\" : too many levels, at most 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    KIT_ASKED_CLEAR();
    // Each case starts from main's line and another panel tab. A refusal must leave that selection
    // standing, and a success must both select the row and bring tab 0 forward.
    SETSELECTTREEVIEWITEM(507, PROCR[1].treeitem);
    PANELGADGETSETCURSEL(506, 2);
    caret(c.line, c.col);
    if (c.line == 6 && LINE_CURSOR() != 7) continue;  // the source view gives no caret line yet
    VAR_TIP();
    if (c.row == 0) {
      EXPECT_EQ(Asked(), c.message);
      EXPECT_EQ(GETITEMTREEVIEW(507), PROCR[1].treeitem);
    } else {
      EXPECT_EQ(Asked(), "");
      EXPECT_EQ(GETITEMTREEVIEW(507), VRR[c.row].treeitem);
      EXPECT_EQ(PANELGADGETGETCURSEL(506), 0);
    }
  }
  SRCDISPLAYED = 0;
  SV_FREE(v.view);
  HSCINT = 0;
}

// The four modes pair a range with a target: 0 and 1 write to the log, 2 and 3 to the clipboard;
// the even ones take the whole tree, the odd ones the selected item with everything below it.
TEST_F(Select, ListsToTheLogAndTheClipboard) {
  // Sixty characters are more than a list line keeps, so this row must come out with fifty.
  SETTEXTITEMTREEVIEW(507, VRR[Row(gb)].treeitem, std::string(60, 'L'));
  VLOG.clear();
  VAR_LIST(0);
  std::string all;
  // Expected lines are built as four spaces per depth, the text and a CRLF. Depth counts from the
  // item that was listed, so a selected field starts at the margin.
  auto line = [](int d, const std::string& t) { return std::string(static_cast<size_t>(d * 4), ' ') + t + "\r\n"; };
  all += line(0, "Globals (shared/common) in : main ");
  all += line(1, "TAB [ 0-9:0 ]<Shared / Integer>=42");
  all += line(1, std::string(50, 'L'));
  all += line(1, "UDT <Shared / UDT>");
  all += line(2, "A <Integer>=0");
  all += line(2, "B <Double>=0");
  all += line(0, "main:Void");
  all += line(1, "X <Integer>=0");
  all += line(1, std::string("DYN [ Dyn array not defined]<Integer> No valid value").substr(0, 50));
  const std::string sub = line(0, "SUB1:Void") + line(1, "UDT <UDT>") + line(2, "A <Integer>=7") +
                          line(2, "B <Double>=0") + line(1, "TAB <Integer>=0");
  EXPECT_EQ(VLOG, all + sub);
  VAR_LIST(2);
  EXPECT_EQ(GETCLIPBOARDTEXT(), all + sub);
  // The selected item and its subtree only, from depth 0.
  SETSELECTTREEVIEWITEM(507, VRR[Row(gc)].treeitem);
  VAR_LIST(3);
  EXPECT_EQ(GETCLIPBOARDTEXT(), line(0, "UDT <Shared / UDT>") + line(1, "A <Integer>=0") + line(1, "B <Double>=0"));
  SETSELECTTREEVIEWITEM(507, PROCR[2].treeitem);
  // The log is added to, not replaced, so the earlier text must still stand in front. With LOGTYP
  // at 2 the same listing also appears in gadget 330, and it is set back at once because it is
  // global.
  VLOG = "before\r\n";
  LOGTYP = 2;
  VAR_LIST(1);
  LOGTYP = 0;
  EXPECT_EQ(VLOG, "before\r\n" + sub);
  EXPECT_NE(GETGADGETTEXT(330).find(sub), std::string::npos);
  SETSELECTTREEVIEWITEM(507, VRR[FieldRow(Row(lc), fb)].treeitem);
  VAR_LIST(3);
  EXPECT_EQ(GETCLIPBOARDTEXT(), line(0, "B <Double>=0"));
}

class Views : public Tree {};

// The kinds differ in how many steps lead to the characters: ZS holds them in place, ST holds
// their address, and PS holds the address of ST and so takes two steps.
TEST_F(Views, StringsWholeCutAndRefused) {
  Global("ZS", TYPEZSTRING, HEAP);
  Global("ST", TYPESTRING, GLOB + 0x300);
  Global("PS", TYPESTRING, GLOB + 0x320, SKSHARED, 0, 1);
  Global("P3", TYPEZSTRING, GLOB + 0x340, SKSHARED, 0, 3);
  Global("WS", TYPEUSHORT, GLOB + 0x400);
  // From here 31071 mapped bytes remain, without a NUL among them. A read of 52000 would cross the
  // end of the mapping, while the 26000 expected below fits.
  Global("CUT", TYPEZSTRING, HEAP + 100001);
  Global("EMPTY", TYPESTRING, GLOB + 0x360);
  Global("NO", TYPEINTEGER, GLOB + 0x380);
  mem.PutBytes(HEAP, std::string(0x20000, 'z'));
  // The NUL ends ZS after 100000 characters, far beyond the 52000 that are shown.
  mem.Put<uint8_t>(HEAP + 100000, 0);
  mem.Put<uint64_t>(GLOB + 0x300, GLOB + 0x500);
  mem.PutBytes(GLOB + 0x500, std::string("hello world\0three\0", 18));
  mem.Put<uint64_t>(GLOB + 0x320, GLOB + 0x300);
  // 0x50C is 12 bytes after "hello world" begins, just past its NUL, where "three" starts.
  mem.Put<uint64_t>(GLOB + 0x340, GLOB + 0x50C);
  const char32_t wide[] = U"wide \u00e9t\u00e9 \U0001F600";
  // Characters are stored as 4-byte units with their terminator and must come out as UTF-8: U+00E9
  // as two bytes, U+1F600 as four.
  for (size_t i = 0; i < sizeof wide / 4; ++i) mem.Put<uint32_t>(GLOB + 0x400 + 4 * i, wide[i]);
  GLOBALS_LOAD(0);
  VAR_SH();
  struct Case {
    const char* name;
    std::string text;  // shown, or the refusal
  };
  const Case cases[] = {
      {"ZS", std::string(52000, 'z')},
      {"ST", "hello world"},
      {"PS", "hello world"},
      {"P3", "three"},
      {"WS", "wide \xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80"},
      {"CUT", std::string(26000, 'z')},
      {"EMPTY", ""},
      {"NO", "Show string error|Select only a string variable"},
  };
  // None of these variables has fields, so row i + 1 belongs to case i; the list must keep the
  // order of the declarations.
  for (int64_t i = 0; i < 8; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    KIT_ASKED_CLEAR();
    // The window is hidden and old text put in before each case, so a view that did nothing could
    // not pass on what the previous case left.
    HIDEWINDOW(HEDITORBX, 1);
    SETGADGETTEXT(331, "old");
    SETSELECTTREEVIEWITEM(507, VRR[i + 1].treeitem);
    STRING_SH(507);
    if (std::string(c.name) == "NO") {
      ASSERT_EQ(KIT_ASKED().size(), 1u);
      EXPECT_EQ(KIT_ASKED()[0].title + "|" + KIT_ASKED()[0].text, c.text);
      EXPECT_EQ(ISWINDOWVISIBLE(HEDITORBX), 0);
      continue;
    }
    EXPECT_TRUE(KIT_ASKED().empty());
    EXPECT_EQ(GETGADGETTEXT(331), c.text);
    EXPECT_EQ(GETWINDOWTEXT(HEDITORBX), c.name);
    EXPECT_EQ(ISWINDOWVISIBLE(HEDITORBX), 1);
    EXPECT_EQ(ISREADONLYEDITOR(331), 1);
  }
  // An instance line is no string.
  PROCR[1].treeitem = ADDTREEVIEWITEM(507, "main", 0, 0, -1, 0);
  SETSELECTTREEVIEWITEM(507, PROCR[1].treeitem);
  KIT_ASKED_CLEAR();
  STRING_SH(507);
  ASSERT_EQ(KIT_ASKED().size(), 1u);
  EXPECT_EQ(KIT_ASKED()[0].title, "Variable selection error2");
}

// With no libraries loaded the list empties the text box and shows the window but keeps its title.
// Enumerations are then listed from hand-made types.
TEST_F(Views, LibrariesAndEnumerations) {
  SETGADGETTEXT(331, "old");
  SETWINDOWTEXT(HEDITORBX, "Show string");
  DLL_LIST();
  EXPECT_EQ(GETGADGETTEXT(331), "");
  EXPECT_EQ(GETWINDOWTEXT(HEDITORBX), "Show string");
  EXPECT_EQ(ISWINDOWVISIBLE(HEDITORBX), 1);
  const int64_t e = Type("COLOR_E", 8);
  UDT[e].enumidx = e;
  // For an enumeration the type argument of Field carries the enumerator's value, so CRED is 1 and
  // CBLUE is -10.
  Field(e, "CRED", 1, 0);
  Field(e, "CBLUE", -10, 0);
  const int64_t copy = Type("COLOR_E", 8);  // the same enumeration again, reused
  // The copy points at the first type instead of itself, which marks it as a repeat, so the
  // enumeration is listed once. NOTENUM sets no enumidx and is left out.
  UDT[copy].enumidx = e;
  UDT[copy].firstcomp = UDT[e].firstcomp;
  UDT[copy].lastcomp = UDT[e].lastcomp;
  Type("NOTENUM", 8);
  EXPECT_EQ(ENUM_LIST(), "COLOR_E\rCRED=1\rCBLUE=-10\r");
}

}  // namespace
