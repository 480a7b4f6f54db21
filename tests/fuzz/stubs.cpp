// Stand-ins for what the record reader calls outside its own subsystem: the
// message box answers OK at once, and the fatal path finds no window and no
// run.
#include <string>

#include "control/debugrun.h"
#include "kit/kit.h"
#include "ui/mainwin.h"

int MESSBOX(const std::string&, const std::string&, int) { return 1; }
int ISWINDOW(int64_t) { return 0; }
void CLOSE_WINDOW(int64_t) {}
void FREEGADGETS() {}
int64_t HMAIN = 0;
bool RUNALIVE = false;
