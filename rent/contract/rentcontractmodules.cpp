#include "rent/contract/rentcontractmodules.h"

#include "foundation/shell/modules.h"
#include "rent/contract/frmadddogrentf.h"
#include "rent/contract/frmdogregf.h"
#include "rent/contract/frmrentupdf.h"

void InstallRentContractModules() {
    modules::ShowNewDogRent = [] { ::ShowNewDogRent(); };
    modules::ShowDogRentRegister = [] { ::ShowDogRentRegister(); };
    // The mass changes of rents and plans and the recalculation of plans.
    modules::ShowRentPriceUpdate = [] { ::ShowRentPriceUpdate(); };
    modules::ShowFinPlanUpdate = [] { ::ShowFinPlanUpdate(); };
    modules::ShowFinPlansRecalc = [] { ::ShowFinPlansRecalc(); };
}
