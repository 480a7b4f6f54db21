// Value texts of every type and pointer level, the watch renderings, and
// the cached memory reads they go through.
#include <gtest/gtest.h>

#include <random>

#include "control/procnames.h"
#include "fix.h"
#include "inspect/format.h"

namespace {

// Gives each test fresh tables and its own fake memory. The reader and writer hooks are globals
// that point at mem, so TearDown has to put the channel back before mem is destroyed with the
// fixture.
class Format : public ::testing::Test {
 protected:
  void SetUp() override {
    FRESH_TABLES();
    FAKE_ON(mem);
    // Readable from 0x10000 up to 0x12FFF; the tests of unreadable memory rely on that end.
    mem.Map(0x10000, 0x3000);
    // An enumeration COLORS: RED 1, GREEN 2, a second GREEN-valued name,
    // and a user type MYUDT.
    UDTMAX = 19;
    UDT[18].name = "COLORS";
    UDT[18].size = 8;
    UDT[18].enumidx = 18;
    UDT[18].firstcomp = 1;
    UDT[18].lastcomp = 3;
    // For an enumerator, type holds its value. GREEN and LIME share 2, and the texts expect the
    // first of them.
    CUDT[1].name = "RED";
    CUDT[1].type = 1;
    CUDT[2].name = "GREEN";
    CUDT[2].type = 2;
    CUDT[3].name = "LIME";
    CUDT[3].type = 2;
    CUDTNB = 3;
    UDT[19].name = "MYUDT";
    UDT[19].size = 16;
    PROCNB = 2;
    PROC[1].name = "MYSUB";
    PROC[1].db = 0x401000;
    PROC[2].name = "TWICE";
    PROC[2].db = 0x401100;
  }
  void TearDown() override { FAKE_OFF(); }
  TFAKEMEM mem;
};

TEST_F(Format, EveryBasicTypeAndPointerLevel) {
  const uint64_t A = 0x10100;
  struct Case {
    int64_t type;
    uint8_t level;
    std::string bytes;  // at A
    std::string want;
  };
  // Takes the low n bytes of v in host order, so n must not exceed 8 and the host must be
  // little-endian.
  auto le = [](uint64_t v, int n) { return std::string(reinterpret_cast<const char*>(&v), static_cast<size_t>(n)); };
  auto f32 = [](float f) { return std::string(reinterpret_cast<const char*>(&f), 4); };
  auto f64 = [](double d) { return std::string(reinterpret_cast<const char*>(&d), 8); };
  const std::string z100(100, 'z');
  // The level also encodes procedure pointers: up to 200 it is the number of stars, 201 to 220
  // mean a Sub with level - 200 stars, and from 221 a Function with level - 220 stars, so 222
  // gives "** Function". The enumeration case 0xFFFFFFFF00000001 shows 1 because the low 32 bits
  // alone count. A String holds the address of its characters, here 0x10800, and a null one gives
  // an empty text.
  const Case cases[] = {
      {TYPELONG, 0, le(static_cast<uint32_t>(-2000000000), 4), "long>=-2000000000"},
      {TYPEBYTE, 0, le(0x9C, 1), "Byte>=-100"},
      {TYPEUBYTE, 0, le(200, 1), "Ubyte>=200"},
      {TYPESHORT, 0, le(static_cast<uint16_t>(-30000), 2), "Short>=-30000"},
      {TYPEUSHORT, 0, le(60000, 2), "Ushort>=60000"},
      {TYPEVOID, 0, le(static_cast<uint64_t>(-5), 8), "Void>=-5"},
      {TYPEULONG, 0, le(4000000000u, 4), "Ulong>=4000000000"},
      {TYPEINTEGER, 0, le(static_cast<uint64_t>(-5), 8), "Integer>=-5"},
      {TYPEUINTEGER, 0, le(0xFFFFFFFFFFFFFFF0ull, 8), "Uinteger>=18446744073709551600"},
      {TYPESINGLE, 0, f32(3.5f), "Single>=3.5"},
      {TYPESINGLE, 0, f32(0.1f), "Single>=0.1"},
      {TYPEDOUBLE, 0, f64(-2.718281828459045), "Double>=-2.718281828459045"},
      {TYPEDOUBLE, 0, f64(6.02e23), "Double>=6.02e+23"},
      {TYPEBOOLEAN, 0, le(1, 1), "Boolean>=True"},
      {TYPEBOOLEAN, 0, le(0, 1), "Boolean>=False"},
      {TYPEZSTRING, 0, std::string("hello\0junk", 10), "Zstring>=hello"},
      {TYPEZSTRING, 0, z100, "Zstring>=" + std::string(70, 'z')},
      {TYPEFSTRING, 0, std::string("fixlen\0\0", 8), "Fstring>=fixlen"},
      {TYPESTRING, 0, le(0x10800, 8), "String>=dynamic string"},
      {TYPESTRING, 0, le(0, 8), "String>="},
      {TYPEFBOBJECT, 0, "", "fb_Object>="},
      {18, 0, le(2, 8), "COLORS>=2 >> GREEN"},
      {18, 0, le(7, 8), "COLORS>=7 >> Unknown Enum value"},
      {18, 0, le(0xFFFFFFFF00000001ull, 8), "COLORS>=1 >> RED"},
      {19, 0, "", "MYUDT>"},
      {TYPEINTEGER, 1, le(0x7FFC1A2B3C40ull, 8), "* Integer>=140720747527232"},
      {TYPEINTEGER, 2, le(4096, 8), "** Integer>=4096"},
      {TYPEINTEGER, 200, le(1, 8), std::string(200, '*') + " Integer>=1"},
      {TYPEVOID, 201, le(0x401000, 8), "* Sub>=4198400 >> MYSUB"},
      {TYPEVOID, 220, le(0x401000, 8), std::string(20, '*') + " Sub>=4198400 >> MYSUB"},
      {TYPEINTEGER, 221, le(0x401100, 8), "* Function>=4198656 >> TWICE"},
      {TYPEINTEGER, 222, le(0x401101, 8), "** Function>=4198657"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    // Mapping again zeroes the page, so no bytes of the case before remain, and also shrinks the
    // region to 0x1000 bytes. The string data at 0x10800 is wiped too and must be written again.
    mem.Map(0x10000, 0x1000);
    mem.PutBytes(0x10800, std::string("dynamic string\0", 15));
    mem.PutBytes(A, c.bytes);
    EXPECT_EQ(VAR_SH2(c.type, A, c.level, ""), c.want);
  }
  // With no type name and no value text, the separator alone is left.
  UDT[TYPEBASICLAST].name = "";
  EXPECT_EQ(VAR_SH2(TYPEBASICLAST, A, 0, ""), ">=");
  EXPECT_EQ(VAR_SH2(TYPEDOUBLE, 0, 0, ""), "Double> No valid value");
  EXPECT_EQ(VAR_SH2(TYPEINTEGER, 0, 3, ""), "*** Integer> No valid value");
}

TEST_F(Format, VerboseNotes) {
  FLAGVERBOSE = 1;
  mem.Put<int64_t>(0x10100, -5);
  EXPECT_EQ(VAR_SH2(TYPEINTEGER, 0x10100, 0, "-24 / "), "Integer>[sz 8 / -24 / 10100]=-5");
  // A pointer's note gives the address in decimal, 65792 for 0x10100, where a plain value has it
  // in hex. The same eight bytes read as -5 above are unsigned here: 2^64 - 5.
  EXPECT_EQ(VAR_SH2(TYPEINTEGER, 0x10100, 1, "-24 / "), "* Integer>[sz8 / -24 / 65792]=18446744073709551611");
  EXPECT_EQ(VAR_SH2(19, 0x10100, 0, ""), "MYUDT>[sz 16 / 10100]");
  EXPECT_EQ(VAR_SH2(TYPEDOUBLE, 0, 0, ""), "Double>[sz 8 / 0] No valid value");
}

TEST_F(Format, UnreadableMemoryIsNoValidValue) {
  // 0x13000 onwards cannot be read; the last readable page ends a string.
  mem.Put<uint64_t>(0x10100, 0x500000);  // a wild pointer / string data
  EXPECT_EQ(VAR_SH2(TYPEINTEGER, 0x500000, 0, ""), "Integer> No valid value");
  // The pointer itself can be read, so its value 0x500000 is shown although its target cannot; the
  // String below has to follow the address and fails.
  EXPECT_EQ(VAR_SH2(TYPEINTEGER, 0x10100, 1, ""), "* Integer>=5242880");
  EXPECT_EQ(VAR_SH2(TYPESTRING, 0x10100, 0, ""), "String> No valid value");
  EXPECT_EQ(VAR_SH2(TYPEZSTRING, 0x500000, 0, ""), "Zstring> No valid value");
  // These 16 characters end exactly at 0x13000 with no zero after them, so the read runs into the
  // hole and must keep what it has.
  mem.PutBytes(0x12FF0, std::string(16, 'k'));
  EXPECT_EQ(VAR_SH2(TYPEZSTRING, 0x12FF0, 0, ""), "Zstring>=" + std::string(16, 'k'));
  mem.PutBytes(0x12FF8, "end");
  mem.Put<uint8_t>(0x12FFB, 0);
  EXPECT_EQ(VAR_SH2(TYPEZSTRING, 0x12FF8, 0, ""), "Zstring>=end");
  // Eight bytes from 0xFFFFFFFFFFFFFFFC wrap past the top of the address space.
  EXPECT_EQ(VAR_SH2(TYPEINTEGER, ~uint64_t{0} - 3, 0, ""), "Integer> No valid value");
}

TEST_F(Format, WatchRenderings) {
  struct Case {
    std::string value;
    int64_t type;
    std::string m1, m2, m3, m4, m5;
  };
  // m1 to m5 are hex, binary, characters, bytes and words. A Long of -1 is widened to 64 bits, a
  // Byte stays at FF. Digits are grouped from the left: 291 is hex 123, giving bytes 12 and 3, so
  // "18,3", and 4294967297 gives words 1000, 0000 and 1, so "4096,0,1". A list needs a type wider
  // than its unit, hence no words for the Short. Floating, string and user types give nothing.
  const Case cases[] = {
      {"-1", TYPEBYTE, "FF", "11111111", "\xFF", "", ""},
      {"65", TYPEUBYTE, "41", "01000001", "A", "", ""},
      {"16706", TYPESHORT, "4142", "0100000101000010", "AB", "65,66", ""},
      {"-1", TYPELONG, "FFFFFFFFFFFFFFFF", std::string(64, '1'), std::string(8, '\xFF'),
       "255,255,255,255,255,255,255,255", "65535,65535,65535,65535"},
      {"291", TYPEINTEGER, "123", "100100011", "..", "18,3", "291"},
      {"4294967297", TYPEINTEGER, "100000001", "100000000000000000000000000000001", ".....",
       "16,0,0,0,1", "4096,0,1"},
      {"18446744073709551615", TYPEUINTEGER, "FFFFFFFFFFFFFFFF", std::string(64, '1'),
       std::string(8, '\xFF'), "255,255,255,255,255,255,255,255", "65535,65535,65535,65535"},
      {"0", TYPEINTEGER, "0", "0", ".", "0", "0"},
      {"1.5", TYPEDOUBLE, "", "", "", "", ""},
      {"abc", TYPEZSTRING, "", "", "", "", ""},
      {"x", TYPESTRING, "", "", "", "", ""},
      {"1", TYPESINGLE, "", "", "", "", ""},
      {"1", 19, "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value + " type " + std::to_string(c.type));
    EXPECT_EQ(VAR_ADD(c.value, c.type, 1), c.m1);
    EXPECT_EQ(VAR_ADD(c.value, c.type, 2), c.m2);
    EXPECT_EQ(VAR_ADD(c.value, c.type, 3), c.m3);
    EXPECT_EQ(VAR_ADD(c.value, c.type, 4), c.m4);
    EXPECT_EQ(VAR_ADD(c.value, c.type, 5), c.m5);
    EXPECT_EQ(VAR_ADD(c.value, c.type, 6), "");
    EXPECT_EQ(VAR_ADD(c.value, c.type, 0), "");
  }
  // 0x1F is not printable and becomes a dot.
  EXPECT_EQ(VAL_STRING("41421F"), "AB.");
  EXPECT_EQ(VAL_BYTE("123"), "18,3");
  EXPECT_EQ(VAL_WORD("12345"), "4660,5");
}

TEST_F(Format, ProcedureNamesAndReturnTypes) {
  EXPECT_EQ(PROC_NAME(0x401000), "4198400 >> MYSUB");
  // One byte past the start finds no name: the address must equal db, lying inside the procedure
  // is not enough.
  EXPECT_EQ(PROC_NAME(0x401001), "4198401");
  EXPECT_EQ(PROC_NAME(0), "0");
  struct Case {
    int64_t type;
    int32_t level;
    std::string want;
  };
  // Return types use the same level encoding as values.
  for (const Case& c : {Case{TYPEINTEGER, 0, "Integer"}, Case{TYPEINTEGER, 2, "** Integer"},
                        Case{TYPEVOID, 201, "* Sub"}, Case{TYPEVOID, 220, std::string(20, '*') + " Sub"},
                        Case{TYPEINTEGER, 221, "* Function"}, Case{19, 0, "MYUDT"}}) {
    PROC[1].rettype = c.type;
    PROC[1].retptr = c.level;
    EXPECT_EQ(PROC_RETVAL(1), c.want);
  }
}

// The page cache gives byte for byte what word reads give, holes included,
// in far fewer requests.
TEST_F(Format, CachedReadsEqualWordReads) {
  mem.regions.clear();
  mem.Map(0x20000, 0x2000);    // two pages
  mem.Map(0x23000, 0x1000);    // a hole of a page before it
  mem.Map(0x30000, 0x10000);   // sixteen pages
  std::mt19937_64 rng(7);
  // The fixed seed makes each run use the same bytes and reads.
  for (auto& [start, bytes] : mem.regions)
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  // The range starts 0x100 below the first region and ends 0x1000 above the last, so reads also
  // begin in holes and cross both kinds of edge.
  std::uniform_int_distribution<uint64_t> adr(0x1FF00, 0x41000);
  std::uniform_int_distribution<int32_t> len(0, 300);
  const int64_t before = MEMREQUESTS;
  {
    TMEMHOLD hold;
    for (int i = 0; i < 20000; ++i) {
      const uint64_t a = adr(rng);
      const int32_t n = len(rng);
      // The spare byte shows a write past n, and keeps data() from being null when n is 0, which
      // Read would refuse.
      std::vector<uint8_t> got(static_cast<size_t>(n) + 1, 0xA5), want(static_cast<size_t>(n) + 1, 0xA5);
      const int64_t r1 = MEM_READ(a, got.data(), n);
      // MEM_READ goes through the cache; mem.Read bypasses it and serves as the reference.
      const int64_t r2 = mem.Read(a, want.data(), n);
      ASSERT_EQ(r1, r2) << std::hex << a << " " << n;
      ASSERT_EQ(got, want) << std::hex << a << " " << n;
    }
  }
  // Every page of the range was fetched about once.
  EXPECT_LT(MEMREQUESTS - before, 40);
  // A write drops the cache: the next read sees the new bytes.
  {
    TMEMHOLD hold;
    // This read puts the old word in the cache; without it the write would have nothing stale to
    // drop.
    EXPECT_EQ(MEM_WORD(0x20008), mem.Get<uint64_t>(0x20008));
    const uint64_t v = 0x1122334455667788;
    MEM_WRITE(0x20008, &v, 8);
    EXPECT_EQ(MEM_WORD(0x20008), v);
  }
  uint8_t b = 0x5A;
  // Address 0 is refused and the buffer left alone, not filled with 0xFF as for other unreadable
  // bytes.
  EXPECT_EQ(MEM_READ(0, &b, 1), 0);
  EXPECT_EQ(b, 0x5A);
}

}  // namespace
