// The kit's model without a display: gadgets, events, trees, list views,
// menus, shortcuts, timers, boxes and images.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "kit/kit.h"
#include "kit/kit_model.h"
#include "kit_bmp.h"

namespace {

// The kit keeps its state for the whole process, so it is reset on both sides of a test: windows,
// queued events and box scripts left by one test must not reach the next. The tree handle count is
// the exception; it runs on across resets, as the tree test below checks.
class Kit : public ::testing::Test {
 protected:
  void SetUp() override { KIT_RESET(); }
  void TearDown() override { KIT_RESET(); }
};

// Splits captured output at newlines to count log lines. A closing newline adds no empty entry:
// "kit a\n" gives one line and empty output gives none.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

// A copy of one event, taken because EVENTHWND and EVENTNUMBER describe only the event last
// fetched. The id is a gadget's or a menu item's, depending on the code.
struct Ev {
  int code;
  int64_t hwnd, id;
};

// Empties the queue in order, so a test can check both the sequence and the total. It also leaves
// nothing behind to confuse a later count.
std::vector<Ev> Drain() {
  std::vector<Ev> out;
  while (KIT_PENDING_EVENTS() > 0) {
    // WINDOWEVENT has to come before the two readers, as it makes the next event the current one.
    // Read earlier, they would describe the event before it.
    int c = WINDOWEVENT();
    out.push_back({c, EVENTHWND(), EVENTNUMBER()});
  }
  return out;
}

TEST_F(Kit, GadgetsLiveInTheCurrentWindowAndAnIdIsReplaced) {
  int64_t w1 = OPENWINDOW("one", 10, 10, 400, 300);
  BUTTONGADGET(600, 8, 0, 35, 30, "BP");
  // A hidden window becomes the current one too, so gadget 1507 below lands in w2, not in w1.
  int64_t w2 = OPENWINDOW("two", 10, 10, 200, 100, KW_HIDDEN | KW_FIXED);
  STRINGGADGET(1507, 15, 10, 350, 30, "x");
  EXPECT_EQ(GADGETWINDOW(600), w1);
  EXPECT_EQ(GADGETWINDOW(1507), w2);
  EXPECT_EQ(ISWINDOWVISIBLE(w1), 1);
  EXPECT_EQ(ISWINDOWVISIBLE(w2), 0);
  EXPECT_EQ(GETWINDOWFLAGS(w2), KW_HIDDEN | KW_FIXED);
  EXPECT_EQ(KIT_WINDOWS(), (std::vector<int64_t>{w1, w2}));
  EXPECT_EQ(GADGETX(600), 8);
  EXPECT_EQ(GADGETWIDTH(600), 35);
  EXPECT_EQ(GETGADGETTEXT(600), "BP");

  // The same id made again, of another kind and elsewhere: one gadget only.
  USEGADGETLIST(w1);
  // With w1 made current again, the new 1507 takes the place of the string gadget in w2. Text,
  // kind, position and window must all come from the second creation.
  TEXTGADGET(1507, 1, 2, 3, 4, "label");
  EXPECT_EQ(GADGETKIND(1507), KG_TEXT);
  EXPECT_EQ(GADGETWINDOW(1507), w1);
  EXPECT_EQ(GETGADGETTEXT(1507), "label");
  EXPECT_EQ(GADGETY(1507), 2);

  // KIT_KEEP leaves a value as it is, so 8, 0, 35, 30 becomes 8, 40, 100, 30.
  RESIZEGADGET(600, KIT_KEEP, 40, 100, KIT_KEEP);
  EXPECT_EQ(GADGETX(600), 8);
  EXPECT_EQ(GADGETY(600), 40);
  EXPECT_EQ(GADGETWIDTH(600), 100);
  EXPECT_EQ(GADGETHEIGHT(600), 30);

  // The tooltip has an id of its own, 614, and changing its text later takes both the gadget's id
  // and the tooltip's.
  GADGETTOOLTIP(600, "first", 614);
  SETTOOLTIPTEXT(600, 614, "second");
  EXPECT_EQ(GETGADGETTOOLTIPID(600), 614);
  EXPECT_EQ(GETGADGETTOOLTIP(600), "second");
  DISABLEGADGET(600, 1);
  HIDEGADGET(600, 1);
  EXPECT_EQ(ISGADGETDISABLED(600), 1);
  EXPECT_EQ(ISGADGETHIDDEN(600), 1);

  // A widget handle leads back to its gadget.
  EXPECT_EQ(ID_IN_NUMBER(GADGETID(600)), 600);
  // A handle that belongs to no gadget answers -1, not 0.
  EXPECT_EQ(ID_IN_NUMBER(12345), -1);

  // Closing takes along the gadgets the window holds now. 1507 was first made in w2 but moved to
  // w1, so it goes as well, while w2 stays open.
  CLOSE_WINDOW(w1);
  EXPECT_EQ(ISGADGET(600), 0);
  EXPECT_EQ(ISGADGET(1507), 0);
  EXPECT_EQ(ISWINDOW(w1), 0);
  EXPECT_EQ(ISWINDOW(w2), 1);
}

// Every operation on something unknown writes one line and answers neutrally.
TEST_F(Kit, UnknownIdsAreLoggedNoOps) {
  // These real objects let some cases get past the first lookup and fail on the inner one: a timer
  // unknown to an existing window, a parent unknown to an existing tree, an item unknown to an
  // existing menu.
  int64_t w = OPENWINDOW("w", 0, 0, 100, 100);
  TREEVIEWGADGET(507, 0, 0, 10, 10);
  LISTVIEWGADGET(511, 0, 0, 10, 10);
  int64_t menu = CREATEPOPMENU();
  // One call on something unknown. The name only labels a failure; the neutral answer is checked
  // inside op, because it differs by call: "" for a text, 0 for a position or handle, -1 for a
  // gadget's state.
  struct Case {
    const char* name;
    std::function<void()> op;
  };
  std::vector<Case> cases = {
      {"SETGADGETTEXT", [] { SETGADGETTEXT(999, "x"); }},
      {"GETGADGETTEXT", [] { EXPECT_EQ(GETGADGETTEXT(999), ""); }},
      {"GETGADGETSTATE", [] { EXPECT_EQ(GETGADGETSTATE(999), -1); }},
      {"HIDEGADGET", [] { HIDEGADGET(999, 1); }},
      {"FREEGADGET", [] { FREEGADGET(999); }},
      {"GADGETX", [] { EXPECT_EQ(GADGETX(999), 0); }},
      {"SETFOCUS", [] { SETFOCUS(999); }},
      {"HIDEWINDOW", [] { HIDEWINDOW(424242, 0); }},
      {"WINDOWX", [] { EXPECT_EQ(WINDOWX(424242), 0); }},
      {"CLOSE_WINDOW", [] { CLOSE_WINDOW(424242); }},
      {"ADDKEYBOARDSHORTCUT", [] { ADDKEYBOARDSHORTCUT(424242, KMOD_CTRL, 'f', 1011); }},
      {"SETTIMER", [] { SETTIMER(424242, 1401, 100, [] {}); }},
      {"KILLTIMER", [w] { KILLTIMER(w, 1401); }},
      {"ADDTREEVIEWITEM parent", [] { EXPECT_EQ(ADDTREEVIEWITEM(507, "x", 0, 0, -1, 77), 0); }},
      {"SETTEXTITEMTREEVIEW", [] { SETTEXTITEMTREEVIEW(507, 77, "x"); }},
      {"GETNEXTITEMTREEVIEW", [] { EXPECT_EQ(GETNEXTITEMTREEVIEW(507, 77), 0); }},
      {"DELETETREEVIEWITEM", [] { DELETETREEVIEWITEM(507, 77); }},
      {"tree op on a list view", [] { EXPECT_EQ(GETFIRSTITEMTREEVIEW(511), 0); }},
      {"SETSTATEMENU unknown menu", [] { SETSTATEMENU(424242, 1001, 1); }},
      {"SETSTATEMENU unknown item", [menu] { SETSTATEMENU(menu, 1001, 1); }},
      {"DISPLAYPOPUPMENU", [] { DISPLAYPOPUPMENU(424242, 0, 0); }},
      {"SETIMAGEGADGET unknown image", [] { SETIMAGEGADGET(999, 5); }},
      {"CATCH_IMAGE unregistered", [] {
         // This address was never passed to STOREIMAGE and no length is given, so the picture
         // can't be looked up and the answer is 0.
         static const char junk[4] = {};
         EXPECT_EQ(CATCH_IMAGE(junk), 0);
       }},
  };
  for (auto& c : cases) {
    // Output is captured for each case alone, so a call that logs twice can't make up for one that
    // logs nothing.
    testing::internal::CaptureStdout();
    c.op();
    std::string out = testing::internal::GetCapturedStdout();
    auto lines = Lines(out);
    EXPECT_EQ(lines.size(), 1u) << c.name << ": " << out;
    // The size check above doesn't end the test, so that the other cases still run. Without this
    // guard a silent call would make lines[0] read past an empty vector.
    if (!lines.empty()) {
      EXPECT_EQ(lines[0].rfind("kit ", 0), 0u) << c.name << ": " << out;
    }
  }
  EXPECT_EQ(KIT_PENDING_EVENTS(), 0);
}

TEST_F(Kit, EventsComeInOrderAndProgrammaticSetsRaiseNone) {
  int64_t w = OPENWINDOW("w", 0, 0, 300, 300);
  CHECKBOXGADGET(890, 0, 0, 10, 10, "Auto update");
  STRINGGADGET(1501, 0, 0, 10, 10, "");
  // The limits span the whole signed 32-bit range and must come back unchanged.
  SPINGADGET(900, 0, 0, 10, 10, -2147483648LL, 2147483647LL, 100);
  COMBOBOXGADGET(501, 0, 0, 10, 10);
  ADDGADGETITEM(501, -1, "a.bas");
  ADDGADGETITEM(501, -1, "b.bas");
  SETGADGETSTATE(890, 1);
  SETGADGETTEXT(1501, "12");
  SETGADGETSTATE(900, 250);
  // Both entries were appended with -1, so "a.bas" has index 0 and "b.bas" index 1.
  SETITEMCOMBOBOX(501, 1);
  EXPECT_EQ(KIT_PENDING_EVENTS(), 0);
  EXPECT_EQ(GETGADGETSTATE(900), 250);
  EXPECT_EQ(GETSPINMIN(900), -2147483648LL);
  EXPECT_EQ(GETSPINMAX(900), 2147483647LL);
  EXPECT_EQ(GETGADGETTEXT(501), "b.bas");

  // A directly posted event shares the queue with the user actions that follow, so it must come
  // out first, with its window and number intact.
  KIT_POST_EVENT(517, w, 502);
  KIT_USER_CLICK(890);        // the user unticks it
  KIT_USER_TEXT(1501, "13");
  KIT_USER_SELECT(501, 0);
  KIT_USER_CLOSE(w);
  auto ev = Drain();
  ASSERT_EQ(ev.size(), 5u);
  EXPECT_EQ(ev[0].code, 517);
  EXPECT_EQ(ev[0].id, 502);
  // Entries 1 to 3 are the click, the typed text and the selection. All three arrive as the same
  // gadget event and differ only in the id.
  for (int i = 1; i < 4; i++) {
    EXPECT_EQ(ev[i].code, KEV_GADGET);
    EXPECT_EQ(ev[i].hwnd, w);
  }
  EXPECT_EQ(ev[1].id, 890);
  EXPECT_EQ(ev[2].id, 1501);
  EXPECT_EQ(ev[3].id, 501);
  EXPECT_EQ(ev[4].code, KEV_CLOSE);
  EXPECT_EQ(ev[4].hwnd, w);
  // The handler of a toggle reads the state after it.
  EXPECT_EQ(GETGADGETSTATE(890), 0);
  EXPECT_EQ(GETGADGETTEXT(1501), "13");
  EXPECT_EQ(GETGADGETSTATE(501), 0);
  EXPECT_EQ(ISWINDOW(w), 1);   // a close request destroys nothing
  // An empty queue answers 0, so no event may use 0 as its code.
  EXPECT_EQ(WINDOWEVENT(), 0);

  // Disabled gadgets take no user action.
  DISABLEGADGET(890, 1);
  // The click is dropped whole: no event is queued.
  KIT_USER_CLICK(890);
  EXPECT_EQ(KIT_PENDING_EVENTS(), 0);
}

TEST_F(Kit, OptionsGroupByConsecutiveCreationInOneContainer) {
  OPENWINDOW("settings", 0, 0, 300, 300);
  GROUPGADGET(910, 0, 0, 10, 10, " Log ");
  OPTIONGADGET(911, 0, 0, 10, 10, "Off");
  OPTIONGADGET(912, 0, 0, 10, 10, "On");
  OPTIONGADGET(913, 0, 0, 10, 10, "Continuous");
  CHECKBOXGADGET(914, 0, 0, 10, 10, "Trace");
  OPENWINDOW("dump", 0, 0, 300, 300);
  OPTIONGADGET(962, 0, 0, 10, 10, "No ptr");
  OPTIONGADGET(963, 0, 0, 10, 10, "x 1");
  EXPECT_EQ(GETGADGETSTATE(911), 1);   // the first of a group starts selected
  EXPECT_EQ(GETGADGETSTATE(962), 1);
  KIT_USER_CLICK(963);
  EXPECT_EQ(GETGADGETSTATE(962), 0);
  EXPECT_EQ(GETGADGETSTATE(963), 1);
  EXPECT_EQ(GETGADGETSTATE(911), 1);   // the other window's group is untouched
  // Drain below finds one event for the two clicks on 963, so this second one left no trace.
  KIT_USER_CLICK(963);                 // already selected: no toggle, no event
  // Setting an option from the program also clears the rest of its group, here 911, but unlike a
  // click it queues nothing.
  SETGADGETSTATE(913, 1);
  EXPECT_EQ(GETGADGETSTATE(911), 0);
  EXPECT_EQ(GETGADGETSTATE(913), 1);
  auto ev = Drain();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].id, 963);
}

TEST_F(Kit, PanelPagesHoldTheGadgetsMadeInThem) {
  int64_t w = OPENWINDOW("main", 10, 10, 1155, 600);
  PANELGADGET(506, 552, 30, 600, 535);
  // Adding a page also makes it the place where new gadgets go. Tree 507 therefore lands on page
  // 0, and 508, made after the second page, on page 1.
  ADDPANELGADGETITEM(506, -1, "Proc/var");
  TREEVIEWGADGET(507, 0, 0, 600, 500);
  ADDPANELGADGETITEM(506, -1, "Procs");
  TREEVIEWGADGET(508, 0, 0, 600, 500);
  // Leaves the panel again. Without this, button 505 would go on page 1 and be freed together with
  // the panel.
  USEGADGETLIST(w);
  BUTTONGADGET(505, 520, 61, 30, 30, ">");
  EXPECT_EQ(GADGETPANEL(507), 506);
  EXPECT_EQ(GADGETPAGE(507), 0);
  EXPECT_EQ(GADGETPAGE(508), 1);
  EXPECT_EQ(GADGETPANEL(505), 0);
  // Adding the second page did not switch to it; the first one stays selected.
  EXPECT_EQ(PANELGADGETGETCURSEL(506), 0);
  PANELGADGETSETCURSEL(506, 1);
  EXPECT_EQ(KIT_PENDING_EVENTS(), 0);
  // Page 1 was just selected by the program without an event. Going back to page 0 as the user
  // reports one, under the panel's own id.
  KIT_USER_SELECT(506, 0);
  auto ev = Drain();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].code, KEV_GADGET);
  EXPECT_EQ(ev[0].id, 506);
  EXPECT_EQ(PANELGADGETGETCURSEL(506), 0);
  // Freeing the panel frees its pages' gadgets.
  FREEGADGET(506);
  EXPECT_EQ(ISGADGET(507), 0);
  EXPECT_EQ(ISGADGET(508), 0);
  EXPECT_EQ(ISGADGET(505), 1);
}

TEST_F(Kit, StatusBarFieldsAndWindowGeometry) {
  int64_t w = OPENWINDOW("main", 10, 10, 1155, 600);
  // The list gives the right edge of each field, and its length sets the number of fields. The
  // last value, -1, is stored and returned as it is.
  STATUSBARGADGET(332, {200, 300, 400, 600, 800, 830, -1});
  EXPECT_EQ(COUNTSTATUSBARFIELDS(332), 7);
  EXPECT_EQ(STATUSBARFIELDRIGHT(332, 5), 830);
  EXPECT_EQ(STATUSBARFIELDRIGHT(332, 6), -1);
  SETSTATUSBARFIELD(332, 6, "Fast time ?");
  SETSTATUSBARTOOLTIP(332, 6, "Fast time ?");
  EXPECT_EQ(GETSTATUSBARFIELD(332, 6), "Fast time ?");
  EXPECT_EQ(GETSTATUSBARTOOLTIP(332, 6), "Fast time ?");
  // The bar was given no position or size. It spans the window's width of 1155 and its lower edge
  // sits at the window's height of 600.
  EXPECT_EQ(GADGETWIDTH(332), 1155);
  EXPECT_EQ(GADGETY(332) + GADGETHEIGHT(332), 600);
  RESIZEWINDOW(w, KIT_KEEP, KIT_KEEP, 1300, 700);
  EXPECT_EQ(WINDOWCLIENTWIDTH(w), 1300);
  EXPECT_EQ(WINDOWCLIENTHEIGHT(w), 700);
  EXPECT_EQ(WINDOWX(w), 10);
  EXPECT_EQ(GADGETWIDTH(332), 1300);   // the bar follows the bottom edge
  EXPECT_EQ(GADGETY(332) + GADGETHEIGHT(332), 700);
  EXPECT_EQ(KIT_PENDING_EVENTS(), 0);
  testing::internal::CaptureStdout();
  // Seven fields have the indexes 0 to 6, so 7 is just past the end and must cost exactly one log
  // line.
  SETSTATUSBARFIELD(332, 7, "x");
  EXPECT_EQ(Lines(testing::internal::GetCapturedStdout()).size(), 1u);
}

// ---------------------------------------------------------------------------
// Trees.

TEST_F(Kit, TreeItemsKeepTheirOrderAndHandlesAreNeverReused) {
  OPENWINDOW("w", 0, 0, 100, 100);
  TREEVIEWGADGET(507, 0, 0, 100, 100);
  int64_t a = ADDTREEVIEWITEM(507, "a", 0, 0, -1, 0);
  int64_t b = ADDTREEVIEWITEM(507, "b", 0, 0, -1, 0);
  // Position 0 puts the item before its siblings, -1 after them. The top level therefore reads
  // first, a, b, though "first" was made last. The final argument is the parent, with 0 for the
  // top level.
  int64_t first = ADDTREEVIEWITEM(507, "first", 0, 0, 0, 0);
  int64_t a1 = ADDTREEVIEWITEM(507, "a1", 0, 0, -1, a);
  int64_t a2 = ADDTREEVIEWITEM(507, "a2", 0, 0, -1, a);
  int64_t a11 = ADDTREEVIEWITEM(507, "a11", 0, 0, -1, a1);
  // Handles use all 64 bits, not only the low 32.
  EXPECT_GT(a, int64_t{0xFFFFFFFF});
  EXPECT_EQ(GETFIRSTITEMTREEVIEW(507), first);
  EXPECT_EQ(GETNEXTITEMTREEVIEW(507, first), a);
  EXPECT_EQ(GETNEXTITEMTREEVIEW(507, a), b);
  EXPECT_EQ(GETNEXTITEMTREEVIEW(507, b), 0);
  EXPECT_EQ(GETCHILDITEMTREEVIEW(507, a), a1);
  EXPECT_EQ(GETNEXTITEMTREEVIEW(507, a1), a2);
  EXPECT_EQ(GETPARENTITEMTREEVIEW(507, a11), a1);
  EXPECT_EQ(GETPARENTITEMTREEVIEW(507, a), 0);
  // No selection answers -1, while the walking calls above answer 0 when there is no such item.
  // Callers must not mix up the two.
  EXPECT_EQ(GETITEMTREEVIEW(507), -1);

  // The selected item lies two levels down under closed parents, so selecting it has to open both
  // a and a1.
  SETSELECTTREEVIEWITEM(507, a11);
  EXPECT_EQ(GETITEMTREEVIEW(507), a11);
  EXPECT_EQ(ISTREEVIEWITEMEXPANDED(507, a), 1);   // revealed
  EXPECT_EQ(ISTREEVIEWITEMEXPANDED(507, a1), 1);

  DELETETREEVIEWITEM(507, a1);   // with its child
  EXPECT_EQ(ISTREEVIEWITEM(507, a1), 0);
  EXPECT_EQ(ISTREEVIEWITEM(507, a11), 0);
  // The selection was a11, which went with its parent. It falls back to none rather than to a
  // neighbour.
  EXPECT_EQ(GETITEMTREEVIEW(507), -1);
  EXPECT_EQ(GETCHILDITEMTREEVIEW(507, a), a2);
  EXPECT_EQ(GETTEXTTREEVIEW(507, a2), "a2");
  // Six items were made and two went, a1 and a11. That leaves first, a, b and a2.
  EXPECT_EQ(COUNTTREEVIEWITEMS(507), 4);

  // New items never take a deleted handle, also after a reset of the tree
  // or of the whole kit; a stale handle stays unknown.
  std::set<int64_t> seen{a, b, first, a1, a2, a11};
  // The second member of insert's result is false for a value already in the set, so a reused
  // handle fails right here. Afterwards the set holds 6 + 50 = 56 handles.
  for (int i = 0; i < 50; i++) EXPECT_TRUE(seen.insert(ADDTREEVIEWITEM(507, "n", 0, 0, -1, a2)).second);
  DELETEALLTREEVIEWITEM(507);
  EXPECT_EQ(GETFIRSTITEMTREEVIEW(507), 0);
  // The reset drops the window and the tree as well, so both are made again before the next item.
  KIT_RESET();
  OPENWINDOW("w", 0, 0, 100, 100);
  TREEVIEWGADGET(507, 0, 0, 100, 100);
  int64_t fresh = ADDTREEVIEWITEM(507, "fresh", 0, 0, -1, 0);
  EXPECT_TRUE(seen.insert(fresh).second);
  testing::internal::CaptureStdout();
  // The new tree has the same gadget id, 507, but not this handle. The call must log one line and
  // leave the only item there unchanged.
  SETTEXTITEMTREEVIEW(507, a2, "stale");
  EXPECT_EQ(Lines(testing::internal::GetCapturedStdout()).size(), 1u);
  EXPECT_EQ(GETTEXTTREEVIEW(507, fresh), "fresh");
}

// The positions the model keeps for the display agree with a count of the
// elder siblings through any mix of insertions and deletions.
TEST_F(Kit, TreePositionsStayExactThroughChanges) {
  OPENWINDOW("w", 0, 0, 100, 100);
  TREEVIEWGADGET(507, 0, 0, 100, 100);
  // Direct access to the model's own tree, needed for the index functions below. The reference
  // holds only while gadget 507 is neither freed nor made again, and this test does neither.
  TKTREE& t = *KM.gads[507]->tree;
  std::vector<int64_t> alive;
  // A fixed seed gives the same sequence of changes on every run, so a failing step can be
  // repeated.
  uint32_t seed = 12345;
  // A small linear congruential generator that wraps at 32 bits. The low 8 bits are dropped
  // because they vary least in such a generator. The result lies in 0 to n - 1, and n must not be
  // 0. The first draw with n = 10 gives 8.
  auto rnd = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int step = 0; step < 3000; step++) {
    uint32_t op = rnd(10);
    // Values 0 to 5 insert and 6 to 9 delete, so the tree tends to grow. The very first draw, 8,
    // would delete, but with nothing alive it has to insert.
    if (op < 6 || alive.empty()) {
      // With no items the parent must be 0, and the test for that comes first so that rnd is never
      // called with 0. Otherwise about one item in three goes to the top level and the rest under
      // a random live item, which gives both wide and deep trees.
      int64_t parent = alive.empty() || rnd(3) == 0 ? 0 : alive[rnd(static_cast<uint32_t>(alive.size()))];
      // Inserting at the front is the harder case, since it moves every elder sibling's position
      // up by one.
      alive.push_back(ADDTREEVIEWITEM(507, "x", 0, 0, rnd(2) ? -1 : 0, parent));
    } else {
      // A deletion takes the whole subtree along, so the live list is rebuilt by asking the tree
      // about each handle. Dropping only the chosen handle would leave dead ones to be picked as
      // parents later.
      DELETETREEVIEWITEM(507, alive[rnd(static_cast<uint32_t>(alive.size()))]);
      std::vector<int64_t> keep;
      for (int64_t h : alive) {
        if (ISTREEVIEWITEM(507, h)) keep.push_back(h);
      }
      alive.swap(keep);
    }
    // Counting siblings for every item is slow, so it is done at every 50th step and at the last
    // one.
    if (step % 50 == 0 || step == 2999) {
      for (int64_t h : alive) {
        int64_t n = 0;
        // Counts the elder siblings by walking back to the first, without using the stored
        // positions. The third of three siblings gets n = 2.
        for (int64_t p = GETPREVITEMTREEVIEW(507, h); p != 0; p = GETPREVITEMTREEVIEW(507, p)) n++;
        ASSERT_EQ(KIT_TREE_INDEX(t, h), n) << step;
        // The reverse lookup: parent and position must lead back to the same item. For a top-level
        // item the parent is 0, which here names the root level.
        ASSERT_EQ(KIT_TREE_NTH(t, GETPARENTITEMTREEVIEW(507, h), n), h) << step;
      }
    }
  }
}

TEST_F(Kit, TreeCollapseAndExpandWithDescendants) {
  OPENWINDOW("w", 0, 0, 100, 100);
  TREEVIEWGADGET(507, 0, 0, 100, 100);
  int64_t a = ADDTREEVIEWITEM(507, "a", 0, 0, -1, 0);
  int64_t a1 = ADDTREEVIEWITEM(507, "a1", 0, 0, -1, a);
  int64_t a11 = ADDTREEVIEWITEM(507, "a11", 0, 0, -1, a1);
  int64_t b = ADDTREEVIEWITEM(507, "b", 0, 0, -1, 0);
  ADDTREEVIEWITEM(507, "b1", 0, 0, -1, b);
  // Opens a and everything below it, but nothing beside it, so b stays closed.
  EXPANDTREEVIEWITEMALL(507, a);
  EXPECT_EQ(ISTREEVIEWITEMEXPANDED(507, a), 1);
  EXPECT_EQ(ISTREEVIEWITEMEXPANDED(507, a1), 1);
  EXPECT_EQ(ISTREEVIEWITEMEXPANDED(507, b), 0);
  COLLAPSETREEVIEWITEM(507, a);   // the children come back collapsed
  EXPECT_EQ(ISTREEVIEWITEMEXPANDED(507, a), 0);
  EXPECT_EQ(ISTREEVIEWITEMEXPANDED(507, a1), 0);
  // a11 has no children of its own; the effect shows in a1 and a, which were both closed a moment
  // ago.
  EXPANDTREEVIEWITEM(507, a11);   // opens its ancestors
  EXPECT_EQ(ISTREEVIEWITEMEXPANDED(507, a), 1);
  EXPECT_EQ(ISTREEVIEWITEMEXPANDED(507, a1), 1);
  // Handle 0 stands for the whole tree, both for opening and for closing.
  EXPANDTREEVIEWITEMALL(507, 0);
  EXPECT_EQ(ISTREEVIEWITEMEXPANDED(507, b), 1);
  COLLAPSETREEVIEWITEMALL(507, 0);
  EXPECT_EQ(ISTREEVIEWITEMEXPANDED(507, a), 0);
  EXPECT_EQ(ISTREEVIEWITEMEXPANDED(507, b), 0);
}

TEST_F(Kit, TreePressesSelectTheRowAndReportTheTree) {
  int64_t w = OPENWINDOW("cond", 0, 0, 100, 100);
  TREEVIEWGADGET(869, 0, 0, 100, 100);
  int64_t a = ADDTREEVIEWITEM(869, "a", 0, 0, -1, 0);
  int64_t b = ADDTREEVIEWITEM(869, "b", 0, 0, -1, 0);
  // Button 1 queues two events, the press and then the gadget event. Button 3, further down,
  // queues a single KEV_RIGHTUP.
  KIT_USER_TREE_PRESS(869, b, 1);
  EXPECT_EQ(WINDOWEVENT(), KEV_LEFTDOWN);
  EXPECT_EQ(GETITEMTREEVIEW(869), b);   // selected before the press is read
  // A press on a tree leaves the list view reader at 0, and asking it first doesn't use up the
  // tree's id, which the next line still gets.
  EXPECT_EQ(EVENTNUMBERLISTVIEW(), 0);
  EXPECT_EQ(EVENTNUMBERTREEVIEW(), 869);
  EXPECT_EQ(EVENTNUMBERTREEVIEW(), 0);   // cleared when read
  EXPECT_EQ(WINDOWEVENT(), KEV_GADGET);
  EXPECT_EQ(EVENTNUMBER(), 869);
  KIT_USER_TREE_PRESS(869, a, 3);
  EXPECT_EQ(WINDOWEVENT(), KEV_RIGHTUP);
  EXPECT_EQ(EVENTHWND(), w);
  EXPECT_EQ(GETITEMTREEVIEW(869), a);
  EXPECT_EQ(WINDOWEVENT(), 0);
}

// ---------------------------------------------------------------------------
// List views.

std::vector<std::string> Row(int64_t id, int64_t r) {
  std::vector<std::string> out;
  // Goes by the current number of columns, so a row has one string for each column, with "" for a
  // cell never filled.
  for (int64_t c = 0; c < COUNTLISTVIEWCOLUMNS(id); c++) out.push_back(GETLISTVIEWITEMTEXT(id, r, c));
  return out;
}

TEST_F(Kit, ListViewColumnsComeAndGoWithTheirCells) {
  OPENWINDOW("main", 0, 0, 100, 100);
  LISTVIEWGADGET(511, 0, 0, 600, 500);
  ADDLISTVIEWCOLUMN(511, 0, "Address / delta", 150);
  ADDLISTVIEWCOLUMN(511, 1, "Ascii value", 150);
  ADDLISTVIEWITEM(511, -1, "4198400");
  SETLISTVIEWITEMTEXT(511, 0, 1, "abcd");
  // The dump's rebuild: delete column 1 (n + 1 times, the last ones past
  // the end), then add the value columns and the character column.
  for (int i = 0; i < 3; i++) DELETELISTVIEWCOLUMN(511, 1);
  // The first delete removed "Ascii value". The other two found no column 1 and changed nothing,
  // so the address column remains.
  EXPECT_EQ(COUNTLISTVIEWCOLUMNS(511), 1);
  // The four headers come out as "00", "04", "08" and "012".
  for (int j = 1; j <= 4; j++) ADDLISTVIEWCOLUMN(511, j, "0" + std::to_string((j - 1) * 4), 80);
  ADDLISTVIEWCOLUMN(511, 5, "Ascii", 150);
  EXPECT_EQ(COUNTLISTVIEWCOLUMNS(511), 6);
  EXPECT_EQ(GETLISTVIEWCOLUMNTEXT(511, 5), "Ascii");
  // The old "abcd" went away with its column. New columns start empty and don't bring it back,
  // although index 1 is in use again.
  EXPECT_EQ(Row(511, 0), (std::vector<std::string>{"4198400", "", "", "", "", ""}));
  SETLISTVIEWITEMTEXT(511, 0, 5, "abcd");
  ADDLISTVIEWCOLUMN(511, 1, "new", 10);   // cells move with their columns
  // The column put in at index 1 moves this cell from 5 to 6. Deleting column 0 next moves it back
  // to 5 and makes the new, empty column the first.
  EXPECT_EQ(GETLISTVIEWITEMTEXT(511, 0, 6), "abcd");
  DELETELISTVIEWCOLUMN(511, 0);
  EXPECT_EQ(GETLISTVIEWITEMTEXT(511, 0, 0), "");
  EXPECT_EQ(GETLISTVIEWITEMTEXT(511, 0, 5), "abcd");
  SETLISTVIEWCOLUMNWIDTH(511, 2, 60);
  SETLISTVIEWCOLUMNWIDTH(511, 40, 60);   // out of range: ignored
  EXPECT_EQ(GETLISTVIEWCOLUMNWIDTH(511, 2), 60);
  DELETEALLLISTVIEWITEMS(511);
  EXPECT_EQ(COUNTLISTVIEWITEMS(511), 0);
  EXPECT_EQ(GETLISTVIEWITEMTEXT(511, 0, 0), "");
}

TEST_F(Kit, ListViewPressLeavesRowColumnAndModifiersReadOnce) {
  int64_t w = OPENWINDOW("array", 0, 0, 100, 100);
  LISTVIEWGADGET(886, 0, 0, 600, 500);
  ADDLISTVIEWCOLUMN(886, 0, "Index(es)", 60);
  ADDLISTVIEWCOLUMN(886, 1, "value", 495);
  for (int i = 0; i < 3; i++) ADDLISTVIEWITEM(886, -1, std::to_string(i));
  // The arguments after the id are row 2, column 1, modifiers 2 and button 1.
  KIT_USER_LIST_PRESS(886, 2, 1, 2, 1);
  EXPECT_EQ(WINDOWEVENT(), KEV_LEFTDOWN);
  EXPECT_EQ(EVENTHWND(), w);
  EXPECT_EQ(EVENTNUMBERLISTVIEW(), 886);
  EXPECT_EQ(EVENTNUMBERLISTVIEW(), 0);
  EXPECT_EQ(EVENTNUMBERTREEVIEW(), 0);
  EXPECT_EQ(EVENTLISTVIEWROW(), 2);
  EXPECT_EQ(EVENTLISTVIEWCOLUMN(), 1);
  EXPECT_EQ(EVENTMODIFIERS(), 2);
  // A second read gives the empty values. Row and column use -1 for this because 0 is a valid
  // index; the modifiers use 0.
  EXPECT_EQ(EVENTLISTVIEWROW(), -1);
  EXPECT_EQ(EVENTLISTVIEWCOLUMN(), -1);
  EXPECT_EQ(EVENTMODIFIERS(), 0);
  // The gadget event of the same press carries the cell too.
  EXPECT_EQ(WINDOWEVENT(), KEV_GADGET);
  EXPECT_EQ(EVENTNUMBER(), 886);
  EXPECT_EQ(EVENTLISTVIEWROW(), 2);
  // The press also selected the row, and a list view's state is its selected row.
  EXPECT_EQ(GETGADGETSTATE(886), 2);
  // Outside the rows: no cell.
  KIT_USER_LIST_PRESS(886, 9, 0, 6, 1);
  WINDOWEVENT();
  // Only three rows exist, so row 9 is reported as -1. The column and the modifiers are kept as
  // they were passed.
  EXPECT_EQ(EVENTLISTVIEWROW(), -1);
  EXPECT_EQ(EVENTLISTVIEWCOLUMN(), 0);
  EXPECT_EQ(EVENTMODIFIERS(), 6);
}

// ---------------------------------------------------------------------------
// Menus and shortcuts.

TEST_F(Kit, MenusAddressItemsByMenuAndId) {
  OPENWINDOW("main", 0, 0, 100, 100);
  int64_t var = CREATEPOPMENU();
  // A submenu has a handle of its own, and items are added to it through that handle rather than
  // through the parent's.
  int64_t watched = OPENSUBMENU(var, "Set watched");
  MENUITEM(watched, 1061, "Set watched");
  MENUBAR(var);
  MENUITEM(var, 1201, "Locate proc (source)");
  int64_t prc = CREATEPOPMENU();
  // The same id as in the first menu, on purpose: a state is kept for each menu, so disabling 1201
  // in var must not touch this one.
  MENUITEM(prc, 1201, "Locate proc (source)");
  MENUITEM(prc, 1014, "Fix (\tnot [done");
  SETSTATEMENU(var, 1201, 1);
  EXPECT_EQ(GETSTATEMENU(var, 1201), 1);
  EXPECT_EQ(GETSTATEMENU(prc, 1201), 0);
  EXPECT_EQ(GETSTATEMENU(var, 1061), 0);   // reached through its submenu
  SETMENUITEMTEXT(prc, 1014, "Other");
  EXPECT_EQ(GETMENUITEMTEXT(prc, 1014), "Other");

  // Only the menu's direct rows are listed: the submenu as a single row, the separator and item
  // 1201. Item 1061 belongs to the submenu's own rows.
  auto rows = KIT_MENU_ROWS(var);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].submenu, watched);
  EXPECT_EQ(rows[0].label, "Set watched");
  EXPECT_TRUE(rows[1].separator);
  EXPECT_EQ(rows[2].id, 1201);
  EXPECT_TRUE(rows[2].disabled);
  DISPLAYPOPUPMENU(var, 100, 200);
  EXPECT_EQ(KIT_LAST_POPUP(), var);
  KIT_USER_MENU(var, 1201);   // disabled: nothing
  KIT_USER_MENU(prc, 1201);
  KIT_USER_MENU(watched, 1061);
  auto ev = Drain();
  // Three picks were made, but the disabled one left nothing.
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].code, KEV_MENU);
  EXPECT_EQ(ev[0].id, 1201);
  EXPECT_EQ(ev[1].id, 1061);

  // Deleting a menu takes its submenus along; prc was made separately and stays.
  DELETE_MENU(var);
  EXPECT_EQ(ISMENU(var), 0);
  EXPECT_EQ(ISMENU(watched), 0);
  EXPECT_EQ(ISMENU(prc), 1);
}

TEST_F(Kit, ShortcutsBindKeysToIdsPerWindow) {
  int64_t main = OPENWINDOW("main", 0, 0, 100, 100);
  int64_t other = OPENWINDOW("other", 0, 0, 100, 100);
  ADDKEYBOARDSHORTCUT(main, KMOD_CTRL, 'f', 1011);
  ADDKEYBOARDSHORTCUT(main, 0, KKEY_F1, 1253);
  // Bound with a capital letter and matched below with both 'n' and 'N'. The case of a letter
  // doesn't count; Shift has to be given in the mask.
  ADDKEYBOARDSHORTCUT(main, KMOD_SHIFT, 'N', 1005);
  ADDKEYBOARDSHORTCUT(main, KMOD_CTRL, 'p', 1001);
  // One key press and the id it should lead to; id 0 means that no shortcut matches. The misses
  // cover a missing modifier, another window and a wrong modifier.
  struct Case {
    int64_t hwnd;
    int mask, key;
    int64_t id;
  };
  std::vector<Case> cases = {
      {main, KMOD_CTRL, 'f', 1011},  {main, KMOD_CTRL, 'F', 1011}, {main, 0, 'f', 0},
      {main, 0, KKEY_F1, 1253},      {main, KMOD_SHIFT, 'n', 1005}, {main, KMOD_SHIFT, 'N', 1005},
      {other, KMOD_CTRL, 'f', 0},    {main, KMOD_ALT, 'p', 0},
  };
  for (auto& c : cases) {
    // The result says whether a shortcut took the key.
    EXPECT_EQ(KIT_USER_KEY(c.hwnd, c.mask, c.key), c.id ? 1 : 0) << c.key;
    if (c.id) {
      EXPECT_EQ(WINDOWEVENT(), KEV_MENU);
      EXPECT_EQ(EVENTNUMBER(), c.id);
      EXPECT_EQ(EVENTHWND(), c.hwnd);
    }
    // Holds for hits and misses alike: a hit queues one menu event, read just above, and a miss
    // queues none.
    EXPECT_EQ(KIT_PENDING_EVENTS(), 0);
  }
  // Rebinding an id replaces its key; key 0 removes it.
  ADDKEYBOARDSHORTCUT(main, KMOD_ALT, 'p', 1001);
  // Id 1001 moved from Ctrl to Alt, so the old combination must lead nowhere.
  EXPECT_EQ(GETKEYBOARDSHORTCUT(main, KMOD_CTRL, 'p'), 0);
  EXPECT_EQ(GETKEYBOARDSHORTCUT(main, KMOD_ALT, 'P'), 1001);
  int mask = 0;
  EXPECT_EQ(GETSHORTCUTKEY(main, 1001, &mask), 'p');
  EXPECT_EQ(mask, KMOD_ALT);
  ADDKEYBOARDSHORTCUT(main, KMOD_ALT, 0, 1001);
  EXPECT_EQ(GETKEYBOARDSHORTCUT(main, KMOD_ALT, 'p'), 0);
  REMOVEKEYBOARDSHORTCUT(main, 1011);
  EXPECT_EQ(KIT_USER_KEY(main, KMOD_CTRL, 'f'), 0);
}

// ---------------------------------------------------------------------------
// Timers and boxes.

TEST_F(Kit, TimersReplaceByIdAndAreNeverReentered) {
  int64_t w = OPENWINDOW("main", 0, 0, 100, 100);
  // The callbacks below hold references to these locals, so the timers must not run after the test
  // body. Both timer ids are killed before it ends.
  int first = 0, second = 0, depth = 0, maxdepth = 0;
  SETTIMER(w, 1401, 500, [&] { first++; });
  EXPECT_EQ(TIMERINTERVAL(w, 1401), 500);
  SETTIMER(w, 1401, 100, [&] {
    second++;
    depth++;
    maxdepth = std::max(maxdepth, depth);
    // Runs the timers again from within a callback. The one that is running must be skipped;
    // otherwise it would call itself without end.
    KIT_FIRE_TIMERS();   // as in a nested loop of a box it opened
    depth--;
  });
  // Runs the timers at once, without waiting for the interval. Only the second callback may run,
  // since it replaced the first under the same window and id.
  KIT_FIRE_TIMERS();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(maxdepth, 1);
  EXPECT_EQ(ISTIMER(w, 1401), 1);
  // Without a display, WAITEVENT runs due timers while it waits.
  int ticks = 0;
  SETTIMER(w, 1401, 5, [&] { ticks++; });
  // Stops after three ticks. The limit of 20 waits ends the loop if the ticks don't come.
  for (int i = 0; i < 20 && ticks < 3; i++) WAITEVENT();
  EXPECT_GE(ticks, 3);
  KILLTIMER(w, 1401);
  EXPECT_EQ(ISTIMER(w, 1401), 0);
  // A timer killed from its own callback stops.
  int once = 0;
  SETTIMER(w, 7, 1, [&] {
    once++;
    KILLTIMER(w, 7);
  });
  // The first call runs the callback, which removes its own timer while the timers are being run.
  // The second call must find nothing left.
  KIT_FIRE_TIMERS();
  KIT_FIRE_TIMERS();
  EXPECT_EQ(once, 1);
}

TEST_F(Kit, BoxesAnswerByScriptAndRecordWhatWasAsked) {
  // Each kind of box has its own queue of answers, used up in the order given. The scripts can
  // therefore be set up together before the first box opens.
  KIT_SCRIPT_MESSBOX(6);
  KIT_SCRIPT_INPUTBOX("42");
  // The false marks this box as cancelled, so it answers "" and the text is not used.
  KIT_SCRIPT_INPUTBOX("ignored", false);
  KIT_SCRIPT_FILE("/tmp/prog");
  KIT_SCRIPT_FILE("");
  EXPECT_EQ(MESSBOX("Kill", "Kill it?\rSure", 4), 6);
  EXPECT_EQ(INPUTBOX("Goto line", "Line number", "1"), "42");
  EXPECT_EQ(INPUTBOX("Goto line", "Line number", "1"), "");
  EXPECT_EQ(OPENFILEREQUESTEREXE("Select exe file", "/home/user/", "EXE files", 0), "/tmp/prog");
  EXPECT_EQ(OPENFILEREQUESTEREXE("Select exe file", "/home/user/", "EXE files", 0), "");
  // Without a script: as if closed.
  EXPECT_EQ(MESSBOX("t", "x", 0), 1);
  // The answer to an unscripted message box depends on its style: 1 for style 0 and 7 for style 4.
  EXPECT_EQ(MESSBOX("t", "x", 4), 7);
  // The preset "d" is not returned; closing an input box gives "".
  EXPECT_EQ(INPUTBOX("t", "p", "d"), "");
  // A reference to the kit's own record, which grows with the boxes opened below. The checks at
  // the end use the first entries, whose positions don't change.
  const auto& asked = KIT_ASKED();
  // Three message boxes, three input boxes and two file requesters. Unscripted and cancelled boxes
  // are recorded too.
  ASSERT_EQ(asked.size(), 8u);
  {
    // Held open for a while, each box keeps a timer firing, and a timer
    // that opens a box of its own is not entered again.
    const int64_t w = OPENWINDOW("main", 0, 0, 100, 100);
    int ticks = 0, inner = 0;
    bool nested = false;
    // With nested set, one tick opens a box from inside the callback. The flag is cleared only
    // after that box returns, so a second entry meanwhile would open yet another.
    SETTIMER(w, 1401, 5, [&] {
      ++ticks;
      if (nested) inner = MESSBOX("inner", "x", 0);
      nested = false;
    });
    // Holding a box for 60 with a timer interval of 5 leaves room for about 12 ticks. The tests
    // ask for only 4, so a slow machine still passes.
    KIT_SCRIPT_DELAY(60);
    KIT_SCRIPT_MESSBOX(6);
    EXPECT_EQ(MESSBOX("Kill", "Kill it?", 4), 6);
    EXPECT_GE(ticks, 4);
    ticks = 0;
    nested = true;
    EXPECT_EQ(MESSBOX("t", "x", 0), 1);
    EXPECT_EQ(inner, 1);
    // One tick opens the inner box, and one more may fit in after it closes. A timer entered again
    // during the inner box would tick far more often.
    EXPECT_LE(ticks, 2);  // not entered again inside its own box
    ticks = 0;
    KIT_SCRIPT_INPUTBOX("7");
    EXPECT_EQ(INPUTBOX("Goto line", "Line number", "1"), "7");
    EXPECT_GE(ticks, 4);
    ticks = 0;
    KIT_SCRIPT_FILE("/tmp/p");
    EXPECT_EQ(OPENFILEREQUESTEREXE("Select exe file", "/", "EXE files", 0), "/tmp/p");
    EXPECT_GE(ticks, 4);
    KILLTIMER(w, 1401);
    KIT_SCRIPT_DELAY(0);
  }
  EXPECT_EQ(asked[0].kind, 1);
  EXPECT_EQ(asked[0].title, "Kill");
  EXPECT_EQ(asked[0].text, "Kill it?\rSure");
  EXPECT_EQ(asked[0].style, 4);
  EXPECT_EQ(asked[1].kind, 2);
  EXPECT_EQ(asked[1].text, "Line number");
  EXPECT_EQ(asked[1].deflt, "1");
  EXPECT_EQ(asked[3].kind, 3);
  // A file requester is recorded with its start folder as the text and its filter as the default.
  EXPECT_EQ(asked[3].text, "/home/user/");
  EXPECT_EQ(asked[3].deflt, "EXE files");
}

// ---------------------------------------------------------------------------
// Images, editors, clipboard and programs.

TEST_F(Kit, EmbeddedBmpImagesAreRegisteredWithTheirLength) {
  std::vector<unsigned char> bmp = KIT_TEST_BMP(23, 19, 0x102030);
  // Each row has 23 * 3 = 69 bytes, padded to 72. 19 rows make 1368, and the 54 bytes of headers
  // bring it to 1422.
  EXPECT_EQ(bmp.size(), 1422u);   // the toolbar pictures' size
  // Links the address with its length, so that CATCH_IMAGE can be called with the pointer alone.
  // The vector must not be resized after this, as its data could move.
  STOREIMAGE(bmp.data(), static_cast<int64_t>(bmp.size()));
  int64_t img = CATCH_IMAGE(bmp.data());
  ASSERT_NE(img, 0);
  // Catching the same address again returns the first image rather than making a second.
  EXPECT_EQ(CATCH_IMAGE(bmp.data()), img);
  EXPECT_EQ(IMAGEWIDTH(img), 23);
  EXPECT_EQ(IMAGEHEIGHT(img), 19);
  OPENWINDOW("main", 0, 0, 100, 100);
  BUTTONIMAGEGADGET(617, 1086, 0, 35, 30, img);
  EXPECT_EQ(GETIMAGEGADGET(617), img);
  std::vector<unsigned char> other = KIT_TEST_BMP(23, 19, 0xFF0000);
  // With the length passed along, no STOREIMAGE call is needed first.
  int64_t img2 = CATCH_IMAGE(other.data(), static_cast<int64_t>(other.size()));
  SETIMAGEGADGET(617, img2);
  EXPECT_EQ(GETIMAGEGADGET(617), img2);
  // Bytes that are no BMP picture give no image.
  std::vector<unsigned char> junk(100, 7);
  testing::internal::CaptureStdout();
  // The length is known here, so it is the content that gets refused: 0 as the answer and one log
  // line.
  EXPECT_EQ(CATCH_IMAGE(junk.data(), 100), 0);
  EXPECT_EQ(Lines(testing::internal::GetCapturedStdout()).size(), 1u);
}

TEST_F(Kit, EditorLinesAndCaret) {
  OPENWINDOW("attach", 300, 10, 650, 500);
  EDITORGADGET(1402, 10, 10, 600, 300, "");
  // An empty text counts as one line, not as none.
  EXPECT_EQ(GETLINECOUNTEDITOR(1402), 1);
  // The text mixes three line endings: \r\n, \r and \n. Each counts as one break, so there are
  // four lines, the last one empty.
  SETGADGETTEXT(1402, " 1234 /usr/bin/a\r\n 5678 /usr/bin/b\r 9 /c\n");
  EXPECT_EQ(GETLINECOUNTEDITOR(1402), 4);
  EXPECT_EQ(GETLINETEXTEDITOR(1402, 1, 512), " 5678 /usr/bin/b");
  // The last argument caps the number of characters returned.
  EXPECT_EQ(GETLINETEXTEDITOR(1402, 0, 6), " 1234 ");
  EXPECT_EQ(GETLINETEXTEDITOR(1402, 3, 512), "");
  EXPECT_EQ(GETLINETEXTEDITOR(1402, 9, 512), "");
  SETCURRENTINDEXCHAREDITOR(1402, 20);
  EXPECT_EQ(LINEFROMCHAREDITOR(1402, GETCURRENTINDEXCHAREDITOR(1402)), 1);
  EXPECT_EQ(LINEFROMCHAREDITOR(1402, 0), 0);
  READONLYEDITOR(1402, 1);
  EXPECT_EQ(ISREADONLYEDITOR(1402), 1);
  PASTEEDITOR(1402, "more");
  EXPECT_EQ(GETLINETEXTEDITOR(1402, 3, 512), "more");
  EXPECT_EQ(GETCURRENTINDEXCHAREDITOR(1402), static_cast<int64_t>(GETGADGETTEXT(1402).size()));
}

TEST_F(Kit, RunProgramPassesItsArgumentWithoutAShell) {
  // mkdtemp writes the real name over the X characters, so this has to be a writable array.
  char dir[] = "/tmp/kitrunXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // Through a shell this would make "a" and "b" here and "kit_injected" in
  // the working folder.
  std::string odd = std::string(dir) + "/a b;touch kit_injected";
  EXPECT_EQ(RUNPROGRAM("touch", odd), 1);
  bool made = false;
  // A result of 1 doesn't mean that the program has finished, so the file is polled for, up to 200
  // times 10 ms, about two seconds.
  for (int i = 0; i < 200 && !made; i++) {
    made = access(odd.c_str(), F_OK) == 0;
    if (!made) usleep(10000);
  }
  EXPECT_TRUE(made);
  EXPECT_NE(access((std::string(dir) + "/a").c_str(), F_OK), 0);
  EXPECT_NE(access("kit_injected", F_OK), 0);
  // A program that can't be started must answer 0.
  EXPECT_EQ(RUNPROGRAM("/nonexistent/program", ""), 0);
  // rmdir removes only an empty folder, so the file has to go first.
  unlink(odd.c_str());
  rmdir(dir);
}

}  // namespace
