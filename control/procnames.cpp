/*
 * Builds display texts by lookup in the procedure and type tables, which it only reads.
 */
#include "control/procnames.h"

#include "debuginfo/tables.h"

std::string PROC_NAME(uint64_t address) {
  std::string text = std::to_string(address);
  for (int64_t i = 1; i <= PROCNB && i <= PROCMAX; ++i) {
    if (PROC[i].db == address) return text + " >> " + PROC[i].name;
  }
  return text;
}

std::string PROC_RETVAL(int64_t proc) {
  if (proc < 0 || proc > PROCMAX + 1) return "";
  const int64_t level = PROC[proc].retptr;
  // The excess over the constant is the star count, so KPTRFUNC + 2 gives "** Function"; a level
  // above both constants counts as Function.
  if (level > KPTRFUNC) return std::string(static_cast<size_t>(level - KPTRFUNC), '*') + " Function";
  if (level > KPTRSUB) return std::string(static_cast<size_t>(level - KPTRSUB), '*') + " Sub";
  const int64_t t = PROC[proc].rettype;
  // A type number outside the table leaves the name empty instead of indexing UDT.
  const std::string name = t >= 0 && t <= TYPEMAX ? UDT[t].name : "";
  if (level > 0) return std::string(static_cast<size_t>(level), '*') + " " + name;
  return name;
}
