#include "ui/menus.h"

int64_t HMENUSOURCE = 0;
int64_t HMENUSOURCE1 = 0;
int64_t HMENUVAR = 0;
int64_t HMENUVAR1 = 0;
int64_t HMENUVAR2 = 0;
int64_t HMENUVAR3 = 0;
int64_t HMENUVAR4 = 0;
int64_t HMENUVAR5 = 0;
int64_t HMENUVAR6 = 0;
int64_t HMENUWCH = 0;
int64_t HMENUPRC = 0;
int64_t HMENUTHD = 0;
int64_t HMENUTOOLS = 0;

// Not built yet: the menus, their states and the run shortcuts come with
// the commands they reach.
void MENU_SET() {}
void BUT_ENABLE() {}
void MENU_ENABLE() {}
void SHORTCUT_ENABLE() {}
