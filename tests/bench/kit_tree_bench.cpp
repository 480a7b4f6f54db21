// Tree-view speed with the GTK back end: a tree of 200,000 items shown in a
// window (procedures with their variables), then 10,000 texts rewritten as
// at a stop; also the skipped rewrite of unchanged texts, walks, selection,
// collapse/expand and deletions. Run under a display:
//   xvfb-run -a ./kit_tree_bench [items-per-procedure]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/gtk/kit_gtk.h"
#include "kit/kit.h"

namespace {

double Ms(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

}  // namespace

// Builds the tree once and puts each operation through it in turn, so the order matters: the
// deletions come last because they invalidate handles kept in items. Where GTK work is pumped
// inside a timed span the figure includes it; fill and rewrite report it separately.
int main(int argc, char** argv) {
  const int total = 200000;
  int perproc = argc > 1 ? std::atoi(argv[1]) : 1000;
  if (perproc < 1) perproc = 1;
  // Integer division drops the remainder: 300 per procedure gives 666 procedures and 199,800
  // items.
  int procs = total / perproc;
  KIT_GTK_INSTALL();
  OPENWINDOW("bench", 10, 10, 1155, 600);
  TREEVIEWGADGET(507, 552, 30, 600, 500);
  KIT_GTK_PUMP(100);

  std::vector<int64_t> items;
  items.reserve(total);
  auto t0 = std::chrono::steady_clock::now();
  for (int p = 0; p < procs; p++) {
    // Each procedure's handle is followed in items by its perproc - 1 variables, so procedure p
    // sits at index p * perproc. The choices below rely on this layout.
    int64_t h = ADDTREEVIEWITEM(507, "proc" + std::to_string(p) + " <Sub> main.bas", 0, 0, -1, 0);
    items.push_back(h);
    for (int v = 1; v < perproc; v++) {
      items.push_back(ADDTREEVIEWITEM(507, "var" + std::to_string(v) + " <Integer>=0", 0, 0, -1, h));
    }
    if (p < 3) EXPANDTREEVIEWITEM(507, h);   // a few shown open, as after a stop
  }
  double fill = Ms(t0);
  t0 = std::chrono::steady_clock::now();
  KIT_GTK_PUMP(0);
  double fillpump = Ms(t0);

  // The rewrite: 10,000 items spread over the tree, visible ones included.
  std::vector<int64_t> chosen;
  // With 200,000 items the stride is 20, giving indexes 1, 21, 41 up to 199,981, exactly 10,000 of
  // them. Starting at 1 avoids the procedure rows when perproc is 1000.
  for (size_t i = 1; i < items.size() && chosen.size() < 10000; i += items.size() / 10000) chosen.push_back(items[i]);
  // The first 50 choices become the first variables of proc0, which was expanded above. At the
  // default size this replaces indexes 1 to 981 while the rest begin at 1001, so no item is chosen
  // twice.
  for (int i = 0; i < 50 && i < perproc - 1; i++) chosen[i] = items[1 + i];
  std::vector<std::string> texts;
  texts.reserve(chosen.size());
  // The strings are made before the clock starts, so formatting them is not timed. Each differs
  // from the text its item was given, so the first pass changes every row and the second, with the
  // same strings, changes none.
  for (size_t i = 0; i < chosen.size(); i++) texts.push_back("var <Integer>=" + std::to_string(1000000 + i));
  t0 = std::chrono::steady_clock::now();
  for (size_t i = 0; i < chosen.size(); i++) SETTEXTITEMTREEVIEW(507, chosen[i], texts[i]);
  double rewrite = Ms(t0);
  t0 = std::chrono::steady_clock::now();
  KIT_GTK_PUMP(0);
  double redraw = Ms(t0);
  t0 = std::chrono::steady_clock::now();
  for (size_t i = 0; i < chosen.size(); i++) SETTEXTITEMTREEVIEW(507, chosen[i], texts[i]);
  double unchanged = Ms(t0);

  // Walk the whole tree by first/child/next/parent.
  t0 = std::chrono::steady_clock::now();
  int64_t count = 0;
  for (int64_t p = GETFIRSTITEMTREEVIEW(507); p != 0; p = GETNEXTITEMTREEVIEW(507, p)) {
    count++;
    for (int64_t c = GETCHILDITEMTREEVIEW(507, p); c != 0; c = GETNEXTITEMTREEVIEW(507, c)) {
      // A child counts only if its parent link leads back to p, so an intact default tree yields
      // 200,000 and a wrong link lowers the total.
      count += GETPARENTITEMTREEVIEW(507, c) == p ? 1 : 0;
    }
  }
  double walk = Ms(t0);

  t0 = std::chrono::steady_clock::now();
  // By default this is var998 of proc199, under a procedure that was never expanded.
  SETSELECTTREEVIEWITEM(507, items[items.size() - 2]);
  KIT_GTK_PUMP(0);
  double select = Ms(t0);
  t0 = std::chrono::steady_clock::now();
  COLLAPSETREEVIEWITEMALL(507, 0);
  KIT_GTK_PUMP(0);
  double collapse = Ms(t0);
  t0 = std::chrono::steady_clock::now();
  EXPANDTREEVIEWITEMALL(507, items[0]);
  KIT_GTK_PUMP(0);
  double expand = Ms(t0);
  t0 = std::chrono::steady_clock::now();
  // With the defaults this is index 1000 * 100, the row of proc100, which has 999 variables below
  // it.
  DELETETREEVIEWITEM(507, items[static_cast<size_t>(perproc) * (procs / 2)]);
  KIT_GTK_PUMP(0);
  double delsub = Ms(t0);
  t0 = std::chrono::steady_clock::now();
  DELETEALLTREEVIEWITEM(507);
  KIT_GTK_PUMP(0);
  double delall = Ms(t0);

  std::printf("tree of %d items: %d procedures x %d\n", total, procs, perproc);
  std::printf("fill                 %9.1f ms (+ %.1f ms of GTK work after)\n", fill, fillpump);
  std::printf("rewrite 10000 texts  %9.1f ms (+ %.1f ms redraw)   limit 50 ms: %s\n", rewrite, redraw,
              rewrite < 50.0 ? "ok" : "TOO SLOW");
  std::printf("same texts again     %9.1f ms (skipped)\n", unchanged);
  std::printf("walk %lld items      %9.1f ms\n", static_cast<long long>(count), walk);
  std::printf("select+scroll        %9.1f ms\n", select);
  std::printf("collapse all         %9.1f ms\n", collapse);
  std::printf("expand one + subtree %9.1f ms\n", expand);
  std::printf("delete a subtree     %9.1f ms\n", delsub);
  std::printf("delete all           %9.1f ms\n", delall);
  // Only the rewrite calls decide the exit code; the redraw after them is reported but not judged.
  return rewrite < 50.0 ? 0 : 1;
}
