/*
 * Builds diagnostic lines and number texts, sending lines straight to the descriptor without stdio
 * buffering.
 */
#include "debuginfo/diag.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

void OUTPUT_LNX(const std::string& line) {
  std::string out = line;
  out += '\n';
  const char* p = out.data();
  size_t left = out.size();
  while (left > 0) {
    ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n < 0) {
      // An interrupted write is retried from the same position; other errors drop what is left.
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

std::string NUMTXT(int64_t n) {
  char buf[32];
  if (n < 0) {
    std::snprintf(buf, sizeof buf, "%lld ", static_cast<long long>(n));
  } else {
    std::snprintf(buf, sizeof buf, " %lld ", static_cast<long long>(n));
  }
  return buf;
}

std::string HEXTXT(uint64_t n) {
  char buf[32];
  // No zero padding: 255 gives "FF", 0 gives "0".
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(n));
  return buf;
}
