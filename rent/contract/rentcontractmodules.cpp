#include "rent/contract/rentcontractmodules.h"

#include "foundation/shell/modules.h"
#include "rent/contract/frmadddogrentf.h"
#include "rent/contract/frmdogregf.h"
#include "rent/contract/frmdogrentvalf.h"

void InstallRentContractModules() {
    modules::ShowNewDogRent = [] { ::ShowNewDogRent(); };
    modules::ShowDogRentRegister = [] { ::ShowDogRentRegister(); };
    modules::ShowCurrencyDogRents = [] { ::ShowCurrencyDogRents(); };
}
