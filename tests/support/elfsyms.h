// Reads the symbol table of an ELF64 executable (name -> value).
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace qtestelf {

std::map<std::string, uint64_t> ElfSymbols(const std::string& path);

}  // namespace qtestelf
