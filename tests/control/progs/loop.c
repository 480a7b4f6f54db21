/* A loop over two lines: QLIMIT passes (0: for ever), then the count. */
#include <stdio.h>

#include "qline.h"

#ifndef QLIMIT
#define QLIMIT 0
#endif

volatile long qcounter;
volatile long qlimit = QLIMIT;

int main(void) {
  QLINE(QL_main_1);
  qcounter = 0;
  for (;;) {
    QLINE(QL_main_2);
    qcounter++;
    QLINE(QL_main_3);
    if (qlimit != 0 && qcounter >= qlimit) break;
  }
  QLINE(QL_main_4);
  printf("loops=%ld\n", qcounter);
  return 0;
}
