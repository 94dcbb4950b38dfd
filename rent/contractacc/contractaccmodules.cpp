#include "rent/contractacc/contractaccmodules.h"

#include "foundation/shell/modules.h"
#include "rent/contractacc/frminvdutyf.h"
#include "rent/contractacc/frmlixpersonalf.h"

void InstallRentContractAccModules() {
    // Invoices of accrued duties and the posting of accrued interest.
    modules::ShowInvDuty = [](int contractId) { ShowInvDuty(contractId); };
    modules::ShowLixPersonal = [](int contractId) { return ShowLixPersonal(contractId); };
}
