/* Dynamic arrays: ReDim with and without Preserve, Erase, LBound/UBound. */
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "fbrt.h"

/* Strings held by the elements [from, to) of a block of String elements. */
static void delete_strings(void *block, uint64_t from, uint64_t to) {
  FBSTRING *s = block;
  for (uint64_t i = from; i < to; i++) fb_StrDelete(&s[i]);
}

static int redim(FBARRAY *a, uint64_t element_len, int isvarlen, uint64_t dimensions, va_list ap,
                 int preserve) {
  int64_t lb[FB_MAXDIMENSIONS], ub[FB_MAXDIMENSIONS];
  uint64_t count[FB_MAXDIMENSIONS];
  uint64_t allowed = a->flags & FBARRAY_FLAGS_DIMENSIONS;
  if (dimensions == 0 || dimensions > allowed || element_len == 0) return FB_RTERROR_ILLEGALFUNCTIONCALL;
  if ((a->flags & FBARRAY_FLAGS_FIXED_LEN) != 0) return FB_RTERROR_ILLEGALFUNCTIONCALL;
  if ((a->flags & FBARRAY_FLAGS_FIXED_DIM) != 0 && dimensions != allowed)
    return FB_RTERROR_OUTOFBOUNDS;
  uint64_t total = 1;
  for (uint64_t k = 0; k < dimensions; k++) {
    lb[k] = va_arg(ap, int64_t);
    ub[k] = va_arg(ap, int64_t);
    if (ub[k] < lb[k]) return FB_RTERROR_OUTOFBOUNDS;
    count[k] = (uint64_t)(ub[k] - lb[k]) + 1;
    if (count[k] == 0 || total > UINT64_MAX / count[k]) return FB_RTERROR_OUTOFMEM;
    total *= count[k];
  }
  if (total > UINT64_MAX / element_len) return FB_RTERROR_OUTOFMEM;
  uint64_t size = total * element_len;

  void *block;
  if (preserve && a->ptr) {
    if (a->dimensions != dimensions) return FB_RTERROR_OUTOFBOUNDS;
    uint64_t old = a->size;
    if (isvarlen && size < old)
      delete_strings(a->ptr, size / sizeof(FBSTRING), old / sizeof(FBSTRING));
    block = realloc(a->ptr, size);
    if (!block) return FB_RTERROR_OUTOFMEM;
    if (size > old) memset((char *)block + old, 0, size - old);
  } else {
    block = calloc(1, size);
    if (!block) return FB_RTERROR_OUTOFMEM;
    if (a->ptr) {
      if (isvarlen) delete_strings(a->ptr, 0, a->size / sizeof(FBSTRING));
      free(a->ptr);
    }
  }

  /* Byte offset of element (0,0,...) from the first element; the last
     dimension varies fastest. */
  int64_t diff = 0;
  uint64_t stride = element_len;
  for (uint64_t k = dimensions; k-- > 0;) {
    diff += lb[k] * (int64_t)stride;
    stride *= count[k];
  }
  a->ptr = block;
  a->data = (char *)block - diff;
  a->size = size;
  a->element_len = element_len;
  a->dimensions = dimensions;
  for (uint64_t k = 0; k < dimensions; k++) {
    a->dimTB[k].elements = count[k];
    a->dimTB[k].lbound = lb[k];
    a->dimTB[k].ubound = ub[k];
  }
  return FB_RTERROR_OK;
}

int fb_ArrayRedimEx(FBARRAY *a, uint64_t element_len, int doclear, int isvarlen,
                    uint64_t dimensions, ...) {
  (void)doclear; /* new elements are always zeroed */
  va_list ap;
  va_start(ap, dimensions);
  int r = redim(a, element_len, isvarlen, dimensions, ap, 0);
  va_end(ap);
  return r;
}

int fb_ArrayRedimPresvEx(FBARRAY *a, uint64_t element_len, int doclear, int isvarlen,
                         uint64_t dimensions, ...) {
  (void)doclear;
  va_list ap;
  va_start(ap, dimensions);
  int r = redim(a, element_len, isvarlen, dimensions, ap, 1);
  va_end(ap);
  return r;
}

/* A static array is cleared; a dynamic one is freed and left unsized. */
int fb_ArrayErase(FBARRAY *a) {
  if (a->flags & FBARRAY_FLAGS_FIXED_LEN) {
    if (a->ptr) memset(a->ptr, 0, a->size);
    return FB_RTERROR_OK;
  }
  /* Reset even without a block: a descriptor whose first-element pointer
     was cleared from outside still ends unsized. */
  free(a->ptr);
  a->data = NULL;
  a->ptr = NULL;
  a->size = 0;
  memset(a->dimTB, 0, sizeof(FBARRAYDIM) * (a->flags & FBARRAY_FLAGS_DIMENSIONS));
  if ((a->flags & FBARRAY_FLAGS_FIXED_DIM) == 0) a->dimensions = 0;
  return FB_RTERROR_OK;
}

/* Dimension 0 asks for the dimension range; an unsized array or a dimension
   out of range gives 0 (LBound) and -1 (UBound). */
int64_t fb_ArrayLBound(FBARRAY *a, int64_t dimension) {
  if (dimension == 0) return 1;
  if (dimension < 0 || (uint64_t)dimension > a->dimensions) return 0;
  return a->dimTB[dimension - 1].lbound;
}

int64_t fb_ArrayUBound(FBARRAY *a, int64_t dimension) {
  if (dimension == 0) return (int64_t)a->dimensions;
  if (dimension < 0 || (uint64_t)dimension > a->dimensions) return -1;
  return a->dimTB[dimension - 1].ubound;
}
