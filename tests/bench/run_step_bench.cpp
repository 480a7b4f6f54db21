// Step latency: from a step command to the next stop shown (current line,
// variables, status bar, instance tree) on a real sample under the real
// debug thread, with the proc/var tree holding 2,000 running procedures'
// worth of items. Headless kit; the poll runs on the kit's timers.
//
//   run_step_bench [steps] [instances]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "inspect/vars.h"
#include "tests/run/runfix.h"

int main(int argc, char** argv) {
  const int steps = argc > 1 ? std::atoi(argv[1]) : 300;
  const int extra = argc > 2 ? std::atoi(argv[2]) : 2000;
  TSESSION s;
  s.Launch(SAMPLE("10_recursion"));
  auto loop = [](const std::function<bool()>& done) {
    for (int i = 0; i < 100000 && !done(); ++i)
      if (int code = WAITEVENT()) EVENT_HANDLE(code);
    return done();
  };
  if (!loop(TSESSION::Waiting)) {
    std::fprintf(stderr, "no first stop\n");
    return 1;
  }
  // Instances of another thread (never stepped), each an item of the tree
  // with its running variables read from main's frame at every stop.
  const int64_t mainrow = 1;
  for (int k = 0; k < extra; ++k) {
    const int64_t n = PROCRNB + 1;
    PROCRNB = n;
    TPROCR& r = PROCR[n];
    r = TPROCR();
    r.firstvrr = VRRNB + 1;
    r.frame = PROCR[mainrow].frame;
    r.retadr = PROCR[mainrow].retadr;
    r.proc = PROCR[mainrow].proc;
    r.tid = -7;
    r.treeitem = ADDTREEVIEWITEM(507, "main:Integer [bench]", 0, 0, -1, 0);
    VAR_INI(n, PROC[r.proc].firstlocal, PROC[r.proc + 1].firstlocal - 1, 0);
    PROCR[n + 1].firstvrr = VRRNB + 1;
  }
  std::vector<double> ms;
  for (int i = 0; i < steps && TSESSION::Waiting(); ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    RUN_STEP();
    if (!loop([] { return TSESSION::Waiting() || TSESSION::Ended(); }) || !TSESSION::Waiting()) break;
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  if (ms.empty()) return 1;
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  auto at = [&](double q) { return sorted[static_cast<size_t>(q * static_cast<double>(sorted.size() - 1))]; };
  std::printf("steps %zu, instances %ld, running variables %ld, tree items %ld\n", ms.size(),
              static_cast<long>(PROCRNB), static_cast<long>(VRRNB),
              static_cast<long>(COUNTTREEVIEWITEMS(507)));
  std::printf("step to stop shown (ms): median %.2f  p90 %.2f  p99 %.2f  max %.2f\n", at(0.5),
              at(0.9), at(0.99), sorted.back());
  return 0;
}
