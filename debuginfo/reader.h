// The debug-record reader: finds the sections .dbgdat and .dbgstr of an
// executable and reads their records into the debug-information tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Reads the executable's debugging records: -1 when .dbgdat was found and
// read, 0 otherwise (after the "Loading error" message).
int64_t ELF_EXTRACT(const std::string& path);

// Reads `recsize` bytes of records at `recoff` with their strings in the
// `strsize` bytes at `stroff`, from the file ELF_EXTRACT holds open.
void LOAD_DAT(uint64_t recoff, uint64_t recsize, uint64_t stroff, uint64_t strsize);

// Record handlers.
void DBG_FILE(std::string_view text, uint64_t value);
void DBG_INCLUDE(std::string_view text);
void DBG_LINE(int64_t line, uint64_t offset);
void DBG_PROC(std::string_view text, int64_t line, uint64_t value);
void DBG_EPILOG(uint64_t offset);

// Index of the source with this path, -1 when none.
int64_t CHECK_SOURCE(std::string_view path);
// The file-name part of a path (after its last "/" or "\").
std::string SOURCE_NAME(std::string_view path);

// The directory waiting for the next main source file name.
extern std::string PATH;
// 1 while the records of a procedure whose start was passed over arrive.
extern uint8_t PROCSKIP;
