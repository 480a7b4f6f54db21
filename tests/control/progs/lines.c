/* Straight lines, one call, a memory area of known bytes and one that ends
   at an unmapped page; exits with code 3. */
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>

#include "qline.h"

unsigned char qbuf[64];
unsigned char* qedge;  /* the last 16 bytes before an unmapped page */
long qvalue = 0x1122334455667788L;

static int twice(int v) {
  QLINE(QL_twice_21);
  int r = v * 2;
  QLINE(QL_twice_22);
  return r;
}

int main(void) {
  QLINE(QL_main_10);
  for (int i = 0; i < 64; i++) qbuf[i] = (unsigned char)i;
  QLINE(QL_main_11);
  unsigned char* p = mmap(NULL, 8192, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  munmap(p + 4096, 4096);
  for (int i = 0; i < 16; i++) p[4080 + i] = (unsigned char)(0xA0 + i);
  qedge = p + 4080;
  QLINE(QL_main_12);
  int x = twice(21);
  QLINE(QL_main_13);
  printf("twice=%d value=%lx\n", x, qvalue);
  QLINE(QL_main_14);
  return 3;
}
