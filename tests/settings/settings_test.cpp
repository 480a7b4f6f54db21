// The settings file (reading, writing, the backup, damaged and hostile
// files) and the settings window (its handlers and what closing applies).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/debugrun.h"
#include "debuginfo/tables.h"
#include "inspect/format.h"
#include "inspect/varfind.h"
#include "kit/kit.h"
#include "tests/ui/uifix.h"
#include "ui/dialogs.h"
#include "ui/mainwin.h"
#include "ui/settings.h"

namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened gives an empty string here, not an error, so the
// tests check existence separately with fs::exists. Binary mode keeps carriage returns as they
// are.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole file and adds no final line end, so a test can leave one out on purpose. The
// stream closes on return, so the text is in place before the next INI_READ.
void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Splits at line feeds only. A final line end gives no extra empty element, "a\nb\n" gives {"a",
// "b"}, so back() is the last written line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> v;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) v.push_back(line);
  return v;
}

// The remembered entries are globals that outlive a test. The bound is inclusive: EXEMAX is the
// last valid index, not the count.
void ClearRemembered() {
  for (int64_t i = 0; i <= EXEMAX; ++i) {
    SAVEXE[i].clear();
    CMDEXE[i].clear();
    for (auto& w : WTCHEXE[i]) w.clear();
    for (auto& b : BRKEXE[i]) b.clear();
  }
}

// Puts the shared settings back to known values. It has to run before UI_START, which reads the
// settings file: done afterwards it would wipe what was read, and left out it would let values of
// an earlier test pass for values from the file.
void ResetSettings() {
  ClearRemembered();
  EXENAME.clear();
  // All bits set: no toolbar button is hidden.
  SETBUTTONS = -1;
  FLAGLOG = 0;
  FLAGTRACE = 0;
  LOGTYP = 0;
  FLAGASCII = 0;
  FLAGVERBOSE = 0;
  AUTOSTEP = 50;
  RESTOREFONTNAME.clear();
  RESTOREFONTSIZE = RESTOREFONTCOLOR = 0;
  RESTOREX = RESTOREY = RESTOREW = RESTOREH = 0;
}

// The text that the writer gives for the settings after the entries.
std::string Singles(int64_t buttons, int log, int trace) {
  // The font and window values are those the writer gives after the start-up in SetUp. The tests
  // compare the whole text, so a changed default or a changed order of keys shows up here.
  return "[FTN]=Courier new\n[FTS]=8\n[FTC]=0\n[LOG]=" + std::to_string(log) +
         "\n[TRC]=" + std::to_string(trace) + "\n[WDX]=10\n[WDY]=10\n[WDW]=1155\n[WDH]=600\n" +
         "[BUT]=" + std::to_string(buttons) + "\n";
}

// Gives each test a new folder for its settings files and a freshly started interface. The
// settings are globals, so they are reset both before and after a test.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/quintrel-settings-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    // Must be set before UI_START, which would otherwise look for the settings file in another
    // folder. The messages are cleared last, so that a test that expects none counts only its own.
    INIDIR = dir;
    ResetSettings();
    UI_START(dir);
    KIT_ASKED_CLEAR();
    KIT_SCRIPT_CLEAR();
  }
  void TearDown() override {
    // With no folder set, INI_FOLDER falls back to the executable's own, so nothing keeps pointing
    // at the folder removed below.
    INIDIR.clear();
    ResetSettings();
    // With an error code, a failed removal does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  std::string Ini() const { return dir + "/quintrel.ini"; }
  std::string Sav() const { return dir + "/quintrelsav.ini"; }
  // An existing file in the folder (only its existence counts).
  std::string Exe(const std::string& name) const {
    std::string p = dir + "/" + name;
    WriteAll(p, "x");
    return p;
  }
  // The start-up again, reading the given file.
  void StartWith(const std::string& text) {
    // Between writing the file and starting up, the globals are cleared. A value found afterwards
    // therefore came from the file and was not left over from the test's own setup.
    WriteAll(Ini(), text);
    ResetSettings();
    UI_START(dir);
    KIT_ASKED_CLEAR();
  }
  // A user's click on a gadget of the settings window, handed on as the
  // dispatcher does.
  void Press(int64_t id) {
    // The click is queued, taken from the queue by WINDOWEVENT, and only then given to the
    // handler. A failed ASSERT leaves this helper but not the calling test.
    KIT_USER_CLICK(id);
    ASSERT_EQ(WINDOWEVENT(), KEV_GADGET) << id;
    ASSERT_EQ(EVENTNUMBER(), id);
    SETTINGS_GADGET(id);
  }
  // Typed text, handed on the same way.
  void Type(int64_t id, const std::string& text) {
    KIT_USER_TEXT(id, text);
    ASSERT_EQ(WINDOWEVENT(), KEV_GADGET) << id;
    ASSERT_EQ(EVENTNUMBER(), id);
    SETTINGS_GADGET(id);
  }
  void CloseWindow() {
    // The close goes through the event queue and the normal dispatch, so what closing applies is
    // tested by the path a user takes.
    KIT_USER_CLOSE(HSETTINGS);
    UI_DRAIN();
  }

  std::string dir;
};

// ---------------------------------------------------------------------------
// Numbers.

TEST(ValInt, Rules) {
  // Leading blanks are skipped and reading stops at the first character that does not fit the
  // base: "&B102" is read as &B10, which is 2, and "0x10" stops after the 0. Values too large wrap
  // to 32 bits with sign: 4294967287 is 2^32 - 9 and gives -9. Without any digit the result is 0.
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"123", 123},        {"  -45", -45},     {"\t7", 7},           {"+8", 8},
      {"12abc", 12},       {"abc", 0},         {"", 0},              {"-", 0},
      {"&H1F", 31},        {"&hff", 255},      {"&O17", 15},         {"&B101", 5},
      {"&B102", 2},        {"&Hz", 0},         {"&Z1", 0},           {"&", 0},
      {"0x10", 0},         {"-9", -9},         {"&HFFFFFFFF", -1},   {"4294967287", -9},
      {"2147483648", -2147483647 - 1},         {"99999999999999999999999", -159383553},
      {" 1 2", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(VALINT(c.text), c.value) << '"' << c.text << '"';
}

// ---------------------------------------------------------------------------
// Writing and reading back.

TEST_F(Settings, WritesTheLinesInOrder) {
  const std::string a = Exe("a"), b = Exe("b");
  SAVEXE[0] = a;
  CMDEXE[0] = "-x 1";
  WTCHEXE[0][0] = "main/V,Integer/0/0";
  WTCHEXE[0][1] = "MYSUB/V,MYTYPE/X,Integer/1/0";
  WTCHEXE[0][3] = "after/the,gap/0/0";  // not written: the gap ends the list
  BRKEXE[0][2] = "demo.bas,12,0,1";     // empty rows are skipped
  BRKEXE[0][10] = "demo.bas,9,3,54";
  SAVEXE[2] = b;                        // an empty row of the list is skipped
  SETBUTTONS = -9;
  FLAGLOG = 1;
  FLAGTRACE = 3;
  INI_WRITE();
  // The whole text is compared, so the order counts too. The second entry has no command line, and
  // no [CMD] line is written for it.
  EXPECT_EQ(ReadAll(Ini()), "[EXE]=" + a +
                                "\n[CMD]=-x 1\n[WTC]=main/V,Integer/0/0\n"
                                "[WTC]=MYSUB/V,MYTYPE/X,Integer/1/0\n"
                                "[BRK]=demo.bas,12,0,1\n[BRK]=demo.bas,9,3,54\n"
                                "[EXE]=" + b + "\n" + Singles(-9, 1, 3));
  // There was no earlier file, so there was nothing to back up.
  EXPECT_FALSE(fs::exists(Sav()));
  EXPECT_TRUE(KIT_ASKED().empty());
}

TEST_F(Settings, TenExecutablesRoundTrip) {
  std::string saved[10], cmd[10], wtc[10][20], brk[10][11];
  for (int i = 0; i < 10; ++i) {
    saved[i] = Exe("prog" + std::to_string(i));
    // Entries 0, 3, 6 and 9 have no command line. Each follows or precedes one that has, so a
    // command line that slipped to a neighbour would be noticed.
    cmd[i] = i % 3 == 0 ? "" : "arg" + std::to_string(i) + " --opt";
    const int nw = i == 0 ? 20 : i;  // entry 0 has all twenty watch lines
    for (int j = 0; j < nw; ++j) wtc[i][j] = "P" + std::to_string(i) + "/W" + std::to_string(j) + ",Integer/0/0";
    // Breakpoint rows start at 1. Entry 1 fills all ten, the others i % 4 of them, without gaps,
    // because gaps would close up on reading and the rows would no longer match.
    for (int k = 1; k <= (i == 1 ? 10 : i % 4); ++k)
      brk[i][k] = "f" + std::to_string(i) + ".bas," + std::to_string(k * 7) + ",0,1";
    SAVEXE[i] = saved[i];
    CMDEXE[i] = cmd[i];
    for (int j = 0; j < 20; ++j) WTCHEXE[i][j] = wtc[i][j];
    for (int k = 0; k <= 10; ++k) BRKEXE[i][k] = brk[i][k];
  }
  // Bits 1 and 3 are clear, so the mask is neither the default nor a plain run of ones.
  SETBUTTONS = 0x7F5;
  FLAGLOG = 1;
  INI_WRITE();
  const std::string first = ReadAll(Ini());

  // This clears the tables, which is why the expected values were also kept in local arrays.
  StartWith(first);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(SAVEXE[i], saved[i]);
    EXPECT_EQ(CMDEXE[i], cmd[i]);
    for (int j = 0; j < 20; ++j) EXPECT_EQ(WTCHEXE[i][j], wtc[i][j]) << j;
    for (int k = 0; k <= 10; ++k) EXPECT_EQ(BRKEXE[i][k], brk[i][k]) << k;
  }
  EXPECT_EQ(SETBUTTONS, 0x7F5);
  EXPECT_EQ(FLAGLOG, 1);
  // The reset left these empty or 0, so the values can only come from the file.
  EXPECT_EQ(RESTOREFONTNAME, "Courier new");
  EXPECT_EQ(RESTOREFONTSIZE, 8);
  EXPECT_EQ(RESTOREX, 10);
  EXPECT_EQ(RESTOREW, 1155);
  EXPECT_EQ(RESTOREH, 600);
  // What was read writes the same file again.
  INI_WRITE();
  EXPECT_EQ(ReadAll(Ini()), first);
  // The file that this write replaced was the one StartWith made from the same text, so the backup
  // equals it as well.
  EXPECT_EQ(ReadAll(Sav()), first);
}

TEST_F(Settings, EmptyBreakpointRowsClosUpWhenRead) {
  const std::string a = Exe("a");
  SAVEXE[0] = a;
  BRKEXE[0][3] = "x.bas,3,0,1";
  BRKEXE[0][7] = "x.bas,7,2,4";
  INI_WRITE();
  // The file holds no row numbers: rows 3 and 7 are read back into rows 1 and 2, in the same
  // order.
  StartWith(ReadAll(Ini()));
  EXPECT_EQ(BRKEXE[0][0], "");
  EXPECT_EQ(BRKEXE[0][1], "x.bas,3,0,1");
  EXPECT_EQ(BRKEXE[0][2], "x.bas,7,2,4");
  EXPECT_EQ(BRKEXE[0][3], "");
}

// ---------------------------------------------------------------------------
// The backup and the safe write.

TEST_F(Settings, EachWriteKeepsThePreviousFileAsTheBackup) {
  SETBUTTONS = -2;
  INI_WRITE();
  const std::string one = ReadAll(Ini());
  EXPECT_FALSE(fs::exists(Sav()));
  SETBUTTONS = -3;
  INI_WRITE();
  const std::string two = ReadAll(Ini());
  EXPECT_EQ(ReadAll(Sav()), one);
  SETBUTTONS = -4;
  INI_WRITE();
  EXPECT_EQ(ReadAll(Sav()), two);  // one generation only
  EXPECT_NE(ReadAll(Ini()).find("[BUT]=-4\n"), std::string::npos);
  // Nothing else is left in the folder.
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    (void)e;
    ++files;
  }
  // The settings file and its backup. No executables were made in this test, so a temporary file
  // left behind would make it three.
  EXPECT_EQ(files, 2);
}

TEST_F(Settings, AFailedWriteLeavesBothFiles) {
  WriteAll(Ini(), "[BUT]=-2\n");
  WriteAll(Sav(), "[BUT]=-3\n");
  // The new file cannot be made where it is written first.
  const std::string temp = Ini() + "." + std::to_string(getpid()) + ".tmp";
  // A directory under the temporary file's name makes opening it for writing fail, even for a user
  // whom file permissions would not stop. The name has to match the one the writer builds, process
  // id included.
  ASSERT_EQ(mkdir(temp.c_str(), 0755), 0);
  SETBUTTONS = -5;
  INI_WRITE();
  EXPECT_EQ(ReadAll(Ini()), "[BUT]=-2\n");
  EXPECT_EQ(ReadAll(Sav()), "[BUT]=-3\n");
  EXPECT_TRUE(KIT_ASKED().empty());
  // Once it can be made, the write goes through.
  ASSERT_EQ(rmdir(temp.c_str()), 0);
  INI_WRITE();
  // The failed attempt did not use up a backup step: the file of before it, -2, is now the backup
  // in place of -3.
  EXPECT_EQ(ReadAll(Sav()), "[BUT]=-2\n");
  EXPECT_NE(ReadAll(Ini()).find("[BUT]=-5\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(temp));
}

TEST_F(Settings, NoFolderNoFileNoMessage) {
  // The writer does not create the folder, it gives up without a message.
  INIDIR = dir + "/missing";
  INI_WRITE();
  EXPECT_FALSE(fs::exists(INIDIR));
  EXPECT_TRUE(KIT_ASKED().empty());
}

TEST_F(Settings, TheDefaultFolderIsTheExecutables) {
  INIDIR.clear();
  EXPECT_EQ(INI_FOLDER(), fs::read_symlink("/proc/self/exe").parent_path().string());
  // Slashes at the end are taken off the folder's name.
  INIDIR = dir + "//";
  EXPECT_EQ(INI_FOLDER(), dir);
}

// ---------------------------------------------------------------------------
// Reading.

TEST_F(Settings, NoFileChangesNothing) {
  // SetUp has already started the interface on the empty folder, so what follows is the state
  // after a start without a file.
  ASSERT_FALSE(fs::exists(Ini()));
  EXPECT_EQ(SETBUTTONS, -1);
  EXPECT_EQ(EXENAME, "");
  for (int64_t id = 600; id <= 610; ++id) EXPECT_EQ(ISGADGETHIDDEN(id), 0) << id;
  EXPECT_EQ(ISGADGETDISABLED(613), 1);
  EXPECT_EQ(GETGADGETTOOLTIP(613), "Restart debugging (exe)");
  EXPECT_TRUE(KIT_ASKED().empty());
}

TEST_F(Settings, RestartButtonNamesTheFirstEntry) {
  const std::string gone = dir + "/gone", a = Exe("a"), b = Exe("b");
  // The first path was never created. Its command, watch and breakpoint lines must go with it and
  // not end up on the entry that takes its place.
  StartWith("[EXE]=" + gone + "\n[CMD]=old\n[WTC]=old/w,Integer/0/0\n[BRK]=old.bas,1,0,1\n" +
            "[EXE]=" + a + "\n[CMD]=new args\n[EXE]=" + b + "\n");
  // The deleted executable is dropped with its lines; the next moves up.
  EXPECT_EQ(SAVEXE[0], a);
  EXPECT_EQ(CMDEXE[0], "new args");
  EXPECT_EQ(WTCHEXE[0][0], "");
  EXPECT_EQ(BRKEXE[0][1], "");
  EXPECT_EQ(SAVEXE[1], b);
  EXPECT_EQ(CMDEXE[1], "");
  EXPECT_EQ(SAVEXE[2], "");
  EXPECT_EQ(EXENAME, a);
  EXPECT_EQ(ISGADGETDISABLED(613), 0);
  EXPECT_EQ(GETGADGETTOOLTIP(613), "Restart " + a);
  EXPECT_EQ(GETGADGETTOOLTIPID(613), 614);
  // The window's command line shows the entry when it is opened.
  SETTINGS_OPEN();
  // The entry shows CMDEXE[0], the command line of the first remembered executable.
  EXPECT_EQ(GETGADGETTEXT(921), "new args");
  EXPECT_EQ(ISWINDOWVISIBLE(HSETTINGS), 1);
}

TEST_F(Settings, AFileWithoutEntriesLeavesTheRestartButton) {
  StartWith("[BUT]=-1\n");
  EXPECT_EQ(EXENAME, "");
  EXPECT_EQ(ISGADGETDISABLED(613), 1);
  EXPECT_EQ(GETGADGETTOOLTIP(613), "Restart debugging (exe)");
}

TEST_F(Settings, SingleKeys) {
  // A window position outside its range becomes 0 and is not cut to the limit: 1080 is kept, 1081
  // gives 0. The width takes even -7. Keys must match exactly, so "[but]" and "[BUT] =" leave the
  // mask alone, while a known key with junk behind it sets 0.
  const struct {
    std::string file;
    int64_t* target;
    int64_t want;
  } cases[] = {
      {"[WDX]=1080", &RESTOREX, 1080}, {"[WDX]=1081", &RESTOREX, 0}, {"[WDX]=-5", &RESTOREX, 0},
      {"[WDX]=&H10", &RESTOREX, 16},   {"[WDY]=800", &RESTOREY, 800}, {"[WDY]=801", &RESTOREY, 0},
      {"[WDY]=-1", &RESTOREY, 0},      {"[WDW]=-7", &RESTOREW, -7},   {"[WDH]=640 ", &RESTOREH, 640},
      {"[FTS]=12", &RESTOREFONTSIZE, 12}, {"[FTC]=&HFF00", &RESTOREFONTCOLOR, 0xFF00},
      {"[BUT]=-9", &SETBUTTONS, -9},   {"[BUT]=&HFFFFFFF7", &SETBUTTONS, -9},
      {"[BUT]=2047", &SETBUTTONS, 2047}, {"[BUT]=junk", &SETBUTTONS, 0},
      {"[but]=5", &SETBUTTONS, -1},    {"[BUT] =5", &SETBUTTONS, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // None of the cases expects this number, so an untouched target cannot pass for one that was
    // read.
    RESTOREX = RESTOREY = RESTOREW = RESTOREH = RESTOREFONTSIZE = RESTOREFONTCOLOR = 123456;
    SETBUTTONS = -1;
    WriteAll(Ini(), c.file + "\n");
    INI_READ();
    EXPECT_EQ(*c.target, c.want);
  }
  WriteAll(Ini(), "[FTN]=Mono  \n[LOG]=1\n[TRC]=3\n");
  INI_READ();
  EXPECT_EQ(RESTOREFONTNAME, "Mono");
  EXPECT_EQ(FLAGLOG, 1);
  EXPECT_EQ(FLAGTRACE, 3);
  // The reader only fills the RESTORE values.
  EXPECT_EQ(FONTNAME, "Courier new");  // the font in use is not changed
  EXPECT_EQ(FONTSIZE, 8);
}

// ---------------------------------------------------------------------------
// The toolbar mask.

TEST_F(Settings, MaskHidesTheButtonsOfItsClearBits) {
  // Bit n stands for button 600 + n, and a clear bit hides it. -9 is all ones but for bit 3, so
  // 603 goes; 1023 has bits 0 to 9 set, so bit 10 is clear and 610 goes. A value that is no number
  // reads as 0 and hides all eleven.
  const struct {
    const char* value;
    std::vector<int64_t> hidden;
  } cases[] = {
      {"-1", {}},
      {"-9", {603}},
      {"0", {600, 601, 602, 603, 604, 605, 606, 607, 608, 609, 610}},
      {"garbage", {600, 601, 602, 603, 604, 605, 606, 607, 608, 609, 610}},
      {"&B11111111110", {600}},
      {"1023", {610}},
      {"-1025", {610}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    StartWith(std::string("[BUT]=") + c.value + "\n");
    for (int64_t id = 600; id <= 610; ++id) {
      bool want = false;
      for (int64_t h : c.hidden) want = want || h == id;
      EXPECT_EQ(ISGADGETHIDDEN(id), want ? 1 : 0) << id;
    }
    // The other toolbar buttons are never hidden.
    for (int64_t id : {611, 612, 613, 615, 616, 617, 618, 623}) EXPECT_EQ(ISGADGETHIDDEN(id), 0) << id;
  }
}

TEST_F(Settings, ToolbarSwitches) {
  SETTINGS_OPEN();
  // Each switch hides and shows its own button.
  for (int64_t n = 0; n <= 10; ++n) {
    SCOPED_TRACE(n);
    Press(928 + n);
    // For n = 3 this is -1 without bit 3, which is -9. The second press sets the bit again and the
    // mask is back at -1.
    EXPECT_EQ(SETBUTTONS, -1 & ~(int64_t{1} << n));
    for (int64_t id = 600; id <= 610; ++id) EXPECT_EQ(ISGADGETHIDDEN(id), id == 600 + n) << id;
    Press(928 + n);
    EXPECT_EQ(SETBUTTONS, -1);
    EXPECT_EQ(ISGADGETHIDDEN(600 + n), 0);
  }
  EXPECT_FALSE(fs::exists(Ini()));  // nothing is written at that moment
  // Once, then the orderly end: the mask goes to the file.
  Press(931);
  EXPECT_EQ(SETBUTTONS, -9);
  // The answer to the question must be ready before the queue is drained. The end of the debugger
  // then arrives as a TCLOSED exception, so the test goes on and can look at the file.
  KIT_SCRIPT_MESSBOX(6);
  KIT_USER_CLOSE(HMAIN);
  EXPECT_THROW(UI_DRAIN(), TCLOSED);
  EXPECT_EQ(Lines(ReadAll(Ini())).back(), "[BUT]=-9");
  // And at the next start-up button 603 is hidden.
  StartWith(ReadAll(Ini()));
  EXPECT_EQ(ISGADGETHIDDEN(603), 1);
  EXPECT_EQ(ISGADGETHIDDEN(602), 0);
}

// ---------------------------------------------------------------------------
// Damaged and hostile files.

TEST_F(Settings, HostileFiles) {
  const std::string a = Exe("a"), b = Exe("b");
  // Both files exist, so these entries are not refused merely because the test forgot to make
  // them.
  const std::string nl = Exe("x\ny"), cr = Exe("p\rq");
  std::string eleven;
  // One entry more than the list holds. Below, 25 watch lines meet 20 places and 15 breakpoint
  // lines meet 10.
  for (int i = 0; i < 11; ++i) eleven += "[EXE]=" + Exe("e" + std::to_string(i)) + "\n[CMD]=c" + std::to_string(i) + "\n[WTC]=w" + std::to_string(i) + "\n";
  std::string manyw = "[EXE]=" + a + "\n", manyb = "[EXE]=" + a + "\n";
  for (int j = 0; j < 25; ++j) manyw += "[WTC]=w" + std::to_string(j) + "\n";
  for (int k = 0; k < 15; ++k) manyb += "[BRK]=b" + std::to_string(k) + "\n";
  const struct {
    std::string name;
    std::string file;
    std::vector<std::string> exe;  // SAVEXE from row 0
    // Watches are checked from row 0 and breakpoints from row 1, where each list begins. In the
    // case with a zero byte, the explicit length of 7 keeps that byte in the string.
    std::string cmd0, wtc0, brk1;
  } cases[] = {
      {"lines before the first entry", "[CMD]=early\n[WTC]=w/x,Integer/0/0\n[BRK]=f,1,0,1\n[EXE]=" + a + "\n",
       {a}, "", "", ""},
      {"lines after a dropped entry", "[EXE]=" + a + "\n[EXE]=" + dir + "/gone\n[CMD]=late\n[WTC]=late\n[BRK]=late\n",
       {a}, "", "", ""},
      {"eleven entries", eleven,
       {dir + "/e0", dir + "/e1", dir + "/e2", dir + "/e3", dir + "/e4", dir + "/e5", dir + "/e6", dir + "/e7", dir + "/e8", dir + "/e9"},
       "c0", "w0", ""},
      {"twenty-five watch lines", manyw, {a}, "", "w0", ""},
      {"fifteen breakpoint lines", manyb, {a}, "", "", "b0"},
      {"CR-LF line ends", "[EXE]=" + a + "\r\n[CMD]=go  \r\n[WTC]=w/x,Integer/0/0\r\n[BRK]=f,1,0,1\r\n[EXE]=" + b + "\r\n",
       {a, b}, "go", "w/x,Integer/0/0", "f,1,0,1"},
      {"a path split by a line break", "[EXE]=" + nl + "\n[EXE]=" + a + "\n", {a}, "", "", ""},
      {"a path holding a carriage return", "[EXE]=" + cr + "\n[CMD]=c\n[EXE]=" + b + "\n", {b}, "", "", ""},
      {"carriage returns inside values", "[EXE]=" + a + "\n[CMD]=one\rtwo\n[WTC]=w\r[BUT]=0\n[BRK]=b\rx\n[BRK]=ok\n",
       {a}, "onetwo", "", "ok"},
      {"an empty path", "[EXE]=\n[CMD]=c\n[EXE]=" + a + "\n", {a}, "", "", ""},
      {"short, empty and odd lines", "\n[EX\n[EXE]\n" + std::string("[EXE]=\0", 7) + a + "\n[exe]=" + b + "\n" + std::string(3, '\0') + "\n[EXE]=" + b + "\n",
       {b}, "", "", ""},
      {"a very long line", "[CMD]=" + std::string(1 << 20, 'z') + "\n[EXE]=" + a + "\n[WTC]=" + std::string(1 << 20, 'w') + "\n",
       {a}, "", std::string(1 << 20, 'w'), ""},
      {"no final line end", "[EXE]=" + a + "\n[CMD]=last", {a}, "last", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a mask of -1, so a "[BUT]=0" hidden behind a carriage return would be
    // seen if it took effect.
    ResetSettings();
    WriteAll(Ini(), c.file);
    INI_READ();
    // The rows behind the expected ones are checked too: they must be empty.
    for (int64_t i = 0; i <= EXEMAX; ++i)
      EXPECT_EQ(SAVEXE[i], i < static_cast<int64_t>(c.exe.size()) ? c.exe[i] : "") << i;
    EXPECT_EQ(CMDEXE[0], c.cmd0);
    EXPECT_EQ(WTCHEXE[0][0], c.wtc0);
    EXPECT_EQ(BRKEXE[0][1], c.brk1);
    EXPECT_EQ(BRKEXE[0][0], "");
    EXPECT_EQ(SETBUTTONS, -1);
    EXPECT_EQ(EXENAME, SAVEXE[0]);
  }
  // The tables' ends hold the last lines that fit.
  WriteAll(Ini(), eleven);
  INI_READ();
  EXPECT_EQ(CMDEXE[9], "c9");  // not the eleventh's
  // There is no reset between these reads. The file before left "w1" in the second entry's first
  // watch row, so finding it empty shows that reading clears the old entries first.
  WriteAll(Ini(), manyw);
  INI_READ();
  EXPECT_EQ(WTCHEXE[0][19], "w19");
  EXPECT_EQ(WTCHEXE[1][0], "");
  WriteAll(Ini(), manyb);
  INI_READ();
  // The lines b0 to b9 fill rows 1 to 10, and b10 to b14 are dropped without running into the next
  // entry.
  EXPECT_EQ(BRKEXE[0][10], "b9");
  EXPECT_EQ(BRKEXE[1][0], "");
  EXPECT_TRUE(KIT_ASKED().empty());
}

TEST_F(Settings, SomethingNotAFileIsNotRead) {
  // Opening a pipe for reading waits for a writer, so the type has to be checked before the open
  // or this test would hang.
  ASSERT_EQ(mkfifo(Ini().c_str(), 0600), 0);  // would block a reader
  INI_READ();
  EXPECT_EQ(SETBUTTONS, -1);
  fs::remove(Ini());
  ASSERT_EQ(mkdir(Ini().c_str(), 0755), 0);
  INI_READ();
  EXPECT_EQ(SETBUTTONS, -1);
}

TEST_F(Settings, LineBreaksNeverReachTheFile) {
  const std::string a = Exe("a"), b = Exe("b");
  // Written as it stands, this would add two lines to the file: one that hides all the buttons and
  // one that adds an executable.
  const std::string inject = "\n[BUT]=0\n[EXE]=" + b;
  SAVEXE[0] = a;
  // In a command line only the line breaks are taken out. The rest stays on the one [CMD] line,
  // where "[BUT]=0" is plain text.
  CMDEXE[0] = "run" + inject + "\r";
  WTCHEXE[0][0] = "main/V,Integer/0/0";
  // A watch with a line break is left out as a whole, but unlike an empty row it does not end the
  // list: row 2 is still written.
  WTCHEXE[0][1] = "bad" + inject;
  WTCHEXE[0][2] = "main/W,Integer/0/0";
  BRKEXE[0][1] = "f.bas,1,0,1\r[BUT]=0";
  BRKEXE[0][2] = "f.bas,2,0,1";
  // Its command line goes with it, so "lost" must not appear under the neighbouring entries.
  SAVEXE[1] = a + inject;  // a path with a line break is refused
  CMDEXE[1] = "lost";
  SAVEXE[2] = b;
  INI_WRITE();
  const std::string text = ReadAll(Ini());
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text, "[EXE]=" + a + "\n[CMD]=run[BUT]=0[EXE]=" + b +
                      "\n[WTC]=main/V,Integer/0/0\n[WTC]=main/W,Integer/0/0\n"
                      "[BRK]=f.bas,2,0,1\n[EXE]=" + b + "\n" + Singles(-1, 0, 0));
  // Reading the result back shows the same from the other side: the mask is untouched and there
  // are just the two real executables.
  StartWith(text);
  EXPECT_EQ(SETBUTTONS, -1);
  EXPECT_EQ(SAVEXE[0], a);
  EXPECT_EQ(SAVEXE[1], b);
  EXPECT_EQ(SAVEXE[2], "");
}

// ---------------------------------------------------------------------------
// The settings window.

TEST_F(Settings, LogOptions) {
  SETTINGS_OPEN();
  // The option that matches LOGTYP 0 is the one selected at first.
  EXPECT_EQ(GETGADGETSTATE(911), 1);
  Press(912);
  EXPECT_EQ(LOGTYP, 1);
  EXPECT_EQ(ISWINDOWVISIBLE(HLOGBX), 0);
  Press(913);
  EXPECT_EQ(LOGTYP, 2);
  EXPECT_EQ(ISWINDOWVISIBLE(HLOGBX), 1);
  Press(911);
  EXPECT_EQ(LOGTYP, 0);
  EXPECT_EQ(ISWINDOWVISIBLE(HLOGBX), 1);  // only hidden by its own close
  EXPECT_EQ(FLAGLOG, 0);                  // a separate value
  EXPECT_TRUE(KIT_ASKED().empty());
}

TEST_F(Settings, CheckBoxes) {
  SETTINGS_OPEN();
  Press(916);
  EXPECT_EQ(FLAGASCII, 1);
  Press(916);
  EXPECT_EQ(FLAGASCII, 0);
  EXPECT_TRUE(KIT_ASKED().empty());
  // Verbose mode rewrites the variables tree.
  VRB[1].name = "X";
  VRB[1].type = 9;
  VRB[1].storage = SKSHARED;
  VRRNB = 1;
  VRR[1] = TVRR{};
  VRR[1].decl = 1;
  VRR[1].treeitem = ADDTREEVIEWITEM(507, "Not yet filled", 0, 0, -1, 0);
  Press(917);
  EXPECT_EQ(FLAGVERBOSE, 1);
  // Only the start of the verbose part is compared, not what follows the size.
  EXPECT_NE(GETTEXTTREEVIEW(507, VRR[1].treeitem).find("[sz 8 / "), std::string::npos)
      << GETTEXTTREEVIEW(507, VRR[1].treeitem);
  Press(917);
  EXPECT_EQ(FLAGVERBOSE, 0);
  EXPECT_EQ(GETTEXTTREEVIEW(507, VRR[1].treeitem), "X <Shared / Integer> No valid value");
  // The tables are shared with the other tests, so the made-up row is taken out again.
  VRRNB = 0;
  VRB[1] = TVRB{};
  EXPECT_TRUE(KIT_ASKED().empty());
  // The tracing switches have no action: the fallback message.
  for (int64_t id : {914, 915}) {
    KIT_ASKED_CLEAR();
    Press(id);
    ASSERT_EQ(KIT_ASKED().size(), 1u);
    EXPECT_EQ(KIT_ASKED()[0].title, "Gadget/menu/button feature not implemented");
    EXPECT_EQ(KIT_ASKED()[0].text, "sorry option=" + std::to_string(id));
  }
  EXPECT_EQ(FLAGTRACE, 0);
  // The entries and "Keep cmdl" wait for the close.
  KIT_ASKED_CLEAR();
  // 919 is the delay, 921 the command line and 922 the "Keep cmdl" box. Their events reach the
  // handler but change no setting yet.
  Type(919, "300");
  Type(921, "typed");
  Press(922);
  EXPECT_EQ(AUTOSTEP, 50);
  EXPECT_EQ(CMDEXE[0], "");
  EXPECT_TRUE(KIT_ASKED().empty());
}

TEST_F(Settings, ClosingAppliesTheDelay) {
  // The text is read by the rules of VALINT and then held to 50..10000, both ends included.
  // 4294967346 is 2^32 + 50, wraps to 50 and passes without a message; "abc" reads as 0 and is too
  // small.
  const struct {
    const char* text;
    int64_t want;
    const char* message;  // nullptr: none
  } cases[] = {
      {"20", 50, "Too small, reset to 50"},      {"abc", 50, "Too small, reset to 50"},
      {"", 50, "Too small, reset to 50"},        {"-100", 50, "Too small, reset to 50"},
      {"49", 50, "Too small, reset to 50"},      {"50", 50, nullptr},
      {"10000", 10000, nullptr},                 {"10001", 10000, "Too big, reset to 10000"},
      {"20000", 10000, "Too big, reset to 10000"}, {"4294967346", 50, nullptr},
      {" 250ms", 250, nullptr},                  {"&H64", 100, nullptr},
  };
  SETTINGS_OPEN();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    KIT_ASKED_CLEAR();
    // The text is set without an event, since closing reads the entry itself.
    SETGADGETTEXT(919, c.text);
    CloseWindow();
    EXPECT_EQ(ISWINDOWVISIBLE(HSETTINGS), 0);
    EXPECT_EQ(AUTOSTEP, c.want);
    if (c.message) {
      ASSERT_EQ(KIT_ASKED().size(), 1u);
      EXPECT_EQ(KIT_ASKED()[0].title, "Delay for autostepping");
      EXPECT_EQ(KIT_ASKED()[0].text, c.message);
      EXPECT_EQ(KIT_ASKED()[0].style, 0);
      // The entry is rewritten only when the value was corrected. An accepted text such as "&H64"
      // stays as typed.
      EXPECT_EQ(GETGADGETTEXT(919), std::to_string(c.want));
    } else {
      EXPECT_TRUE(KIT_ASKED().empty());
      EXPECT_EQ(GETGADGETTEXT(919), c.text);
    }
    // Opened again for the next case, whose close needs an open window.
    SETTINGS_OPEN();
  }
}

TEST_F(Settings, ClosingTwiceAppliesTwice) {
  CMDEXE[0] = "old";
  SETTINGS_OPEN();
  EXPECT_EQ(GETGADGETTEXT(921), "old");
  // Without "Keep cmdl" the typed line is not kept.
  Type(921, "not kept");
  Type(919, "20");
  CloseWindow();
  EXPECT_EQ(CMDEXE[0], "old");
  EXPECT_EQ(AUTOSTEP, 50);
  // From the delay of 20. Dropping the typed command line gives no message.
  EXPECT_EQ(KIT_ASKED().size(), 1u);
  // Second opening: the entry shows the kept line again, the delay its
  // corrected value; closing again applies again, silently now.
  SETTINGS_OPEN();
  EXPECT_EQ(GETGADGETTEXT(921), "old");
  EXPECT_EQ(GETGADGETTEXT(919), "50");
  KIT_ASKED_CLEAR();
  CloseWindow();
  EXPECT_EQ(AUTOSTEP, 50);
  EXPECT_TRUE(KIT_ASKED().empty());
  // With "Keep cmdl": the line is kept, without line breaks, and the box
  // is cleared for the next time.
  SETTINGS_OPEN();
  // The line break is removed when the line is kept, so the text cannot become a line of its own
  // in the file.
  Type(921, "new\n[BUT]=0");
  Press(922);
  Type(919, "700");
  CloseWindow();
  EXPECT_EQ(CMDEXE[0], "new[BUT]=0");
  EXPECT_EQ(GETGADGETSTATE(922), 0);
  EXPECT_EQ(AUTOSTEP, 700);
  SETTINGS_OPEN();
  // The box was cleared by the last close and is not pressed again, so this text is dropped. The
  // delay entry still shows 700, which is applied once more.
  Type(921, "ignored");
  CloseWindow();
  EXPECT_EQ(CMDEXE[0], "new[BUT]=0");
  EXPECT_EQ(AUTOSTEP, 700);
  // The kept line goes to the file with the next write.
  SAVEXE[0] = Exe("a");
  INI_WRITE();
  EXPECT_EQ(Lines(ReadAll(Ini()))[1], "[CMD]=new[BUT]=0");
}

}  // namespace
