// The start-up on a real display: the main window as drawn, its resize and
// its close, in this process and as the real executable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "kit/gtk/kit_gtk.h"
#include "sview/gtk/sview_gtk.h"
#include "ui/images.h"
#include "uifix.h"

// Last: the X headers define macros that clash with the test framework.
#include "xwin.h"

namespace {

// Standard error of this process goes to a file while a test runs.
class TSTDERR {
 public:
  TSTDERR() {
    path_ = testing::TempDir() + "ui_display_stderr_" + std::to_string(getpid());
    fflush(stderr);
    saved_ = dup(2);
    int fd = open(path_.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    dup2(fd, 2);
    close(fd);
  }
  ~TSTDERR() { Restore(); }
  std::string Restore() {
    if (saved_ >= 0) {
      fflush(stderr);
      dup2(saved_, 2);
      close(saved_);
      saved_ = -1;
    }
    std::ifstream f(path_);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

 private:
  std::string path_;
  int saved_ = -1;
};

void ExpectNoGtkComplaint(const std::string& err) {
  EXPECT_EQ(err.find("Gtk-WARNING"), std::string::npos) << err;
  EXPECT_EQ(err.find("Gtk-CRITICAL"), std::string::npos) << err;
  EXPECT_EQ(err.find("-CRITICAL"), std::string::npos) << err;
}

// One pixel of a picture, 0xRRGGBB.
uint32_t BmpPixel(const uint8_t* bmp, int x, int y) {
  int w = static_cast<int>(bmp[18] | bmp[19] << 8), h = static_cast<int>(bmp[22] | bmp[23] << 8);
  int rowbytes = (w * 3 + 3) / 4 * 4;
  const uint8_t* p = bmp + 54 + (h - 1 - y) * rowbytes + x * 3;
  return static_cast<uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
}

// A picture of the main window's client area, drawn also where another
// window of a parallel test covers it.
class TSHOT {
 public:
  explicit TSHOT(int64_t hwnd) {
    GtkWidget* top = static_cast<GtkWidget*>(KIT_GTK_WINDOW(hwnd));
    KIT_GTK_PUMP(200);
    GdkPixmap* pm = gtk_widget_get_snapshot(top, nullptr);
    if (!pm) return;
    int w = 0, h = 0;
    gdk_drawable_get_size(GDK_DRAWABLE(pm), &w, &h);
    pb_ = gdk_pixbuf_get_from_drawable(nullptr, GDK_DRAWABLE(pm), gdk_drawable_get_colormap(pm), 0,
                                       0, 0, 0, w, h);
    g_object_unref(pm);
  }
  ~TSHOT() {
    if (pb_) g_object_unref(pb_);
  }
  bool Ok() const { return pb_ != nullptr; }
  int W() const { return gdk_pixbuf_get_width(pb_); }
  int H() const { return gdk_pixbuf_get_height(pb_); }
  uint32_t At(int x, int y) const {
    const guchar* p = gdk_pixbuf_get_pixels(pb_) + y * gdk_pixbuf_get_rowstride(pb_) +
                      x * gdk_pixbuf_get_n_channels(pb_);
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
  }
  // Share of the pixels of a rectangle that have the colour c.
  double Share(int x0, int y0, int w, int h, uint32_t c) const {
    int n = 0;
    for (int y = y0; y < y0 + h; y++)
      for (int x = x0; x < x0 + w; x++) n += At(x, y) == c;
    return static_cast<double>(n) / (w * h);
  }
  // Number of colours in a rectangle.
  size_t Colours(int x0, int y0, int w, int h) const {
    std::set<uint32_t> s;
    for (int y = y0; y < y0 + h; y++)
      for (int x = x0; x < x0 + w; x++) s.insert(At(x, y));
    return s.size();
  }
  // Best share of a picture's pixels found unchanged at one place inside
  // the rectangle (x0, y0, w, h).
  double Picture(const uint8_t* bmp, int x0, int y0, int w, int h) const {
    int iw = static_cast<int>(bmp[18] | bmp[19] << 8), ih = static_cast<int>(bmp[22] | bmp[23] << 8);
    double best = 0;
    for (int dy = 0; dy + ih <= h; dy++)
      for (int dx = 0; dx + iw <= w; dx++) {
        int n = 0;
        for (int y = 0; y < ih; y++)
          for (int x = 0; x < iw; x++) n += At(x0 + dx + x, y0 + dy + y) == BmpPixel(bmp, x, y);
        best = std::max(best, static_cast<double>(n) / (iw * ih));
      }
    return best;
  }

 private:
  GdkPixbuf* pb_ = nullptr;
};

class OnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    err_ = std::make_unique<TSTDERR>();
    KIT_GTK_INSTALL();
    SV_GTK_INSTALL();
    UI_START();
    KIT_GTK_PUMP(300);
  }
  void TearDown() override { ExpectNoGtkComplaint(err_->Restore()); }
  std::unique_ptr<TSTDERR> err_;
};

TEST_F(OnScreen, MainWindowAsBuilt) {
  GtkWidget* top = static_cast<GtkWidget*>(KIT_GTK_WINDOW(HMAIN));
  ASSERT_NE(top, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(top)), "Quintrel V 3.00 BETA g (64bit) ");
  EXPECT_TRUE(gtk_widget_get_visible(top));
  EXPECT_TRUE(gtk_window_get_resizable(GTK_WINDOW(top)));
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(top), &x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 10);
  EXPECT_EQ(top->allocation.width, 1155);
  EXPECT_EQ(top->allocation.height, 600);
  EXPECT_EQ(GETSTATUSBARFIELD(332, 0), "Ready");
  // The run and breakpoint buttons start greyed, the others not.
  for (int64_t id = 600; id <= 623; id++) {
    if (id == 614) continue;
    GtkWidget* b = static_cast<GtkWidget*>(KIT_GTK_WIDGET(id));
    ASSERT_NE(b, nullptr) << id;
    bool off = id <= 610 || id >= 618 || id == 613;
    EXPECT_EQ(gtk_widget_is_sensitive(b), off ? FALSE : TRUE) << id;
  }
  // Only the main window is on the screen.
  for (int64_t w : {HLOGBX, HEDITORBX, HEDITBX, HFINDTEXTBX, HINDEXBX, HBRKBX, HBRKVBX, HBPCONDBX,
                    HCCHAINBX, HSHWEXPBX, HDUMPBX, HSETTINGS})
    EXPECT_FALSE(gtk_widget_get_visible(static_cast<GtkWidget*>(KIT_GTK_WINDOW(w))));
  // The panel with its five tabs.
  GtkWidget* panel = static_cast<GtkWidget*>(KIT_GTK_WIDGET(506));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->allocation.x, 552);
  EXPECT_EQ(panel->allocation.y, 30);
  EXPECT_EQ(panel->allocation.width, 600);
  EXPECT_EQ(panel->allocation.height, 535);
  if (GTK_IS_NOTEBOOK(panel)) {
    GtkNotebook* nb = GTK_NOTEBOOK(panel);
    ASSERT_EQ(gtk_notebook_get_n_pages(nb), 5);
    const char* tabs[5] = {"Proc/var", "Procs", "Threads", "Watched", "Memory"};
    for (int p = 0; p < 5; p++)
      EXPECT_STREQ(gtk_notebook_get_tab_label_text(nb, gtk_notebook_get_nth_page(nb, p)), tabs[p]);
    EXPECT_EQ(gtk_notebook_get_current_page(nb), 0);
  }
}

TEST_F(OnScreen, ScreenshotShowsTheLayout) {
  std::string png = testing::TempDir() + "ui_main_" + std::to_string(getpid()) + ".png";
  ASSERT_EQ(KIT_GTK_SCREENSHOT(HMAIN, png), 1);
  GdkPixbuf* file = gdk_pixbuf_new_from_file(png.c_str(), nullptr);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(file), 1155);
  EXPECT_EQ(gdk_pixbuf_get_height(file), 600);
  g_object_unref(file);
  unlink(png.c_str());

  TSHOT s(HMAIN);
  ASSERT_TRUE(s.Ok());
  ASSERT_EQ(s.W(), 1155);
  ASSERT_EQ(s.H(), 600);
  EXPECT_GT(s.Colours(0, 0, 1155, 600), 20u);
  // The pictures of the enabled buttons, unscaled, inside their buttons.
  struct {
    int64_t id;
    int x;
    const uint8_t* image;
  } const shown[] = {{616, 936, BUTLASTEXE}, {615, 972, BUTATTCH}, {612, 1008, BUTFILE},
                     {611, 1050, BUTTOOL},   {617, 1086, BUTUPDATE}};
  // The 27-pixel picture of 616 may lose a column to the button's border.
  for (const auto& b : shown) EXPECT_GT(s.Picture(b.image, b.x, 0, 35, 30), 0.95) << b.id;
  // Greyed buttons show a picture too, though not in its own colours.
  EXPECT_LT(s.Picture(BUTKILL, 260, 0, 35, 30), 0.97);
  EXPECT_GT(s.Colours(260, 0, 35, 30), 4u);
  // Nothing is drawn where no button stands.
  EXPECT_LE(s.Colours(1122, 0, 30, 28), 2u);
  // The panel: the tab row at its top, the white tree below it, up to its edge.
  EXPECT_GT(s.Colours(552, 30, 300, 25), 4u);
  EXPECT_GT(s.Share(560, 80, 580, 420, 0xFFFFFF), 0.95);
  // The source view: its white text area right of the margins.
  EXPECT_GT(s.Share(60, 100, 470, 380, 0xFFFFFF), 0.9);
  // The status bar's first field shows "Ready" at the bottom left.
  EXPECT_GT(s.Colours(0, 570, 200, 30), 2u);
}

TEST_F(OnScreen, ResizeFollowsSizeChanged) {
  GtkWidget* top = static_cast<GtkWidget*>(KIT_GTK_WINDOW(HMAIN));
  UI_DRAIN();
  gtk_window_resize(GTK_WINDOW(top), 1300, 700);
  for (int i = 0; i < 30 && IWPREV != 1300; i++) {
    KIT_GTK_PUMP(50);
    UI_DRAIN();
  }
  EXPECT_EQ(IWPREV, 1300);
  EXPECT_EQ(IHPREV, 700);
  EXPECT_EQ(GADGETWIDTH(506), 1300 - 552);
  EXPECT_EQ(GADGETHEIGHT(506), 700 - 70);
  for (int64_t id : {507, 508, 509, 510, 511}) EXPECT_EQ(GADGETHEIGHT(id), 700 - 75) << id;
  KIT_GTK_PUMP(200);
  GtkWidget* panel = static_cast<GtkWidget*>(KIT_GTK_WIDGET(506));
  EXPECT_EQ(panel->allocation.width, 1300 - 552);
  EXPECT_EQ(panel->allocation.height, 700 - 70);
  TSHOT s(HMAIN);
  ASSERT_TRUE(s.Ok());
  EXPECT_EQ(s.W(), 1300);
  EXPECT_EQ(s.H(), 700);
  // The tree reaches the new right edge, the toolbar stays in place.
  EXPECT_GT(s.Share(1200, 100, 80, 500, 0xFFFFFF), 0.95);
  EXPECT_GT(s.Picture(BUTUPDATE, 1086, 0, 35, 30), 0.97);
}

TEST_F(OnScreen, CloseEndsThroughTheOrderlyEnd) {
  UI_DRAIN();
  KIT_SCRIPT_DELAY(50);
  KIT_SCRIPT_MESSBOX(6);
  KIT_GTK_CLOSE_REQUEST(HMAIN);
  bool closed = false;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  try {
    while (std::chrono::steady_clock::now() < until) EVENT_HANDLE(WAITEVENT());
  } catch (const TCLOSED& c) {
    closed = true;
    EXPECT_EQ(c.status, 0);
  }
  EXPECT_TRUE(closed);
  ASSERT_FALSE(KIT_ASKED().empty());
  EXPECT_EQ(KIT_ASKED().back().title, "Quit Quintrel");
}

// ---------------------------------------------------------------------------
// The real executable.


TEST(Executable, StartsWithoutArgumentsAndAsksBeforeClosing) {
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  XSetErrorHandler(IGNORE_X_ERROR);
  std::string errpath = testing::TempDir() + "ui_exe_stderr_" + std::to_string(getpid());
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = open(errpath.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    dup2(fd, 2);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execl(QUINTREL_EXE, QUINTREL_EXE, static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string title = "Quintrel V 3.00 BETA g (64bit) ";
  Window w = 0;
  ASSERT_TRUE(WAIT_FOR([&] { return (w = WINDOW_OF(d, title, child)) != 0; }, 10000));
  // It has entered its loop and keeps running.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0);
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(d, w, &a));
  EXPECT_EQ(a.width, 1155);
  EXPECT_EQ(a.height, 600);
  EXPECT_EQ(a.map_state, IsViewable);
  Window root = DefaultRootWindow(d), dummy;
  int rx = 0, ry = 0;
  XTranslateCoordinates(d, w, root, 0, 0, &rx, &ry, &dummy);
  EXPECT_EQ(rx, 10);
  EXPECT_EQ(ry, 10);
  // No dialog window is shown.
  EXPECT_EQ(WINDOW_OF(d, "Settings", child), 0u);

  // The window manager's close request asks "Quit Quintrel"; closing that
  // box answers No and the debugger stays.
  REQUEST_CLOSE(d, w);
  Window box = 0;
  EXPECT_TRUE(WAIT_FOR([&] { return (box = WINDOW_OF(d, "Quit Quintrel", child)) != 0; }, 5000));
  if (box) {
    REQUEST_CLOSE(d, box);
    EXPECT_TRUE(WAIT_FOR([&] { return WINDOW_OF(d, "Quit Quintrel", child) == 0; }, 5000));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0);
  EXPECT_NE(WINDOW_OF(d, title, child), 0u);

  kill(child, SIGTERM);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  XCloseDisplay(d);
  std::ifstream f(errpath);
  std::stringstream s;
  s << f.rdbuf();
  ExpectNoGtkComplaint(s.str());
  EXPECT_EQ(s.str(), "");
  unlink(errpath.c_str());
}

}  // namespace
