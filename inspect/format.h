// Value texts of the data views, and the reading of the program's memory
// that every data view goes through.
#pragma once

#include <cstdint>
#include <string>

// Verbose mode of the data views (settings window): 0 off.
extern uint8_t FLAGVERBOSE;

// ---------------------------------------------------------------------------
// Memory of the program under test.
//
// MEM_READ gives exactly what READPROCESSMEMORY gives (whole 8-byte words
// from the address, 0xFF for the bytes of an unreadable word, 1 or 0), but
// serves it from a page cache: each run of missing pages costs one request.
// The cache lives while a hold is open (MEM_HOLD .. MEM_RELEASE, nested);
// the program stays stopped for the whole hold. Without a hold each call
// fetches its own pages and keeps nothing. A write drops every cached page.

using MEMREADFN = int64_t (*)(int32_t pid, uint64_t address, void* buffer, int32_t count,
                              int64_t unused);
using MEMWRITEFN = int64_t (*)(int32_t pid, uint64_t address, const void* buffer, int32_t count,
                               int64_t unused);
// The requests behind the cache (READPROCESSMEMORY, WRITEPROCESSMEMORY);
// a test may install its own memory.
extern MEMREADFN MEM_READER;
extern MEMWRITEFN MEM_WRITER;
// Read requests sent through MEM_READER so far.
extern int64_t MEMREQUESTS;

// `readable`, when given, receives the number of leading bytes of the
// buffer that come from readable words.
int64_t MEM_READ(uint64_t address, void* buffer, int32_t count, int32_t* readable = nullptr);
int64_t MEM_WRITE(uint64_t address, const void* buffer, int32_t count);
// The 8 bytes at an address (0xFF bytes where unreadable).
uint64_t MEM_WORD(uint64_t address);
void MEM_HOLD();
void MEM_RELEASE();
void MEM_DROP();
// A hold for the life of a scope.
struct TMEMHOLD {
  TMEMHOLD() { MEM_HOLD(); }
  ~TMEMHOLD() { MEM_RELEASE(); }
  TMEMHOLD(const TMEMHOLD&) = delete;
  TMEMHOLD& operator=(const TMEMHOLD&) = delete;
};

// ---------------------------------------------------------------------------
// Value texts.

// Type part ("Integer>", "** Integer>", "* Sub>"), the verbose note with the
// location text, then "=" and the value; " No valid value" for address 0 or
// for a value that cannot be read.
std::string VAR_SH2(int64_t type, uint64_t address, uint8_t ptrlevel, const std::string& loc);
// Name of the enumerator of enumeration `type` that has value `value`;
// "Unknown Enum value" when none.
std::string ENUM_FIND(int64_t type, int64_t value);
// Additional rendering of an integer value text: mode 1 hexadecimal, 2
// binary, 3 characters, 4 bytes, 5 words; "" otherwise.
std::string VAR_ADD(const std::string& value, int64_t type, int64_t mode);
// Conversions of a hexadecimal text, by groups from the left: characters
// (2 digits, "." below 32), bytes (2 digits, decimal, ","), words (4 digits).
std::string VAL_STRING(const std::string& hex);
std::string VAL_BYTE(const std::string& hex);
std::string VAL_WORD(const std::string& hex);
