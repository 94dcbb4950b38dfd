#include "rent/contract/rentcontractmodules.h"

#include "foundation/shell/modules.h"
#include "rent/contract/frmadddogrentf.h"

void InstallRentContractModules() {
    modules::ShowNewDogRent = [] { ::ShowNewDogRent(); };
}
