/*
 * Decides whether a condition on two 8-byte values holds. BRK_TEST fetches the operands from the
 * debugged program, and BRK_COMPARE reads them as the given type and turns their order into a bit
 * mask, which one AND checks against the caller's code.
 */
#include "control/brktest.h"

#include <cstring>

#include "control/channel.h"
#include "control/trace.h"
#include "debuginfo/tables.h"

namespace {

// Each outcome has a bit of its own (0x04, 0x08, 0x20) and shares the rest: 0x10 is in less and
// greater, 0x01 in less and equal, 0x02 in greater and equal. A code of 0x10 thus accepts every
// inequality.
constexpr uint8_t KLESS = 0x15;
constexpr uint8_t KGREATER = 0x1A;
constexpr uint8_t KEQUAL = 0x23;

template <typename T>
uint8_t Outcome(T a, T b) {
  if (a < b) return KLESS;
  if (a > b) return KGREATER;
  if (a == b) return KEQUAL;
  return KLESS;  // unordered: a NaN on either side
}

}  // namespace

// Only the low bytes the type covers count: 0x1FF and 0xFF are equal as TYPEUBYTE, while 0xFF is
// below 0 as TYPEBYTE.
bool BRK_COMPARE(uint64_t v1, uint64_t v2, int64_t datatype, uint8_t cmp) {
  uint8_t mask = 0;
  switch (datatype) {
    case TYPEBYTE:
      mask = Outcome(static_cast<int8_t>(v1), static_cast<int8_t>(v2));
      break;
    case TYPEUBYTE:
      mask = Outcome(static_cast<uint8_t>(v1), static_cast<uint8_t>(v2));
      break;
    case TYPESHORT:
      mask = Outcome(static_cast<int16_t>(v1), static_cast<int16_t>(v2));
      break;
    case TYPEUSHORT:
      mask = Outcome(static_cast<uint16_t>(v1), static_cast<uint16_t>(v2));
      break;
    case TYPELONG:
      mask = Outcome(static_cast<int32_t>(v1), static_cast<int32_t>(v2));
      break;
    case TYPEULONG:
      mask = Outcome(static_cast<uint32_t>(v1), static_cast<uint32_t>(v2));
      break;
    case TYPEINTEGER:
      mask = Outcome(static_cast<int64_t>(v1), static_cast<int64_t>(v2));
      break;
    case TYPEUINTEGER:
      mask = Outcome(v1, v2);
      break;
    case TYPESINGLE: {
      const uint32_t b1 = static_cast<uint32_t>(v1), b2 = static_cast<uint32_t>(v2);
      float f1, f2;
      std::memcpy(&f1, &b1, 4);
      std::memcpy(&f2, &b2, 4);
      mask = Outcome(f1, f2);
      break;
    }
    case TYPEDOUBLE: {
      double d1, d2;
      std::memcpy(&d1, &v1, 8);
      std::memcpy(&d2, &v2, 8);
      mask = Outcome(d1, d2);
      break;
    }
    default:
      return false;
  }
  return (cmp & mask) != 0;
}

bool BRK_TEST(uint64_t adr1, uint64_t adr2, int64_t datatype, const uint8_t* value, uint8_t cmp) {
  const int32_t tid = TRACE.curtid != 0 ? TRACE.curtid : CURRENT_TID();
  // Eight bytes are read whatever the type; the casts in BRK_COMPARE drop the surplus.
  const uint64_t v1 = static_cast<uint64_t>(READMEMLONGINT(tid, adr1));
  uint64_t v2 = 0;
  if (adr2 != 0) {
    v2 = static_cast<uint64_t>(READMEMLONGINT(tid, adr2));
  } else if (value != nullptr) {
    std::memcpy(&v2, value, 8);
  }
  return BRK_COMPARE(v1, v2, datatype, cmp);
}
