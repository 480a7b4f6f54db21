// Symbol strings of the debugging records: variables and parameters (with
// their type references and static-array bounds), user-defined types and
// enumerations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// 1 while inside the compiler's block of built-in type definitions.
extern int64_t DEFAULTTYPE;
// The counter naming the VRB row being defined: &VRBGBL or &VRBLOC.
extern int64_t* VRBPTR;
// The UDT row being defined.
extern int64_t UDTIDX;

// Filters and stores one symbol record.
void PARSE_VAR(std::string_view text, int64_t value, int64_t base);
// Allocates the VRB row of a variable: 0 pass over, 1 plain local (the type
// reference starts at the letter), 2 the type reference follows the letter.
int PARSE_SCOPE(char letter, int64_t value, int64_t base);
// Decodes a type reference: mode 0 into CUDT(CUDTNB), 1 and 2 into
// VRB(*VRBPTR) (1 for a dynamic array).
void PARSE_VAR2(std::string_view text, int mode);
// Reads the dimensions from `start` (0-based) into a new ARR row linked to the
// row of `mode`; returns the position just after the last dimension.
size_t PARSE_ARRAY(std::string_view text, size_t start, int mode);
// Return type of PROC(p) from the text after the procedure letter.
void PARSE_RETVAL(int64_t p, std::string_view text);
// "_ZN4AREA5WIDTHE..." -> "AREA.WIDTH".
std::string PARSE_NAME(std::string_view text);
// -1 (and the row given back) when the local just stored duplicates one of
// the current procedure; else 0.
int LOCAL_EXIST();
// -1 when a global row has this address.
int COMMON_EXIST(int64_t adr);

void PARSE_UDT(std::string_view text);
void PARSE_ENUM(std::string_view text);
void ENUM_CHECK(int64_t a);

// Type code of a type number of the current unit: 15 is Boolean, numbers
// above 17 are shifted by UDTCPT; a code outside the type table reads 0.
int64_t TYPE_CODE(int64_t number);

// Numbers as the parsers read them: leading digits (an optional sign), 0 when
// the text begins with none. VAL_ROUND also takes a fraction and rounds.
int64_t VAL_INT(std::string_view text);
int64_t VAL_ROUND(std::string_view text);

// Clears the UDT rows above the current load's that an earlier load wrote,
// so that nothing of it is taken for this load's types.
void UDT_CLEAR_STALE();

// While a load runs, the duplicate lookups (LOCAL_EXIST, COMMON_EXIST,
// ENUM_CHECK) also keep hash indexes of the rows they search; START clears
// them, STOP returns to the plain searches. LOCAL_INDEX_RESET: the current
// procedure's range of locals starts anew.
void SYM_INDEX_START();
void SYM_INDEX_STOP();
void LOCAL_INDEX_RESET();
