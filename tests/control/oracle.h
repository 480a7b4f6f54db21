// Test support: the lines a program reaches, found without the debugger: a
// tracer of its own keeps a trap on every line start for the whole run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Runs `path` (no arguments, standard output to /dev/null) and gives the
// line number of every line start it executes, in order, from the RLINE rows
// 1..LINENB; procedure entry lines are left out. Single-threaded programs.
std::vector<int64_t> ORACLE_LINES(const std::string& path);
