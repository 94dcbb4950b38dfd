#include "rent/reversal/reversalmodules.h"

#include "foundation/shell/modules.h"

void InstallRentReversalModules() {}
