/* Many variables for the refresh benchmark: globals of several types and a
   procedure with a large frame, all changed at each pass of a loop. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "../../control/progs/qline.h"

#define NINT 1000
#define NDBL 500
#define NSTR 500
#define NZS 250
#define NUDT 250
#define NLOC 2000

struct fbstring {
  char* data;
  long len;
  long size;
};
struct pair {
  long a;
  double b;
};

long g_int[NINT];
double g_dbl[NDBL];
struct fbstring g_str[NSTR];
char g_zs[NZS][16];
struct pair g_udt[NUDT];
long* g_locptr; /* where work's locals are */
volatile long g_passes = 50;

static void update(long k, long* loc) {
  for (int i = 0; i < NINT; i++) g_int[i] = i * 1000 + k;
  for (int i = 0; i < NDBL; i++) g_dbl[i] = k * 0.5 + i;
  for (int i = 0; i < NSTR; i++) snprintf(g_str[i].data, 32, "string %d pass %ld", i, k);
  for (int i = 0; i < NZS; i++) snprintf(g_zs[i], 16, "z%d/%ld", i, k);
  for (int i = 0; i < NUDT; i++) {
    g_udt[i].a = i - k;
    g_udt[i].b = i / 4.0 + k;
  }
  for (int i = 0; i < NLOC; i++) loc[i] = (long)i * k;
}

static void work(void) {
  volatile long loc[NLOC];
  QLINE(QL_work_1);
  g_locptr = (long*)loc;
  for (long k = 0; k < g_passes; k++) {
    QLINE(QL_work_2);
    update(k, (long*)loc);
  }
  QLINE(QL_work_3);
}

int main(void) {
  QLINE(QL_main_1);
  for (int i = 0; i < NSTR; i++) {
    g_str[i].data = malloc(32);
    g_str[i].size = 32;
  }
  QLINE(QL_main_2);
  work();
  QLINE(QL_main_3);
  printf("done\n");
  return 0;
}
