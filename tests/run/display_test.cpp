// The real executable on the samples, on a display of its own: it starts a
// program under its control, stops it at its first line with that line
// highlighted in the source view, and asks before closing with the program
// still there.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "samples.h"

// After the others: its macros would clash with theirs.
#include "xwin.h"
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {


// A child process of `parent` (0 none), with its state letter and tracer.
struct TCHILD {
  pid_t pid = 0;
  char state = 0;
  pid_t tracer = 0;
};
TCHILD CHILD_OF(pid_t parent) {
  TCHILD c;
  DIR* d = opendir("/proc");
  if (!d) return c;
  while (const dirent* e = readdir(d)) {
    const pid_t p = static_cast<pid_t>(std::atoi(e->d_name));
    if (p <= 0) continue;
    std::ifstream st("/proc/" + std::to_string(p) + "/stat");
    std::string line;
    std::getline(st, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 4 >= line.size()) continue;
    char state = line[close + 2];
    const pid_t ppid = static_cast<pid_t>(std::atoi(line.c_str() + close + 4));
    if (ppid != parent) continue;
    c.pid = p;
    c.state = state;
    std::ifstream status("/proc/" + std::to_string(p) + "/status");
    for (std::string l; std::getline(status, l);)
      if (l.rfind("TracerPid:", 0) == 0) c.tracer = static_cast<pid_t>(std::atoi(l.c_str() + 10));
  }
  closedir(d);
  return c;
}


// A key pressed and released on a window.
void KEY(Display* d, Window w, KeySym sym) {
  for (int type : {KeyPress, KeyRelease}) {
    XEvent ev{};
    ev.xkey.type = type;
    ev.xkey.display = d;
    ev.xkey.window = w;
    ev.xkey.root = DefaultRootWindow(d);
    ev.xkey.subwindow = 0;
    ev.xkey.time = CurrentTime;
    ev.xkey.same_screen = True;
    ev.xkey.keycode = XKeysymToKeycode(d, sym);
    ev.xkey.state = 0;
    XSendEvent(d, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &ev);
  }
  XFlush(d);
}

// The pixels of a strip of the window (the next-line label under the
// toolbar).
std::string STRIP(Display* d, Window w) {
  XImage* img = XGetImage(d, w, 0, 35, 550, 25, AllPlanes, ZPixmap);
  if (!img) return "";
  std::string bytes(img->data, static_cast<size_t>(img->bytes_per_line) * static_cast<size_t>(img->height));
  XDestroyImage(img);
  return bytes;
}

// The rows of a rectangle of the window that hold a run of the next-line
// highlight (yellow): the first such row and their count (-1 and 0 when
// there is none).
struct TBAND {
  int top = -1, rows = 0;
  int stray = 0;   // yellow pixels in the other rows
  bool contiguous = true;
};
TBAND YELLOW_BAND(Display* d, Window w, int x, int y, int width, int height) {
  TBAND b;
  XImage* img = XGetImage(d, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                          ZPixmap);
  if (!img) return b;
  int last = -1;
  for (int r = 0; r < height; r++) {
    int n = 0;
    for (int c = 0; c < width; c++) n += (XGetPixel(img, c, r) & 0xFFFFFF) == 0xFFFF00 ? 1 : 0;
    if (n < 20) {
      b.stray += n;
      continue;
    }
    if (b.top < 0) b.top = r;
    else if (r != last + 1) b.contiguous = false;
    last = r;
    b.rows++;
  }
  XDestroyImage(img);
  return b;
}

}  // namespace

// The executable started from a copy of its own (it keeps its settings file
// beside itself) on a sample; the teardown ends both and removes the copy.
class Executable : public ::testing::Test {
 protected:
  Display* d = nullptr;
  std::string dir, exe, sample, title;
  pid_t q = 0;
  Window w = 0;

  void SetUp() override {
    d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XSetErrorHandler(IGNORE_X_ERROR);
    char tmpl[] = "/tmp/quintrel-exe-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    exe = dir + "/quintrel";
    std::ifstream in(QUINTREL_EXE, std::ios::binary);
    std::ofstream out(exe, std::ios::binary);
    out << in.rdbuf();
    out.close();
    chmod(exe.c_str(), 0755);
  }

  // Starts it on a sample and waits for its main window.
  void Launch(const std::string& name) {
    sample = std::string(SAMPLES_BIN_DIR) + "/" + name;
    q = fork();
    if (q == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execl(exe.c_str(), exe.c_str(), sample.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    title = std::string("Quintrel V 3.00 BETA g (64bit) ") + sample;
    ASSERT_TRUE(WAIT_FOR([&] { return (w = WINDOW_OF(d, title, q)) != 0; }, 10000));
  }

  void TearDown() override {
    if (q > 0) {
      const pid_t c = CHILD_OF(q).pid;
      if (c > 0) kill(c, SIGKILL);
      kill(q, SIGKILL);
      int status = 0;
      waitpid(q, &status, 0);
    }
    if (d) XCloseDisplay(d);
    if (dir.empty()) return;
    unlink((dir + "/quintrel.ini").c_str());
    unlink((dir + "/quintrelsav.ini").c_str());
    unlink(exe.c_str());
    rmdir(dir.c_str());
  }
};

class ExecutableOnSample : public Executable, public ::testing::WithParamInterface<const char*> {};

TEST_F(Executable, RunsASampleUnderControlAndAsksBeforeClosing) {
  ASSERT_NO_FATAL_FAILURE(Launch("10_recursion"));
  // The program runs under it and waits at its first line.
  TCHILD c;
  ASSERT_TRUE(WAIT_FOR([&] { return (c = CHILD_OF(q)).pid != 0 && c.state == 't'; }, 10000));
  // Traced by one of the debugger's threads (its debug thread).
  EXPECT_EQ(access(("/proc/" + std::to_string(q) + "/task/" + std::to_string(c.tracer)).c_str(), F_OK), 0);
  EXPECT_NE(c.tracer, q);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(CHILD_OF(q).state, 't');
  // F2 steps: the next-line label changes. Pressed again and again, fast,
  // the window keeps answering.
  XMapRaised(d, w);
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string before = STRIP(d, w);
  ASSERT_FALSE(before.empty());
  KEY(d, w, XK_F2);
  EXPECT_TRUE(WAIT_FOR([&] { return STRIP(d, w) != before; }, 5000));
  for (int i = 0; i < 30; ++i) KEY(d, w, XK_F2);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(CHILD_OF(q).pid, c.pid);
  // Closing asks to kill it; closing that box answers No: both stay.
  REQUEST_CLOSE(d, w);
  Window box = 0;
  EXPECT_TRUE(WAIT_FOR([&] { return (box = WINDOW_OF(d, "Kill current running Program ?", q)) != 0; }, 5000));
  if (box) {
    REQUEST_CLOSE(d, box);
    EXPECT_TRUE(WAIT_FOR([&] { return WINDOW_OF(d, "Kill current running Program ?", q) == 0; }, 5000));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  EXPECT_EQ(waitpid(q, &status, WNOHANG), 0);
  EXPECT_NE(WINDOW_OF(d, title, q), 0u);
  EXPECT_EQ(CHILD_OF(q).pid, c.pid);
}

// Every sample: stopped at its first line, which the source view shows
// highlighted.
TEST_P(ExecutableOnSample, ShowsTheFirstStopHighlightedInTheSourceView) {
  ASSERT_NO_FATAL_FAILURE(Launch(GetParam()));
  TCHILD c;
  ASSERT_TRUE(WAIT_FOR([&] { return (c = CHILD_OF(q)).pid != 0 && c.state == 't' && c.tracer != 0; }, 10000));
  XMapRaised(d, w);
  XSync(d, False);
  XWindowAttributes at{};
  ASSERT_TRUE(XGetWindowAttributes(d, w, &at));
  // The source view: 550 wide at (0, 93), down to 115 above the bottom.
  const int top = 93, height = at.height - 115;
  ASSERT_GT(height, 100);
  // The band, once the view has settled (a first layout may still move it).
  TBAND b;
  EXPECT_TRUE(WAIT_FOR(
      [&] {
        b = YELLOW_BAND(d, w, 0, top, 550, height);
        if (b.rows == 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return YELLOW_BAND(d, w, 0, top, 550, height).top == b.top;
      },
      10000));
  // One line: a band of a text line's height, and nothing yellow beside it.
  EXPECT_TRUE(b.contiguous);
  EXPECT_GE(b.rows, 8);
  EXPECT_LE(b.rows, 40);
  EXPECT_EQ(b.stray, 0);
  // Still stopped there: the first stop waits for the user.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(CHILD_OF(q).state, 't');
  EXPECT_EQ(YELLOW_BAND(d, w, 0, top, 550, height).top, b.top);
}

INSTANTIATE_TEST_SUITE_P(Samples, ExecutableOnSample, ::testing::ValuesIn(SAMPLES_NAMES),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });
