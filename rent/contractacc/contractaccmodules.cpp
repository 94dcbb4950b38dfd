#include "rent/contractacc/contractaccmodules.h"

#include "foundation/shell/modules.h"

void InstallRentContractAccModules() {}
