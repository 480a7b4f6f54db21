/* More threads alive at once than the debugger can follow. */
#include <pthread.h>
#include <unistd.h>

#include "qline.h"

static void* idle(void* arg) {
  (void)arg;
  sleep(30);
  return NULL;
}

int main(void) {
  pthread_t t[60];
  QLINE(QL_main_1);
  for (int i = 0; i < 60; i++) pthread_create(&t[i], NULL, idle, NULL);
  QLINE(QL_main_2);
  for (int i = 0; i < 60; i++) pthread_join(t[i], NULL);
  return 0;
}
