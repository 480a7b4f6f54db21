/*
 * Checks how LIST_INSERT links names into a sorted list, and what the global tables hold at start,
 * after BASICTYPES_INIT and after REINIT. The list tests own their nodes and head and read the
 * order back through Walk, so they do not affect one another. The table tests share the program's
 * globals: the start values are read with no reset first, so that test has to run before something
 * in the process changes them, while the later two call BASICTYPES_INIT themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/debugrun.h"
#include "debuginfo/tables.h"

namespace {

// Walks a list from its head and returns the names in order.
std::vector<std::string> Walk(const TLISTNODE* list, int64_t head) {
  std::vector<std::string> out;
  // -1 ends the chain; a link that loops back would keep this from returning.
  for (int64_t i = head; i != -1; i = list[i].next) out.push_back(list[i].text);
  return out;
}

TEST(ListInsert, OrdersByBytesPrefixFirstAndEqualNamesNewestFirst) {
  static TLISTNODE list[10];
  const char* names[] = {"", "main", "Zeta", "FIB", "mainx", "ma", "FIB", "alpha"};
  int64_t head = -1;
  // names[0] is a filler, so that name i goes into node i and node 0 stays out of the list.
  for (int64_t i = 1; i <= 7; ++i) LIST_INSERT(list, names[i], i, head);
  EXPECT_EQ(Walk(list, head),
            (std::vector<std::string>{"FIB", "FIB", "Zeta", "alpha", "ma", "main", "mainx"}));
  // The later "FIB" (node 6) comes before the earlier one (node 3).
  EXPECT_EQ(head, 6);
  EXPECT_EQ(list[6].next, 3);
  EXPECT_EQ(list[3].prev, 6);
  // The links agree both ways.
  for (int64_t i = head; list[i].next != -1; i = list[i].next) EXPECT_EQ(list[list[i].next].prev, i);
}

TEST(ListInsert, NodeOneRestartsTheList) {
  static TLISTNODE list[10];
  int64_t head = -1;
  LIST_INSERT(list, "b", 1, head);
  LIST_INSERT(list, "a", 2, head);
  // The head is node 2 by now, yet writing node 1 drops both names; node 2 can then be reused for
  // "y".
  LIST_INSERT(list, "z", 1, head);
  EXPECT_EQ(head, 1);
  EXPECT_EQ(Walk(list, head), std::vector<std::string>{"z"});
  LIST_INSERT(list, "y", 2, head);
  EXPECT_EQ(Walk(list, head), (std::vector<std::string>{"y", "z"}));
}

TEST(ListInsert, HighBytesSortAfterAscii) {
  static TLISTNODE list[10];
  int64_t head = -1;
  // 0xC3 is 195 as an unsigned byte, above 'z' at 122; as a signed char it would be -61 and sort
  // first.
  LIST_INSERT(list, "\xC3\xA9t\xC3\xA9", 1, head);
  LIST_INSERT(list, "zz", 2, head);
  EXPECT_EQ(Walk(list, head), (std::vector<std::string>{"zz", "\xC3\xA9t\xC3\xA9"}));
}

TEST(Tables, StartZeroedWithWatchSlotsFree) {
  for (int i = 0; i <= WTCHMAX; ++i) EXPECT_EQ(WTCH[i].state, WSFREE);
  EXPECT_EQ(WTCHCPT, 0);
  EXPECT_EQ(SOURCENB, -1);
  EXPECT_EQ(THREADNB.load(), -1);
  EXPECT_EQ(RUNTYPE.load(), RTNONE);
  EXPECT_EQ(AFTERKILLED, -1);
  EXPECT_EQ(FLAGRESTART, -1);
  EXPECT_EQ(FLAGUPDATE, 1);
  EXPECT_EQ(AUTOSTEP, 50);
  EXPECT_EQ(PROC[PROCMAX].name, "");
  EXPECT_EQ(VRR[VRRMAX].adr, 0u);
}

TEST(Tables, BasicTypesAndStopTexts) {
  BASICTYPES_INIT();
  const char* names[] = {"Unknown", "long",   "Byte",     "Ubyte",  "Zstring", "Short",
                         "Ushort",  "Void",   "Ulong",    "Integer", "Uinteger", "Single",
                         "Double",  "String", "Fstring",  "fb_Object", "Boolean"};
  const int64_t sizes[] = {0, 4, 1, 1, 8, 2, 2, 8, 4, 8, 8, 4, 8, 24, 8, 8, 1};
  for (int i = 0; i < 17; ++i) {
    EXPECT_EQ(UDT[i].name, names[i]);
    EXPECT_EQ(UDT[i].size, sizes[i]);
  }
  EXPECT_EQ(UDT[17].name, "");
  EXPECT_STREQ(STOPLIBEL[CSHALT], "Halt by user");
  EXPECT_STREQ(STOPLIBEL[CSACCVIOL], "Access violation");
  for (int i = 12; i <= STOPLIBMAX; ++i) EXPECT_STREQ(STOPLIBEL[i], "");
}

TEST(Tables, BasicTypesSurviveTheReset) {
  BASICTYPES_INIT();
  // A load left user types and counters behind.
  UDTMAX = 40;
  UDT[18].name = "SHAPE";
  PROCNB = 7;
  LINENB = 90;
  SOURCENB = 2;
  REINIT();
  // A second reset in a row must give the same state as one.
  REINIT();
  EXPECT_EQ(UDTMAX, 0);
  EXPECT_EQ(PROCNB, 0);
  EXPECT_EQ(LINENB, 0);
  EXPECT_EQ(SOURCENB, -1);
  EXPECT_EQ(VRBLOC, GBLMAX);
  EXPECT_EQ(PROC[1].firstlocal, GBLMAX + 1);
  // The names are read with no new BASICTYPES_INIT, so a reset must not leave them empty.
  EXPECT_EQ(UDT[0].name, "Unknown");
  EXPECT_EQ(UDT[13].name, "String");
  EXPECT_EQ(UDT[13].size, 24);
  EXPECT_EQ(UDT[16].name, "Boolean");
}

}  // namespace
