// The proc/var tree against the program's memory: every row's address and
// value text worked out again from the tables alone and the bytes read
// with process_vm_readv, apart from the debugger's channel.
#pragma once

#include <gtest/gtest.h>
#include <sys/uio.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "debuginfo/tables.h"
#include "kit/kit.h"

namespace memcheck {

inline bool Read(uint64_t adr, void* buf, size_t n) {
  struct iovec local = {buf, n};
  struct iovec remote = {reinterpret_cast<void*>(adr), n};
  return process_vm_readv(PID.load(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(n);
}

// The value a row must show, from the program's memory read with
// process_vm_readv and addresses worked out from the tables alone.

// The characters at a; "\x02" when not even the first can be read.
inline std::string Chars(uint64_t a) {
  char buf[71] = {};
  for (int i = 0; i < 70; ++i) {
    if (!Read(a + static_cast<uint64_t>(i), buf + i, 1)) {
      if (i == 0) return "\x02";
      break;
    }
    if (buf[i] == 0) break;
  }
  return buf;
}

template <class T>
T Peek(uint64_t a) {
  T v{};
  Read(a, &v, sizeof v);
  return v;
}

// Text of a basic value of type t at a; false for types left to the texts.
inline bool ValueText(int64_t t, int32_t level, uint64_t a, std::string& v) {
  char buf[64];
  if (level > 0) {
    v = std::to_string(Peek<uint64_t>(a));
    return true;
  }
  switch (t) {
    case TYPELONG: v = std::to_string(Peek<int32_t>(a)); return true;
    case TYPEBYTE: v = std::to_string(Peek<int8_t>(a)); return true;
    case TYPEUBYTE: v = std::to_string(Peek<uint8_t>(a)); return true;
    case TYPESHORT: v = std::to_string(Peek<int16_t>(a)); return true;
    case TYPEUSHORT: v = std::to_string(Peek<uint16_t>(a)); return true;
    case TYPEULONG: v = std::to_string(Peek<uint32_t>(a)); return true;
    case TYPEVOID: case TYPEINTEGER: v = std::to_string(Peek<int64_t>(a)); return true;
    case TYPEUINTEGER: v = std::to_string(Peek<uint64_t>(a)); return true;
    case TYPESINGLE: std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(Peek<float>(a))); v = buf; return true;
    case TYPEDOUBLE: std::snprintf(buf, sizeof buf, "%.16g", Peek<double>(a)); v = buf; return true;
    case TYPEBOOLEAN: v = Peek<uint8_t>(a) ? "True" : "False"; return true;
    case TYPEZSTRING: case TYPEFSTRING: v = Chars(a); return true;
    case TYPESTRING: {
      const uint64_t d = Peek<uint64_t>(a);
      v = d ? Chars(d) : "";
      return true;
    }
    default:
      if (t > TYPEBASICLAST && t < KBITFIELD && UDT[t].enumidx != 0) {
        v = std::to_string(Peek<int32_t>(a)) + " >> ";
        return true;
      }
      return false;
  }
}

// Offset of the selected element by the row-major rule.
inline uint64_t Element(const std::vector<int64_t>& lb, const std::vector<int64_t>& ub, const int64_t* ix,
                 int64_t size) {
  int64_t e = 0, m = 1;
  for (int64_t k = static_cast<int64_t>(lb.size()) - 1; k >= 0; --k) {
    e += (ix[k] - lb[static_cast<size_t>(k)]) * m;
    m *= ub[static_cast<size_t>(k)] - lb[static_cast<size_t>(k)] + 1;
  }
  return static_cast<uint64_t>(e * size);
}

}  // namespace memcheck

struct TCHECK {
  std::map<int64_t, int64_t> rowof;  // tree item -> row
  int64_t checked = 0;

  // Row n, a value that lives at `a` (the variable or field itself; for an
  // array its first element or descriptor).
  void Row(int64_t n, uint64_t a) {
    const TVRR& row = VRR[n];
    const bool field = row.decl < 0;
    const int64_t t = field ? CUDT[-row.decl].type : VRB[row.decl].type;
    const int32_t level = field ? CUDT[-row.decl].ptrlevel : VRB[row.decl].ptrlevel;
    const int64_t arr = field ? CUDT[-row.decl].arr : VRB[row.decl].arr;
    const std::string text = GETTEXTTREEVIEW(507, row.treeitem);
    uint64_t at = a;
    if (arr == -1) {
      const uint64_t first = a ? memcheck::Peek<uint64_t>(a + 8) : 0;
      if (first == 0) {
        EXPECT_NE(text.find("[ Dyn array not defined]"), std::string::npos) << text;
        at = 0;
      } else {
        const int64_t nb = memcheck::Peek<int64_t>(a + 32);
        std::vector<int64_t> lb, ub;
        for (int64_t k = 0; k < nb; ++k) {
          lb.push_back(memcheck::Peek<int64_t>(a + 48 + 24 * static_cast<uint64_t>(k) + 8));
          ub.push_back(memcheck::Peek<int64_t>(a + 48 + 24 * static_cast<uint64_t>(k) + 16));
        }
        at = first + memcheck::Element(lb, ub, row.ix, UDT[t].size);
      }
    } else if (arr != 0) {
      std::vector<int64_t> lb, ub;
      for (int64_t k = 0; k < ARR[arr].nbdim; ++k) {
        lb.push_back(ARR[arr].dim[k].lbound);
        ub.push_back(ARR[arr].dim[k].ubound);
      }
      at = a + memcheck::Element(lb, ub, row.ix, UDT[t].size);
    }
    EXPECT_EQ(row.adr, at) << text;
    if (at != 0) {
      std::string want;
      if (t == KBITFIELD) {
        const TCUDT& c = CUDT[-row.decl];
        const uint64_t raw = memcheck::Peek<uint64_t>(at) >> c.bitpos;
        want = std::to_string(raw & ((uint64_t{1} << c.bitwidth) - 1));
      } else if (!memcheck::ValueText(t, level, at, want)) {
        want = "\x01";
      }
      if (want == "\x02") {
        EXPECT_EQ(text.substr(text.size() - 15), " No valid value") << text;
        ++checked;
      } else if (want != "\x01") {
        const size_t eq = text.find(">=");
        ASSERT_NE(eq, std::string::npos) << text << " want " << want << " at " << at;
        if (level > KPTRSUB || (level == 0 && t > TYPEBASICLAST && t < KBITFIELD))
          EXPECT_EQ(text.substr(eq + 2, want.size()), want) << text;
        else
          EXPECT_EQ(text.substr(eq + 2), want) << text;
        ++checked;
      }
    }
    if (level == 0 && t > TYPEBASICLAST && t < KBITFIELD && UDT[t].enumidx == 0) {
      for (int64_t c = GETCHILDITEMTREEVIEW(507, row.treeitem); c; c = GETNEXTITEMTREEVIEW(507, c)) {
        const int64_t m = rowof[c];
        Row(m, at == 0 ? 0 : at + static_cast<uint64_t>(CUDT[-VRR[m].decl].offset));
      }
    }
  }

  // Every variable of instance r (0: the globals).
  void Instance(int64_t r) {
    for (int64_t c = GETCHILDITEMTREEVIEW(507, PROCR[r].treeitem); c; c = GETNEXTITEMTREEVIEW(507, c)) {
      const int64_t n = rowof[c];
      const TVRB& v = VRB[VRR[n].decl];
      uint64_t a = v.storage == SKSHARED || v.storage == SKSTATIC || v.storage == SKCOMMON
                       ? static_cast<uint64_t>(v.adr)
                       : PROCR[r].frame + static_cast<uint64_t>(v.adr);
      if (v.storage == SKBYREF) a = memcheck::Peek<uint64_t>(a);
      Row(n, a);
    }
  }

  void All() {
    rowof.clear();
    for (int64_t n = 1; n <= VRRNB; ++n) rowof[VRR[n].treeitem] = n;
    if (VRBGBL > 0) Instance(0);
    for (int64_t r = 1; r <= PROCRNB; ++r) Instance(r);
  }
};
