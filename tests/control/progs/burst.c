/* Twenty threads that end together once the debugger lets them go, while
   the main thread turns through a line. */
#include <pthread.h>
#include <unistd.h>

#include "qline.h"

volatile long qgo;
volatile long qcount;

static void* wait_go(void* arg) {
  while (!qgo) usleep(1000);
  return arg;
}

int main(void) {
  pthread_t t[20];
  QLINE(QL_main_1);
  for (int i = 0; i < 20; i++) pthread_create(&t[i], NULL, wait_go, NULL);
  for (;;) {
    QLINE(QL_main_2);
    qcount++;
  }
  return 0;
}
