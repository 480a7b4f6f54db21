#include "ui/startup.h"

#include "debuginfo/tables.h"

int QUINTREL_MAIN(int, char**) {
  BASICTYPES_INIT();
  return 0;
}
