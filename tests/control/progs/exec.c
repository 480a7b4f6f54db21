/* Replaces itself with a new run of its own executable, which prints and
   ends with status 3. */
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "qline.h"

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "again") == 0) {
    printf("replaced\n");
    return 3;
  }
  QLINE(QL_main_1);
  fflush(stdout);
  QLINE(QL_main_2);
  execl("/proc/self/exe", argv[0], "again", (char*)NULL);
  QLINE(QL_main_3);
  return 9;
}
