#include <gtest/gtest.h>

#include <string>

#include "debuginfo/demangle.h"
#include "debuginfo/tables.h"

namespace {

class Demangle : public ::testing::Test {
 protected:
  void SetUp() override { BASICTYPES_INIT(); }
};

struct Case {
  const char* record;
  const char* shown;
};

TEST_F(Demangle, DisplayNames) {
  const Case cases[] = {
      // Plain names, with and without a type part.
      {"SHOW:F7", "SHOW"},
      {"main:F1", "main"},
      {"{MODLEVEL}:f7", "{MODLEVEL}"},
      {".L_0040:f7", ".L_0040"},
      {"FIB@8:F9", "FIB"},
      // Mangled names.
      {"_Z3FOOv:F7", "FOO"},
      {"__Z3FOOv:F7", "FOO"},
      {"_Z3SUMil:F9", "SUM(long,Integer)"},
      {"_ZN5SHAPE4AREAEv:F12", "SHAPE.AREA"},
      {"_ZN5SHAPE12WIDTH__get__Ev:F9", "SHAPE.WIDTH (Get property)"},
      {"_ZN5SHAPE12WIDTH__set__Ei:F7", "SHAPE.WIDTH (Set property)(long)"},
      {"_Z4SWAPPiS_:F7", "SWAP(* long,* long)"},
      {"_Z4SWAPPiS0_:F7", "SWAP(* long,)"},
      {"_Z3FOOR2T1R2T2:F7", "FOO(@T1,@T2)"},
      {"_Z5GREETR8FBSTRING:F13", "GREET(@String)"},
      {"_ZN5MYUDTaSERKS_:f7", "MYUDT Let (@,const.,MYUDT)"},
      {"_ZN5MYUDTC1Ev:f7", "MYUDT (Constructor) "},
      {"_ZN5MYUDTD1Ev:f7", "MYUDT (Destructor) "},
      // A parameter list that is only Void goes; a longer one keeps it.
      {"_Z3BARiv:F7", "BAR(long,Void)"},
      // Two-digit lengths.
      {"_Z12ABCDEFGHIJKLa:F7", "ABCDEFGHIJKL(Byte)"},
      // Every built-in letter; m is not among them.
      {"_Z1Tabcdfhijlstvwxym:F7",
       "T(Byte,Boolean,Zstring,Double,Single,Ubyte,long,Ulong,Integer,Short,Ushort,Void,wstring,"
       "Integer,Uinteger,Unknown)"},
      // Vendor types are capitalised.
      {"_Z1Fu6MYTYPE:F7", "F(Mytype)"},
      // An operator outside a nested name, and unknown codes.
      {"_Zpl2T12T2:F7", "+ (T1.T2)"},
      {"_ZN1AzzEv:F7", "A Unknow "},
      // The compiler's own names of the object sample.
      {"_ZN3GEO3VECC1Ev:F7", "GEO.VEC (Constructor) "},
      {"_ZN3GEO3VECC1Edd:F7", "GEO.VEC (Constructor) (Double,Double)"},
      {"_ZN3GEO3VECD1Ev:F7", "GEO.VEC (Destructor) "},
      {"_ZN3GEO3VEC6LENGTHEv:F12", "GEO.VEC.LENGTH"},
      {"_ZN3GEO3VEC9X2__get__Ev:F12", "GEO.VEC.X2 (Get property)"},
      {"_ZN3GEO3VEC9X2__set__Ed:F7", "GEO.VEC.X2 (Set property)(Double)"},
      {"_ZN3GEO3VECcv8FBSTRINGEv:F13", "GEO.VEC Cast string"},
      {"_ZN3GEO3VECpLERS0_:F7", "GEO.VEC += (@,GEO.VEC)"},
      {"_ZN3GEO3VEC6ORIGINEv:F18", "GEO.VEC.ORIGIN"},
      // A substitution followed by a name is one qualified name.
      {"_ZN3GEOplERNS_3VECES1_:F18", "GEO + (@,GEO.VEC,)"},
      {"_ZN3GEOmlERNS_3VECEd:F18", "GEO * (@,GEO.VEC,Double)"},
      {"_ZN3GEO5INNER5DEPTHEv:F9", "GEO.INNER.DEPTH"},
      {"_Z8DESCRIBEl:F13", "DESCRIBE(Integer)"},
      {"_Z8DESCRIBEd:F13", "DESCRIBE(Double)"},
      {"_Z8DESCRIBER8FBSTRING:F13", "DESCRIBE(@String)"},
      {"_Z8DESCRIBERN3GEO3VECE:F13", "DESCRIBE(@,GEO.VEC)"},
  };
  for (const Case& c : cases) EXPECT_EQ(PARSE_PROC(c.record), c.shown) << c.record;
}

TEST_F(Demangle, NoNameGivesEmptyText) {
  for (const char* s : {"", "main", ":F7", "@8:F7"}) EXPECT_EQ(PARSE_PROC(s), "") << s;
}

TEST_F(Demangle, SubstitutionSlots) {
  // PS_ stores "* " + the referred text as a new candidate (slot 2 here).
  EXPECT_EQ(PARSE_PROC("_Z1F2T1PS_S0_:F7"), "F(T1,* T1,* T1)");
  // A pointer to a slot not stored yet reads empty, though it stores "* ".
  EXPECT_EQ(PARSE_PROC("_Z1FPS_:F7"), "F(* )");
  // Long candidates referred to while new ones are stored.
  std::string a(60, 'A');
  EXPECT_EQ(PARSE_PROC("_Z1F60" + a + "PS_PS0_PS1_S2_:F7"),
            "F(" + a + ",* " + a + ",* * " + a + ",* * * " + a + ",* * * " + a + ")");
  // Candidates 1..20 are kept; the 21st is not, and references beyond the
  // table give an empty text.
  std::string many = "_Z1F";
  for (int i = 0; i < 21; ++i) many += "1" + std::string(1, static_cast<char>('a' + i)) + "i";
  std::string shown = PARSE_PROC(many + "SI_SJ_SZ_:F7");
  // Slot 20 (seq-id I) holds the 20th name "t"; slot 21 (J) and 37 (Z) none.
  EXPECT_NE(shown.find(",t,)"), std::string::npos) << shown;
}

TEST_F(Demangle, MalformedNamesEnd) {
  const char* bad[] = {"_ZN3GEO:F7",  "_ZN9AB:F7",  "_Z3FOOS:F7", "_Z3FOOS9:F7", "_Z3FOOu:F7",
                       "_Z3FOOu9A:F7", "_ZNpl:F7",  "_Z:F7",      "_ZN:F7",      "_Z99X:F7",
                       "__Z:F7",      "_ZNK:F7",    "_Z3FOOPPPP:F7"};
  for (const char* s : bad) {
    std::string r = PARSE_PROC(s);
    EXPECT_LT(r.size(), 200u) << s;
  }
  EXPECT_EQ(PARSE_PROC("_ZN3GEO:F7"), "GEO()");
}

TEST_F(Demangle, OperatorAndTypeTables) {
  EXPECT_EQ(PARSE_OP("aS"), "Let");
  EXPECT_EQ(PARSE_OP("Dv"), "\\");
  EXPECT_EQ(PARSE_OP("na"), "new []?");
  EXPECT_EQ(PARSE_OP("de"), "operator *");
  EXPECT_EQ(PARSE_OP("D1"), "(Destructor)");
  EXPECT_EQ(PARSE_OP("AS"), "Unknow");
  EXPECT_EQ(PARSE_TYPEOPE('P'), "*");
  EXPECT_EQ(PARSE_TYPEOPE('z'), "Unknown");
}

}  // namespace
