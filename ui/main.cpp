// The debugger's executable: installs the display back ends and runs the
// start-up sequence, which never returns.
#include "kit/gtk/kit_gtk.h"
#include "sview/gtk/sview_gtk.h"
#include "ui/startup.h"

int main(int argc, char** argv) {
  KIT_GTK_INSTALL();
  SV_GTK_INSTALL();
  return QUINTREL_MAIN(argc, argv);
}
