// The popup menus as built, their states by the state of the program under
// test, the toolbar buttons and run-state texts by run mode, and the keys
// bound while a program is loaded.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "menufix.h"
#include "ui/images.h"

namespace {

// The rows of a menu as text, one line each: "id label", "-" for a
// separator, "> label" for a submenu followed by its rows indented; " *"
// marks an icon.
std::string Dump(int64_t menu, const std::string& indent = "") {
  std::string out;
  // The walk follows row order and recurses into each submenu with two more spaces of indent, so
  // one string comparison checks ids, labels, order, nesting and the presence of icons. Item 1005,
  // for example, comes out as "  1005 ReSet initial counter value [Shift + N]" below its "> Manage
  // breakpoints" line.
  for (const TKITMENUROW& r : KIT_MENU_ROWS(menu)) {
    if (r.separator) {
      out += indent + "-\n";
    } else if (r.submenu) {
      out += indent + "> " + r.label + "\n" + Dump(r.submenu, indent + "  ");
    } else {
      out += indent + std::to_string(r.id) + " " + r.label + (r.image ? " *" : "") + "\n";
    }
  }
  return out;
}

// Every item of a menu and of its submenus: id -> disabled.
void Items(int64_t menu, std::map<int64_t, bool>& out) {
  // The recursion fills the same map, so the nesting is lost and the ids come out as one flat set.
  // An id occurring twice in one tree would keep only the state of its last row. Separators and
  // the submenu headings themselves are not entered, so their state is not checked.
  for (const TKITMENUROW& r : KIT_MENU_ROWS(menu)) {
    if (r.submenu) Items(r.submenu, out);
    else if (!r.separator) out[r.id] = r.disabled;
  }
}
std::map<int64_t, bool> Items(int64_t menu) {
  std::map<int64_t, bool> m;
  Items(menu, m);
  return m;
}

// Looks only at the top-level rows of the menu and takes the first submenu whose label matches
// exactly. It gives 0 when there is none, so a caller must also rule out 0 before trusting an
// equality with a handle.
int64_t SubmenuOf(int64_t menu, const std::string& label) {
  for (const TKITMENUROW& r : KIT_MENU_ROWS(menu))
    if (r.submenu && r.label == label) return r.submenu;
  return 0;
}

// Expected text in the form Dump writes. The comparison is exact, so a tab inside a label, the
// final newline and the " *" of an icon all count; a new or moved menu row has to be changed here
// too.
const char* const SOURCEMENU =
    "1001 Set/Clear [Ctrl + P]ermanent Breakpoint *\n"
    "1002 Set/Clear [Ctrl + C]onditionnal Breakpoint *\n"
    "1003 Set/Clear [Ctrl + T]emporary Breakpoint *\n"
    "1004 Set/clear Breakpoint with counter [Ctrl + N] *\n"
    "1007 [Ctrl + D]isable/enable Breakpoint *\n"
    "> Manage breakpoints\n"
    "  1005 ReSet initial counter value [Shift + N]\n"
    "  1006 Change counter value [Alt + N]\n"
    "  1008 Manage [Ctrl + B]reakpoints\n"
    "-\n"
    "1015 Mark executable lines\n"
    "1000 Step auto multi threads\n"
    "-\n"
    "1009 Show var\tCtrl+Left click\n"
    "1010 Set watched var\tAlt+Left click\n"
    "-\n"
    "1011 Find text / Ctrl+F\n"
    "1012 Goto Line\n"
    "1013 Line Address\n";

const char* const VARMENU =
    "> Set watched\n"
    "  1061 Set watched\n"
    "  1062 Set watched+trace\n"
    "> Break on var value\n"
    "  1052 Var / const\n"
    "  1053 Var1  (+ var2)\n"
    "  1054 Var2\n"
    "  1055 Show BP if any\n"
    "> Breakpoint conditional\n"
    "  1056 Var1  (+ var2 then select line)\n"
    "  1057 Var2\n"
    "-\n"
    "1058 Array management (Index selection)\n"
    "> Array tracking\n"
    "  1105 Assign vars to an array\n"
    "  1100 Set Variable for index 1\n"
    "  1101 Set Variable for index 2\n"
    "  1102 Set Variable for index 3\n"
    "  1103 Set Variable for index 4\n"
    "  1104 Set Variable for index 5\n"
    "  1106 Reset all choices\n"
    "1050 Variable Dump\n"
    "1069 Pointed data Dump\n"
    "1051 Edit var value\n"
    "1060 Show/expand variable\n"
    "1059 Show z/w/string\n"
    "1064 Show char at position\n"
    "-\n"
    "1201 Locate proc (source)\n"
    "1063 Locate calling line\n"
    "> List to log / Copy to clipboard\n"
    "  1067 List all items\n"
    "  1068 List selected item+childs\n"
    "  1065 Copy all items\n"
    "  1066 Copy selected item+childs\n"
    "> Collapse / Expand\n"
    "  1070 Collapse Item+childs\n"
    "  1071 Expand item+childs\n"
    "  1072 Collapse All\n"
    "  1073 Expand All\n";

const char* const WCHMENU =
    "1300 Show in var window\n"
    "1305 Edit value\n"
    "1301 Memory Dump\n"
    "1304 Show/expand variable\n"
    "1303 Show z/w/string\n"
    "-\n"
    "1306 Toggle Tracing\n"
    "1307 Cancel all Tracing\n"
    "-\n"
    "1302 Delete\n"
    "1308 Delete all\n";

// Item 1201 is a row of this popup and also of VARMENU and THDMENU, which is why Expected needs
// the menu as well as the id.
const char* const PRCMENU =
    "1201 Locate proc (source)\n"
    "1151 Toggle sort by module or by proc\n"
    "-\n"
    "1150 Enable/disable\n";

const char* const THDMENU =
    "1200 Select thread\n"
    "1203 Un/Block thread (only if stopped)\n"
    "1204 Show line creating thread (source)\n"
    "1201 Show first proc of thread (source)\n"
    "1206 Show proc (proc/var)\n"
    "1207 Show proc (source)\n"
    "1208 Proc call Chain\n"
    "1211 Proc Addresses\n"
    "1202 Kill thread\n"
    "1209 Expand one thread\n"
    "1210 Collapse all threads\n"
    "1205 List all threads\n"
    "1014 Show registers for current thread)\n";

const char* const TOOLSMENU =
    "1250 About\n"
    "1251 Settings\n"
    "1252 Compile info\n"
    "1253 Help / F1\n"
    "1254 Show log file\n"
    "1255 Delete log file\n"
    "1256 List enum\n"
    "1257 Process list\n"
    "1258 Dlls list\n"
    "1259 Translate Win Message/Linux error\n"
    "1260 Bin/Dec/Hex\n"
    "1261 Show fast run timer\n";

// The texts are compared first; the handle checks after them find the submenus by the labels those
// texts contain.
TEST_F(MenusTest, PopupsAsBuilt) {
  EXPECT_EQ(Dump(HMENUSOURCE), SOURCEMENU);
  EXPECT_EQ(Dump(HMENUVAR), VARMENU);
  EXPECT_EQ(Dump(HMENUWCH), WCHMENU);
  EXPECT_EQ(Dump(HMENUPRC), PRCMENU);
  EXPECT_EQ(Dump(HMENUTHD), THDMENU);
  EXPECT_EQ(Dump(HMENUTOOLS), TOOLSMENU);

  // The submenu handles.
  EXPECT_EQ(HMENUSOURCE1, SubmenuOf(HMENUSOURCE, "Manage breakpoints"));
  // The numbers of the HMENUVAR handles do not follow the order of the rows: the third submenu is
  // HMENUVAR6 and the fourth HMENUVAR5.
  EXPECT_EQ(HMENUVAR1, SubmenuOf(HMENUVAR, "Set watched"));
  EXPECT_EQ(HMENUVAR2, SubmenuOf(HMENUVAR, "Break on var value"));
  EXPECT_EQ(HMENUVAR6, SubmenuOf(HMENUVAR, "Breakpoint conditional"));
  EXPECT_EQ(HMENUVAR5, SubmenuOf(HMENUVAR, "Array tracking"));
  EXPECT_EQ(HMENUVAR3, SubmenuOf(HMENUVAR, "List to log / Copy to clipboard"));
  EXPECT_EQ(HMENUVAR4, SubmenuOf(HMENUVAR, "Collapse / Expand"));
  // A set drops duplicates, so a size of 13 proves that no two handles are equal. The check for 0
  // is needed because SubmenuOf gives 0 for a label it does not find, which would match a handle
  // that was never set.
  std::set<int64_t> handles = {HMENUSOURCE, HMENUSOURCE1, HMENUVAR, HMENUVAR1, HMENUVAR2,
                               HMENUVAR3,   HMENUVAR4,    HMENUVAR5, HMENUVAR6, HMENUWCH,
                               HMENUPRC,    HMENUTHD,     HMENUTOOLS};
  EXPECT_EQ(handles.size(), 13u);
  EXPECT_EQ(handles.count(0), 0u);

  // The icons are the breakpoint buttons' pictures.
  const std::map<int64_t, const uint8_t*> icons = {
      {1001, BUTBRKP}, {1002, BUTBRKC}, {1003, BUTBRKT}, {1004, BUTBRKN}, {1007, BUTBRKD}};
  for (const TKITMENUROW& r : KIT_MENU_ROWS(HMENUSOURCE)) {
    auto it = icons.find(r.id);
    if (it == icons.end()) continue;
    // Without this check, a picture that failed to load could pass the next line as 0 equal to 0.
    EXPECT_NE(r.image, 0) << r.id;
    // Comparing handles works only as long as CATCH_IMAGE gives the same handle each time for the
    // same picture data.
    EXPECT_EQ(r.image, CATCH_IMAGE(it->second)) << r.id;
  }
}

TEST_F(MenusTest, NoItemGreyedWhenBuilt) {
  // Start-up has already greyed the items that need a program, as ItemsFollowTheState checks, so
  // the menus are built anew here to see them before MENU_ENABLE acts on them.
  MENU_SET();
  for (int64_t m : {HMENUSOURCE, HMENUVAR, HMENUWCH, HMENUPRC, HMENUTHD, HMENUTOOLS})
    for (const auto& [id, off] : Items(m)) EXPECT_FALSE(off) << m << " " << id;
}

// ---------------------------------------------------------------------------
// MENU_ENABLE.

struct TSTATE {
  // The four inputs of the rules, copied by ApplyState to PRUN, WTCHCPT, PROCNB and BRKNB. The
  // last three are counts, and Expected only asks whether they are zero.
  int prun, wtch, procs, brks;
};

// Whether an item of a menu is enabled in a state, by the rules of the
// commands' availability; items no rule names keep `untouched`.
bool Expected(int64_t menu, int64_t id, const TSTATE& s, bool untouched) {
  // Both ends are included: in(1000, 1007) covers 1000 and 1007.
  auto in = [id](int64_t a, int64_t b) { return id >= a && id <= b; };
  if (menu == HMENUSOURCE) {
    if (in(1000, 1007) || id == 1009 || id == 1010 || id == 1013 || id == 1015) return s.prun;
    if (id == 1008) return s.brks;
    return untouched;  // 1011, 1012
  }
  if (menu == HMENUVAR) {
    // These two must be tested by the procedure count, not by the load flag; 1063 lies in the gap
    // between the ranges 1056 to 1062 and 1064 to 1073 of the next line.
    if (id == 1201 || id == 1063) return s.procs;
    if (in(1050, 1054) || in(1056, 1062) || in(1064, 1073) || in(1100, 1106)) return s.prun;
    return untouched;  // 1055
  }
  if (menu == HMENUTHD) return s.prun;
  // Both are needed: a watch count of 3 with no program loaded still gives false.
  if (menu == HMENUWCH) return s.prun && s.wtch;
  if (menu == HMENUPRC) return s.procs;
  // Of the tools only 1258, the list of dlls, depends on a loaded program.
  if (menu == HMENUTOOLS) return id == 1258 ? s.prun : untouched;
  return untouched;
}

// All four values are written before the one call of MENU_ENABLE, so no item is set from a mix of
// the old and the new state.
void ApplyState(const TSTATE& s) {
  PRUN = static_cast<uint8_t>(s.prun);
  WTCHCPT = s.wtch;
  PROCNB = s.procs;
  BRKNB = s.brks;
  MENU_ENABLE();
}

void CheckMenus(const TSTATE& s, bool untouched) {
  for (int64_t m : {HMENUSOURCE, HMENUVAR, HMENUWCH, HMENUPRC, HMENUTHD, HMENUTOOLS}) {
    for (const auto& [id, off] : Items(m)) {
      // The map holds "disabled" and Expected answers "enabled", hence the negation. The
      // `untouched` argument is the state that the items without a rule had before MENU_ENABLE
      // ran.
      EXPECT_EQ(!off, Expected(m, id, s, untouched))
          << "menu " << m << " item " << id << " state " << s.prun << s.wtch << s.procs << s.brks;
    }
  }
}

TEST_F(MenusTest, ItemsFollowTheState) {
  // Right after start-up: nothing loaded, everything of a program greyed.
  CheckMenus({0, 0, 0, 0}, true);
  // Runs through all 16 combinations on the same menus without a new start-up, so MENU_ENABLE has
  // to grey items again as well as enable them.
  for (int prun = 0; prun <= 1; prun++)
    for (int wtch = 0; wtch <= 1; wtch++)
      for (int procs = 0; procs <= 1; procs++)
        for (int brks = 0; brks <= 1; brks++) {
          TSTATE s{prun, wtch, procs, brks};
          ApplyState(s);
          CheckMenus(s, true);
        }
}

TEST_F(MenusTest, ItemsNoRuleNamesAreLeftAlone) {
  // Greyed by their owners (the tools popup, the break on value): the
  // enabling of a program leaves them as they are.
  for (int64_t id : {1011, 1012}) SETSTATEMENU(HMENUSOURCE, id, 1);
  SETSTATEMENU(HMENUVAR, 1055, 1);
  for (int64_t id : {1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1259, 1260, 1261})
    SETSTATEMENU(HMENUTOOLS, id, 1);
  for (int prun = 0; prun <= 1; prun++) {
    // The three counts stay at 1 so that only the load flag changes between the two rounds.
    TSTATE s{prun, 1, 1, 1};
    ApplyState(s);
    // The items greyed above must still be greyed, so `untouched` is false here, where
    // ItemsFollowTheState passes true.
    CheckMenus(s, false);
  }
}

TEST_F(MenusTest, WatchedPopupByWatchCount) {
  ApplyState({1, 0, 1, 0});
  for (const auto& [id, off] : Items(HMENUWCH)) EXPECT_TRUE(off) << id;
  ApplyState({1, 1, 1, 0});  // the first watch
  for (const auto& [id, off] : Items(HMENUWCH)) EXPECT_FALSE(off) << id;
  ApplyState({1, 0, 1, 0});  // the last one deleted
  for (const auto& [id, off] : Items(HMENUWCH)) EXPECT_TRUE(off) << id;
  // A watch count without a program greys them.
  ApplyState({0, 3, 1, 0});
  for (const auto& [id, off] : Items(HMENUWCH)) EXPECT_TRUE(off) << id;
}

// ---------------------------------------------------------------------------
// BUT_ENABLE.

// Expected state of 600..610 by run mode: 1 on, 0 off, -1 as it was.
struct TBUTCASE {
  // Value given to RUNTYPE before BUT_ENABLE is called.
  int64_t mode;
  // The index is the gadget id less 600, so state[3] belongs to 603 and state[7] to 607. In the
  // table these are the only two that ever hold -1, and in RTAUTO only 603 does.
  int state[11];
  const char* field0;  // nullptr: not written
};
// clang-format off
const TBUTCASE BUTCASES[] = {
    //          600 601 602 603 604 605 606 607 608 609 610
    {RTSTEP,  {  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1}, "Waiting "},
    {RTRUN,   {  0,  0,  0, -1,  0,  0,  0, -1,  0,  0,  0}, "Running"},
    {RTFREE,  {  0,  0,  0, -1,  0,  0,  0, -1,  0,  0,  0}, "Released"},
    {RTAUTO,  {  0,  0,  0, -1,  0,  0,  0,  0,  0,  0,  0}, "Auto"},
    {RTEND,   {  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0}, "Terminated"},
    {RTNONE,  {  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0}, nullptr},
    {RTCRASH, {  0,  0,  0, -1,  0,  0,  0, -1,  0,  0,  0}, "Run to crash"},
};
// clang-format on

TEST_F(MenusTest, ButtonsAndFieldZeroByRunMode) {
  // RTSTEP gives a bare "Waiting " and RTRUN a bare "Running" because SetUp left STOPCODE and
  // BRKOL[0].type at 0; other values add to these texts, as later tests show.
  for (const TBUTCASE& c : BUTCASES) {
    // "As is" is seen from both prior states.
    for (int before = 0; before <= 1; before++) {
      SCOPED_TRACE("mode " + std::to_string(c.mode) + " before " + std::to_string(before));
      // DISABLEGADGET takes 1 to disable, so `before` is turned round: before 1 leaves the gadgets
      // enabled.
      for (int64_t id = 600; id <= 610; id++) DISABLEGADGET(id, before ? 0 : 1);
      // A marker text that shows whether field 0 was written: RTNONE has to leave it standing, in
      // the field and in its tooltip.
      STATUSBAR_TEXT(0, "unchanged");
      PRUN = 1;
      RUNTYPE = c.mode;
      BUT_ENABLE();
      for (int k = 0; k < 11; k++) {
        // For 603 in RTRUN the table holds -1, so `on` is 0 in the first pass and 1 in the second.
        // A button forced either way would fail one of the two.
        int on = c.state[k] < 0 ? before : c.state[k];
        EXPECT_EQ(ISGADGETDISABLED(600 + k), on ? 0 : 1) << 600 + k;
      }
      EXPECT_EQ(GETSTATUSBARFIELD(332, 0), c.field0 ? c.field0 : "unchanged");
      EXPECT_EQ(GETSTATUSBARTOOLTIP(332, 0), c.field0 ? c.field0 : "unchanged");
    }
  }
}

TEST_F(MenusTest, BreakpointButtonsByLoadAndCount) {
  struct {
    int prun;
    int64_t brknb;
  } const cases[] = {{0, 0}, {1, 0}, {1, 1}, {0, 3}, {1, 10}};
  for (const auto& c : cases) {
    // The mode is varied to show that it has no say here: 618 to 622 follow PRUN alone and 623
    // follows BRKNB alone. In the case {0, 3} the first five are disabled while 623 is enabled.
    for (int64_t mode : {RTSTEP, RTRUN, RTEND, RTNONE}) {
      PRUN = static_cast<uint8_t>(c.prun);
      BRKNB = c.brknb;
      RUNTYPE = mode;
      BUT_ENABLE();
      for (int64_t id = 618; id <= 622; id++) EXPECT_EQ(ISGADGETDISABLED(id), c.prun ? 0 : 1) << id;
      EXPECT_EQ(ISGADGETDISABLED(623), c.brknb ? 0 : 1) << c.brknb;
    }
  }
}

TEST_F(MenusTest, StatusFieldsOfAStop) {
  PRUN = 1;
  RUNTYPE = RTSTEP;
  // The id of thread 0 is expected as the Pid and that of the current thread as the Tid. THREADCUR
  // is 2 so that the two fields cannot be mixed up unnoticed.
  THREAD[0].id = 4242;
  THREAD[2].id = 4250;
  THREADCUR = 2;
  SOURCE[3] = "/home/user/prog/module.bas";
  // The source field is reached in steps: PROCSV 5 leads to PROC[5], whose source 3 leads to
  // SOURCE[3], and only the file name of that path is shown.
  PROC[5].source = 3;
  PROC[5].name = "MYPROC";
  PROCSV = 5;
  FASTTIMER = 1.234567890123;
  // Field 5 is not BUT_ENABLE's to write; the text set here must survive all the calls below.
  STATUSBAR_TEXT(5, "BPM-> kept");
  struct {
    int64_t code;
    const char* text;
  } const stops[] = {{CSSTEP, "Waiting "},
                     {CSHALT, "Waiting Halt by user"},
                     {CSBRK, "Waiting BP perm/tempo"},
                     {CSMULTI, "Waiting multi threads"}};
  for (const auto& s : stops) {
    STOPCODE = s.code;
    BUT_ENABLE();
    EXPECT_EQ(GETSTATUSBARFIELD(332, 0), s.text);
  }
  EXPECT_EQ(GETSTATUSBARFIELD(332, 1), "Pid 4242");
  EXPECT_EQ(GETSTATUSBARFIELD(332, 2), "Tid 4250");
  EXPECT_EQ(GETSTATUSBARFIELD(332, 3), "module.bas");
  EXPECT_EQ(GETSTATUSBARFIELD(332, 4), "MYPROC");
  EXPECT_EQ(GETSTATUSBARFIELD(332, 5), "BPM-> kept");
  // Ten characters counting the point: 1.234567890123 is shown as 1.23456789.
  EXPECT_EQ(GETSTATUSBARFIELD(332, 6), "1.23456789");
  EXPECT_EQ(GETSTATUSBARTOOLTIP(332, 4), "MYPROC");
  // The timer's text: no trailing point, at most ten characters.
  struct {
    double v;
    // The limit counts the digits before the point too, so 123456.7890123 keeps only three
    // decimals. Whole values such as 2 lose the point altogether.
    const char* text;
  } const timers[] = {{0, "0"}, {2, "2"}, {0.5, "0.5"}, {12.25, "12.25"}, {123456.7890123, "123456.789"}};
  for (const auto& t : timers) {
    FASTTIMER = t.v;
    BUT_ENABLE();
    EXPECT_EQ(GETSTATUSBARFIELD(332, 6), t.text) << t.v;
  }
  // RUNSTATE_CLEAR resets only THREAD[0] and the counts and indexes, so these three entries would
  // otherwise stay set for the tests that follow.
  THREAD[2] = TTHREAD{};
  SOURCE[3].clear();
  PROC[5] = TPROC{};
}

TEST_F(MenusTest, RunningTextByOneShotTarget) {
  PRUN = 1;
  RUNTYPE = RTRUN;
  // BRKOL[0] is the one-shot breakpoint, and its type picks the ending of the text. The types 0
  // and 1 stand for those without an ending of their own.
  struct {
    int type;
    const char* text;
  } const cases[] = {{BPCURSOR, "Running to cursor"}, {BPSKIP, "Running skip over"},
                     {BPEOP, "Running to EOP"},       {BPXOP, "Running to XOP"},
                     {0, "Running"},                  {1, "Running"}};
  for (const auto& c : cases) {
    BRKOL[0].type = static_cast<uint8_t>(c.type);
    BUT_ENABLE();
    EXPECT_EQ(GETSTATUSBARFIELD(332, 0), c.text) << c.type;
  }
}

TEST_F(MenusTest, RunToCursorLeavesOnlyHaltAndKill) {
  PRUN = 1;
  // The stop comes first because it enables all of 600 to 610. RTRUN leaves 603 and 607 as they
  // were, so they are enabled at the end only thanks to this call.
  RUNTYPE = RTSTEP;
  BUT_ENABLE();
  RUNTYPE = RTRUN;
  BRKOL[0].type = BPCURSOR;
  BUT_ENABLE();
  EXPECT_EQ(GETSTATUSBARFIELD(332, 0), "Running to cursor");
  // The condition takes in both comparisons: 0, meaning enabled, for 603 and 607, and 1 for the
  // other nine.
  for (int64_t id = 600; id <= 610; id++)
    EXPECT_EQ(ISGADGETDISABLED(id), id == 603 || id == 607 ? 0 : 1) << id;
}

// ---------------------------------------------------------------------------
// Keyboard shortcuts.

struct TKEY {
  // Modifier bits: 1 is Shift, 4 is Ctrl and 8 is Alt, as the labels of 1005, 1001 and 1006 show.
  // They add up, so 5 is Ctrl with Shift.
  int mask;
  // Letters are given by their upper-case code, such as 80 for P. Function keys are X11 key
  // symbols running up from 0xFFBE for F1, so 0xFFBF is F2 and 0xFFC7 is F10.
  int key;
  int64_t id;
};
// The last two function keys are not in the order of their ids: F9 gives 608 and F10 gives 607.
const TKEY LOADEDKEYS[] = {
    {0, 0xFFBF, 600},         {0, 0xFFC0, 601},         {0, 0xFFC1, 602},
    {0, 0xFFC2, 603},         {0, 0xFFC3, 604},         {0, 0xFFC4, 605},
    {0, 0xFFC5, 606},         {0, 0xFFC6, 608},         {0, 0xFFC7, 607},
    {4, 80, 1001},            {4, 67, 1002},            {4, 84, 1003},
    {4, 78, 1004},            {1, 78, 1005},            {8, 78, 1006},
    {4, 68, 1007},            {4, 66, 1008},
};

TEST_F(MenusTest, KeysBoundWhileAProgramIsLoaded) {
  // From start-up: only Ctrl+F and F1.
  EXPECT_EQ(GETKEYBOARDSHORTCUT(HMAIN, 4, 70), 1011);
  EXPECT_EQ(GETKEYBOARDSHORTCUT(HMAIN, 0, 0xFFBE), 1253);
  for (const TKEY& k : LOADEDKEYS) EXPECT_EQ(GETKEYBOARDSHORTCUT(HMAIN, k.mask, k.key), 0) << k.id;

  // The second round shows that the keys can be bound again after they were removed.
  for (int round = 0; round < 2; round++) {
    PRUN = 1;
    SHORTCUT_ENABLE();
    for (const TKEY& k : LOADEDKEYS) EXPECT_EQ(GETKEYBOARDSHORTCUT(HMAIN, k.mask, k.key), k.id) << k.id;
    // Letters without regard to case; another modifier is another key.
    EXPECT_EQ(GETKEYBOARDSHORTCUT(HMAIN, 4, 'p'), 1001);
    EXPECT_EQ(GETKEYBOARDSHORTCUT(HMAIN, 0, 'P'), 0);
    EXPECT_EQ(GETKEYBOARDSHORTCUT(HMAIN, 5, 'N'), 0);
    // A key raises the menu event of its id on the main window.
    ASSERT_EQ(KIT_USER_KEY(HMAIN, 8, 'n'), 1);
    // WINDOWEVENT takes the event off the queue, and EVENTNUMBER and EVENTHWND then describe it,
    // so it has to come first. It also leaves the queue empty for the check at the end.
    ASSERT_EQ(WINDOWEVENT(), KEV_MENU);
    EXPECT_EQ(EVENTNUMBER(), 1006);
    EXPECT_EQ(EVENTHWND(), HMAIN);

    PRUN = 0;
    SHORTCUT_ENABLE();
    for (const TKEY& k : LOADEDKEYS) {
      // The removal is checked three ways: by key, by id, and by pressing the key, which must
      // report 0.
      EXPECT_EQ(GETKEYBOARDSHORTCUT(HMAIN, k.mask, k.key), 0) << k.id;
      EXPECT_EQ(GETSHORTCUTKEY(HMAIN, k.id), 0) << k.id;
      EXPECT_EQ(KIT_USER_KEY(HMAIN, k.mask, k.key), 0) << k.id;
    }
    EXPECT_EQ(GETKEYBOARDSHORTCUT(HMAIN, 4, 'F'), 1011);
    EXPECT_EQ(GETKEYBOARDSHORTCUT(HMAIN, 0, 0xFFBE), 1253);
  }
  // None of the unbound keys pressed above may have queued an event; the one from Alt+N was
  // already taken in each round.
  EXPECT_EQ(WINDOWEVENT(), 0);
}

}  // namespace
