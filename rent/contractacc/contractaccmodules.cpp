#include "rent/contractacc/contractaccmodules.h"

#include "foundation/shell/modules.h"
#include "rent/contractacc/frmadddoctorentf.h"
#include "rent/contractacc/frmfirstsaldof.h"
#include "rent/contractacc/frminvdutyf.h"
#include "rent/contractacc/frmlixpersonalf.h"

void InstallRentContractAccModules() {
    // Invoices of accrued duties and the posting of accrued interest.
    modules::ShowInvDuty = [](int contractId) { ShowInvDuty(contractId); };
    modules::ShowLixPersonal = [](int contractId) { return ShowLixPersonal(contractId); };
    // Documents added to a contract and its opening balances (TfrmAddDocToRentF,
    // TfrmAddFirstSaldoByRentF, TfrmEdFirstSaldoByRentF).
    modules::ShowRentDocEntry = [](int contractId, int side, int subject) {
        ShowRentDocEntry(contractId, side, subject);
    };
    modules::ShowRentFirstSaldo = [](int contractId) { ShowRentFirstSaldo(contractId); };
    modules::ShowRentFirstSaldoEdit = [](int contractId) { ShowRentFirstSaldoEdit(contractId); };
}
