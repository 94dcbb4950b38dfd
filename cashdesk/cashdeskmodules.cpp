#include "cashdesk/cashdeskmodules.h"

#include "foundation/shell/modules.h"

void InstallCashDeskModules() {}
