// Loading the sources of a program into the main window's source view with
// SOURCES_LOAD, on GTK: 200 files of 5,000 lines each, read from disk into
// their documents, the first one shown and drawn. Several rounds, each after
// the reset that gives back the previous round's documents.
// Run by hand: xvfb-run -a ./srcload_bench [folder for the files]
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "control/debugrun.h"
#include "debuginfo/tables.h"
#include "kit/gtk/kit_gtk.h"
#include "kit/kit.h"
#include "sview/gtk/sview_gtk.h"
#include "sview/sview.h"
#include "ui/images.h"
#include "ui/mainwin.h"
#include "ui/srcload.h"
#include "ui/srcview.h"

namespace {

constexpr int SOURCES = 200;
constexpr int LINES = 5000;
constexpr int ROUNDS = 7;

using Clock = std::chrono::steady_clock;
double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

std::string source(int n) {
  std::string t;
  // The longest line these loops make is 38 bytes, as in "Sub proc199_4990(ByVal a As Integer)"
  // with its line end, so 40 per line is enough to avoid regrowing the string.
  t.reserve(LINES * 40);
  for (int i = 0; i < LINES; i++) {
    switch (i % 10) {
      case 0: t += "Sub proc" + std::to_string(n) + "_" + std::to_string(i) + "(ByVal a As Integer)\r\n"; break;
      case 9: t += "End Sub\r\n"; break;
      // The keyword sub inside a comment gives the view a word that must not be taken for code.
      case 5: t += "    ' a comment with sub in it " + std::to_string(i) + "\r\n"; break;
      default: t += "    Dim v" + std::to_string(i) + " As Integer = a * " + std::to_string(i) + "\r\n"; break;
    }
  }
  return t;
}

bool DRAWN = false;
gboolean onexpose(GtkWidget*, GdkEventExpose*, gpointer) {
  // Returning FALSE lets GTK go on to its own drawing of the widget.
  DRAWN = true;
  return FALSE;
}
// Runs GTK until the source view has been drawn once more.
void untildrawn() {
  // The flag is cleared first so that an earlier drawing does not count. The loop blocks for
  // events and ends only when an expose arrives, so call it only when a redraw is due.
  DRAWN = false;
  while (!DRAWN) gtk_main_iteration_do(TRUE);
}
// Unlike untildrawn, this never waits: it returns as soon as the queue is empty.
void drain() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace

// Writes the generated files, brings up the main window once, then repeats the load against it.
// Each round resets, registers the paths in the source tables and the list, and only then starts
// the clock, so table filling is not part of either figure.
int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : "/tmp/srcload_bench_" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  std::vector<std::string> paths;
  size_t bytes = 0;
  for (int i = 0; i < SOURCES; i++) {
    std::string p = dir + "/src" + std::to_string(i) + (i % 4 == 3 ? ".bi" : ".bas");
    std::string t = source(i);
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything loads it.
    std::ofstream(p, std::ios::binary) << t;
    bytes += t.size();
    paths.push_back(p);
  }

  KIT_GTK_INSTALL();
  SV_GTK_INSTALL();
  IMAGES_REGISTER();
  GUI_INIT();
  REINIT();
  drain();
  auto* widget = reinterpret_cast<GtkWidget*>(static_cast<intptr_t>(WSCI));
  // The handler is attached to the child inside the bin, whose expose events are the ones
  // untildrawn waits for.
  g_signal_connect(gtk_bin_get_child(GTK_BIN(widget)), "expose-event", G_CALLBACK(onexpose), nullptr);
  KIT_GTK_PUMP(300);

  std::vector<double> load, shown;
  for (int round = 0; round < ROUNDS; round++) {
    REINIT();
    SRCLISTFIRST = -1;
    for (const std::string& p : paths) {
      // The counter is raised before use, so n is the slot of the new source in all three tables.
      int64_t n = ++SOURCENB;
      SOURCE[n] = p;
      SRCNAME[n] = p.substr(p.rfind('/') + 1);
      SOURCEPTR[n] = 0;
      LIST_INSERT(SRCLIST, SRCNAME[n].c_str(), n + 1, SRCLISTFIRST);
    }
    // Events left by the reset and the list changes are run here, or they would be charged to the
    // load.
    drain();
    auto t0 = Clock::now();
    SOURCES_LOAD(0, 4e9);
    auto t1 = Clock::now();
    untildrawn();
    auto t2 = Clock::now();
    drain();
    load.push_back(ms(t0, t1));
    // Counted from t0, so this figure contains the load as well as the first drawing.
    shown.push_back(ms(t0, t2));
    // One document per source and one more are allowed, 201 in all; a higher count is printed but
    // does not fail the run.
    if (SV_DOCSALIVE() > SOURCES + 1) std::printf("round %d: %d documents alive\n", round, SV_DOCSALIVE());
  }
  // The vector is taken by value, so sorting leaves load[0] and shown[0] as the first round. With
  // 7 rounds the median is the fourth smallest.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("sources %d x %d lines, %zu bytes, %d rounds (the first reads a cold page cache only if the files are new)\n",
              SOURCES, LINES, bytes, ROUNDS);
  std::printf("SOURCES_LOAD:               median %8.1f ms, first round %8.1f ms\n", median(load), load[0]);
  std::printf("SOURCES_LOAD, shown, drawn: median %8.1f ms, first round %8.1f ms (limit 300)\n", median(shown), shown[0]);
  // Only the folder made by default is removed; one named on the command line keeps its files.
  if (argc <= 1) {
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) return 1;
  }
  return 0;
}
