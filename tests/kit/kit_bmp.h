// A 24-bit BMP file of one colour (0xRRGGBB), made as the toolbar pictures
// are stored: bottom-up rows, blue-green-red, rows padded to 4 bytes.
#pragma once

#include <cstdint>
#include <vector>

inline std::vector<unsigned char> KIT_TEST_BMP(int w, int h, uint32_t rgb) {
  int row = (w * 3 + 3) / 4 * 4;
  uint32_t data = static_cast<uint32_t>(row * h);
  uint32_t size = 54 + data;
  std::vector<unsigned char> b(size, 0);
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  b[26] = 1;
  b[28] = 24;
  put32(34, data);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      unsigned char* p = &b[54 + y * row + x * 3];
      p[0] = static_cast<unsigned char>(rgb);
      p[1] = static_cast<unsigned char>(rgb >> 8);
      p[2] = static_cast<unsigned char>(rgb >> 16);
    }
  }
  return b;
}
