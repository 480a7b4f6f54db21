// Stand-ins for what the record reader calls outside its own subsystem.
#include <string>

#include "kit/kit.h"

// The message box answers OK at once.
int MESSBOX(const std::string&, const std::string&, int) { return 1; }
