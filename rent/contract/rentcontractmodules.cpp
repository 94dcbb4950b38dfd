#include "rent/contract/rentcontractmodules.h"

#include "foundation/shell/modules.h"
#include "rent/contract/frmadddogrentf.h"
#include "rent/contract/frmdogregf.h"

void InstallRentContractModules() {
    modules::ShowNewDogRent = [] { ::ShowNewDogRent(); };
    modules::ShowDogRentRegister = [] { ::ShowDogRentRegister(); };
}
