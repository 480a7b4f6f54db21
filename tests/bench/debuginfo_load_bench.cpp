// Loads a generated executable with 100,000 line records, 20,000 procedures
// and 17,000 locals through ELF_EXTRACT, and compares the time with merely
// reading the same file from the page cache: whole into memory the process
// already holds (the copy alone), whole into fresh memory, and record by
// record (each record's fields and string found, nothing stored). Figures
// are medians; the requirement is a load under 50 ms and within 3x the
// plain read. Run by hand:
//   build/tests/bench/debuginfo_load_bench [runs]
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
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

void Reset() { LOAD_RESET(); }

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

// Reads the whole file with one pread into `buf`; the byte count, -1 on a
// failure.
ssize_t ReadInto(const std::string& path, char* buf, size_t size) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  ssize_t got = ::pread(fd, buf, size, 0);
  ::close(fd);
  return got;
}

size_t FileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 15;
  if (runs < 1) runs = 1;
  BASICTYPES_INIT();
  std::string path = TempPath("load_bench");
  Image::Of(Generate()).Write(path);
  size_t size = FileSize(path);

  // The plain read, two ways: into memory the process already holds (the
  // copy from the page cache alone, the lowest cost), and into fresh memory
  // (what a single read of the file costs a process: the copy and the first
  // touch of every page).
  std::vector<char> reused(size);
  std::vector<double> load, read, fresh, walk;
  double first = 0;
  uint64_t sum = 0;
  std::vector<char> buf;
  for (int r = 0; r < runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    ssize_t got = ReadInto(path, reused.data(), size);
    auto t1 = std::chrono::steady_clock::now();
    if (got != static_cast<ssize_t>(size)) return 1;
    read.push_back(Ms(t1 - t0));

    t0 = std::chrono::steady_clock::now();
    void* m = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return 1;
    got = ReadInto(path, static_cast<char*>(m), size);
    ::munmap(m, size);
    t1 = std::chrono::steady_clock::now();
    if (got != static_cast<ssize_t>(size)) return 1;
    fresh.push_back(Ms(t1 - t0));

    auto tw = std::chrono::steady_clock::now();
    sum += Walk(path, buf);
    walk.push_back(Ms(std::chrono::steady_clock::now() - tw));

    Reset();
    auto t2 = std::chrono::steady_clock::now();
    int64_t res = ELF_EXTRACT(path);
    auto t3 = std::chrono::steady_clock::now();
    if (res != -1) return 1;
    if (r == 0) first = Ms(t3 - t2);
    load.push_back(Ms(t3 - t2));
  }
  ::unlink(path.c_str());
  double l = Median(load), rd = Median(read), fr = Median(fresh), wk = Median(walk);
  std::printf("file: %zu bytes; loaded %lld lines, %lld procedures, %lld locals\n", size,
              static_cast<long long>(LINENB), static_cast<long long>(PROCNB),
              static_cast<long long>(VRBLOC - GBLMAX));
  std::printf("medians of %d runs (the first load, with the tables untouched: %.2f ms)\n", runs,
              first);
  std::printf("%-34s %8s %8s %8s\n", "", "load", "read", "ratio");
  std::printf("%-34s %8.2f %8.2f %7.1fx   (required: load < 50 ms, ratio <= 3x)\n",
              "ELF_EXTRACT / read, memory held", l, rd, rd > 0 ? l / rd : 0.0);
  std::printf("%-34s %8.2f %8.2f %7.1fx\n", "ELF_EXTRACT / read, fresh memory", l, fr,
              fr > 0 ? l / fr : 0.0);
  std::printf("%-34s %8.2f %8.2f %7.1fx   (reference: records walked, nothing kept; checksum %llu)\n",
              "ELF_EXTRACT / read and walk", l, wk, wk > 0 ? l / wk : 0.0,
              static_cast<unsigned long long>(sum % 1000));
  return 0;
}
