/* Ends by a signal: QFAULT 1 a write through a null pointer, 2 an integer
   division by zero, 3 SIGTERM raised with its default action. */
#include <signal.h>
#include <stdio.h>

#include "qline.h"

volatile int qzero = 0;
int* volatile qnull = 0;

int main(void) {
  QLINE(QL_main_1);
  printf("before\n");
  fflush(stdout);
  QLINE(QL_main_2);
#if QFAULT == 1
  *qnull = 99;
#elif QFAULT == 2
  printf("%d\n", 10 / qzero);
#else
  raise(SIGTERM);
#endif
  QLINE(QL_main_3);
  printf("not reached\n");
  return 0;
}
