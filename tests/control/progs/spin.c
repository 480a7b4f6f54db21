/* Three threads and the main thread turning through lines for ever. */
#include <pthread.h>

#include "qline.h"

volatile long qspins[4];

static void* spin(void* arg) {
  long k = (long)arg;
  for (;;) {
    QLINE(QL_spin_21);
    qspins[k]++;
  }
  return NULL;
}

int main(void) {
  pthread_t t[3];
  QLINE(QL_main_1);
  for (long i = 0; i < 3; i++) pthread_create(&t[i], NULL, spin, (void*)(i + 1));
  for (;;) {
    QLINE(QL_main_2);
    qspins[0]++;
  }
  return 0;
}
