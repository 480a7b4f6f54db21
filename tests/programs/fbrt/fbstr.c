/* Strings: descriptors, temporaries, assignment, concatenation, comparison
   and conversions. */
#include <ctype.h>
#include <inttypes.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "fbrt.h"

/* Temporary descriptors handed out by the runtime. One that points at the
   program's own characters (a literal, a fixed buffer) does not own them. */
#define TEMPDESC_COUNT 1024

/* One slot of a fixed pool that string functions draw results and wrapped arguments from and that
   consuming calls refill. Free slots form a list linked by index, so taking or returning one
   allocates nothing. */
typedef struct TEMPDESC {
  FBSTRING desc; /* first: the entry's address is the descriptor's */
  int owns;
  /* Index of the next free entry, -1 at the end of the list, or -2 while the entry is handed out. */
  int next_free;
} TEMPDESC;

static TEMPDESC tempdesc[TEMPDESC_COUNT];
static int tempdesc_free = -1;
static int tempdesc_ready;
static pthread_mutex_t tempdesc_lock = PTHREAD_MUTEX_INITIALIZER;

/* Decides by address alone whether a descriptor belongs to the pool. The remainder test accepts
   only the start of an entry, which is what makes the cast valid; a descriptor elsewhere gives
   NULL. */
static TEMPDESC *pool_entry(const FBSTRING *s) {
  const char *p = (const char *)s;
  const char *lo = (const char *)tempdesc;
  const char *hi = (const char *)(tempdesc + TEMPDESC_COUNT);
  if (p < lo || p >= hi || (size_t)(p - lo) % sizeof(TEMPDESC) != 0) return NULL;
  return (TEMPDESC *)s;
}

/* Takes the head of the free list and returns it as an empty temporary. Running out ends the
   program, so callers get no NULL, and each descriptor must reach a consumer that returns it. */
static FBSTRING *pool_get(int owns) {
  pthread_mutex_lock(&tempdesc_lock);
  if (!tempdesc_ready) {
    /* The list is built on first use, under the lock, so no start-up call is needed: 0 leads to 1
       and so on up to 1023, which holds -1. */
    for (int i = 0; i < TEMPDESC_COUNT; i++) tempdesc[i].next_free = i + 1 < TEMPDESC_COUNT ? i + 1 : -1;
    tempdesc_free = 0;
    tempdesc_ready = 1;
  }
  TEMPDESC *t = NULL;
  if (tempdesc_free >= 0) {
    t = &tempdesc[tempdesc_free];
    tempdesc_free = t->next_free;
    t->next_free = -2;
  }
  pthread_mutex_unlock(&tempdesc_lock);
  if (!t) {
    static const char msg[] = "fbrt: out of temporary string descriptors\n";
    fwrite(msg, 1, sizeof msg - 1, stderr);
    abort();
  }
  t->owns = owns;
  t->desc.data = NULL;
  /* The temporary bit is set even at length zero, so that an empty result is still recognised and
     given back. */
  t->desc.len = (int64_t)FB_TEMPSTRBIT;
  t->desc.size = 0;
  return &t->desc;
}

/* Returns an entry to the head of the list. It frees no characters: the caller must have freed
   them or handed them on. The fields are cleared before locking, since another thread may own the
   entry as soon as it is listed. */
static void pool_put(TEMPDESC *t) {
  t->desc.data = NULL;
  t->desc.len = 0;
  t->desc.size = 0;
  t->owns = 0;
  pthread_mutex_lock(&tempdesc_lock);
  /* An entry already on the list is not linked again, which would hand it to two callers. */
  if (t->next_free == -2) {
    t->next_free = tempdesc_free;
    tempdesc_free = (int)(t - tempdesc);
  }
  pthread_mutex_unlock(&tempdesc_lock);
}

int fbrt_is_temp(const FBSTRING *s) { return s && ((uint64_t)s->len & FB_TEMPSTRBIT) != 0; }

/* Masks off the temporary bit: a stored length of 0x8000000000000005 gives 5. */
int64_t fbrt_len(const FBSTRING *s) { return s ? (int64_t)((uint64_t)s->len & ~FB_TEMPSTRBIT) : 0; }

/* Frees a temporary that has been consumed; other strings are left alone. */
void fbrt_release(FBSTRING *s) {
  /* Variables stop here, so a consumer can call this on any descriptor it was passed. */
  if (!fbrt_is_temp(s)) return;
  TEMPDESC *t = pool_entry(s);
  if (t) {
    /* Borrowed characters belong to the program; only the entry goes back. */
    if (t->owns) free(s->data);
    pool_put(t);
    return;
  }
  /* A result slot of the compiled code: it owns its characters. */
  free(s->data);
  s->data = NULL;
  s->len = 0;
  s->size = 0;
}

/* Gives up the characters of a temporary without freeing them. */
static void detach(FBSTRING *s) {
  /* The caller must have copied the data pointer and size beforehand, because both branches clear
     them. */
  TEMPDESC *t = pool_entry(s);
  if (t) {
    t->owns = 0;
    pool_put(t);
    return;
  }
  s->data = NULL;
  s->len = 0;
  s->size = 0;
}

static int owns_data(const FBSTRING *s) {
  TEMPDESC *t = pool_entry(s);
  /* A descriptor outside the pool counts as the owner of its characters. */
  return t ? t->owns : 1;
}

/* Characters of a string argument: size -1 a descriptor, 0 a NUL-terminated
   buffer, otherwise a fixed buffer of that many bytes. */
void fbrt_source(void *p, int64_t size, const char **data, int64_t *len) {
  *data = "";
  *len = 0;
  /* With no source the result stays "" and length 0, so callers can pass it to memcpy or memcmp
     without a NULL test. */
  if (!p) return;
  if (size == -1) {
    FBSTRING *s = p;
    if (s->data) {
      *data = s->data;
      *len = fbrt_len(s);
    }
  } else if (size == 0) {
    *data = p;
    *len = (int64_t)strlen(p);
  } else {
    *data = p;
    *len = (int64_t)strnlen(p, (size_t)size);
  }
}

static char *alloc_chars(int64_t len, int64_t *cap) {
  /* Rounds up to a multiple of 32, so 1 and 32 give 32 and 33 gives 64. The NUL's byte is added on
     top and is not part of the capacity. */
  int64_t c = (len + 31) & ~(int64_t)31;
  char *p = malloc((size_t)c + 1);
  if (!p) {
    static const char msg[] = "fbrt: out of memory\n";
    fwrite(msg, 1, sizeof msg - 1, stderr);
    abort();
  }
  *cap = c;
  return p;
}

/* Copies the characters, so the caller may free or reuse p at once. A zero length leaves data NULL
   but still uses a pool entry. */
FBSTRING *fbrt_make_temp(const char *p, int64_t len) {
  FBSTRING *s = pool_get(1);
  if (len > 0) {
    int64_t cap;
    s->data = alloc_chars(len, &cap);
    memcpy(s->data, p, (size_t)len);
    s->data[len] = 0;
    s->size = cap;
  }
  s->len = (int64_t)((uint64_t)len | FB_TEMPSTRBIT);
  return s;
}

/* Shared body of fb_StrInit and fb_StrAssign. dst_size follows the same coding as in fbrt_source,
   and a fixed size includes the NUL. With init set, a destination descriptor holds no usable
   contents yet. A temporary source is consumed on the way out. */
static void *assign(void *dst, int64_t dst_size, void *src, int64_t src_size, int fill_rem,
                    int init) {
  const char *sp;
  int64_t sl;
  if (!dst) {
    /* The temporary is consumed even without a destination, or its entry would never return to the
       pool. */
    if (src_size == -1) fbrt_release(src);
    return dst;
  }
  fbrt_source(src, src_size, &sp, &sl);
  FBSTRING *s = src_size == -1 ? (FBSTRING *)src : NULL;
  if (dst_size == -1) {
    FBSTRING *d = dst;
    /* Clearing first keeps the free and capacity tests below from acting on uninitialised fields. */
    if (init) {
      d->data = NULL;
      d->len = 0;
      d->size = 0;
    }
    if (s == d) return dst;
    /* An owned temporary hands over its block instead of being copied. A borrowed one cannot,
       since the destination would later free characters that belong to the program. */
    if (s && fbrt_is_temp(s) && s->data && owns_data(s)) {
      free(d->data);
      d->data = s->data;
      /* sl has no temporary bit, so the destination becomes an ordinary string. */
      d->len = sl;
      d->size = s->size;
      detach(s);
      return dst;
    }
    if (sl == 0) {
      free(d->data);
      d->data = NULL;
      d->len = 0;
      d->size = 0;
    } else if (d->data && d->size >= sl) {
      /* The source may lie inside the destination's own characters, so the regions can overlap. */
      memmove(d->data, sp, (size_t)sl);
      d->data[sl] = 0;
      d->len = sl;
    } else {
      int64_t cap;
      char *nb = alloc_chars(sl, &cap);
      memcpy(nb, sp, (size_t)sl);
      nb[sl] = 0;
      /* The old block goes only after the copy, because sp may point into it. */
      free(d->data);
      d->data = nb;
      d->len = sl;
      d->size = cap;
    }
  } else {
    char *d = dst;
    if (dst_size == 0) {
      /* No size is known here; the caller must provide room for sl + 1 bytes. */
      memmove(d, sp, (size_t)sl);
      d[sl] = 0;
    } else {
      /* One byte is kept for the NUL: a size of 6 stores "toolongtext" as "toolo". */
      int64_t room = dst_size - 1;
      int64_t n = sl < room ? sl : room;
      memmove(d, sp, (size_t)n);
      /* With "abc" and size 6, room is 5 and n is 3: bytes 3 and 4 are cleared here, and the NUL
         below lands on byte 5. */
      if (fill_rem) {
        memset(d + n, 0, (size_t)(room - n));
        n = room;
      }
      d[n] = 0;
    }
  }
  /* Released last, because sp points at its characters until the copy is done. */
  if (s) fbrt_release(s);
  return dst;
}

void *fb_StrInit(void *dst, int64_t dst_size, void *src, int64_t src_size, int fill_rem) {
  return assign(dst, dst_size, src, src_size, fill_rem, 1);
}

void *fb_StrAssign(void *dst, int64_t dst_size, void *src, int64_t src_size, int fill_rem) {
  return assign(dst, dst_size, src, src_size, fill_rem, 0);
}

/* Joins both sources in a fresh block, then releases them, then fills the caller's slot. The
   slot's earlier contents are overwritten, not freed. It is marked temporary, so whoever consumes
   it frees the block. */
FBSTRING *fb_StrConcat(FBSTRING *result, void *s1, int64_t s1_size, void *s2, int64_t s2_size) {
  const char *p1, *p2;
  int64_t l1, l2;
  fbrt_source(s1, s1_size, &p1, &l1);
  fbrt_source(s2, s2_size, &p2, &l2);
  int64_t len = l1 + l2, cap = 0;
  char *nb = NULL;
  if (len > 0) {
    nb = alloc_chars(len, &cap);
    memcpy(nb, p1, (size_t)l1);
    memcpy(nb + l1, p2, (size_t)l2);
    nb[len] = 0;
  }
  if (s1_size == -1) fbrt_release(s1);
  /* The same descriptor passed twice is released once. */
  if (s2_size == -1 && s2 != s1) fbrt_release(s2);
  result->data = nb;
  result->len = (int64_t)((uint64_t)len | FB_TEMPSTRBIT);
  result->size = cap;
  return result;
}

int fb_StrCompare(void *s1, int64_t s1_size, void *s2, int64_t s2_size) {
  const char *p1, *p2;
  int64_t l1, l2;
  fbrt_source(s1, s1_size, &p1, &l1);
  fbrt_source(s2, s2_size, &p2, &l2);
  /* Bytes compare as unsigned over the shorter length, and only a tie is settled by length: "div"
     against "divide" ties on 3 bytes and gives -1. */
  int r = memcmp(p1, p2, (size_t)(l1 < l2 ? l1 : l2));
  if (r == 0) r = l1 < l2 ? -1 : l1 > l2 ? 1 : 0;
  if (s1_size == -1) fbrt_release(s1);
  if (s2_size == -1 && s2 != s1) fbrt_release(s2);
  return r;
}

/* Unlike fbrt_release, this frees the characters whether or not the temporary bit is set. The
   cleared fields make a second call on a variable harmless. */
void fb_StrDelete(FBSTRING *s) {
  if (!s) return;
  TEMPDESC *t = pool_entry(s);
  if (t) {
    if (t->owns) free(s->data);
    pool_put(t);
    return;
  }
  free(s->data);
  s->data = NULL;
  s->len = 0;
  s->size = 0;
}

/* Wraps characters without copying them, so they must stay valid until the temporary is consumed. */
static FBSTRING *borrowed(const char *p, int64_t len) {
  FBSTRING *s = pool_get(0);
  s->data = (char *)p;
  s->len = (int64_t)((uint64_t)len | FB_TEMPSTRBIT);
  s->size = len;
  return s;
}

FBSTRING *fb_StrAllocTempDescZ(const char *z) { return borrowed(z, z ? (int64_t)strlen(z) : 0); }

FBSTRING *fb_StrAllocTempDescZEx(const char *z, int64_t len) { return borrowed(z, z ? len : 0); }

/* A fixed-length String keeps all its characters, zeros included. */
FBSTRING *fb_StrAllocTempDescF(char *buf, int64_t buf_size) {
  int64_t len = 0;
  /* The size counts the terminator, so a 6-byte buffer gives length 5. */
  if (buf) len = buf_size > 0 ? buf_size - 1 : (int64_t)strlen(buf);
  return borrowed(buf, len);
}

/* A function's String result becomes a temporary that takes its characters. */
FBSTRING *fb_StrAllocTempResult(FBSTRING *src) {
  FBSTRING *s = pool_get(1);
  if (src) {
    s->data = src->data;
    /* The old bit is masked off before being set, so the source may or may not be marked. It is
       emptied below so that deleting it later cannot free the moved block. */
    s->len = (int64_t)((uint64_t)fbrt_len(src) | FB_TEMPSTRBIT);
    s->size = src->size;
    src->data = NULL;
    src->len = 0;
    src->size = 0;
  }
  return s;
}

FBSTRING *fb_LongintToStr(int64_t v) {
  char buf[32];
  int n = snprintf(buf, sizeof buf, "%" PRId64, v);
  return fbrt_make_temp(buf, n);
}

/* Numbers print with at most `digits` significant digits: 7 for Single,
   16 for Double. */
void fbrt_format_float(char *buf, size_t cap, double v, int digits) {
  /* The g conversion drops trailing zeros and switches to an exponent for very large or small
     values, such as 1e-05. */
  snprintf(buf, cap, "%.*g", digits, v);
}

FBSTRING *fb_DoubleToStr(double v) {
  char buf[64];
  fbrt_format_float(buf, sizeof buf, v, 16);
  return fbrt_make_temp(buf, (int64_t)strlen(buf));
}

FBSTRING *fb_HEX_l(uint64_t v) {
  char buf[32];
  int n = snprintf(buf, sizeof buf, "%" PRIX64, v);
  return fbrt_make_temp(buf, n);
}

static int digit_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  /* Larger than any radix used here, so it ends the digit loop. */
  return 99;
}

/* Decimal, or &H / &O / &B with their radix; reading stops at the first
   character that is not a digit. */
int64_t fb_VALLNG(FBSTRING *s) {
  const char *p;
  int64_t len;
  fbrt_source(s, -1, &p, &len);
  int64_t i = 0;
  while (i < len && (p[i] == ' ' || p[i] == '\t')) i++;
  int neg = 0;
  /* Either sign is stepped over, but only '-' sets neg. */
  if (i < len && (p[i] == '-' || p[i] == '+')) neg = p[i++] == '-';
  int radix = 10;
  if (i + 1 < len && p[i] == '&') {
    int c = tolower((unsigned char)p[i + 1]);
    if (c == 'h') radix = 16;
    else if (c == 'o') radix = 8;
    else if (c == 'b') radix = 2;
    /* Skipped only for a known radix letter. Otherwise i stays on '&', which is no digit, and the
       result is 0. */
    if (radix != 10) i += 2;
  }
  uint64_t v = 0;
  for (; i < len; i++) {
    int d = digit_value((unsigned char)p[i]);
    if (d >= radix) break;
    /* "&O17" runs 0*8+1 = 1, then 1*8+7 = 15. The unsigned type makes too many digits wrap around
       instead of being undefined. */
    v = v * (uint64_t)radix + (uint64_t)d;
  }
  /* Only now, since p pointed into this string. */
  fbrt_release(s);
  return neg ? (int64_t)(0 - v) : (int64_t)v;
}
