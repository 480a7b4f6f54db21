/* A 1 MiB area of known bytes for bulk reads. */
#include "qline.h"

unsigned char qbig[1 << 20];

int main(void) {
  QLINE(QL_main_1);
  for (int i = 0; i < (1 << 20); i++) qbig[i] = (unsigned char)(i * 7);
  QLINE(QL_main_2);
  return 0;
}
