// Loads a generated executable with 100,000 line records, 20,000 procedures
// and 17,000 locals through ELF_EXTRACT, and compares the time with merely
// reading the same file: whole into memory, and record by record (each
// record's fields and string found, nothing stored). Run by hand:
//   build/tests/bench/debuginfo_load_bench [runs]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/closing.h"
#include "debuginfo/reader.h"
#include "debuginfo/tables.h"
#include "elfwriter.h"

using namespace qtestelf;

namespace {

constexpr int PROCS = 20000;
constexpr int LINES = 100000;
constexpr int LOCALS = 17000;

void Reset() {
  VRBGBL = 0;
  VRBLOC = GBLMAX;
  SOURCENB = -1;
  DLLNB = PROCNB = LINENB = CUDTNB = ARRNB = 0;
  UDTCPT = UDTMAX = 0;
  PROCFN = 0;
  PROCNEW = -1;
  PROCLISTFIRST = -1;
  FLAGMAIN = 1;
  PROC[1].firstlocal = GBLMAX + 1;
}

// Procedure names as the compiler writes them: plain and mangled, in no order.
std::string ProcName(int i) {
  unsigned h = static_cast<unsigned>(i) * 2654435761u;
  std::string base = "P" + std::to_string(h % 1000003) + "_" + std::to_string(i);
  switch (i % 4) {
    case 0: return base + ":F7";
    case 1: return "_Z" + std::to_string(base.size()) + base + "il:F9";
    case 2: return "_ZN3GEO" + std::to_string(base.size()) + base + "Ed:F12";
    default: return "_ZN3GEO3VEC" + std::to_string(base.size()) + base + "ERS0_:F7";
  }
}

Stabs Generate() {
  Stabs s;
  s.Unit();
  s.Dir("/work/src/");
  s.File("big.bas");
  s.Sym("integer:t1=-1");
  s.Sym("va_list:t17=-11");
  s.Add(N_SOL, 0, 0, "big.bas");
  s.Sym("VEC:Tt18=s16X:12,0,64;Y:12,64,64;;");
  uint64_t adr = 0x401000;
  int line = 2;
  int locals = 0;
  for (int p = 0; p < PROCS; ++p) {
    int nlines = LINES / PROCS;
    s.ProcStart(ProcName(p), static_cast<int16_t>(line), adr);
    s.Line(1, 0);
    for (int l = 1; l < nlines; ++l) {
      s.Line(static_cast<int16_t>(line + l), 8 * static_cast<uint64_t>(l));
      if (locals < LOCALS && (l == 1 || (p % 6 == 0 && l == 2))) {
        s.Sym("L" + std::to_string(locals) + ":" + (locals % 3 ? "9" : "p12"), -48 - 8 * l,
              locals % 3 ? N_LSYM : N_PSYM);
        ++locals;
      }
    }
    s.Epilog(8 * nlines);
    s.ProcEnd(8 * nlines + 5);
    adr += 8 * nlines + 16;
    line = (line + nlines + 1) % 30000 + 2;
  }
  s.EndUnit(adr);
  return s;
}

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}


uint64_t Le(const char* p, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

// Reads the file and walks its records as the reader does, storing nothing;
// returns a checksum so that the walk is not optimised away.
uint64_t Walk(const std::string& path, std::vector<char>& buf) {
  int fd = ::open(path.c_str(), O_RDONLY);
  off_t size = ::lseek(fd, 0, SEEK_END);
  buf.resize(static_cast<size_t>(size));
  if (::pread(fd, buf.data(), buf.size(), 0) != size) return 0;
  ::close(fd);
  const char* b = buf.data();
  uint64_t shoff = Le(b + 40, 8), shnum = Le(b + 60, 2);
  uint64_t names = Le(b + shoff + 64 * Le(b + 62, 2) + 24, 8);
  uint64_t dat = 0, datsize = 0, str = 0, strsize = 0;
  for (uint64_t k = 0; k < shnum; ++k) {
    const char* h = b + shoff + 64 * k;
    std::string nm(b + names + Le(h, 4));
    if (nm == ".dbgdat") dat = Le(h + 24, 8), datsize = Le(h + 32, 8);
    if (nm == ".dbgstr") str = Le(h + 24, 8), strsize = Le(h + 32, 8);
  }
  uint64_t sum = 0;
  int64_t base = 0, far = 0;
  for (uint64_t i = 0; i < datsize / 16; ++i) {
    const char* r = b + dat + 16 * i;
    int64_t at = base + static_cast<int32_t>(Le(r, 4));
    uint16_t code = static_cast<uint16_t>(Le(r + 4, 2));
    if (at >= 0 && static_cast<uint64_t>(at) < strsize) {
      const char* p = b + str + at;
      size_t len = *p ? std::strlen(p) : 0;
      if (at + static_cast<int64_t>(len) + 1 > far) far = at + static_cast<int64_t>(len) + 1;
      sum += len;
    }
    if (code == 0 && far != base + 7) base = far;
    sum += code + Le(r + 6, 2) + Le(r + 8, 8);
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 15;
  if (runs < 1) runs = 1;
  BASICTYPES_INIT();
  std::string path = TempPath("load_bench");
  Image::Of(Generate()).Write(path);

  std::vector<double> load, read, walk;
  uint64_t sum = 0;
  std::vector<char> buf;
  for (int r = 0; r < runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    int fd = ::open(path.c_str(), O_RDONLY);
    off_t size = ::lseek(fd, 0, SEEK_END);
    buf.resize(static_cast<size_t>(size));
    ssize_t got = ::pread(fd, buf.data(), buf.size(), 0);
    ::close(fd);
    auto t1 = std::chrono::steady_clock::now();
    if (got != size) return 1;
    read.push_back(Ms(t1 - t0));

    auto tw = std::chrono::steady_clock::now();
    sum += Walk(path, buf);
    walk.push_back(Ms(std::chrono::steady_clock::now() - tw));

    Reset();
    auto t2 = std::chrono::steady_clock::now();
    int64_t res = ELF_EXTRACT(path);
    auto t3 = std::chrono::steady_clock::now();
    if (res != -1) return 1;
    load.push_back(Ms(t3 - t2));
  }
  ::unlink(path.c_str());
  double l = Median(load), rd = Median(read), wk = Median(walk);
  std::printf("file: %zu bytes; loaded %lld lines, %lld procedures, %lld locals\n", buf.size(),
              static_cast<long long>(LINENB), static_cast<long long>(PROCNB),
              static_cast<long long>(VRBLOC - GBLMAX));
  std::printf("ELF_EXTRACT: %.2f ms (median of %d)\n", l, runs);
  std::printf("read file:   %.2f ms (median of %d)\n", rd, runs);
  std::printf("walk records: %.2f ms (median of %d; checksum %llu)\n", wk, runs,
              static_cast<unsigned long long>(sum % 1000));
  std::printf("ratio to reading the file: %.1fx; to walking its records: %.1fx\n",
              rd > 0 ? l / rd : 0.0, wk > 0 ? l / wk : 0.0);
  return 0;
}
