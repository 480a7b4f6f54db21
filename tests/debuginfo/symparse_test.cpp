/*
 * Feeds single record strings to the symbol parsers and checks the rows they leave in the global
 * tables VRB, ARR, UDT, CUDT and PROC. The tests share those tables and their counters, so the
 * fixture prepares them before each test, and loops whose cases must start empty call SetUp again.
 * Within a test the order of calls matters, because a record can depend on the types, counters or
 * UDTCPT shift left by earlier ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loadfix.h"

namespace {

using loadfix::FatalOutput;

class Symbols : public loadfix::Load {
 protected:
  void SetUp() override {
    Load::SetUp();
    // One procedure is current, with an empty range of locals.
    PROCNB = 1;
    // Locals live in VRB above GBLMAX, and a procedure's range ends where the next one's begins,
    // so equal values mean no locals yet.
    PROC[1].firstlocal = GBLMAX + 1;
    PROC[2].firstlocal = GBLMAX + 1;
  }
  // Rows stored so far, globals then locals.
  int64_t Stored() const { return VRBGBL + (VRBLOC - GBLMAX); }
};

// One record and the row it must give. value and base are the other arguments of PARSE_VAR; global
// says whether the row is looked for at VRB[1] or at VRB[GBLMAX + 1].
struct VarCase {
  const char* text;
  int64_t value;
  int64_t base;
  bool global;
  const char* name;
  uint8_t storage;
  int64_t adr;
  int64_t type;
  int32_t ptrlevel;
  std::vector<int64_t> bounds;  // lbound, ubound pairs of a static array
};

TEST_F(Symbols, VariablesAndTheirTypeReferences) {
  // base is added for "S" but not for "G": 0x1000 with base 0x10 gives 0x1010, while TOTAL stays
  // at 0x2000. Several dimensions, nested as in M or in sequence as in G_A2, must give one ARR row
  // with all bounds.
  const VarCase cases[] = {
      {"COUNT:S9", 0x1000, 0, true, "COUNT", SKSHARED, 0x1000, 9, 0, {}},
      {"COUNT:S9", 0x1000, 0x10, true, "COUNT", SKSHARED, 0x1010, 9, 0, {}},
      {"TOTAL:G9", 0x2000, 0x10, true, "TOTAL", SKCOMMON, 0x2000, 9, 0, {}},
      {"K:V9", 0x3000, 0, false, "K", SKSTATIC, 0x3000, 9, 0, {}},
      {"I:9", -48, 0, false, "I", SKLOCAL, -48, 9, 0, {}},
      {"N:p9", -56, 0, false, "N", SKBYVAL, -56, 9, 0, {}},
      {"S:v13", -64, 0, false, "S", SKBYREF, -64, 13, 0, {}},
      {"P:S19=*9", 8, 0, true, "P", SKSHARED, 8, 9, 1, {}},
      {"PP:S20=*19=*9", 8, 0, true, "PP", SKSHARED, 8, 9, 2, {}},
      {"PPI:23=*24=*9", -88, 0, false, "PPI", SKLOCAL, -88, 9, 2, {}},
      {"A:S19=ar1;0;9;9", 8, 0, true, "A", SKSHARED, 8, 9, 0, {0, 9}},
      {"M:S19=ar1;0;2;20=ar1;0;3;9", 8, 0, true, "M", SKSHARED, 8, 9, 0, {0, 2, 0, 3}},
      {"G_A2:S45=ar1;-2;2;ar1;3;4;12", 8, 0, true, "G_A2", SKSHARED, 8, 12, 0, {-2, 2, 3, 4}},
      {"L:28=ar1;-5;5;11", -40, 0, false, "L", SKLOCAL, -40, 11, 0, {-5, 5}},
      {"TH:29=ar1;1;3;30=*7", -216, 0, false, "TH", SKLOCAL, -216, 7, 1, {1, 3}},
      // More than six dimensions: six are kept, the element type is still found.
      {"X7:S40=ar1;1;1;ar1;2;2;ar1;3;3;ar1;4;4;ar1;5;5;ar1;6;6;ar1;7;7;9", 8, 0, true, "X7",
       SKSHARED, 8, 9, 0, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6}},
      // Pointers to procedures: a Sub returns Void (7); any other number is a Function.
      {"SUBP:32=*33=f7", -168, 0, false, "SUBP", SKLOCAL, -168, 0, KPTRSUB + 1, {}},
      {"FUNP:34=*35=f9", -176, 0, false, "FUNP", SKLOCAL, -176, 0, KPTRFUNC + 1, {}},
      {"F75:p18=*19=f75", -48, 0, false, "F75", SKBYVAL, -48, 0, KPTRFUNC + 1, {}},
      {"G_SUBP:S39=*40=f7", 8, 0, true, "G_SUBP", SKSHARED, 8, 0, KPTRSUB + 1, {}},
      // Type numbers: 15 is Boolean, 17 stays, beyond the table reads 0.
      {"B:S15", 8, 0, true, "B", SKSHARED, 8, 16, 0, {}},
      {"C:S17", 8, 0, true, "C", SKSHARED, 8, 17, 0, {}},
      {"Q:S99999999", 8, 0, true, "Q", SKSHARED, 8, 0, 0, {}},
      {"R:S80000", 8, 0, true, "R", SKSHARED, 8, 0, 0, {}},
      {"Q2:S19=*99999999", 8, 0, true, "Q2", SKSHARED, 8, 0, 1, {}},
      {"Z:Sabc", 8, 0, true, "Z", SKSHARED, 8, 0, 0, {}},
      // Names.
      {"_ZN4AREA5WIDTHE:S9", 8, 0, true, "AREA.WIDTH", SKSHARED, 8, 9, 0, {}},
      {"NAME$:S13", 8, 0, true, "NAME", SKSHARED, 8, 13, 0, {}},
      {"TMP$5:S13", 8, 0, true, "TMP$5", SKSHARED, 8, 13, 0, {}},
      {"fb$result:12", -56, 0, false, "fb", SKLOCAL, -56, 12, 0, {}},
      // A dynamic array written with ";;": the element type follows the last one.
      {"D:S18=s;;9", 8, 0, true, "D", SKSHARED, 8, 9, 0, {}},
  };
  for (const VarCase& c : cases) {
    SetUp();
    PARSE_VAR(c.text, c.value, c.base);
    ASSERT_EQ(Stored(), 1) << c.text;
    const TVRB& v = c.global ? VRB[1] : VRB[GBLMAX + 1];
    EXPECT_EQ(v.name, c.name) << c.text;
    EXPECT_EQ(v.storage, c.storage) << c.text;
    EXPECT_EQ(v.adr, c.adr) << c.text;
    EXPECT_EQ(v.type, c.type) << c.text;
    EXPECT_EQ(v.ptrlevel, c.ptrlevel) << c.text;
    if (c.bounds.empty()) {
      // The case written with ";;" is the dynamic array, so the text itself picks the expected -1.
      EXPECT_EQ(v.arr, std::string(c.text).find(";;") != std::string::npos ? -1 : 0) << c.text;
      continue;
    }
    ASSERT_GT(v.arr, 0) << c.text;
    const TARR& a = ARR[v.arr];
    ASSERT_EQ(a.nbdim * 2, static_cast<int64_t>(c.bounds.size())) << c.text;
    for (int64_t d = 0; d < a.nbdim; ++d) {
      // bounds is flat: for {-2, 2, 3, 4} dimension 1 is read at 2 and 3, giving 3..4.
      EXPECT_EQ(a.dim[d].lbound, c.bounds[2 * d]) << c.text;
      EXPECT_EQ(a.dim[d].ubound, c.bounds[2 * d + 1]) << c.text;
    }
  }
}

// The shift applies to user types and to the target of a pointer, not to basic types: 18 + 25 = 43
// and 20 + 25 = 45, while 16 stays. With 79990 the sum is 80008, past the table.
TEST_F(Symbols, TypeNumbersOfLaterUnitsAreShifted) {
  UDTCPT = 25;
  PARSE_VAR("U:S18", 8, 0);
  PARSE_VAR("W:S16", 8, 0);
  PARSE_VAR("P:S19=*20", 8, 0);
  EXPECT_EQ(VRB[1].type, 43);
  EXPECT_EQ(VRB[2].type, 16);
  EXPECT_EQ(VRB[3].type, 45);
  // A shift that leaves the table reads 0.
  UDTCPT = 79990;
  PARSE_VAR("V:S18", 8, 0);
  EXPECT_EQ(VRB[4].type, 0);
}

TEST_F(Symbols, RecordsThatStoreNothing) {
  // The last text is a type definition cut off before its closing ";;". Through PARSE_VAR it adds
  // no field, although PARSE_UDT given the same text keeps the first one.
  const char* skipped[] = {
      "byte:t2=-6",       "Mixed:t19=s8;;",  "LT_0001:9",   "Lt_0028:24", ".Lt_0001:9",
      "_{x:9",            "_ZTSN3FOOE:S9",   "_ZTVN3FOOE:S9", "vr$1:9",   "tmp$1:9",
      "A$B$:9",           "$fb_RTTI$x:S9",   "X$:t9",       "fb$result$1:9", ":S9",
      "QNTL_COMPIL_INFO:S9", "UPPER:t9",      "NOCOLON",     "",           "X:",
      "S:Tt18=s16X:9,0,64;Y:9,6"};
  for (const char* s : skipped) {
    SetUp();
    PARSE_VAR(s, -48, 0);
    EXPECT_EQ(Stored(), 0) << s;
    EXPECT_EQ(CUDTNB, 0) << s;
  }
}

// "integer:t1=-1" switches DEFAULTTYPE on, and from then on even ordinary variables such as X are
// ignored. "va_list:t17=-11" ends the block and stores nothing itself, so Z takes the first row.
TEST_F(Symbols, BuiltInBlockIsPassedOver) {
  for (const char* s : {"integer:t1=-1", "X:S9", "string:t13=s12data:*2,0,64;;", "Y:9"}) {
    PARSE_VAR(s, 8, 0);
  }
  EXPECT_EQ(Stored(), 0);
  EXPECT_EQ(DEFAULTTYPE, 1);
  PARSE_VAR("va_list:t17=-11", 0, 0);
  PARSE_VAR("Z:S9", 8, 0);
  EXPECT_EQ(DEFAULTTYPE, 0);
  ASSERT_EQ(VRBGBL, 1);
  EXPECT_EQ(VRB[1].name, "Z");
}

TEST_F(Symbols, Duplicates) {
  // A shared variable right after one of the same name keeps one row.
  PARSE_VAR("A:S9", 8, 0);
  PARSE_VAR("A:S9", 8, 0);
  EXPECT_EQ(VRBGBL, 1);
  PARSE_VAR("B:S9", 16, 0);
  // B now stands between the two A, so this one is stored.
  PARSE_VAR("A:S9", 24, 0);
  EXPECT_EQ(VRBGBL, 3);
  // A common variable at the address of a global is dropped.
  PARSE_VAR("T:G9", 16, 0);
  EXPECT_EQ(VRBGBL, 3);
  PARSE_VAR("T:G9", 32, 0);
  PARSE_VAR("T:G9", 32, 0);
  EXPECT_EQ(VRBGBL, 4);
  // A local with the name and offset of one of this procedure's keeps one
  // row, and the range shrinks back.
  PARSE_VAR("V:9", -56, 0);
  PARSE_VAR("V:9", -64, 0);
  // Two locals give GBLMAX + 3, because the next procedure's firstlocal is one past the last row.
  EXPECT_EQ(PROC[2].firstlocal, GBLMAX + 3);
  // The twin at -56 is not the latest row, so the check has to look further back than one.
  PARSE_VAR("V:9", -56, 0);
  EXPECT_EQ(VRBLOC, GBLMAX + 2);
  EXPECT_EQ(PROC[2].firstlocal, GBLMAX + 3);
  // Parameters are not checked.
  PARSE_VAR("V:p9", -56, 0);
  EXPECT_EQ(VRBLOC, GBLMAX + 3);
}

TEST_F(Symbols, NamespaceNameCutShortByTheString) {
  // The first part's length runs past the end of the string.
  EXPECT_EQ(PARSE_NAME("X_ZN9AB:S9"), "AB:S9.");
  // The length 7 is more than the two letters left, so the rest of the text is taken and no dot
  // follows. In the call above the first part swallows ":S9" as well and still gets its dot.
  EXPECT_EQ(PARSE_NAME("_ZN2AB7CD"), "AB.CD");
  PARSE_VAR("X_ZN9AB:S9", 8, 0);
  ASSERT_EQ(VRBGBL, 1);
  EXPECT_EQ(VRB[1].name, "AB:S9.");
  // The name has taken in the type text, yet the type is still read as 9.
  EXPECT_EQ(VRB[1].type, 9);
}

// The text is a type reference without a name. All cases write to PROC[1] without a reset, so each
// call has to set both members: the empty text follows a Function with 221 and must bring retptr
// back to 0. Only exactly 7 after "f" is a Sub; 71 is a Function.
TEST_F(Symbols, ReturnTypes) {
  struct {
    const char* text;
    int64_t type;
    int32_t ptr;
  } cases[] = {{"9", 9, 0},           {"19=*9", 9, 1},        {"19=*20=*12", 12, 2},
               {"7", 7, 0},           {"15", 16, 0},          {"18", 18, 0},
               {"19=*20=f7", 0, 201}, {"19=*20=F9", 0, 221},  {"19=*20=f71", 0, 221},
               {"", 0, 0},            {"99999999", 0, 0}};
  for (const auto& c : cases) {
    PARSE_RETVAL(1, c.text);
    EXPECT_EQ(PROC[1].rettype, c.type) << c.text;
    EXPECT_EQ(PROC[1].retptr, c.ptr) << c.text;
  }
}

TEST_F(Symbols, UserTypesFieldsAndBitfields) {
  // A field is written as name, type, first bit and number of bits. Y starts at bit 64, hence byte
  // offset 8.
  PARSE_VAR("POINT:Tt18=s16X:9,0,64;Y:9,64,64;;", 0, 0);
  // C starts at bit 9, which gives byte 1 and bit 1 within it, with a width of 2.
  PARSE_VAR("FLAGS:Tt19=s4A:8,0,1;B:8,1,3;C:8,9,2;;", 0, 0);
  // PTS takes 512 bits, four 16-byte POINT, so NXT begins at byte 64.
  PARSE_VAR("SHAPE:Tt20=s80PTS:21=ar1;0;3;18,0,512;NXT:22=*20,512,64;LABEL:4,576,8;;", 0, 0);
  EXPECT_EQ(UDTMAX, 20);
  const TUDT& pt = UDT[18];
  EXPECT_EQ(pt.name, "POINT");
  EXPECT_EQ(pt.size, 16);
  EXPECT_EQ(pt.enumidx, 0);
  ASSERT_EQ(pt.lastcomp - pt.firstcomp, 1);
  EXPECT_EQ(CUDT[pt.firstcomp].name, "X");
  EXPECT_EQ(CUDT[pt.firstcomp].offset, 0);
  EXPECT_EQ(CUDT[pt.lastcomp].name, "Y");
  EXPECT_EQ(CUDT[pt.lastcomp].type, 9);
  EXPECT_EQ(CUDT[pt.lastcomp].offset, 8);

  const TUDT& fl = UDT[19];
  ASSERT_EQ(fl.lastcomp - fl.firstcomp, 2);
  const TCUDT& a = CUDT[fl.firstcomp];
  const TCUDT& b = CUDT[fl.firstcomp + 1];
  const TCUDT& c = CUDT[fl.firstcomp + 2];
  EXPECT_EQ(a.type, KBITFIELD);
  EXPECT_EQ(a.offset, 0);
  EXPECT_EQ(a.bitpos, 0);
  EXPECT_EQ(a.bitwidth, 1);
  EXPECT_EQ(b.type, KBITFIELD);
  EXPECT_EQ(b.offset, 0);
  EXPECT_EQ(b.bitpos, 1);
  EXPECT_EQ(b.bitwidth, 3);
  EXPECT_EQ(c.offset, 1);
  EXPECT_EQ(c.bitpos, 1);
  EXPECT_EQ(c.bitwidth, 2);

  // Arrays, pointers and Zstrings are never bitfields.
  const TUDT& sh = UDT[20];
  ASSERT_EQ(sh.lastcomp - sh.firstcomp, 2);
  const TCUDT& pts = CUDT[sh.firstcomp];
  EXPECT_EQ(pts.type, 18);
  ASSERT_GT(pts.arr, 0);
  EXPECT_EQ(ARR[pts.arr].nbdim, 1);
  EXPECT_EQ(ARR[pts.arr].dim[0].ubound, 3);
  EXPECT_EQ(CUDT[sh.firstcomp + 1].type, 20);
  EXPECT_EQ(CUDT[sh.firstcomp + 1].ptrlevel, 1);
  EXPECT_EQ(CUDT[sh.firstcomp + 1].offset, 64);
  EXPECT_EQ(CUDT[sh.lastcomp].type, TYPEZSTRING);
  EXPECT_EQ(CUDT[sh.lastcomp].bitwidth, 0);
}

// The descriptor types come first, since a variable of type 18 or 24 takes its element type from
// the DATA field with one pointer level removed: "*9" gives type 9 with level 0, "*26=*5" type 5
// with level 1. The same holds for the field LIST.
TEST_F(Symbols, DescriptorTypesMakeDynamicArrays) {
  PARSE_VAR(
      "FBARRAY:Tt18=s240DATA:19=*9,0,64;PTR:20=*9,64,64;SIZE:9,128,64;ELEMENT_LEN:9,192,64;"
      "DIMENSIONS:9,256,64;FLAGS:9,320,64;DIMTB:21=ar1;0;0;22,384,1536;;",
      0, 0);
  PARSE_VAR(
      "FBARRAY1:Tt24=s72DATA:25=*26=*5,0,64;PTR:27=*5,64,64;SIZE:9,128,64;ELEMENT_LEN:9,192,64;"
      "DIMENSIONS:9,256,64;FLAGS:9,320,64;DIMTB:28=ar1;0;0;22,384,192;;",
      0, 0);
  PARSE_VAR("HOLDER:Tt30=s312N:9,0,64;LIST:24,64,576;;", 0, 0);
  PARSE_VAR("MDYN:18", -304, 0);
  PARSE_VAR("G_DYN:S24", 0x4000, 0);
  PARSE_VAR("A:v18", -48, 0);
  const TVRB& m = VRB[GBLMAX + 1];
  EXPECT_EQ(m.type, 9);
  EXPECT_EQ(m.ptrlevel, 0);
  EXPECT_EQ(m.arr, -1);
  EXPECT_EQ(VRB[1].type, 5);
  EXPECT_EQ(VRB[1].ptrlevel, 1);
  EXPECT_EQ(VRB[1].arr, -1);
  EXPECT_EQ(VRB[GBLMAX + 2].storage, SKBYREF);
  EXPECT_EQ(VRB[GBLMAX + 2].arr, -1);
  const TCUDT& list = CUDT[UDT[30].lastcomp];
  EXPECT_EQ(list.name, "LIST");
  EXPECT_EQ(list.type, 5);
  EXPECT_EQ(list.ptrlevel, 1);
  EXPECT_EQ(list.arr, -1);
  EXPECT_EQ(list.offset, 8);
}

// Row 19 is written three times, so a member left over from the definition before would show:
// enumidx after the enumeration, size and field range after POINT.
TEST_F(Symbols, TypeRowsAreWrittenWhole) {
  PARSE_VAR("COLOR:T19=eRED:0,GREEN:1,;", 0, 0);
  ASSERT_EQ(UDT[19].enumidx, 19);
  // A later definition in the same row is no enumeration any more.
  PARSE_VAR("POINT:Tt19=s16X:9,0,64;Y:9,64,64;;", 0, 0);
  EXPECT_EQ(UDT[19].enumidx, 0);
  // A "TMP$" type has its name and nothing else.
  PARSE_VAR("TMP$1:Tt19=s8A:9,0,64;;", 0, 0);
  EXPECT_EQ(UDT[19].name, "TMP$1");
  EXPECT_EQ(UDT[19].size, 0);
  EXPECT_EQ(UDT[19].firstcomp, 0);
  EXPECT_EQ(UDT[19].lastcomp, 0);
  EXPECT_EQ(UDT[19].enumidx, 0);
  // Numbers of the basic types are refused.
  int64_t fields = CUDTNB;
  PARSE_VAR("BAD:Tt9=s8A:9,0,64;;", 0, 0);
  PARSE_VAR("BADE:T16=eA:1,;", 0, 0);
  EXPECT_EQ(UDT[9].name, "Integer");
  EXPECT_EQ(UDT[16].name, "Boolean");
  EXPECT_EQ(CUDTNB, fields);
}

// Y lacks its number of bits and is dropped, so one field stays, and a lone "X" adds none. In the
// enumeration B has no value, so only A is added and the count goes from 1 to 2.
TEST_F(Symbols, TruncatedDefinitionsEndAtTheText) {
  PARSE_UDT("S:Tt18=s16X:9,0,64;Y:9,6");
  EXPECT_EQ(UDT[18].name, "S");
  EXPECT_EQ(UDT[18].lastcomp - UDT[18].firstcomp, 0);
  EXPECT_EQ(CUDTNB, 1);
  PARSE_UDT("S:Tt19=s16X");
  EXPECT_EQ(UDT[19].lastcomp, CUDTNB);
  EXPECT_EQ(CUDTNB, 1);
  PARSE_ENUM("E:T20=eA:1,B;");
  EXPECT_EQ(CUDTNB, 2);
  EXPECT_EQ(UDT[20].lastcomp, 2);
  PARSE_ENUM("E:T21=e;");
  EXPECT_EQ(CUDTNB, 2);
}

TEST_F(Symbols, Enumerations) {
  PARSE_VAR("COLOR_E:T19=eCRED:1,CGREEN:2,CBLUE:10,;", 0, 0);
  const TUDT& e = UDT[19];
  EXPECT_EQ(e.name, "COLOR_E");
  EXPECT_EQ(e.size, 8);
  EXPECT_EQ(e.enumidx, 19);
  ASSERT_EQ(e.lastcomp - e.firstcomp, 2);
  EXPECT_EQ(CUDT[e.firstcomp].name, "CRED");
  EXPECT_EQ(CUDT[e.firstcomp].type, 1);
  EXPECT_EQ(CUDT[e.lastcomp].name, "CBLUE");
  EXPECT_EQ(CUDT[e.lastcomp].type, 10);

  // The same enumeration in a later unit shares the first one's rows.
  UDTCPT = UDTMAX - 17;
  int64_t before = CUDTNB;
  PARSE_VAR("COLOR_E:T19=eCRED:1,CGREEN:2,CBLUE:10,;", 0, 0);
  const TUDT& twin = UDT[21];
  EXPECT_EQ(twin.name, "COLOR_E");
  EXPECT_EQ(twin.enumidx, 19);
  EXPECT_EQ(twin.firstcomp, e.firstcomp);
  EXPECT_EQ(twin.lastcomp, e.lastcomp);
  EXPECT_EQ(CUDTNB, before);

  // An enumeration below a higher type keeps its own enumerators when no
  // earlier twin exists; negative values are kept.
  UDTCPT = 0;
  PARSE_VAR("T:Tt40=s8A:9,0,64;;", 0, 0);
  PARSE_VAR("OTHER:T30=eX:-3,Y:4,;", 0, 0);
  EXPECT_EQ(UDT[30].enumidx, 30);
  EXPECT_EQ(CUDT[UDT[30].firstcomp].type, -3);
}

// The closing ";" is missing. A and B are given up for a single DUMMY, so the row still has a
// valid field range, and one message is recorded.
TEST_F(Symbols, BadlyFormattedEnumerationKeepsADummy) {
  PARSE_ENUM("E:T19=eA:1,B:2,");
  const TUDT& e = UDT[19];
  ASSERT_EQ(e.firstcomp, e.lastcomp);
  EXPECT_EQ(CUDT[e.firstcomp].name, "DUMMY");
  EXPECT_EQ(CUDT[e.firstcomp].type, 0);
  ASSERT_EQ(loadfix::Messages().size(), 1u);
  EXPECT_EQ(loadfix::Messages()[0].first, "Storing ENUM=E");
  EXPECT_EQ(loadfix::Messages()[0].second, "Data not correctly formated ");
}

// Most fills set a counter to its limit so that the next row has no room. Cases with an empty fill
// use a type number that is itself out of range, and 79990 + 10 reaches 80000 through the shift.
// The printed text must hold the reason.
TEST_F(Symbols, FullTablesTakeTheFatalPath) {
  struct {
    const char* text;
    void (*fill)();
    const char* reason;
  } cases[] = {
      {"G:S9", [] { VRBGBL = GBLMAX; }, "Init Globals reached limit 3000"},
      {"L:9", [] { VRBLOC = VRBMAX; }, "Init locals reached limit=17000"},
      {"A:S19=ar1;0;1;9", [] { ARRNB = ARRMAX; }, "Max array reached limit=1500"},
      {"T:Tt80000=s8A:9,0,64;;", [] {}, "Storing UDT limit reached 80000"},
      {"T:Tt79990=s8A:9,0,64;;", [] { UDTCPT = 10; }, "Storing UDT limit reached 80000"},
      {"T:Tt18=s8A:9,0,64;;", [] { CUDTNB = CUDTMAX; }, "Storing CUDT limit reached 100000"},
      {"BIGE:T80000=eA:1,;", [] {}, "Storing ENUM=BIGE limit reached 80000"},
      {"E:T18=eA:1,;", [] { CUDTNB = CUDTMAX; }, "Storing ENUM=E limit reached 100000"},
      {"E:T18=eA:1,", [] { CUDTNB = CUDTMAX; }, "Storing ENUM=E limit reached 100000"},
  };
  for (const auto& c : cases) {
    SetUp();
    c.fill();
    std::string out = FatalOutput([&] { PARSE_VAR(c.text, 8, 0); });
    EXPECT_NE(out.find(c.reason), std::string::npos) << c.text << ": " << out;
  }
  // The last rows still fit.
  SetUp();
  PARSE_VAR("T:Tt79999=s8A:9,0,64;;", 0, 0);
  EXPECT_EQ(UDT[79999].name, "T");
  // Blanks the row again so that "T" does not outlive the test.
  UDT[79999] = TUDT();
}

}  // namespace
