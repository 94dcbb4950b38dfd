#include "rent/views/viewsmodules.h"

#include "foundation/shell/modules.h"

void InstallRentViewsModules() {}
