/* Printing to the console (standard output). Every print call writes its
   bytes straight through, so the output is complete whenever the program
   ends, is killed or crashes. */
#include <errno.h>
#include <inttypes.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "fbrt.h"

static pthread_mutex_t print_lock = PTHREAD_MUTEX_INITIALIZER;
static int64_t print_col; /* characters since the last new line */

static void out_bytes(const void *p, size_t n) {
  const char *c = p;
  while (n > 0) {
    ssize_t w = write(STDOUT_FILENO, c, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    c += w;
    n -= (size_t)w;
  }
}

/* Text of `units` characters of `unit` bytes each (1, or 4 for wide text),
   then the zone padding and the new line the mask asks for. */
static void out_units(const void *p, int64_t units, size_t unit, int mask) {
  pthread_mutex_lock(&print_lock);
  if (units > 0) {
    out_bytes(p, (size_t)units * unit);
    for (int64_t i = 0; i < units; i++) {
      uint32_t ch = 0;
      memcpy(&ch, (const char *)p + (size_t)i * unit, unit);
      if (ch == '\n' || ch == '\r') print_col = 0;
      else print_col++;
    }
  }
  if (mask & FB_PRINT_PAD) {
    int64_t next = (print_col / FB_TAB_WIDTH + 1) * FB_TAB_WIDTH;
    const wchar_t wblank = L' ';
    for (; print_col < next; print_col++) {
      if (unit == 1) out_bytes(" ", 1);
      else out_bytes(&wblank, sizeof wblank);
    }
  }
  if (mask & FB_PRINT_NEWLINE) {
    const wchar_t wnl = L'\n';
    if (unit == 1) out_bytes("\n", 1);
    else out_bytes(&wnl, sizeof wnl);
    print_col = 0;
  }
  pthread_mutex_unlock(&print_lock);
}

static void out_text(int file_no, const char *p, size_t n, int mask) {
  if (file_no != 0) return; /* no files are opened by these programs */
  out_units(p, (int64_t)n, 1, mask);
}

void fb_PrintString(int file_no, FBSTRING *s, int mask) {
  const char *p;
  int64_t len;
  fbrt_source(s, -1, &p, &len);
  out_text(file_no, p, (size_t)len, mask);
  fbrt_release(s);
}

/* Wide text goes out as its wide characters, byte for byte. */
void fb_PrintWstr(int file_no, const wchar_t *s, int mask) {
  if (file_no != 0) return;
  out_units(s, s ? (int64_t)wcslen(s) : 0, sizeof(wchar_t), mask);
}

/* Signed numbers get a blank before them when not negative. */
static void print_signed(int file_no, int64_t v, int mask) {
  char buf[32];
  int n = snprintf(buf, sizeof buf, "% " PRId64, v);
  out_text(file_no, buf, (size_t)n, mask);
}

static void print_unsigned(int file_no, uint64_t v, int mask) {
  char buf[32];
  int n = snprintf(buf, sizeof buf, "%" PRIu64, v);
  out_text(file_no, buf, (size_t)n, mask);
}

static void print_float(int file_no, double v, int digits, int mask) {
  char buf[64];
  buf[0] = ' ';
  fbrt_format_float(buf + 1, sizeof buf - 1, v, digits);
  const char *p = buf[1] == '-' ? buf + 1 : buf;
  out_text(file_no, p, strlen(p), mask);
}

void fb_PrintByte(int file_no, int8_t v, int mask) { print_signed(file_no, v, mask); }
void fb_PrintUByte(int file_no, uint8_t v, int mask) { print_unsigned(file_no, v, mask); }
void fb_PrintShort(int file_no, int16_t v, int mask) { print_signed(file_no, v, mask); }
void fb_PrintUShort(int file_no, uint16_t v, int mask) { print_unsigned(file_no, v, mask); }
void fb_PrintInt(int file_no, int32_t v, int mask) { print_signed(file_no, v, mask); }
void fb_PrintUInt(int file_no, uint32_t v, int mask) { print_unsigned(file_no, v, mask); }
void fb_PrintLongint(int file_no, int64_t v, int mask) { print_signed(file_no, v, mask); }
void fb_PrintULongint(int file_no, uint64_t v, int mask) { print_unsigned(file_no, v, mask); }
void fb_PrintSingle(int file_no, float v, int mask) { print_float(file_no, v, 7, mask); }
void fb_PrintDouble(int file_no, double v, int mask) { print_float(file_no, v, 16, mask); }

void fb_PrintBool(int file_no, uint8_t v, int mask) {
  const char *t = v ? "true" : "false";
  out_text(file_no, t, strlen(t), mask);
}
