// Text views in the window HEDITORBX (editor 331): the whole text of a
// string variable, the registers of the current thread, the libraries.
#pragma once

#include <cstdint>
#include <string>

// Characters shown of a string at most.
constexpr int64_t STRINGSHMAX = 52000;

// The selection of tree `id` (507, 510 or 982) as a string; a Ushort is
// taken as a wide string (WString) of 32-bit characters.
void STRING_SH(int64_t id);
// The registers of the current thread.
void SHOW_REGS();
// The shared libraries of the program (none are followed here).
void DLL_LIST();
// The enumerations with their enumerators as text; nothing is shown.
std::string ENUM_LIST();
