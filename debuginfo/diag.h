// Diagnostic lines on standard output, and the number texts they use.
#pragma once

#include <cstdint>
#include <string>

// Writes one line (a line end is added) to standard output in a single write,
// so lines of the two threads never mix.
void OUTPUT_LNX(const std::string& line);

// A number as the diagnostics print it: a blank (or the minus sign) before
// the digits and one blank after them: " 12 ", "-3 ".
std::string NUMTXT(int64_t n);

// An address or code word in upper-case hexadecimal without a prefix.
std::string HEXTXT(uint64_t n);
