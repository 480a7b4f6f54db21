// The life of a debugging run: launch from the command line, the program's
// end, restart, a new launch over a running program, the end of the
// debugger, the remembered executables, the reset and the fatal path.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "control/breaks.h"
#include "elfwriter.h"
#include "runfix.h"
#include "ui/srcload.h"

namespace {

bool Asked(const std::string& title, const std::string& text) {
  for (const auto& a : KIT_ASKED())
    if (a.title == title && a.text == text) return true;
  return false;
}

std::string OWNDIR() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string p(buf, static_cast<size_t>(n > 0 ? n : 0));
  return p.substr(0, p.rfind('/'));
}

// Whether the process is killed: a zombie or gone, within two seconds.
bool KILLED(int32_t pid) {
  for (int i = 0; i < 2000; ++i) {
    std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
    std::string f1, f2;
    char state = 0;
    st >> f1 >> f2 >> state;
    if (!st || state == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Runs a program with its arguments, no shell; its exit status.
int RUN(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int st = 0;
  if (pid < 0 || waitpid(pid, &st, 0) != pid) return -1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

void COPY(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  out.close();
  chmod(to.c_str(), 0755);
}

}  // namespace

TEST(Lifecycle, TheFirstArgumentIsCheckedBeforeAnythingStarts) {
  const std::string dir = OWNDIR();
  const std::string text = dir + "/qrun_text.txt", elf32 = dir + "/qrun_elf32";
  std::ofstream(text) << "not a program\n";
  {
    std::ofstream f(elf32, std::ios::binary);
    f << std::string("\x7F" "ELF\x01\x01\x01", 7) << std::string(57, '\0');
  }
  const struct {
    std::string arg, title, message;
  } refused[] = {
      {"qrun_missing", "File as parameter", "File =" + dir + "/qrun_missing doesn't exist"},
      {text, "Quintrel 64bit", "can not be used for debugging 32bit exe..."},
      {elf32, "Quintrel 64bit", "can not be used for debugging 32bit exe..."},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.arg);
    TSESSION s;
    KIT_ASKED_CLEAR();
    s.Launch(c.arg);
    EXPECT_TRUE(Asked(c.title, c.message));
    EXPECT_FALSE(RUNALIVE);
    EXPECT_FALSE(ISTIMER(HMAIN, POLLTIMER));
    EXPECT_EQ(SAVEXE[0], "");
  }
  // A name without "/" is taken from the debugger's own directory, and the
  // rest of the line is kept as the executable's command line.
  COPY(SAMPLE("01_scalars"), dir + "/qrun_sample");
  TSESSION s;
  CMDARGS = {"qrun_sample", "a", "b"};
  EXTERNAL_LAUNCH();
  EXPECT_EQ(EXENAME, dir + "/qrun_sample");
  EXPECT_EQ(CMDEXE[0], "a b");
  ASSERT_TRUE(s.Stop());
  EXPECT_EQ(s.Proc(), "main");
  std::remove(text.c_str());
  std::remove(elf32.c_str());
}

TEST(Lifecycle, TheEndOfAProgramAndARestartOfTheSameExecutable) {
  TSESSION s;
  s.Launch(SAMPLE("02_procs"));
  ASSERT_TRUE(s.Stop());
  const int64_t docs = SOURCEPTR[0];
  ASSERT_NE(docs, 0);  // the source's document
  ASSERT_TRUE(s.Do(RUN_STEP));
  // The program ends by itself: the message, the run mode, the timer.
  KIT_ASKED_CLEAR();
  AFTERKILLED = 3;  // left from an earlier request: the end resets it
  RUN_XOP();
  ASSERT_TRUE(s.Until(TSESSION::Ended));
  EXPECT_TRUE(Asked("", "END OF DEBUGGED PROCESS afterkilled code=-1"));
  EXPECT_EQ(AFTERKILLED.load(), -1);
  EXPECT_EQ(RUNTYPE.load(), RTEND);
  EXPECT_EQ(PRUN.load(), 0);
  EXPECT_FALSE(ISTIMER(HMAIN, POLLTIMER));
  EXPECT_FALSE(RUN_ALLOWED());
  // The same unchanged executable again: its source documents are kept.
  const int32_t old = PID.load();
  RESTART(0);
  EXPECT_TRUE(RUNALIVE);
  ASSERT_TRUE(s.Stop());
  EXPECT_NE(PID.load(), old);
  EXPECT_EQ(s.Here(), (TSEEN{47, "main", 1}));
  EXPECT_EQ(SOURCEPTR[0], docs);
  // Rebuilt meanwhile: a new run loads them anew.
  KIT_SCRIPT_MESSBOX(6);
  AFTERKILLED = -1;
  KILL_PROCESS("x");
  ASSERT_TRUE(s.Until(TSESSION::Ended));
  struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
  utimensat(AT_FDCWD, EXENAME.c_str(), times, 0);
  RESTART(0);
  EXPECT_EQ(FLAGRESTART, -1);
  ASSERT_TRUE(s.Stop());
  EXPECT_EQ(s.Here(), (TSEEN{47, "main", 1}));
  EXPECT_NE(SOURCEPTR[0], 0);
  EXPECT_NE(SOURCEPTR[0], docs);
  // The previous load's documents are given back once the new ones show:
  // none is left behind, none is shown after it was freed.
  EXPECT_EQ(SV_DOCREFS(docs), 0);
  EXPECT_NE(SV_DOCREFS(SCI_SEND(HSCINT, SCI_GETDOCPOINTER, 0, 0)), 0);
}

TEST(Lifecycle, ALaunchOverARunningProgramEndsItFirst) {
  TSESSION t;
  SAVEXE[0] = SAMPLE("10_recursion");
  SAVEXE[1] = SAMPLE("02_procs");
  RESTART(1);
  ASSERT_TRUE(t.Stop());
  EXPECT_EQ(EXENAME, SAMPLE("02_procs"));
  EXPECT_EQ(SAVEXE[0], SAMPLE("02_procs"));
  EXPECT_EQ(SAVEXE[1], SAMPLE("10_recursion"));
  const int32_t old = PID.load();
  // Refused: nothing changes.
  KIT_ASKED_CLEAR();
  KIT_SCRIPT_MESSBOX(7);
  RESTART(1);
  EXPECT_TRUE(Asked("Kill current running Program ?",
                    "Trying to launch but debuggee still running\n\nUSE CARREFULLY SYSTEM CAN BECOME "
                    "UNSTABLE, LOSS OF DATA, MEMORY LEAK\nTry to close your program first"));
  EXPECT_EQ(AFTERKILLED.load(), -1);
  EXPECT_TRUE(TSESSION::Waiting());
  // Accepted: the program is killed; the new run starts from its end only.
  KIT_SCRIPT_MESSBOX(6);
  RESTART(1);
  EXPECT_EQ(AFTERKILLED.load(), 1);
  EXPECT_EQ(PID.load(), old);
  ASSERT_TRUE(t.Until([&] { return PID.load() != old && TSESSION::Waiting(); }));
  EXPECT_TRUE(Asked("", "END OF DEBUGGED PROCESS afterkilled code=1"));
  EXPECT_EQ(kill(old, 0), -1);  // reaped before the new one started
  EXPECT_EQ(EXENAME, SAMPLE("10_recursion"));
  EXPECT_EQ(t.Proc(), "main");
  EXPECT_EQ(AFTERKILLED.load(), -1);
}

TEST(Lifecycle, ClosingTheDebuggerWithAProgramUnderControl) {
  TSESSION s;
  s.Launch(SAMPLE("02_procs"));
  ASSERT_TRUE(s.Stop());
  // No: the program and the debugger stay; the program's end is followed by
  // nothing.
  KIT_ASKED_CLEAR();
  KIT_SCRIPT_MESSBOX(7);
  CLOSES_DEBUGGER();
  EXPECT_TRUE(Asked("Kill current running Program ?",
                    "Closing debugger\n\nUSE CARREFULLY SYSTEM CAN BECOME UNSTABLE, LOSS OF DATA, "
                    "MEMORY LEAK\nTry to close your program first"));
  EXPECT_EQ(AFTERKILLED.load(), -1);
  EXPECT_TRUE(TSESSION::Waiting());
  // Yes: killed, then the orderly end with status 0.
  KIT_SCRIPT_MESSBOX(6);
  int status = -1;
  try {
    CLOSES_DEBUGGER();
  } catch (const TCLOSED& c) {
    status = c.status;
  }
  EXPECT_EQ(status, 0);
  KIT_SCRIPT_CLEAR();
  AFTERKILLED = -1;  // the end would have been the process's end
  ASSERT_TRUE(s.Until([] { return !RUNALIVE; }));
  // Without a program: asked, then the end.
  KIT_ASKED_CLEAR();
  KIT_SCRIPT_MESSBOX(6);
  status = -1;
  try {
    CLOSES_DEBUGGER();
  } catch (const TCLOSED& c) {
    status = c.status;
  }
  EXPECT_TRUE(Asked("Quit Quintrel", "Are you sure ?"));
  EXPECT_EQ(status, 0);
}

TEST(Lifecycle, TheFatalPathEndsTheTracedProgramAndFails) {
  TSESSION s;
  s.Launch(SAMPLE("02_procs"));
  ASSERT_TRUE(s.Stop());
  KIT_ASKED_CLEAR();
  int status = 0;
  try {
    HARD_CLOSING("Max number of sub/func reached");
  } catch (const TCLOSED& c) {
    status = c.status;
  }
  EXPECT_NE(status, 0);
  ASSERT_FALSE(KIT_ASKED().empty());
  EXPECT_EQ(KIT_ASKED()[0].title, "Need to close Quintrel");
  EXPECT_EQ(KIT_ASKED()[0].text,
            "Sorry an unrecoverable problem occurs :\rMax number of sub/func reached\r\rReport to dev please");
  EXPECT_FALSE(ISWINDOW(HMAIN));
  // The program went with it (its debug thread, still parked, would have
  // gone with the process).
  EXPECT_TRUE(KILLED(PID.load()));
  EXEC_ORDER(KPT_EXIT);
  ASSERT_TRUE(s.Until([] { return !RUNALIVE; }));
  EXPECT_EQ(DEBUGDATA.load(), 9);
}

TEST(Lifecycle, AFatalStopWhileLoadingEndsTheProgramToo) {
  // A sample whose records name more sources than the table holds.
  qtestelf::Stabs recs;
  recs.Unit();
  for (int i = 0; i <= SRCMAX + 1; ++i) recs.File("/s/f" + std::to_string(i) + ".bas");
  const std::string dir = testing::TempDir() + "quintrel-fatal-" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  const std::string dat = dir + "/dat", str = dir + "/str", exe = dir + "/01_scalars";
  std::ofstream(dat, std::ios::binary) << recs.dat;
  std::ofstream(str, std::ios::binary) << recs.str;
  ASSERT_EQ(RUN({"objcopy", "--update-section", ".dbgdat=" + dat, "--update-section", ".dbgstr=" + str,
                 SAMPLE("01_scalars"), exe}),
            0);

  TSESSION s;
  s.Launch(exe);
  int status = 0;
  try {
    s.Stop();
  } catch (const TCLOSED& c) {
    status = c.status;
  }
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(Asked("Need to close Quintrel",
                    "Sorry an unrecoverable problem occurs :\rStoring SOURCE limit reached 1000\r\rReport to dev please"));
  EXPECT_TRUE(KILLED(PID.load()));
  // The debug thread, still at the first stop, would have gone with the
  // process; here it is let go to find the program ended.
  FIRSTSTOP_RELEASE();
  ASSERT_TRUE(s.Until([] { return !RUNALIVE; }));
  for (const std::string& f : {dat, str, exe}) unlink(f.c_str());
  rmdir(dir.c_str());
}

TEST(Lifecycle, TheRememberedExecutables) {
  TSESSION s;
  for (int i = 0; i <= EXEMAX; ++i) {
    SAVEXE[i] = "/p/" + std::to_string(i);
    CMDEXE[i] = "c" + std::to_string(i);
    WTCHEXE[i][0] = "w" + std::to_string(i);
    BRKEXE[i][1] = "b" + std::to_string(i);
  }
  // Entry 3 comes first; 0, 1, 2 move down one place; 4..9 stay.
  EXE_SAV("/p/3", "");
  const char* order[] = {"3", "0", "1", "2", "4", "5", "6", "7", "8", "9"};
  for (int i = 0; i <= EXEMAX; ++i) {
    EXPECT_EQ(SAVEXE[i], std::string("/p/") + order[i]);
    EXPECT_EQ(CMDEXE[i], std::string("c") + order[i]);
    EXPECT_EQ(WTCHEXE[i][0], std::string("w") + order[i]);
    EXPECT_EQ(BRKEXE[i][1], std::string("b") + order[i]);
  }
  EXPECT_EQ(GETGADGETTOOLTIP(613), "/p/3");
  EXPECT_EQ(ISGADGETDISABLED(613), 0);
  // A new one into the full list: the last entry drops out and leaves the
  // new one neither its command line nor its watches and breakpoints.
  EXE_SAV("/p/new", "");
  EXPECT_EQ(SAVEXE[0], "/p/new");
  EXPECT_EQ(CMDEXE[0], "");
  EXPECT_EQ(WTCHEXE[0][0], "");
  EXPECT_EQ(BRKEXE[0][1], "");
  EXPECT_EQ(SAVEXE[1], "/p/3");
  EXPECT_EQ(SAVEXE[9], "/p/8");
  EXE_SAV("/p/new", "args");
  EXPECT_EQ(CMDEXE[0], "args");
  // An entry restarted with its own command line, as the remembered list's
  // items do: each entry keeps its own.
  EXE_SAV(SAVEXE[2], CMDEXE[2]);
  EXPECT_EQ(SAVEXE[0], "/p/0");
  EXPECT_EQ(CMDEXE[0], "c0");
  EXPECT_EQ(SAVEXE[1], "/p/new");
  EXPECT_EQ(CMDEXE[1], "args");
  EXPECT_EQ(SAVEXE[2], "/p/3");
  EXPECT_EQ(CMDEXE[2], "c3");
  for (int i = 0; i <= EXEMAX; ++i) {
    SAVEXE[i].clear();
    CMDEXE[i].clear();
    WTCHEXE[i][0].clear();
    BRKEXE[i][1].clear();
  }
}

TEST(Lifecycle, TheResetTwiceIsTheResetOnce) {
  TSESSION s;
  s.Launch(SAMPLE("10_recursion"));
  ASSERT_TRUE(s.Stop());
  ASSERT_TRUE(s.Do(RUN_STEP));
  s.End();
  auto state = [] {
    return std::vector<int64_t>{PRUN.load(), RUNTYPE.load(), STOPCODE.load(), FIRSTTIME.load(),
                                SOURCENB, LINENB, PROCNB, PROCRNB, VRRNB, THREADNB.load(),
                                BRKNB, BRKOL[0].type, PROCR[1].firstvrr, COUNTGADGETITEMS(501),
                                COUNTTREEVIEWITEMS(507), COUNTTREEVIEWITEMS(509), SRCDISPLAYED,
                                LINECUR, THREADNEWID.load(), FLAGHALT.load(), BRK_ARMED_COUNT()};
  };
  REINIT();
  const auto once = state();
  REINIT();
  EXPECT_EQ(state(), once);
  EXPECT_EQ(once[0], 0);
  EXPECT_EQ(once[1], RTNONE);
  EXPECT_EQ(once[4], -1);
  EXPECT_EQ(once[9], -1);
  EXPECT_EQ(once[13], 0);
}

// A program that cannot be started ends its run like any end, after a
// message that says why; a new run can start.
TEST(Lifecycle, AProgramThatCannotStartEndsItsRun) {
  const std::string dir = OWNDIR(), path = dir + "/qrun_noexec";
  COPY(SAMPLE("01_scalars"), path);
  chmod(path.c_str(), 0644);
  TSESSION s;
  KIT_ASKED_CLEAR();
  s.Launch(path);
  ASSERT_TRUE(RUNALIVE);
  ASSERT_TRUE(s.Until([] { return !RUNALIVE; }));
  EXPECT_EQ(RUNTYPE.load(), RTEND);
  EXPECT_TRUE(Asked("Debuggee not running", "Debuggee not started, " + path + " : Permission denied"));
  EXPECT_TRUE(Asked("", "END OF DEBUGGED PROCESS afterkilled code=-1"));
  EXPECT_FALSE(ISTIMER(HMAIN, POLLTIMER));
  chmod(path.c_str(), 0755);
  RESTART(0);
  ASSERT_TRUE(s.Stop());
  EXPECT_EQ(s.Proc(), "main");
  s.End();
  std::remove(path.c_str());
}
