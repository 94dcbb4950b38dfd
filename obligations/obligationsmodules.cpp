#include "obligations/obligationsmodules.h"

#include "foundation/shell/modules.h"
#include "obligations/frmtrash.h"
#include "obligations/frmvidtax.h"

void InstallObligationModules() {
    modules::ShowRentTaxKinds = [] { ::ShowRentTaxKinds(); };
    modules::ShowTrashSettings = [] { ::ShowTrashSettings(); };
    modules::ShowTrashRecalculation = [] { ::ShowTrashRecalculation(); };
}
