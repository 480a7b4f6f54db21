/* Runtime of the sample programs: strings, printing, arrays, threads and
   program start/end, with the memory layouts the compiled code and the
   debugger rely on. */
#ifndef FBRT_H
#define FBRT_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#define FBRT_ASSERT static_assert
#else
#define FBRT_ASSERT _Static_assert
#endif

/* Variable-length string descriptor (24 bytes). */
typedef struct FBSTRING {
  char *data;   /* len bytes then a NUL; NULL when empty */
  int64_t len;  /* top bit set: a temporary that its consumer frees */
  int64_t size; /* allocated characters, the NUL not counted */
} FBSTRING;

#define FB_TEMPSTRBIT ((uint64_t)1 << 63)

typedef struct FBARRAYDIM {
  uint64_t elements;
  int64_t lbound;
  int64_t ubound;
} FBARRAYDIM;

/* Dynamic array descriptor (48 bytes, then one entry per dimension). */
typedef struct FBARRAY {
  void *data;  /* ptr minus the byte offset of element (0,0,...) */
  void *ptr;   /* first element; NULL while not sized */
  uint64_t size;
  uint64_t element_len;
  uint64_t dimensions;
  uint64_t flags;
  FBARRAYDIM dimTB[];
} FBARRAY;

FBRT_ASSERT(sizeof(FBSTRING) == 24, "String descriptor layout");
FBRT_ASSERT(sizeof(FBARRAYDIM) == 24, "array dimension layout");
FBRT_ASSERT(sizeof(FBARRAY) == 48, "array descriptor layout");

#define FBARRAY_FLAGS_DIMENSIONS 0x0000000F
#define FBARRAY_FLAGS_FIXED_DIM 0x00000010
#define FBARRAY_FLAGS_FIXED_LEN 0x00000020
#define FB_MAXDIMENSIONS 8

/* Run-time error numbers returned by the array functions. */
#define FB_RTERROR_OK 0
#define FB_RTERROR_ILLEGALFUNCTIONCALL 1
#define FB_RTERROR_OUTOFMEM 4
#define FB_RTERROR_OUTOFBOUNDS 6

/* Print mask bits. */
#define FB_PRINT_NEWLINE 1
#define FB_PRINT_PAD 2
#define FB_TAB_WIDTH 14

/* Program start and end. */
void fb_Init(int argc, char **argv, int lang);
void fb_End(int exit_code) __attribute__((noreturn));
FBSTRING *fb_Command(int arg_index);

/* Strings. */
void *fb_StrInit(void *dst, int64_t dst_size, void *src, int64_t src_size, int fill_rem);
void *fb_StrAssign(void *dst, int64_t dst_size, void *src, int64_t src_size, int fill_rem);
FBSTRING *fb_StrConcat(FBSTRING *result, void *s1, int64_t s1_size, void *s2, int64_t s2_size);
int fb_StrCompare(void *s1, int64_t s1_size, void *s2, int64_t s2_size);
void fb_StrDelete(FBSTRING *s);
FBSTRING *fb_StrAllocTempDescZ(const char *z);
FBSTRING *fb_StrAllocTempDescZEx(const char *z, int64_t len);
FBSTRING *fb_StrAllocTempDescF(char *buf, int64_t buf_size);
FBSTRING *fb_StrAllocTempResult(FBSTRING *src);
FBSTRING *fb_LongintToStr(int64_t v);
FBSTRING *fb_DoubleToStr(double v);
FBSTRING *fb_HEX_l(uint64_t v);
int64_t fb_VALLNG(FBSTRING *s);

/* Printing. */
void fb_PrintString(int file_no, FBSTRING *s, int mask);
void fb_PrintWstr(int file_no, const wchar_t *s, int mask);
void fb_PrintByte(int file_no, int8_t v, int mask);
void fb_PrintUByte(int file_no, uint8_t v, int mask);
void fb_PrintShort(int file_no, int16_t v, int mask);
void fb_PrintUShort(int file_no, uint16_t v, int mask);
void fb_PrintInt(int file_no, int32_t v, int mask);
void fb_PrintUInt(int file_no, uint32_t v, int mask);
void fb_PrintLongint(int file_no, int64_t v, int mask);
void fb_PrintULongint(int file_no, uint64_t v, int mask);
void fb_PrintSingle(int file_no, float v, int mask);
void fb_PrintDouble(int file_no, double v, int mask);
void fb_PrintBool(int file_no, uint8_t v, int mask);

/* Arrays. */
int fb_ArrayRedimEx(FBARRAY *a, uint64_t element_len, int doclear, int isvarlen,
                    uint64_t dimensions, ...);
int fb_ArrayRedimPresvEx(FBARRAY *a, uint64_t element_len, int doclear, int isvarlen,
                         uint64_t dimensions, ...);
int fb_ArrayErase(FBARRAY *a);
int64_t fb_ArrayLBound(FBARRAY *a, int64_t dimension);
int64_t fb_ArrayUBound(FBARRAY *a, int64_t dimension);

/* Threads and mutexes. */
void *fb_ThreadCreate(void (*proc)(void *), void *param, int64_t stack_size);
void fb_ThreadWait(void *thread);
void *fb_MutexCreate(void);
void fb_MutexLock(void *mutex);
void fb_MutexUnlock(void *mutex);
void fb_MutexDestroy(void *mutex);

/* Shared between the runtime's files. */
int fbrt_is_temp(const FBSTRING *s);
int64_t fbrt_len(const FBSTRING *s);
void fbrt_release(FBSTRING *s);
void fbrt_source(void *p, int64_t size, const char **data, int64_t *len);
FBSTRING *fbrt_make_temp(const char *p, int64_t len);
void fbrt_format_float(char *buf, size_t cap, double v, int digits);

#ifdef __cplusplus
}
#endif

#endif
