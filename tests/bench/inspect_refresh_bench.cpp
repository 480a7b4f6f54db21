// Refresh of the proc/var tree at a stop, with the GTK back end: a traced
// program whose tree holds 5,000 running variables (2,500 globals of five
// kinds, 250 of them a type with two fields, and 2,000 locals of one
// procedure instance), all changed between two stops. Reports the time of
// VAR_SH per stop and the memory requests it sends; also the same rows read
// one request at a time, for comparison. Run under a display:
//   xvfb-run -a ./inspect_refresh_bench [stops]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "control/channel.h"
#include "debuginfo/tables.h"
#include "driver.h"
#include "elfsyms.h"
#include "inspect/format.h"
#include "inspect/vars.h"
#include "kit/gtk/kit_gtk.h"
#include "kit/kit.h"

namespace {

double Ms(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

// Steps to the next stop on line `line` of `proc`.
bool StepTo(TDRIVER& d, const std::string& proc, int64_t line, bool first) {
  TEVT e;
  if (!first && !d.Pending()) d.Step();
  while (!d.ended && d.Next(e)) {
    if (e.event == DELOAD) {
      d.Load();
      continue;
    }
    if (e.event != DESTOP) continue;
    const int64_t row = d.Stop(e);
    if (row > 0 && RLINE[row].line == line && PROC[RLINE[row].proc].name == proc) return true;
    if (!d.Pending()) d.Step();
  }
  return false;
}

int64_t Var(int64_t v, const std::string& name, int64_t type, int64_t adr, uint8_t storage) {
  VRB[v] = TVRB();
  VRB[v].name = name;
  VRB[v].type = type;
  VRB[v].adr = adr;
  VRB[v].storage = storage;
  return v;
}

struct TSTAT {
  std::vector<double> ms;
  std::vector<int64_t> requests;
  void Print(const char* what) const {
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    std::printf("%-44s min %7.2f ms  median %7.2f ms  max %7.2f ms  requests %lld\n", what, s.front(),
                s[s.size() / 2], s.back(), static_cast<long long>(requests.empty() ? 0 : requests.back()));
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int stops = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
  const std::string path = BIGVARS;
  KIT_GTK_INSTALL();
  OPENWINDOW("refresh", 10, 10, 620, 700);
  TREEVIEWGADGET(507, 0, 0, 600, 680);
  KIT_GTK_PUMP(100);

  TDRIVER d([path] { FILL_FROM_LABELS(path); });
  BASICTYPES_INIT();
  d.Launch(path);
  if (!StepTo(d, "work", 2, true)) {
    std::printf("the program did not reach its loop\n");
    return 1;
  }
  const uint64_t rbp = REGS.rbp;

  // The declarations, as the record reader would make them.
  auto syms = ELF_SYMBOLS(path);
  UDTMAX = 18;
  UDT[18] = TUDT();
  UDT[18].name = "PAIR";
  UDT[18].size = 16;
  UDT[18].firstcomp = 1;
  UDT[18].lastcomp = 2;
  CUDT[1] = TCUDT();
  CUDT[1].name = "A";
  CUDT[1].type = TYPEINTEGER;
  CUDT[2] = TCUDT();
  CUDT[2].name = "B";
  CUDT[2].type = TYPEDOUBLE;
  CUDT[2].offset = 8;
  CUDTNB = 2;
  int64_t v = 0;
  for (int i = 0; i < 1000; ++i)
    Var(++v, "G_INT" + std::to_string(i), TYPEINTEGER, static_cast<int64_t>(syms["g_int"].value) + 8 * i, SKSHARED);
  for (int i = 0; i < 500; ++i)
    Var(++v, "G_DBL" + std::to_string(i), TYPEDOUBLE, static_cast<int64_t>(syms["g_dbl"].value) + 8 * i, SKSHARED);
  for (int i = 0; i < 500; ++i)
    Var(++v, "G_STR" + std::to_string(i), TYPESTRING, static_cast<int64_t>(syms["g_str"].value) + 24 * i, SKSHARED);
  for (int i = 0; i < 250; ++i)
    Var(++v, "G_ZS" + std::to_string(i), TYPEZSTRING, static_cast<int64_t>(syms["g_zs"].value) + 16 * i, SKSHARED);
  for (int i = 0; i < 250; ++i)
    Var(++v, "G_UDT" + std::to_string(i), 18, static_cast<int64_t>(syms["g_udt"].value) + 16 * i, SKSHARED);
  VRBGBL = v;
  uint64_t locptr = 0;
  READPROCESSMEMORY(PID, syms["g_locptr"].value, &locptr, 8);
  const int64_t base = static_cast<int64_t>(locptr - rbp);
  for (int i = 0; i < 2000; ++i) Var(3001 + i, "L" + std::to_string(i), TYPEINTEGER, base + 8 * i, SKLOCAL);
  VRBLOC = 3000 + 2000;

  // The globals and the instance of work, as at its first line.
  GLOBALS_LOAD(0);
  PROCRNB = 1;
  PROCR[1] = TPROCR();
  PROCR[1].frame = rbp;
  PROCR[1].firstvrr = VRRNB + 1;
  PROCR[1].treeitem = ADDTREEVIEWITEM(507, "work:Void", 0, 0, -1, 0);
  VAR_INI(1, 3001, VRBLOC, 0);
  PROCR[2].firstvrr = VRRNB + 1;
  EXPANDTREEVIEWITEM(507, PROCR[0].treeitem);
  EXPANDTREEVIEWITEM(507, PROCR[1].treeitem);
  KIT_GTK_PUMP(0);
  std::printf("rows %lld (globals %lld, locals %lld), frame %llX\n", static_cast<long long>(VRRNB),
              static_cast<long long>(PROCR[1].firstvrr - 1), static_cast<long long>(VRRNB - PROCR[1].firstvrr + 1),
              static_cast<unsigned long long>(rbp));

  TSTAT first, changed, same, drawn, single;
  auto refresh = [&](TSTAT& st) {
    const int64_t r0 = MEMREQUESTS;
    const auto t0 = std::chrono::steady_clock::now();
    VAR_SH();
    st.ms.push_back(Ms(t0));
    st.requests.push_back(MEMREQUESTS - r0);
  };
  refresh(first);
  KIT_GTK_PUMP(0);
  for (int s = 0; s < stops; ++s) {
    if (!StepTo(d, "work", 2, false)) break;
    refresh(changed);
    const auto t0 = std::chrono::steady_clock::now();
    KIT_GTK_PUMP(0);
    drawn.ms.push_back(Ms(t0));
    refresh(same);
  }
  // The same rows with one request per read (no cache held over the pass).
  {
    StepTo(d, "work", 2, false);
    const int64_t r0 = MEMREQUESTS;
    const auto t0 = std::chrono::steady_clock::now();
    for (int64_t n = 1; n <= VRRNB; ++n) {
      const std::string t = VAR_SH1(n);
      SETTEXTITEMTREEVIEW(507, VRR[n].treeitem, t);
    }
    single.ms.push_back(Ms(t0));
    single.requests.push_back(MEMREQUESTS - r0);
  }
  std::printf("first refresh (every text new)             %7.2f ms  requests %lld\n", first.ms[0],
              static_cast<long long>(first.requests[0]));
  changed.Print("refresh after a step (every value changed)");
  same.Print("refresh again at the same stop");
  drawn.Print("GTK drawing after a changed refresh");
  single.Print("one request per read, for comparison");
  std::printf("text of row 1: %s\ntext of the last row: %s\n", GETTEXTTREEVIEW(507, VRR[1].treeitem).c_str(),
              GETTEXTTREEVIEW(507, VRR[VRRNB].treeitem).c_str());
  d.Finish();
  return 0;
}
