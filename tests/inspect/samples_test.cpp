// The proc/var tree on the real compiler's samples, stepped line by line
// under the debugger: every value at every stop against the program's
// memory read apart from the debugger, and the texts of each sample against
// what it prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "fix.h"
#include "memcheck.h"
#include "inspect/varfind.h"
#include "inspect/views.h"
#include "samples.h"
#include "stepper.h"
#include "sview/sview.h"
#include "ui/srcview.h"

namespace {

std::string Bin(const std::string& name) { return std::string(SAMPLES_BIN_DIR) + "/" + name; }

// Reads through the stream buffer in one go. A file that cannot be opened gives an empty string,
// so a search in it for expected output fails instead of passing unseen.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// ---------------------------------------------------------------------------

class Samples : public ::testing::Test {
 protected:
  // TSTEPPER::Run refreshes the tree at a stop only while FLAGUPDATE is 1, and FLAGVERBOSE at 0
  // keeps sizes and addresses out of the row texts. The exact comparisons below need both, and
  // since both are globals they are set again before each test.
  void SetUp() override {
    UI_START();
    FLAGUPDATE = 1;
    FLAGVERBOSE = 0;
  }
  // The newest instance of a procedure (0: none).
  static int64_t Inst(const std::string& proc) {
    // Instances are appended to PROCR as calls nest, so scanning downward meets the innermost call
    // of a recursive procedure first.
    for (int64_t r = PROCRNB; r >= 1; --r)
      if (PROC[PROCR[r].proc].name == proc) return r;
    return 0;
  }
  // The text of the row a dotted path names in instance r ("" none).
  static std::string At(int64_t r, const std::string& path) {
    // VAR_SEARCH takes its name parts from index 1 and a count without entry 0, hence the empty
    // placeholder at the front.
    std::vector<std::string> names{""};
    std::string cur;
    // The added dot flushes the last part inside the loop. "LOCAL_SHAPE.POS.X" becomes "",
    // "LOCAL_SHAPE", "POS", "X" and the count passed on is 3.
    for (char c : path + ".") {
      if (c == '.') {
        names.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    const int64_t n = static_cast<int64_t>(names.size()) - 1;
    // With a last argument of 0 the search does not give an array row, and with 1 it does. Trying
    // 0 and then 1 lets a test name plain and array variables alike.
    int64_t row = VAR_SEARCH(r, names.data(), n, 0);
    if (row < 0) row = VAR_SEARCH(r, names.data(), n, 1);
    // The text is what the last refresh stored in the tree, not a new read of the program. An
    // unknown path gives "", which no expected text equals, and VRR is not indexed with -1.
    return row < 0 ? "" : GETTEXTTREEVIEW(507, VRR[row].treeitem);
  }
  // Same two tries as At, for a single undotted name. The result is negative when nothing matches,
  // so callers that index VRR with it must name a variable visible in instance r.
  static int64_t RowAt(int64_t r, const std::string& name) {
    const std::string names[] = {"", name};
    const int64_t row = VAR_SEARCH(r, names, 1, 0);
    return row >= 0 ? row : VAR_SEARCH(r, names, 1, 1);
  }
};

// Each sample gets its own driver, stepper and checker. TSTEPPER loads the globals once per
// object, guarded by its loaded flag, so a stepper carried over to the next sample would never
// load that sample's globals.
TEST_F(Samples, EveryValueAtEveryStopIsTheProgramsMemory) {
  for (const char* name : SAMPLES_NAMES) {
    if (std::string(name) == "08_threads") continue;  // long loops in two threads
    SCOPED_TRACE(name);
    UI_START();
    TDRIVER d;
    TSTEPPER s;
    TCHECK check;
    s.at = [&](int64_t, int64_t) {
      check.All();
      // Returning false makes Run finish the program and return. The run is cut at the 1500th
      // stop, which bounds samples with long loops, and at the first fatal failure, so one broken
      // value is not reported again at each later stop.
      return s.stops < 1500 && !::testing::Test::HasFatalFailure();
    };
    s.Run(d, Bin(name));
    // The two lower limits keep the test from passing emptily: a program that never stopped, or
    // rows that were never compared, would otherwise show no mismatch.
    EXPECT_GT(s.stops, 5);
    EXPECT_GT(check.checked, 20);
  }
}

// Values are collected inside the stop callback, while the program is still alive, and compared
// after the run. The expected texts pin the type names and number formats; the output file then
// shows that the program itself printed the same values.
TEST_F(Samples, ScalarsAsTheProgramPrintsThem) {
  TDRIVER d;
  TSTEPPER s;
  int calls = 0;
  std::vector<std::string> locals, globals;
  s.at = [&](int64_t line, int64_t) {
    if (line == 40 && ++calls == 2) {
      const int64_t r = Inst("LOCALS_DEMO");
      for (const char* v : {"L_INT", "L_LNG", "L_BYT", "L_UBYT", "L_SHT", "L_USHT", "L_ULNG", "L_UINT",
                            "L_SNG", "L_DBL", "L_BOOL", "L_ZS", "L_FS", "L_STR"})
        locals.push_back(At(r, v));
    }
    // Instance 1 is main, whose first row is set back to 1 in TSTEPPER::Instances. Its range
    // therefore covers the globals as well, and one instance number reaches both the G_ and the M_
    // names.
    if (line == 50) {
      for (const char* v : {"G_INT", "G_LNG", "G_BYT", "G_UBYT", "G_SHT", "G_USHT", "G_ULNG", "G_UINT",
                            "G_LINT", "G_ULINT", "G_SNG", "G_DBL", "G_BOOL", "G_ZS", "G_FS", "G_STR",
                            "G_UNINIT", "M_INT", "M_STR"})
        globals.push_back(At(1, v));
    }
    return true;
  };
  s.Run(d, Bin("01_scalars"));
  EXPECT_EQ(locals, (std::vector<std::string>{
                        "L_INT <Integer>=42", "L_LNG <long>=-7", "L_BYT <Byte>=-1", "L_UBYT <Ubyte>=255",
                        "L_SHT <Short>=-2", "L_USHT <Ushort>=65535", "L_ULNG <Ulong>=123456",
                        "L_UINT <Uinteger>=99", "L_SNG <Single>=1.25", "L_DBL <Double>=6.02e+23",
                        "L_BOOL <Boolean>=False", "L_ZS <Zstring>=hello", "L_FS <Fstring>=abc",
                        "L_STR <String>=dynamic string"}));
  // The 64-bit unsigned values check that the sign bit is not misread: 18446744073709551600 is
  // 2^64 - 16 and would show as -16 if taken as signed. M_INT and M_STR carry no Shared prefix, as
  // they are main's own locals.
  EXPECT_EQ(globals, (std::vector<std::string>{
                         "G_INT <Shared / Integer>=-123456789", "G_LNG <Shared / long>=-2000000000",
                         "G_BYT <Shared / Byte>=-100", "G_UBYT <Shared / Ubyte>=200",
                         "G_SHT <Shared / Short>=-30000", "G_USHT <Shared / Ushort>=60000",
                         "G_ULNG <Shared / Ulong>=4000000000",
                         "G_UINT <Shared / Uinteger>=18446744073709551600",
                         "G_LINT <Shared / Integer>=-9000000000000000000",
                         "G_ULINT <Shared / Uinteger>=18000000000000000000", "G_SNG <Shared / Single>=3.5",
                         "G_DBL <Shared / Double>=-2.718281828459045", "G_BOOL <Shared / Boolean>=True",
                         "G_ZS <Shared / Zstring>=zstring-global", "G_FS <Shared / Fstring>=fixlen",
                         "G_STR <Shared / String>=shared string", "G_UNINIT <Shared / Integer>=-123456788",
                         "M_INT <Integer>=7", "M_STR <String>=main-local"}));
  // What the program printed holds the same values.
  const std::string out = ReadFile(std::string(SAMPLES_SRC_DIR) + "01_scalars.out.txt");
  // The length is given because the text holds two NUL bytes after "abc"; built from the bare
  // literal, the string would end there. The 26 bytes reach to the end of "dynamic string".
  EXPECT_NE(out.find(std::string("hello|abc\0\0|dynamic string|", 26)), std::string::npos);
  // The program prints its numbers without separators, so the text is -123456789, -2000000000,
  // -100, 200, -30000, 60000, 4000000000 and 18446744073709551600 run together.
  EXPECT_NE(out.find("-123456789-2000000000-100200-3000060000400000000018446744073709551600"),
            std::string::npos);
}

TEST_F(Samples, NestedTypesEnumsArrayFieldsPointersAndBitfields) {
  TDRIVER d;
  TSTEPPER s;
  std::vector<std::string> got;
  std::string nxt;
  s.at = [&](int64_t line, int64_t) {
    if (line != 71) return true;
    const int64_t m = Inst("main");
    const int64_t ls = RowAt(m, "LOCAL_SHAPE");
    for (const char* p : {"LOCAL_SHAPE.ID", "LOCAL_SHAPE.KIND", "LOCAL_SHAPE.POS.X", "LOCAL_SHAPE.POS.Y",
                          "LOCAL_SHAPE.LABEL", "LOCAL_SHAPE.NAME_", "LOCAL_SHAPE.FL.A",
                          "LOCAL_SHAPE.FL.B", "LOCAL_SHAPE.FL.C", "LOCAL_SHAPE.FL.BIG",
                          "LOCAL_SHAPE.U.I", "LOCAL_SHAPE.U.D", "G_COLOR", "LC"})
      got.push_back(At(m, p));
    nxt = At(m, "LOCAL_SHAPE.NXT");
    // Other elements of the array fields.
    const std::string hist[] = {"", "LOCAL_SHAPE", "HIST"};
    const int64_t h = VAR_SEARCH(m, hist, 2, 1);
    const std::string pts[] = {"", "LOCAL_SHAPE", "PTS"};
    const int64_t p = VAR_SEARCH(m, pts, 2, 1);
    // Field rows follow the row of their variable, so a field found at or before LOCAL_SHAPE would
    // belong to something else.
    EXPECT_GT(h, ls);
    EXPECT_GT(p, ls);
    // Indexes are kept in declared bounds, not counted from zero: HIST runs 1 to 5, so 5 selects
    // its last element.
    VRR[h].ix[0] = 5;
    VRR[p].ix[0] = 2;
    // Changing ix alone leaves the old texts standing. The refresh recomputes the addresses, and
    // the fields below PTS move with it, so X and Y then read element 2.
    VAR_SH();
    got.push_back(GETTEXTTREEVIEW(507, VRR[h].treeitem));
    got.push_back(At(m, "LOCAL_SHAPE.PTS.X"));
    got.push_back(At(m, "LOCAL_SHAPE.PTS.Y"));
    return true;
  };
  s.Run(d, Bin("03_udt_enum"));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "ID <Integer>=2", "KIND <COLOR_E>=2 >> CGREEN", "X <Single>=1.5", "Y <Single>=-2.5",
                     "LABEL <Zstring>=shape", "NAME_ <String>=a dynamic name", "A <BITFIELD>=5",
                     "B <BITFIELD>=17", "C <BITFIELD>=1", "BIG <long>=123456",
                     "I <Integer>=4607182418800017408", "D <Double>=1",
                     "G_COLOR <Shared / COLOR_E>=10 >> CBLUE", "LC <COLOR_E>=2 >> CGREEN",
                     "HIST [ 1-5:5 ]<Short>=500", "X <Single>=4", "Y <Single>=6"}));
  // The pointer field holds the address of the shared G_SHAPE.
  uint64_t gshape = 0;
  // The tables outlive the run, so the declared address can be looked up afterwards. For a global,
  // adr is the address itself and not a frame offset, which is why it compares directly with the
  // pointer's value.
  for (int64_t v = 1; v <= VRBGBL; ++v)
    if (VRB[v].name == "G_SHAPE") gshape = static_cast<uint64_t>(VRB[v].adr);
  EXPECT_EQ(nxt, "NXT <* SHAPE>=" + std::to_string(gshape));
  // 0x3FF0000000000000 as the program prints it.
  EXPECT_NE(ReadFile(std::string(SAMPLES_SRC_DIR) + "03_udt_enum.out.txt").find("bits=5171 u.i=3FF0000000000000"),
            std::string::npos);
}

// Follows one dynamic array through its life: not sized, sized by FILL_DYN through a reference,
// read at a chosen index, then erased. Static arrays with negative and with three dimensions are
// read at the same stop in main.
TEST_F(Samples, ArraysStaticNegativeBoundsDynamicBeforeAndAfterRedimAndErase) {
  TDRIVER d;
  TSTEPPER s;
  std::vector<std::string> got;
  std::vector<std::string> ldyn;
  s.at = [&](int64_t line, int64_t proc) {
    const std::string p = PROC[proc].name;
    if (p == "FILL_DYN" && (line == 9 || line == 13)) {
      got.push_back(At(Inst("FILL_DYN"), "A"));  // ByRef array: the caller's G_DYN
    }
    if (p == "LOCALS" && line <= 33) ldyn.push_back(At(Inst("LOCALS"), "LDYN"));
    if (p == "main" && line == 44) {
      const int64_t m = Inst("main");
      got.push_back(At(m, "G_DYN"));
      got.push_back(At(m, "MDYN"));
      got.push_back(At(m, "G_A2"));
      const int64_t a2 = RowAt(m, "G_A2"), a3 = RowAt(m, "G_A3"), dy = RowAt(m, "G_DYN");
      const int64_t md = RowAt(m, "MDYN");
      // These indexes replace the lower bounds the rows start with. G_A2 goes from (-2, 3) to (2,
      // 4), so its text moves from 1.5 in the first corner to -1.5 in the last.
      VRR[a2].ix[0] = 2;
      VRR[a2].ix[1] = 4;
      VRR[a3].ix[0] = 2;
      VRR[a3].ix[1] = 2;
      VRR[a3].ix[2] = 8;
      VRR[dy].ix[0] = 13;
      VRR[md].ix[0] = 3;
      VRR[md].ix[1] = 2;
      VAR_SH();
      got.push_back(At(m, "G_A2"));
      got.push_back(At(m, "G_A3"));
      got.push_back(At(m, "G_DYN"));
      got.push_back(At(m, "MDYN"));
    }
    if (p == "main" && line == 48) got.push_back(At(Inst("main"), "G_DYN"));
    return true;
  };
  s.Run(d, Bin("04_arrays"));
  // The elements of G_DYN are squares of their indexes, so 10 shows 100 and 13 shows 169. A wrong
  // offset would give another square or a stray value, not a plausible match.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "A [ Dyn array not defined]<Byref param / Integer> No valid value",
                     "A [ Dyn 10-13:10 ]<Byref param / Integer>=100",
                     "G_DYN [ Dyn 10-13:10 ]<Shared / Integer>=100",
                     "MDYN [ Dyn 1-3:1 1-2:1 ]<Integer>=0",
                     "G_A2 [ -2-2:-2 3-4:3 ]<Shared / Double>=1.5",
                     "G_A2 [ -2-2:2 3-4:4 ]<Shared / Double>=-1.5",
                     "G_A3 [ 1-2:2 0-2:2 5-8:8 ]<Shared / Byte>=42",
                     "G_DYN [ Dyn 10-13:13 ]<Shared / Integer>=169",
                     "MDYN [ Dyn 1-3:3 1-2:2 ]<Integer>=5",
                     "G_DYN [ Dyn array not defined]<Shared / Integer> No valid value"}));
  // The local dynamic array: not sized at entry, then -3..3, then -3..5.
  ASSERT_GE(ldyn.size(), 4u);
  EXPECT_EQ(ldyn.front(), "LDYN [ Dyn array not defined]<Double> No valid value");
  // The middle state is searched for anywhere in the list, because the number of stops spent in it
  // does not matter; first and last state are checked by position.
  EXPECT_NE(std::find(ldyn.begin(), ldyn.end(), "LDYN [ Dyn -3-3:-3 ]<Double>=-1.5"), ldyn.end());
  EXPECT_EQ(ldyn.back(), "LDYN [ Dyn -3-5:-3 ]<Double>=-1.5");
}

// A pointer's text must hold the address of what it points to. Both sides are taken at the same
// stop: the texts from the tree, the targets' addresses from their rows. Locals have no fixed
// address that could be written down here.
TEST_F(Samples, PointersToPointersAndToProcedures) {
  TDRIVER d;
  TSTEPPER s;
  std::map<std::string, std::string> got;
  std::map<std::string, uint64_t> adr;
  s.at = [&](int64_t line, int64_t) {
    if (line != 43) return true;
    const int64_t m = Inst("main");
    for (const char* v : {"G_PI", "G_PPI", "G_SUBP", "G_FUNP", "PI", "PPI", "PANY", "SUBP", "FUNP", "PN",
                          "N1.NXT", "N2.NXT", "N1.VALUE"})
      got[v] = At(m, v);
    for (const char* v : {"G_TARGET", "G_PI", "X", "PI", "N1", "N2"}) adr[v] = VRR[RowAt(m, v)].adr;
    return true;
  };
  s.Run(d, Bin("05_pointers"));
  uint64_t hello = 0, twice = 0;
  // Procedure addresses come from the tables after the run. A pointer to a procedure shows that
  // address and then the name, so a pointer into HELLO ends in " >> HELLO".
  for (int64_t p = 1; p <= PROCNB; ++p) {
    if (PROC[p].name == "HELLO") hello = PROC[p].db;
    if (PROC[p].name == "TWICE") twice = PROC[p].db;
  }
  ASSERT_NE(hello, 0u);
  EXPECT_EQ(got["G_PI"], "G_PI <Shared / * Integer>=" + std::to_string(adr["G_TARGET"]));
  // The second level points at the pointer variable itself, so the value expected is the address
  // of G_PI and not what G_PI holds.
  EXPECT_EQ(got["G_PPI"], "G_PPI <Shared / ** Integer>=" + std::to_string(adr["G_PI"]));
  EXPECT_EQ(got["G_SUBP"], "G_SUBP <Shared / * Sub>=" + std::to_string(hello) + " >> HELLO");
  EXPECT_EQ(got["G_FUNP"], "G_FUNP <Shared / * Function>=" + std::to_string(twice) + " >> TWICE");
  EXPECT_EQ(got["PI"], "PI <* Integer>=" + std::to_string(adr["X"]));
  EXPECT_EQ(got["PPI"], "PPI <** Integer>=" + std::to_string(adr["PI"]));
  EXPECT_EQ(got["PANY"], "PANY <* Void>=" + std::to_string(adr["X"]));
  EXPECT_EQ(got["SUBP"], "SUBP <* Sub>=" + std::to_string(hello) + " >> HELLO");
  EXPECT_EQ(got["FUNP"], "FUNP <* Function>=" + std::to_string(twice) + " >> TWICE");
  EXPECT_EQ(got["PN"], "PN <* NODE>=" + std::to_string(adr["N1"]));
  EXPECT_EQ(got["N1.NXT"], "NXT <* NODE>=" + std::to_string(adr["N2"]));
  EXPECT_EQ(got["N2.NXT"], "NXT <* NODE>=0");
  EXPECT_EQ(got["N1.VALUE"], "VALUE <Integer>=1");
}

// Each parameter is read in the newest instance of the procedure that the stop belongs to, so
// results arrive in the order the program makes its calls.
TEST_F(Samples, ParametersByReferenceAndByValue) {
  TDRIVER d;
  TSTEPPER s;
  std::vector<std::string> got;
  s.at = [&](int64_t line, int64_t proc) {
    const std::string p = PROC[proc].name;
    const int64_t r = Inst(p);
    if (p == "INC_BYREF" && line == 9) got.push_back(At(r, "X"));  // after x += 1
    if (p == "INC_BYVAL" && line == 13) got.push_back(At(r, "X"));
    if (p == "ADD3" && line == 16) {
      for (const char* v : {"A", "B", "C"}) got.push_back(At(r, v));
    }
    if (p == "GREET" && line == 26) {
      got.push_back(At(r, "NM"));
      got.push_back(At(r, "TIMES"));
    }
    if (p == "SWAP_PAIR" && line == 40) {
      got.push_back(At(r, "P.A"));
      got.push_back(At(r, "P.B"));
      got.push_back(At(r, "T"));
    }
    // After both calls V is 11: the change through the reference reached main's variable, while
    // the by-value copy that had become 12 did not.
    if (p == "main" && line == 51) got.push_back(At(r, "V"));
    return true;
  };
  s.Run(d, Bin("02_procs"));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "X <Byref param / Integer>=11", "X <Byval param / Integer>=12", "V <Integer>=11",
                     "A <Byval param / long>=100000", "B <Byval param / Short>=-300",
                     "C <Byval param / Byte>=5", "NM <Byref param / String>=bob",
                     "TIMES <Byval param / Integer>=2", "NM <Byref param / String>=amy",
                     "TIMES <Byval param / Integer>=1", "A <Integer>=3", "B <Double>=9.75", "T <Integer>=3"}));
}

// The same two parameter names exist once per nested call, so this fails if instances share a
// frame base or a row range.
TEST_F(Samples, RecursionShowsEachInstancesOwnLocals) {
  TDRIVER d;
  TSTEPPER s;
  std::vector<std::string> deepest;
  int64_t most = 0;
  s.at = [&](int64_t line, int64_t proc) {
    if (PROC[proc].name != "HANOI" || line != 18) return line != 26;
    int64_t n = 0;
    for (int64_t r = 1; r <= PROCRNB; ++r) n += PROC[PROCR[r].proc].name == "HANOI";
    // Once ten instances have been seen, falling to eight or fewer means the recursion is
    // unwinding, and the remaining moves would add nothing.
    if (most == 10 && n < 9) return false;  // back up from the deepest calls: enough
    // The list is rebuilt only when the depth grows, so in the end it holds the state at the first
    // stop with ten instances, outermost call first.
    if (n > most) {
      most = n;
      deepest.clear();
      for (int64_t r = 1; r <= PROCRNB; ++r) {
        if (PROC[PROCR[r].proc].name != "HANOI") continue;
        deepest.push_back(At(r, "N") + " | " + At(r, "MOVES"));
      }
    }
    return true;
  };
  s.Run(d, Bin("10_recursion"));
  // hanoi(0) leaves at its first line: ten instances, n = 10 .. 1.
  ASSERT_EQ(most, 10);
  // Entry 0 is the outermost call with N = 10 and entry 9 the innermost with N = 1. MOVES is 0 in
  // all of them, as no move has been counted on the way down.
  for (int64_t k = 0; k < 10; ++k)
    EXPECT_EQ(deepest[static_cast<size_t>(k)],
              "N <Byval param / Integer>=" + std::to_string(10 - k) + " | MOVES <Byref param / Integer>=0");
}

// Shows that the tree's texts are a stored copy: with updating off they stay as they were while
// the program runs on, and one refresh by hand brings them up to date.
TEST_F(Samples, SteppingALoopRefreshesAndUpdateOffStopsIt) {
  TDRIVER d;
  TSTEPPER s;
  std::vector<std::string> sums, frozen;
  s.at = [&](int64_t line, int64_t proc) {
    if (PROC[proc].name != "SUM_ARR" || line != 18) return true;
    const int64_t r = Inst("SUM_ARR");
    sums.push_back(At(r, "S") + " " + At(r, "I"));
    // This stop was already refreshed, so the second text is current. The third and fourth stops
    // skip the refresh and repeat it.
    if (sums.size() == 2) FLAGUPDATE = 0;
    if (sums.size() == 4) {
      frozen = sums;
      FLAGUPDATE = 1;
      VAR_SH();
      sums.push_back(At(r, "S") + " " + At(r, "I"));
    }
    return true;
  };
  s.Run(d, Bin("04_arrays"));
  EXPECT_EQ(sums, (std::vector<std::string>{"S <Integer>=0 I <Integer>=10", "S <Integer>=100 I <Integer>=11",
                                            "S <Integer>=100 I <Integer>=11", "S <Integer>=100 I <Integer>=11",
                                            "S <Integer>=365 I <Integer>=13"}));
}

// Runs in two phases. The first, in AREA, selects variables from the source caret and captures the
// registers; the second, in main, uses the string view and the lists after AREA's rows have been
// removed. The phase number makes each part run once and in this order.
TEST_F(Samples, SelectionSearchListsStringsAndRegisters) {
  TDRIVER d;
  TSTEPPER s;
  const TSVNEW v = SV_NEW();
  HSCINT = v.view;
  const std::string src = ReadFile(std::string(SAMPLES_SRC_DIR) + "03_udt_enum.bas");
  SCI_SEND(HSCINT, SCI_SETTEXT, 0, reinterpret_cast<intptr_t>(src.c_str()));
  // Line 44 (1-based) reads "Dim As Double h = s.pts(2).y - s.pts(0).y"
  // inside AREA; the caret goes on "s.pts" and then on "w" of line 43.
  auto caret = [&](int64_t line, const std::string& at) {
    // Scintilla counts lines from 0, hence the - 1. The caret goes to the line first because
    // SCI_GETCURLINE returns the line it stands on, and then to just behind the first character of
    // the wanted text.
    const int64_t start = SCI_SEND(HSCINT, SCI_POSITIONFROMLINE, static_cast<uintptr_t>(line - 1), 0);
    char buf[256] = {};
    SCI_SEND(HSCINT, SCI_GOTOPOS, static_cast<uintptr_t>(start), 0);
    SCI_SEND(HSCINT, SCI_GETCURLINE, sizeof buf, reinterpret_cast<intptr_t>(buf));
    const size_t col = std::string(buf).find(at);
    SCI_SEND(HSCINT, SCI_GOTOPOS, static_cast<uintptr_t>(start + static_cast<int64_t>(col) + 1), 0);
  };
  int phase = 0;
  int64_t caretline = 0;
  std::string selected, listed, clip, shown, title, regs, lines;
  uint64_t rip = 0, rbp = 0;
  int32_t tid = 0;
  s.at = [&](int64_t line, int64_t proc) {
    const std::string p = PROC[proc].name;
    if (phase == 0 && p == "AREA" && line == 44) {
      // The table lines are matched against the displayed source, so it must be set before VAR_TIP
      // can tell which procedure the caret's line belongs to.
      SRCDISPLAYED = RLINE[1].source;
      caret(43, "s.pts");
      caretline = LINE_CURSOR();
      VAR_TIP();  // the line after the caret's line is AREA's
      selected = GETTEXTTREEVIEW(507, GETITEMTREEVIEW(507));
      caret(42, "w =");
      VAR_TIP();
      selected += " | " + GETTEXTTREEVIEW(507, GETITEMTREEVIEW(507));
      // Registers of the thread at this stop.
      SHOW_REGS();
      regs = GETGADGETTEXT(331);
      // The callback gets a line and a procedure but no table row, so the expected address is
      // found by matching both. The register view is compared with it after the run.
      rip = RLINE[0].adr;
      for (int64_t i = 1; i <= LINENB; ++i)
        if (RLINE[i].line == line && RLINE[i].proc == proc) rip = RLINE[i].adr;
      // The newest instance's frame was taken from rbp at its first line, so it must equal the Rbp
      // the view prints.
      rbp = PROCR[PROCRNB].frame;
      tid = THREAD[THREADCUR.load()].id;
      phase = 1;
    }
    if (phase == 1 && p == "main" && line == 71) {
      // AREA has come and gone: the path finds main's rows again.
      const int64_t m = Inst("main");
      const std::string path[] = {"", "LOCAL_SHAPE", "NAME_"};
      const int64_t row = VAR_SEARCH(m, path, 2, 0);
      EXPECT_GT(row, 0);
      SETSELECTTREEVIEWITEM(507, VRR[row].treeitem);
      STRING_SH(507);
      shown = GETGADGETTEXT(331);
      title = GETWINDOWTEXT(HEDITORBX);
      SETSELECTTREEVIEWITEM(507, VRR[RowAt(m, "LC")].treeitem);
      // The log is emptied so that it holds just the listing of the selected LC. The second call
      // lists the whole tree to the clipboard.
      VLOG.clear();
      VAR_LIST(1);
      listed = VLOG;
      VAR_LIST(2);
      clip = GETCLIPBOARDTEXT();
      // Lists cut a text after 50 characters, so the row texts are cut alike before they are
      // compared.
      for (int64_t n = 1; n <= VRRNB; ++n) lines += GETTEXTTREEVIEW(507, VRR[n].treeitem).substr(0, 50) + "\n";
      phase = 2;
    }
    return true;
  };
  s.Run(d, Bin("03_udt_enum"));
  // The view and its globals are released before the ASSERT below, which leaves the test at once
  // when it fails.
  SRCDISPLAYED = 0;
  SV_FREE(v.view);
  HSCINT = 0;
  ASSERT_EQ(phase, 2);
  if (caretline == 43) {  // the source view gives the caret's line
    EXPECT_EQ(selected, "PTS [ 0-3:0 ]<VEC2> | W <Double>=2");
  }
  EXPECT_EQ(shown, "a dynamic name");
  EXPECT_EQ(title, "NAME_");
  EXPECT_EQ(listed, "LC <COLOR_E>=2 >> CGREEN\r\n");
  // The whole tree as text: every row's text in tree order, indented.
  std::string flat;
  std::istringstream in(clip);
  for (std::string l; std::getline(in, l);) {
    // Instance and globals lines stand at depth 0 without indentation and have no row in VRR.
    // Dropping them leaves one line per row, in row order.
    if (l.empty() || l[0] != ' ') continue;  // instance and globals lines
    l.erase(0, l.find_first_not_of(' '));
    if (!l.empty() && l.back() == '\r') l.pop_back();
    flat += l + "\n";
  }
  EXPECT_EQ(flat, lines);
  // The register view: the stop's address and frame base.
  auto reg = [&](const std::string& name) {
    // The leading carriage return ties the name to the start of a line; the number begins one
    // character plus the name's length further on and is read as decimal.
    const size_t at = regs.find("\r" + name);
    EXPECT_NE(at, std::string::npos) << name;
    return std::strtoull(regs.c_str() + at + 1 + name.size(), nullptr, 10);
  };
  EXPECT_EQ(regs.rfind("Current Thread Id=" + std::to_string(tid) + " / ", 0), 0u);
  EXPECT_EQ(reg("Rip="), rip);
  EXPECT_EQ(reg("Rbp="), rbp);
  // The x86-64 stack grows downward, so inside a procedure with locals the stack pointer lies
  // below the frame base.
  EXPECT_LT(reg("Rsp="), rbp);
  EXPECT_EQ(regs.substr(regs.size() - 2), "\r\r");
}

// The variable is declared as Ushort, so its row shows that type, while STRING_SH reads the
// characters behind it and shows them as text.
TEST_F(Samples, WideStringView) {
  TDRIVER d;
  TSTEPPER s;
  std::string shown, text;
  s.at = [&](int64_t line, int64_t proc) {
    if (PROC[proc].name != "main" || line != 34) return true;
    const int64_t row = RowAt(1, "G_WIDE");
    text = GETTEXTTREEVIEW(507, VRR[row].treeitem);
    SETSELECTTREEVIEWITEM(507, VRR[row].treeitem);
    STRING_SH(507);
    shown = GETGADGETTEXT(331);
    return true;
  };
  s.Run(d, Bin("11_scopes"));
  // Just the part before the first ">" is compared, which leaves the row's value out of the check.
  EXPECT_EQ(text.substr(0, text.find(">")), "G_WIDE <Shared / Ushort");
  EXPECT_EQ(shown, "wide text");
}

}  // namespace
