#include "sview/gtk/sview_gtk.h"

void SV_GTK_INSTALL() {}
