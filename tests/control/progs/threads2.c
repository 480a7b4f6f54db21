/* Two threads created back to back; each runs a few lines and ends. Both
   meet at a barrier first, so neither can end before the other exists. The
   lines run under a lock, one thread at a time: a line another thread is
   stepping over at that moment would pass unseen. */
#include <pthread.h>
#include <stdio.h>

#include "qline.h"

long qsum;
static pthread_mutex_t qlock = PTHREAD_MUTEX_INITIALIZER;
static pthread_barrier_t qmeet;

static void* work(void* arg) {
  pthread_barrier_wait(&qmeet);
  pthread_mutex_lock(&qlock);
  QLINE(QL_work_21);
  long v = (long)arg;
  QLINE(QL_work_22);
  __atomic_add_fetch(&qsum, v, __ATOMIC_SEQ_CST);
  QLINE(QL_work_23);
  pthread_mutex_unlock(&qlock);
  return NULL;
}

int main(void) {
  pthread_t t1, t2;
  pthread_barrier_init(&qmeet, NULL, 2);
  QLINE(QL_main_1);
  pthread_create(&t1, NULL, work, (void*)1L);
  pthread_create(&t2, NULL, work, (void*)2L);
  QLINE(QL_main_2);
  pthread_join(t1, NULL);
  pthread_join(t2, NULL);
  QLINE(QL_main_3);
  printf("sum=%ld\n", qsum);
  return 0;
}
