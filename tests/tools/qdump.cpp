// Loads an executable's debugging records and prints the tables, one row a
// line:
//   SOURCE i path | name
//   LINE i adr line proc source
//   PROC i name db firstadr epiladr endadr source line locals rettype retptr
//   VAR i name storage type ptrlevel arr adr
//   TYPE i name size firstcomp lastcomp enumidx
//   FIELD i name type offset bitpos bitwidth arr ptrlevel
//   ENUMERATOR i name value
//   ARR i nbdim lbound..ubound ...
//   MESSAGE title | text   (a message box the load showed)
// Addresses are hexadecimal; a static array's `arr` prints as "ARR n".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "control/closing.h"
#include "debuginfo/reader.h"
#include "debuginfo/tables.h"
#include "kit/kit.h"

namespace {

const char* const STORAGE[] = {"?", "local", "shared", "static", "byref", "byval", "common"};

std::string Arr(int64_t a) {
  if (a == 0) return "-";
  if (a == -1) return "dynamic";
  return "ARR " + std::to_string(a);
}

void Reset() { LOAD_RESET(); }

void Messages() {
  for (const TKITASK& a : KIT_ASKED()) {
    if (a.kind == 1) std::printf("MESSAGE %s | %s\n", a.title.c_str(), a.text.c_str());
  }
}

// A fatal stop of the load ends the dump with the messages that say why.
void FatalEnd(int status) {
  Messages();
  std::fflush(stdout);
  std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qdump EXECUTABLE\n");
    return 2;
  }
  BASICTYPES_INIT();
  Reset();
  std::fflush(stdout);
  HARD_CLOSING_EXIT = FatalEnd;
  int64_t r = ELF_EXTRACT(argv[1]);
  std::printf("RESULT %lld\n", static_cast<long long>(r));
  Messages();
  for (int64_t i = 0; i <= SOURCENB; ++i) {
    std::printf("SOURCE %lld %s | %s\n", static_cast<long long>(i), SOURCE[i].c_str(),
                SRCNAME[i].c_str());
  }
  for (int64_t i = 1; i <= LINENB; ++i) {
    const TRLINE& l = RLINE[i];
    std::printf("LINE %lld %llX %lld %u %u\n", static_cast<long long>(i),
                static_cast<unsigned long long>(l.adr), static_cast<long long>(l.line), l.proc,
                l.source);
  }
  for (int64_t i = 1; i <= PROCNB; ++i) {
    const TPROC& p = PROC[i];
    std::printf("PROC %lld %s %llX %llX %llX %llX %u %d %lld..%lld %lld %d\n",
                static_cast<long long>(i), p.name.c_str(), static_cast<unsigned long long>(p.db),
                static_cast<unsigned long long>(p.firstadr),
                static_cast<unsigned long long>(p.epiladr),
                static_cast<unsigned long long>(p.endadr), p.source, p.line,
                static_cast<long long>(p.firstlocal),
                static_cast<long long>(PROC[i + 1].firstlocal - 1),
                static_cast<long long>(p.rettype), p.retptr);
  }
  auto var = [](int64_t i) {
    const TVRB& v = VRB[i];
    std::printf("VAR %lld %s %s %lld %d %s %lld\n", static_cast<long long>(i), v.name.c_str(),
                STORAGE[v.storage <= 6 ? v.storage : 0], static_cast<long long>(v.type),
                v.ptrlevel, Arr(v.arr).c_str(), static_cast<long long>(v.adr));
  };
  for (int64_t i = 1; i <= VRBGBL; ++i) var(i);
  for (int64_t i = GBLMAX + 1; i <= VRBLOC; ++i) var(i);
  for (int64_t i = TYPEBASICLAST + 1; i <= UDTMAX; ++i) {
    const TUDT& u = UDT[i];
    if (u.name.empty()) continue;
    std::printf("TYPE %lld %s %lld %lld %lld %lld\n", static_cast<long long>(i), u.name.c_str(),
                static_cast<long long>(u.size), static_cast<long long>(u.firstcomp),
                static_cast<long long>(u.lastcomp), static_cast<long long>(u.enumidx));
    if (u.enumidx == i) {
      for (int64_t c = u.firstcomp; c >= 1 && c <= u.lastcomp && c <= CUDTNB; ++c) {
        std::printf("ENUMERATOR %lld %s %lld\n", static_cast<long long>(c),
                    CUDT[c].name.c_str(), static_cast<long long>(CUDT[c].type));
      }
    } else if (u.enumidx == 0) {
      for (int64_t c = u.firstcomp; c >= 1 && c <= u.lastcomp && c <= CUDTNB; ++c) {
        const TCUDT& f = CUDT[c];
        std::printf("FIELD %lld %s %lld %lld %lld %lld %s %d\n", static_cast<long long>(c),
                    f.name.c_str(), static_cast<long long>(f.type),
                    static_cast<long long>(f.offset), static_cast<long long>(f.bitpos),
                    static_cast<long long>(f.bitwidth), Arr(f.arr).c_str(), f.ptrlevel);
      }
    }
  }
  for (int64_t i = 1; i <= ARRNB; ++i) {
    std::printf("ARR %lld %lld", static_cast<long long>(i), static_cast<long long>(ARR[i].nbdim));
    for (int64_t d = 0; d < ARR[i].nbdim; ++d) {
      std::printf(" %lld..%lld", static_cast<long long>(ARR[i].dim[d].lbound),
                  static_cast<long long>(ARR[i].dim[d].ubound));
    }
    std::printf("\n");
  }
  return 0;
}
