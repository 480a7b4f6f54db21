#pragma once
// Installs the GTK 2 back end of the kit (initialises GTK).
void KIT_GTK_INSTALL();
