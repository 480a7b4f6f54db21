#include "kit/gtk/kit_gtk.h"

#include <gtk/gtk.h>

void KIT_GTK_INSTALL() { gtk_init(nullptr, nullptr); }
