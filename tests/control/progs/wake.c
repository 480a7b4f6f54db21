/* A thread that passes a line only when the debugger lets it (qgo) and
   starts another such thread when asked (qspawn), while the main thread
   turns through a line. */
#include <pthread.h>
#include <unistd.h>

#include "qline.h"

volatile long qgo;
volatile long qwakes;
volatile long qcount;
volatile long qspawn;

static void* wake(void* arg) {
  QLINE(QL_wake_1);
  for (;;) {
    while (!qgo) {
      if (qspawn) {
        pthread_t t;
        qspawn = 0;
        pthread_create(&t, NULL, wake, NULL);
      }
      usleep(1000);
    }
    qgo = 0;
    QLINE(QL_wake_2);
    qwakes++;
  }
  return arg;
}

int main(void) {
  pthread_t t;
  QLINE(QL_main_1);
  pthread_create(&t, NULL, wake, NULL);
  for (;;) {
    QLINE(QL_main_2);
    qcount++;
  }
  return 0;
}
