// The samples' runtime: descriptor layouts as the compiled code and the
// debugger read them, temporaries, arrays, printing, threads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fbrt.h"

namespace {

// Descriptor with room for `dims` dimensions, as the compiler lays it out.
struct Desc {
  // 64-bit words give the storage the alignment that the descriptor's fields need.
  std::vector<uint64_t> words;
  // Six header words plus three for each of 8 dimensions, 30 in all and zeroed, which describes an
  // unsized array. Word 3 is element_len (byte 24) and word 5 is flags (byte 40).
  explicit Desc(uint64_t elen, uint64_t flags) : words(6 + 3 * 8, 0) {
    words[3] = elen;
    words[5] = flags;
  }
  FBARRAY* a() { return reinterpret_cast<FBARRAY*>(words.data()); }
};

// Passing the length keeps zeros inside the string, and a NULL data pointer becomes "".
std::string text(const FBSTRING* s) { return std::string(s->data ? s->data : "", fbrt_len(s)); }

// Copies before releasing, because the release may free the characters. The descriptor must not be
// used afterwards.
std::string take(FBSTRING* s) {
  std::string t = text(s);
  fbrt_release(s);
  return t;
}

// Standard output of `body`, which must start at the beginning of a line.
std::string printed(const std::function<void()>& body) {
  // Text still buffered by stdio would otherwise be written to the temporary file later.
  std::fflush(stdout);
  char path[] = "/tmp/fbrt_test_XXXXXX";
  int fd = mkstemp(path);
  int saved = dup(1);
  // The print functions write straight to descriptor 1, so the redirection happens there and
  // nothing needs flushing after the body.
  dup2(fd, 1);
  body();
  dup2(saved, 1);
  close(saved);
  std::string out;
  char buf[256];
  // Descriptor 1 shared this file offset while the body wrote, so it now stands at the end and
  // must be rewound.
  lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fd);
  unlink(path);
  return out;
}

// Pins each field to its byte offset; a reordered or resized field fails here even if the total
// size stays the same.
TEST(FbrtLayout, DescriptorFields) {
  EXPECT_EQ(offsetof(FBSTRING, data), 0u);
  EXPECT_EQ(offsetof(FBSTRING, len), 8u);
  EXPECT_EQ(offsetof(FBSTRING, size), 16u);
  EXPECT_EQ(offsetof(FBARRAY, data), 0u);
  EXPECT_EQ(offsetof(FBARRAY, ptr), 8u);
  EXPECT_EQ(offsetof(FBARRAY, size), 16u);
  EXPECT_EQ(offsetof(FBARRAY, element_len), 24u);
  EXPECT_EQ(offsetof(FBARRAY, dimensions), 32u);
  EXPECT_EQ(offsetof(FBARRAY, flags), 40u);
  EXPECT_EQ(offsetof(FBARRAY, dimTB), 48u);
  EXPECT_EQ(offsetof(FBARRAYDIM, lbound), 8u);
  EXPECT_EQ(offsetof(FBARRAYDIM, ubound), 16u);
}

TEST(FbrtString, TemporariesAreMarkedAndConsumed) {
  char lit[] = "abc";
  FBSTRING* t = fb_StrAllocTempDescZ(lit);
  EXPECT_TRUE(fbrt_is_temp(t));
  EXPECT_EQ(t->data, lit);  // points at the program's characters
  EXPECT_EQ(fbrt_len(t), 3);

  // Concatenation fills the caller's slot, marks it and consumes its inputs.
  FBSTRING slot{};
  // The 3 is the size of "de" with its NUL. t is consumed by this call and must not be touched
  // again.
  FBSTRING* c = fb_StrConcat(&slot, t, -1, const_cast<char*>("de"), 3);
  EXPECT_EQ(c, &slot);
  EXPECT_TRUE(fbrt_is_temp(&slot));
  EXPECT_EQ(text(&slot), "abcde");
  // Releasing the borrowed temporary left the program's characters unchanged.
  EXPECT_EQ(std::strcmp(lit, "abc"), 0);

  // Assigning a temporary takes its characters over.
  FBSTRING s{};
  // Saved to show that the same block moves from slot to s and on to r, without a copy.
  char* chars = slot.data;
  fb_StrAssign(&s, -1, &slot, -1, 0);
  EXPECT_EQ(s.data, chars);
  EXPECT_EQ(s.len, 5);
  EXPECT_FALSE(fbrt_is_temp(&s));
  EXPECT_EQ(slot.data, nullptr);
  EXPECT_EQ(slot.len, 0);

  // A function result moves into a temporary; the result variable is reset.
  FBSTRING* r = fb_StrAllocTempResult(&s);
  EXPECT_EQ(s.data, nullptr);
  EXPECT_EQ(r->data, chars);
  EXPECT_TRUE(fbrt_is_temp(r));
  FBSTRING u{};
  // u starts out empty and takes the block from r, whose entry returns to the pool.
  fb_StrInit(&u, -1, r, -1, 0);
  EXPECT_EQ(text(&u), "abcde");
  EXPECT_EQ(u.data[5], 0);
  fb_StrDelete(&u);
  EXPECT_EQ(u.data, nullptr);

  // Consumers give every temporary descriptor back: many more than the pool.
  for (int i = 0; i < 5000; i++) {
    // Each pass takes two of the 1024 entries, 10000 in total, so a comparison that failed to
    // release them would abort the program. Digits sort before "x", hence the negative result.
    FBSTRING* n = fb_LongintToStr(i);
    FBSTRING* z = fb_StrAllocTempDescZEx("x", 1);
    ASSERT_EQ(fb_StrCompare(n, -1, z, -1) < 0, true);
  }
}

TEST(FbrtString, AssignToBuffersAndSelf) {
  char fixed[6];
  // The filler shows which bytes the calls really write.
  std::memset(fixed, 'q', sizeof fixed);
  fb_StrInit(fixed, 6, const_cast<char*>("abc"), 4, -1);
  EXPECT_EQ(std::memcmp(fixed, "abc\0\0\0", 6), 0);  // zero-filled fixed-length String
  FBSTRING* f = fb_StrAllocTempDescF(fixed, 6);
  EXPECT_EQ(fbrt_len(f), 5);
  fbrt_release(f);
  // Five characters fit before the NUL, so the text is cut to "toolo".
  fb_StrAssign(fixed, 6, const_cast<char*>("toolongtext"), 12, -1);
  EXPECT_EQ(std::memcmp(fixed, "toolo\0", 6), 0);

  char z[10];
  std::memset(z, 'q', sizeof z);
  fb_StrAssign(z, 10, fb_StrAllocTempDescZ("hi"), -1, 0);
  EXPECT_STREQ(z, "hi");
  EXPECT_EQ(z[3], 'q');  // a ZString is not padded

  FBSTRING s{};
  fb_StrAssign(&s, -1, const_cast<char*>("same"), 5, 0);
  // Source and destination are the same descriptor, which assign returns untouched before it could
  // free anything.
  fb_StrAssign(&s, -1, &s, -1, 0);
  EXPECT_EQ(text(&s), "same");
  // Assigning an empty string frees the block and leaves data NULL.
  fb_StrAssign(&s, -1, const_cast<char*>(""), 1, 0);
  EXPECT_EQ(s.data, nullptr);
  EXPECT_EQ(s.len, 0);
}

TEST(FbrtString, CompareAndConvert) {
  FBSTRING a{};
  fb_StrAssign(&a, -1, const_cast<char*>("div"), 4, 0);
  EXPECT_EQ(fb_StrCompare(&a, -1, const_cast<char*>("div"), 4), 0);
  EXPECT_LT(fb_StrCompare(&a, -1, const_cast<char*>("divide"), 7), 0);
  EXPECT_GT(fb_StrCompare(&a, -1, const_cast<char*>(""), 1), 0);
  // A missing descriptor reads as length 0 and so equals "".
  EXPECT_EQ(fb_StrCompare(nullptr, -1, const_cast<char*>(""), 1), 0);
  fb_StrDelete(&a);

  EXPECT_EQ(take(fb_LongintToStr(42)), "42");
  EXPECT_EQ(take(fb_LongintToStr(-9000000000000000000LL)), "-9000000000000000000");
  EXPECT_EQ(take(fb_HEX_l(0x3FF0000000000000ULL)), "3FF0000000000000");
  EXPECT_EQ(take(fb_HEX_l(0)), "0");
  const struct {
    double v;
    const char* s;
  } dbl[] = {{2.5, "2.5"},        {1.0 / 3, "0.3333333333333333"}, {-2.718281828459045, "-2.718281828459045"},
             {6.02e23, "6.02e+23"}, {1e-5, "1e-05"},                {0.1 + 0.2, "0.3"}};
  // The sum 0.1 + 0.2 differs from 0.3 only in the 17th significant digit, so 16 digits print
  // "0.3".
  for (const auto& c : dbl) EXPECT_EQ(take(fb_DoubleToStr(c.v)), c.s) << c.v;

  const struct {
    const char* s;
    int64_t v;
  } val[] = {{"123", 123},   {"  -17x", -17}, {"+5", 5},   {"&HFF", 255}, {"&hff", 255}, {"&O17", 15},
             {"&B101", 5},   {"12abc", 12},   {"", 0},     {"abc", 0},    {"&", 0},      {"9223372036854775807", INT64_MAX}};
  for (const auto& c : val) {
    // fb_VALLNG consumes the temporary, so there is no release here.
    FBSTRING* t = fb_StrAllocTempDescZ(c.s);
    EXPECT_EQ(fb_VALLNG(t), c.v) << c.s;
  }
}

TEST(FbrtArray, RedimLaysOutDescriptor) {
  // ReDim m(1 To 3, 1 To 2) As Integer
  Desc d(8, 8);
  FBARRAY* a = d.a();
  // Bounds travel as variable arguments, a lower and an upper one for each dimension. The int64_t
  // braces matter: a plain int would not match the 64-bit type and the call would be undefined.
  ASSERT_EQ(fb_ArrayRedimEx(a, 8, -1, 0, 2, int64_t{1}, int64_t{3}, int64_t{1}, int64_t{2}), 0);
  EXPECT_NE(a->ptr, nullptr);
  // 3 * 2 elements of 8 bytes.
  EXPECT_EQ(a->size, 48u);
  EXPECT_EQ(a->dimensions, 2u);
  EXPECT_EQ(a->dimTB[0].elements, 3u);
  EXPECT_EQ(a->dimTB[0].lbound, 1);
  EXPECT_EQ(a->dimTB[0].ubound, 3);
  EXPECT_EQ(a->dimTB[1].elements, 2u);
  // data is the address element (0,0) would have: ptr - (1*2 + 1)*8.
  EXPECT_EQ(static_cast<char*>(a->ptr) - static_cast<char*>(a->data), 24);
  auto* e = static_cast<int64_t*>(a->data);
  // Index 3*2 + 2 = 8 counted from data is index 5 from ptr, because data lies 3 elements earlier.
  e[3 * 2 + 2] = 5;  // m(3, 2): the last element
  EXPECT_EQ(static_cast<int64_t*>(a->ptr)[5], 5);
  for (int i = 0; i < 6; i++) EXPECT_EQ(static_cast<int64_t*>(a->ptr)[i], i == 5 ? 5 : 0);
  EXPECT_EQ(fb_ArrayLBound(a, 2), 1);
  EXPECT_EQ(fb_ArrayUBound(a, 1), 3);
  // Dimension 0 asks about the dimensions themselves: they run from 1 to 2.
  EXPECT_EQ(fb_ArrayLBound(a, 0), 1);
  EXPECT_EQ(fb_ArrayUBound(a, 0), 2);
  // A dimension the array lacks gives the empty range 0 to -1.
  EXPECT_EQ(fb_ArrayLBound(a, 3), 0);
  EXPECT_EQ(fb_ArrayUBound(a, 3), -1);

  // Negative lower bound: data lies past the first element.
  ASSERT_EQ(fb_ArrayRedimEx(a, 8, -1, 0, 1, int64_t{-3}, int64_t{3}), 0);
  // A lower bound of -3 puts element 0 three elements, or 24 bytes, after the first.
  EXPECT_EQ(static_cast<char*>(a->data) - static_cast<char*>(a->ptr), 24);
  EXPECT_EQ(a->dimensions, 1u);
  EXPECT_EQ(fb_ArrayErase(a), 0);
  EXPECT_EQ(a->ptr, nullptr);
  EXPECT_EQ(a->data, nullptr);
  EXPECT_EQ(a->size, 0u);
  EXPECT_EQ(a->dimensions, 0u);
  EXPECT_EQ(fb_ArrayLBound(a, 1), 0);
  EXPECT_EQ(fb_ArrayUBound(a, 1), -1);
  EXPECT_EQ(fb_ArrayErase(a), 0);  // an unsized array erases to itself

  // Sized, then its first-element pointer cleared from outside: Erase still
  // leaves it unsized.
  ASSERT_EQ(fb_ArrayRedimEx(a, 8, -1, 0, 1, int64_t{1}, int64_t{4}), 0);
  // Kept because Erase can no longer find the block through ptr; the test frees it at the end.
  void* block = a->ptr;
  a->ptr = nullptr;
  EXPECT_EQ(fb_ArrayErase(a), 0);
  EXPECT_EQ(a->data, nullptr);
  EXPECT_EQ(fb_ArrayUBound(a, 1), -1);
  std::free(block);
}

TEST(FbrtArray, PreserveKeepsElements) {
  Desc d(8, 8);
  FBARRAY* a = d.a();
  // Preserve of an unsized array sizes it.
  ASSERT_EQ(fb_ArrayRedimPresvEx(a, 8, -1, 0, 1, int64_t{-3}, int64_t{3}), 0);
  // data is indexed with the program's own subscripts, negative ones included. Halves are exact in
  // binary, so the later equality checks hold.
  for (int i = -3; i <= 3; i++) static_cast<double*>(a->data)[i] = i / 2.0;
  ASSERT_EQ(fb_ArrayRedimPresvEx(a, 8, -1, 0, 1, int64_t{-3}, int64_t{5}), 0);
  EXPECT_EQ(a->dimTB[0].ubound, 5);
  // -3 to 5 is 9 elements of 8 bytes.
  EXPECT_EQ(a->size, 72u);
  // Read again from the descriptor, since resizing may have moved the block.
  auto* e = static_cast<double*>(a->data);
  for (int i = -3; i <= 3; i++) EXPECT_EQ(e[i], i / 2.0);
  EXPECT_EQ(e[4], 0.0);
  EXPECT_EQ(e[5], 0.0);
  EXPECT_EQ(fb_ArrayRedimPresvEx(a, 8, -1, 0, 2, int64_t{0}, int64_t{1}, int64_t{0}, int64_t{1}),
            FB_RTERROR_OUTOFBOUNDS);  // the dimension count stays
  // The refused call left the old bounds in place.
  EXPECT_EQ(a->dimTB[0].ubound, 5);
  fb_ArrayErase(a);

  // String elements: shrinking frees the strings it drops, ReDim all of them.
  Desc s(24, 1);
  FBARRAY* sa = s.a();
  // The element length 24 is the size of FBSTRING, and the second -1 marks the elements as
  // variable-length strings.
  ASSERT_EQ(fb_ArrayRedimEx(sa, 24, -1, -1, 1, int64_t{0}, int64_t{2}), 0);
  auto* str = static_cast<FBSTRING*>(sa->ptr);
  for (int i = 0; i < 3; i++) fb_StrAssign(&str[i], -1, const_cast<char*>("element"), 8, 0);
  ASSERT_EQ(fb_ArrayRedimPresvEx(sa, 24, -1, -1, 1, int64_t{0}, int64_t{0}), 0);
  // Fetched again after every ReDim, as the old element pointer may be stale.
  str = static_cast<FBSTRING*>(sa->ptr);
  EXPECT_EQ(text(&str[0]), "element");
  ASSERT_EQ(fb_ArrayRedimEx(sa, 24, -1, -1, 1, int64_t{0}, int64_t{1}), 0);
  str = static_cast<FBSTRING*>(sa->ptr);
  // Without Preserve, even an element that had text before starts out empty.
  EXPECT_EQ(str[0].data, nullptr);
  fb_ArrayErase(sa);
}

TEST(FbrtArray, RefusedRedims) {
  // The low four flag bits hold the dimension count, here 2, so asking for 1 is out of bounds.
  Desc two(8, 2 | FBARRAY_FLAGS_FIXED_DIM);  // Dim a(Any, Any)
  EXPECT_EQ(fb_ArrayRedimEx(two.a(), 8, -1, 0, 1, int64_t{0}, int64_t{1}), FB_RTERROR_OUTOFBOUNDS);
  EXPECT_EQ(fb_ArrayRedimEx(two.a(), 8, -1, 0, 3, int64_t{0}, int64_t{1}, int64_t{0}, int64_t{1},
                            int64_t{0}, int64_t{1}),
            FB_RTERROR_ILLEGALFUNCTIONCALL);  // more than the descriptor holds
  EXPECT_EQ(two.a()->ptr, nullptr);
  Desc d(8, 8);
  // The upper bound lies below the lower one.
  EXPECT_EQ(fb_ArrayRedimEx(d.a(), 8, -1, 0, 1, int64_t{5}, int64_t{4}), FB_RTERROR_OUTOFBOUNDS);
  EXPECT_EQ(d.a()->ptr, nullptr);
  // 0 to INT64_MAX is 2^63 elements, and 8 bytes for each cannot be expressed in 64 bits.
  EXPECT_EQ(fb_ArrayRedimEx(d.a(), 8, -1, 0, 1, int64_t{0}, INT64_MAX), FB_RTERROR_OUTOFMEM);

  // A static array: ReDim is refused, Erase clears it in place.
  int64_t elems[4] = {1, 2, 3, 4};
  Desc st(8, 1 | FBARRAY_FLAGS_FIXED_DIM | FBARRAY_FLAGS_FIXED_LEN);
  FBARRAY* a = st.a();
  a->ptr = elems;
  // The lower bound is 3, so data lies 3 elements before the array. The sum is done on an integer
  // because pointer arithmetic may not leave the array.
  a->data = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(elems) - 3 * sizeof(int64_t));
  a->size = sizeof elems;
  a->dimensions = 1;
  // Four elements with subscripts 3 to 6.
  a->dimTB[0] = {4, 3, 6};
  EXPECT_EQ(fb_ArrayRedimEx(a, 8, -1, 0, 1, int64_t{0}, int64_t{1}), FB_RTERROR_ILLEGALFUNCTIONCALL);
  EXPECT_EQ(fb_ArrayErase(a), 0);
  EXPECT_EQ(a->ptr, elems);
  EXPECT_EQ(fb_ArrayUBound(a, 1), 6);
  for (int64_t v : elems) EXPECT_EQ(v, 0);
}

TEST(FbrtPrint, NumbersMasksAndZones) {
  std::string out = printed([] {
    fb_PrintLongint(0, 5, 0);
    fb_PrintLongint(0, -5, 0);
    // Too large for a signed 64-bit value, and printed without the leading blank that signed
    // numbers get.
    fb_PrintULongint(0, 18446744073709551600ULL, 0);
    fb_PrintByte(0, -1, 0);
    fb_PrintUByte(0, 255, 0);
    fb_PrintShort(0, 7, 0);
    fb_PrintUShort(0, 65535, 0);
    fb_PrintInt(0, 0, 0);
    fb_PrintUInt(0, 4000000000u, 1);
    fb_PrintSingle(0, 3.14159f, 0);
    fb_PrintSingle(0, -1.1f, 0);
    fb_PrintDouble(0, 1.0 / 3, 0);
    fb_PrintDouble(0, 1e100, 0);
    fb_PrintBool(0, 1, 0);
    fb_PrintBool(0, 0, 1);
    // Zones are 14 wide: "ab" gets 12 blanks and "c" gets 13. The 14 characters after them end
    // exactly on a zone boundary, column 42, and still get a full 14 blanks.
    fb_PrintString(0, fb_StrAllocTempDescZ("ab"), FB_PRINT_PAD);
    fb_PrintString(0, fb_StrAllocTempDescZ("c"), FB_PRINT_PAD);
    fb_PrintString(0, fb_StrAllocTempDescZ("0123456789ABCD"), FB_PRINT_PAD);
    fb_PrintLongint(0, 1, FB_PRINT_NEWLINE);
    // A NULL string prints as empty, leaving just the new line.
    fb_PrintString(0, nullptr, FB_PRINT_NEWLINE);
    // Nothing is written for another file number, but the temporary is still consumed.
    fb_PrintString(3, fb_StrAllocTempDescZ("not console"), FB_PRINT_NEWLINE);
  });
  EXPECT_EQ(out,
            " 5-518446744073709551600-1255 765535 04000000000\n"
            " 3.14159-1.1 0.3333333333333333 1e+100truefalse\n"
            "ab" + std::string(12, ' ') + "c" + std::string(13, ' ') + "0123456789ABCD" +
                std::string(14, ' ') + " 1\n\n");
}

TEST(FbrtPrint, WideTextByteForByte) {
  static const wchar_t wide[] = L"w\u00e9";
  std::string out = printed([] { fb_PrintWstr(0, wide, FB_PRINT_NEWLINE); });
  // Two wide characters, without the terminator.
  std::string want(reinterpret_cast<const char*>(wide), 2 * sizeof(wchar_t));
  wchar_t nl = L'\n';
  want.append(reinterpret_cast<const char*>(&nl), sizeof nl);
  EXPECT_EQ(out, want);
}

// Passed to every thread; total is changed only while mutex is held.
struct Shared {
  void* mutex;
  int64_t total;
};

void add_many(void* p) {
  auto* s = static_cast<Shared*>(p);
  for (int i = 0; i < 100000; i++) {
    fb_MutexLock(s->mutex);
    s->total++;
    fb_MutexUnlock(s->mutex);
  }
}

TEST(FbrtThread, CreateWaitAndMutex) {
  Shared s{fb_MutexCreate(), 0};
  ASSERT_NE(s.mutex, nullptr);
  void* th[4];
  for (void*& t : th) {
    // A stack size of 0 leaves the default in place.
    t = fb_ThreadCreate(add_many, &s, 0);
    ASSERT_NE(t, nullptr);
  }
  void* small = fb_ThreadCreate(add_many, &s, 1);  // a tiny stack request still runs
  ASSERT_NE(small, nullptr);
  // Joining all threads first lets total be read without the lock.
  for (void* t : th) fb_ThreadWait(t);
  fb_ThreadWait(small);
  // Five threads add 100000 each; a lost update would make the sum smaller.
  EXPECT_EQ(s.total, 500000);
  fb_MutexDestroy(s.mutex);
  fb_ThreadWait(nullptr);
}

TEST(FbrtCommand, Arguments) {
  char a0[] = "prog", a1[] = "div", a2[] = "two words";
  char* argv[] = {a0, a1, a2, nullptr};
  // fb_Init keeps the pointer, so argv must live through the calls below.
  fb_Init(3, argv, 0);
  EXPECT_EQ(take(fb_Command(0)), "prog");
  EXPECT_EQ(take(fb_Command(1)), "div");
  EXPECT_EQ(take(fb_Command(-1)), "div two words");
  // Index 3 equals the argument count, one past the last.
  EXPECT_EQ(take(fb_Command(3)), "");
  // With only the program name left, the joined text is empty.
  fb_Init(1, argv, 0);
  EXPECT_EQ(take(fb_Command(-1)), "");
}

}  // namespace
