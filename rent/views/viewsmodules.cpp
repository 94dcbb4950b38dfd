#include "rent/views/viewsmodules.h"

#include "foundation/shell/modules.h"
#include "rent/views/frminvprof.h"

void InstallRentViewsModules() {
    // The register of monthly invoices: its kinds dialog, the register and its filter.
    modules::AskInvProKinds = AskInvProKindsDialog;
    modules::ShowInvProRegister = ShowInvProRegisterWindow;
    modules::AskInvProFilter = AskInvProFilterDialog;
}
