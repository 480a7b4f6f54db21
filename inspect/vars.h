// Running variables of the procedure instances and the proc/var tree 507:
// their rows (VRR), their items and texts, and the run-time layouts of
// strings and arrays in the program under test.
#pragma once

#include <cstdint>
#include <string>

// Descriptor of a variable-length String (24 bytes).
struct FBSTRING {
  uint64_t data;  // the characters, 0 for an empty string
  int64_t length;
  int64_t capacity;
};

// One dimension of an array descriptor (24 bytes).
struct TARRDIM {
  uint64_t elements;
  int64_t lbound;
  int64_t ubound;
};

// Descriptor of a dynamic array (48 bytes, then one TARRDIM per dimension).
struct FBARRAY {
  uint64_t origin;  // data pointer adjusted to the element at indexes 0
  uint64_t first;   // first element; 0 while the array is not sized
  uint64_t size;
  uint64_t elemlen;
  uint64_t nbdim;
  uint64_t flags;
};
constexpr uint64_t FBARRAY_FIRST = 8;
constexpr uint64_t FBARRAY_NBDIM = 32;
constexpr uint64_t FBARRAY_DIMS = 48;
// Dimensions a descriptor may have; a count outside 1..FBARRAY_DIMMAX
// marks a descriptor that does not describe an array.
constexpr uint64_t FBARRAY_DIMMAX = 8;

// Creates the rows and tree items of VRB rows first..last for instance r
// (entry 1: the instance has just been entered).
void VAR_INI(int64_t r, int64_t first, int64_t last, int64_t entry);
// Rows and items of the fields of type t, below item parent.
void VAR_INIUDT(int64_t t, uint64_t address, int64_t parent, int64_t offset, uint8_t storage,
                int64_t entry);
// Tree text of row n; brings its indexes and address up to date.
std::string VAR_SH1(int64_t n);
// Rewrites every row's text, then the watches.
void VAR_SH();
// The rows of the globals (index 0: the main program).
void GLOBALS_LOAD(int64_t index);
// Re-addresses the direct fields of row n from its address.
void UPDATE_ADDRESS(int64_t n);
