// Test support: the symbols of an ELF64 executable, and the line and
// procedure tables of a purpose-made program filled from its line labels.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct TSYM {
  uint64_t value = 0;
  uint64_t size = 0;
};

// Name -> symbol, from the .symtab section; empty when unreadable.
std::map<std::string, TSYM> ELF_SYMBOLS(const std::string& path);

// Fills PROC and RLINE (sorted by address) from the QL_<procedure>_<line>
// labels of a test program; the procedure's own symbol gives its range.
// The number of lines, 0 when none was found.
int64_t FILL_FROM_LABELS(const std::string& path);

// Address of a line label, 0 when missing.
uint64_t LABEL(const std::string& path, const std::string& name);

// The byte of the executable file at virtual address `vaddr` (through its
// loadable segments), -1 when outside them.
int FILE_BYTE(const std::string& path, uint64_t vaddr);
