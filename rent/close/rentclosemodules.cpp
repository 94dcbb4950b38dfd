#include "rent/close/rentclosemodules.h"

#include "foundation/shell/modules.h"

void InstallRentCloseModules() {}
