/*
 * Builds a row in VRR for each variable and field of a procedure instance, pairs it with an item
 * of tree 507, and turns rows into display text read from the memory of the program under test.
 * VAR_INI creates the variables and descends through VAR_INIUDT into record types, so a parent's
 * row comes before those of its fields. VAR_SH1 later recomputes a row's indexes and address and
 * hands the address down through UPDATE_ADDRESS. That is why VAR_SH goes through the rows in
 * ascending order: a parent has to be current before its fields are rendered.
 */
#include "inspect/vars.h"

#include <cstring>

#include "control/closing.h"
#include "debuginfo/tables.h"
#include "inspect/format.h"
#include "inspect/watch.h"
#include "kit/kit.h"

namespace {

constexpr int64_t TREEVAR = 507;
constexpr int64_t VRBGBLPREV = 0;  // globals of earlier libraries: none here

// A new row, every field a reader uses written.
int64_t NewRow() {
  // Rows count from 1, so VRRNB is both the count and the index of the newest row.
  if (VRRNB >= VRRMAX) HARD_CLOSING("Too many running variables/fields, limit=200000");
  const int64_t n = ++VRRNB;
  VRR[n] = TVRR();
  return n;
}

// A pointer to a record gets no field rows, as only pointer level 0 passes. The range tests come
// first because they guard the UDT index, and a nonzero enumidx marks an enumeration, whose
// components are enumerators rather than fields.
bool IsUdt(int64_t type, int32_t ptrlevel) {
  return ptrlevel == 0 && type > TYPEBASICLAST && type < KBITFIELD && type <= TYPEMAX &&
         UDT[type].enumidx == 0;
}

// Both 0 (no array) and -1 (dynamic array) give null here, which the callers treat as having no
// fixed dimensions.
const TARR* ArrRow(int64_t arr) { return arr >= 1 && arr <= ARRMAX ? &ARR[arr] : nullptr; }

int64_t DimCount(const TARR* a) {
  if (!a) return 0;
  return std::min<int64_t>(std::max<int64_t>(a->nbdim, 0), ARRDIMMAX);
}

// Selects the first element; indexes without a matching dimension become 0.
void LowerBounds(TVRR& row, int64_t arr) {
  const TARR* a = ArrRow(arr);
  for (int k = 0; k < 5; ++k) row.ix[k] = a && k < ARRDIMMAX ? a->dim[k].lbound : 0;
}

// Storage kinds whose array descriptor lies in the instance's own frame. By-reference parameters
// are left out, since their descriptor belongs to someone else.
bool LocalKind(uint8_t k) { return k == SKLOCAL || k == SKBYVAL; }

// Writes into the program under test: VAR_SH1 reads a zero first-element pointer as an array that
// is not sized yet, so stale stack contents are not taken for one.
void ZeroFirst(uint64_t descriptor) {
  const uint64_t zero = 0;
  MEM_WRITE(descriptor + FBARRAY_FIRST, &zero, 8);
}

// Element offset by the row-major rule, in wrapping arithmetic (the bounds
// may come from the program's memory).
struct TDIMS {
  int64_t n = 0;
  int64_t lb[FBARRAY_DIMMAX] = {};
  int64_t ub[FBARRAY_DIMMAX] = {};
  int64_t ix[FBARRAY_DIMMAX] = {};
};
// With bounds 0-2 and 1-4, indexes 1 and 3 and size 8, the last dimension adds 2 and sets m to 4,
// the first adds 1 * 4, and the result is 6 * 8 = 48.
uint64_t ElementOffset(const TDIMS& d, int64_t size) {
  uint64_t e = 0, m = 1;
  for (int64_t k = d.n - 1; k >= 0; --k) {
    e += static_cast<uint64_t>(d.ix[k] - d.lb[k]) * m;
    m *= static_cast<uint64_t>(d.ub[k] - d.lb[k]) + 1;
  }
  return static_cast<uint64_t>(size) * e;
}

std::string Bounds(const TDIMS& d) {
  std::string s;
  for (int64_t k = 0; k < d.n; ++k)
    s += std::to_string(d.lb[k]) + "-" + std::to_string(d.ub[k]) + ":" + std::to_string(d.ix[k]) + " ";
  return s;
}

std::string Hex(uint64_t v) {
  char b[24];
  std::snprintf(b, sizeof b, "%llX", static_cast<unsigned long long>(v));
  return b;
}

// The bits of a bitfield, from as many bytes as it spans (8 at most).
bool BitfieldValue(uint64_t adr, int64_t bitpos, int64_t bitwidth, uint64_t& v) {
  bitpos = std::clamp<int64_t>(bitpos, 0, 7);
  bitwidth = std::clamp<int64_t>(bitwidth, 0, 64 - bitpos);
  // A field at bit 6 with width 5 ends at bit 11, so (11 + 7) / 8 = 2 bytes are read. The clamps
  // above keep the sum at 64 or less, hence at most 8 bytes.
  const int32_t bytes = static_cast<int32_t>(std::max<int64_t>(1, (bitpos + bitwidth + 7) / 8));
  uint64_t raw = 0;
  if (MEM_READ(adr, &raw, bytes) != 1) return false;
  raw >>= bitpos;
  // Shifting a 64-bit value by 64 is undefined in C++, so the full width skips the mask.
  v = bitwidth >= 64 ? raw : raw & ((uint64_t{1} << bitwidth) - 1);
  return true;
}

}  // namespace

void VAR_INI(int64_t r, int64_t first, int64_t last, int64_t entry) {
  TMEMHOLD hold;
  for (int64_t v = std::max<int64_t>(first, 1); v <= last && v <= VRBMAX; ++v) {
    const TVRB& d = VRB[v];
    const uint8_t k = d.storage;
    // Shared, static and common variables carry an absolute address, the others an offset from the
    // frame. A negative offset works through unsigned wraparound: -16 gives frame - 16.
    uint64_t a = k == SKSHARED || k == SKSTATIC || k == SKCOMMON
                     ? static_cast<uint64_t>(d.adr)
                     : PROCR[r].frame + static_cast<uint64_t>(d.adr);
    // Address given to the fields; 0 tells VAR_INIUDT that there is no element to place them in
    // yet.
    uint64_t fa = a;
    const int64_t n = NewRow();
    TVRR& row = VRR[n];
    row.decl = v;
    row.adr = a;
    if (d.arr != 0) {
      row.base = a;
      if (d.arr == -1) {
        // The address found so far is that of the descriptor, which stays in base. The element
        // address remains 0 until VAR_SH1 has read the descriptor.
        row.adr = 0;
        if (k != SKBYREF) {
          fa = 0;
          if (entry == 1 && LocalKind(k)) ZeroFirst(a);
        }
      } else {
        LowerBounds(row, d.arr);
      }
    }
    if (k == SKBYREF) {
      row.base = a;
      // The frame slot holds a pointer. For a dynamic array it leads to the descriptor and becomes
      // base; otherwise it is the variable's address, and base keeps the slot for display.
      const uint64_t p = MEM_WORD(a);
      if (d.arr == -1) {
        row.base = p;
      } else {
        row.adr = p;
      }
      fa = p;
    }
    row.treeitem = ADDTREEVIEWITEM(TREEVAR, "Not filled", 0, 0, -1, PROCR[r].treeitem);
    if (IsUdt(d.type, d.ptrlevel)) VAR_INIUDT(d.type, fa, row.treeitem, 0, k, entry);
  }
}

// A stays the address of the outermost record while o adds up the offsets: a field at 4 inside a
// record at 8 gets fieldofs 12. Below a dynamic array both restart at 0.
void VAR_INIUDT(int64_t t, uint64_t A, int64_t parent, int64_t o, uint8_t k, int64_t entry) {
  if (t < 0 || t > TYPEMAX) return;
  for (int64_t q = std::max<int64_t>(UDT[t].firstcomp, 1); q <= UDT[t].lastcomp && q <= CUDTMAX;
       ++q) {
    const TCUDT& c = CUDT[q];
    const int64_t n = NewRow();
    TVRR& row = VRR[n];
    // A negative decl marks a field and holds its CUDT index; a positive one is a VRB index.
    row.decl = -q;
    row.fieldofs = o + c.offset;
    if (A != 0) row.adr = row.base = A + static_cast<uint64_t>(row.fieldofs);
    uint64_t down = A;
    int64_t downofs = row.fieldofs;
    if (c.arr == -1) {
      row.base = row.adr;
      if (row.adr != 0 && entry == 1 && LocalKind(k)) ZeroFirst(row.base);
      row.adr = 0;
      down = 0;
      downofs = 0;
    } else if (c.arr != 0) {
      LowerBounds(row, c.arr);
    }
    row.treeitem = ADDTREEVIEWITEM(TREEVAR, "Not yet filled", 0, 0, -1, parent);
    if (IsUdt(c.type, c.ptrlevel)) VAR_INIUDT(c.type, down, VRR[n].treeitem, downofs, k, entry);
  }
}

void UPDATE_ADDRESS(int64_t n) {
  if (n < 1 || n > VRRNB) return;
  const uint64_t P = VRR[n].adr;
  // Child items and rows are walked together in one pass. Rows of deeper fields lie between those
  // of the direct children and are skipped by the inner loop, which relies on both being in
  // creation order.
  int64_t m = n + 1;
  for (int64_t child = GETCHILDITEMTREEVIEW(TREEVAR, VRR[n].treeitem); child != 0;
       child = GETNEXTITEMTREEVIEW(TREEVAR, child)) {
    while (m <= VRRNB && VRR[m].treeitem != child) ++m;
    if (m > VRRNB) return;
    TVRR& row = VRR[m];
    if (row.decl < 0 && -row.decl <= CUDTMAX) {
      const TCUDT& c = CUDT[-row.decl];
      // Without this case a field of a missing record would get its bare offset as an address.
      if (P == 0) {
        row.adr = 0;
        row.base = 0;
      } else {
        row.adr = P + static_cast<uint64_t>(c.offset);
        if (c.arr != 0) row.base = row.adr;
      }
    }
    ++m;
  }
}

std::string VAR_SH1(int64_t n) {
  if (n < 1 || n > VRRNB) return "";
  TVRR& row = VRR[n];
  const int64_t d = row.decl;
  const bool field = d < 0;
  if ((field && -d > CUDTMAX) || (!field && (d == 0 || d > VRBMAX))) return "";
  const TVRB* vd = field ? nullptr : &VRB[d];
  const TCUDT* cd = field ? &CUDT[-d] : nullptr;
  const std::string& name = field ? cd->name : vd->name;
  const int64_t arr = field ? cd->arr : vd->arr;
  const int64_t type = field ? cd->type : vd->type;
  const int32_t ptrlevel = field ? cd->ptrlevel : vd->ptrlevel;
  const int64_t size = type >= 0 && type <= TYPEMAX ? UDT[type].size : 0;
  const bool udt = type > TYPEBASICLAST;

  std::string T = name + " ";
  if (arr == -1) {
    uint64_t p = 0;
    FBARRAY desc{};
    TDIMS dims;
    if (row.base != 0 && MEM_READ(row.base, &desc, sizeof desc) == 1) p = desc.first;
    if (p != 0) {
      // A dimension count the program could not have written: no array.
      if (desc.nbdim < 1 || desc.nbdim > FBARRAY_DIMMAX) p = 0;
    }
    TARRDIM dim[FBARRAY_DIMMAX];
    if (p != 0) {
      dims.n = static_cast<int64_t>(desc.nbdim);
      if (MEM_READ(row.base + FBARRAY_DIMS, dim, static_cast<int32_t>(sizeof(TARRDIM) * dims.n)) != 1)
        p = 0;
    }
    if (p == 0) {
      T += "[ Dyn array not defined]";
      // Clearing only a nonzero address spares the walk over the fields when the array was already
      // known to be undefined.
      if (row.adr != 0) {
        row.adr = 0;
        UPDATE_ADDRESS(n);
      }
    } else {
      T += "[ Dyn ";
      bool empty = false;
      for (int64_t k = 0; k < dims.n; ++k) {
        const int64_t lb = dim[k].lbound, ub = dim[k].ubound;
        int64_t ix = lb;
        if (k < 5) {
          // A chosen index survives as long as it fits: if bounds 0-9 shrink to 0-4, index 7
          // becomes 4. After an undefined state the indexes start again at the lower bounds.
          if (row.adr == 0 || row.ix[k] < lb) row.ix[k] = lb;
          if (row.ix[k] > ub) row.ix[k] = ub;
          ix = row.ix[k];
        }
        dims.lb[k] = lb;
        dims.ub[k] = ub;
        dims.ix[k] = ix;
        empty = empty || ub < lb;
      }
      T += Bounds(dims) + "]";
      // No element to show in an empty dimension.
      row.adr = empty ? 0 : p + ElementOffset(dims, size);
      if (udt) UPDATE_ADDRESS(n);
    }
  } else if (arr != 0) {
    const TARR* a = ArrRow(arr);
    TDIMS dims;
    dims.n = DimCount(a);
    for (int64_t k = 0; k < dims.n; ++k) {
      dims.lb[k] = a->dim[k].lbound;
      dims.ub[k] = a->dim[k].ubound;
      dims.ix[k] = k < 5 ? row.ix[k] : dims.lb[k];
    }
    T += "[ " + Bounds(dims) + "]";
    // base stays at the start of the array, so a changed index takes effect by recomputing from
    // it.
    row.adr = row.base + ElementOffset(dims, size);
    if (udt) UPDATE_ADDRESS(n);
  }

  if (field) {
    const std::string L = std::to_string(static_cast<uint64_t>(cd->offset)) + " / ";
    if (type == KBITFIELD) {
      T += "<BITFIELD>";
      if (FLAGVERBOSE != 0) T += "[sz 1 / " + L + Hex(row.adr) + "]";
      uint64_t v = 0;
      if (row.adr == 0 || !BitfieldValue(row.adr, cd->bitpos, cd->bitwidth, v)) {
        T += " No valid value";
      } else {
        T += "=" + std::to_string(v);
      }
      return T;
    }
    std::string loc = L;
    if (arr == -1) loc += std::to_string(row.base) + " >> ";
    T += "<" + VAR_SH2(type, row.adr, static_cast<uint8_t>(ptrlevel), loc);
    // Hands the address on to nested fields, whose rows come later in the pass of VAR_SH.
    if (udt) UPDATE_ADDRESS(n);
    return T;
  }

  std::string L;
  switch (vd->storage) {
    case SKLOCAL:
      T += "<";
      L = std::to_string(vd->adr) + " / ";
      break;
    case SKSHARED:
      T += "<Shared / ";
      break;
    case SKSTATIC:
      T += "<Static / ";
      break;
    case SKCOMMON:
      T += "<Common / ";
      break;
    case SKBYREF:
      T += "<Byref param / ";
      // Frame offset, then the address of the slot holding the reference.
      if (arr != -1) L = std::to_string(vd->adr) + " / " + std::to_string(row.base) + " / ";
      break;
    case SKBYVAL:
      T += "<Byval param / ";
      L = std::to_string(vd->adr) + " / ";
      break;
    default:
      T += "<";
      break;
  }
  if (arr == -1) L += std::to_string(row.base + FBARRAY_FIRST) + " >> ";
  T += VAR_SH2(type, row.adr, static_cast<uint8_t>(ptrlevel), L);
  return T;
}

// The inner block ends the memory hold before the watches are refreshed.
void VAR_SH() {
  {
    TMEMHOLD hold;
    for (int64_t n = 1; n <= VRRNB; ++n) SETTEXTITEMTREEVIEW(TREEVAR, VRR[n].treeitem, VAR_SH1(n));
  }
  WATCH_ARRAY();
  WATCH_SH(WTCHALL);
}

void GLOBALS_LOAD(int64_t index) {
  if (index != 0) return;  // shared libraries are not followed here
  if (VRBGBL <= VRBGBLPREV) return;
  // The root item has to exist before VAR_INI, which hangs the variables below PROCR[r].treeitem.
  PROCR[PROCRNB].treeitem =
      ADDTREEVIEWITEM(TREEVAR, "Globals (shared/common) in : main ", 0, 0, 0, 0);
  VAR_INI(PROCRNB, 1, VRBGBL, 0);
  // The next instance's rows start where these end.
  PROCR[PROCRNB + 1].firstvrr = VRRNB + 1;
}
