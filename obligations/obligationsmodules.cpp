#include "obligations/obligationsmodules.h"

#include "foundation/shell/modules.h"
#include "obligations/frmvidtax.h"

void InstallObligationModules() {
    modules::ShowRentTaxKinds = [] { ::ShowRentTaxKinds(); };
}
