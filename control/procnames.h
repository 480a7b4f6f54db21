// Texts about procedures that the data views use: the name of the procedure
// that starts at a code address, and the text of a return type.
#pragma once

#include <cstdint>
#include <string>

// The address in unsigned decimal, then " >> " and the name of the procedure
// whose start address is it; the address alone when none starts there.
std::string PROC_NAME(uint64_t address);

// The return type of procedure `proc` (PROC row) as text, by its pointer
// level: the type name, stars and the type name, or stars and " Sub" /
// " Function" for a pointer to a procedure.
std::string PROC_RETVAL(int64_t proc);
