#pragma once
// Installs the GTK 2 back end of the source view.
void SV_GTK_INSTALL();
