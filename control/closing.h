// The fatal path: a table overflowed or the program under test can no longer
// be followed. Shows its message, ends a traced program left behind and ends
// the debugger without writing the settings file.
#pragma once

#include <string>

[[noreturn]] void HARD_CLOSING(const std::string& reason);

// Seam for tests: how the process ends after the fatal message (default:
// exit with a non-zero status). A test may install a function that throws.
using HardClosingExit = void (*)(int status);
extern HardClosingExit HARD_CLOSING_EXIT;
