// Display names of procedures from their link names (Itanium-style mangling
// as the FreeBASIC compiler writes it).
#pragma once

#include <string>
#include <string_view>

// The display name of a procedure record's string; "" when the string has no
// name before its first "@" or ":".
std::string PARSE_PROC(std::string_view text);

// The text of a two-letter operator code ("Unknow" when not known).
std::string PARSE_OP(std::string_view code);

// The text of a built-in type letter ("Unknown" when not known).
std::string PARSE_TYPEOPE(char letter);

// PARSE_PROC into `out` (whose room is kept); `text` must not lie in `out`.
void PARSE_PROC_TO(std::string_view text, std::string& out);
