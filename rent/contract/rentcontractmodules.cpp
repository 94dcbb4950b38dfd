#include "rent/contract/rentcontractmodules.h"

#include "foundation/shell/modules.h"
#include "platform/grid/rowmodel.h"
#include "rent/contract/dogrentanalysis.h"
#include "rent/contract/dogrentregprint.h"
#include "rent/contract/frmadddogrentf.h"
#include "rent/contract/frmaneksdogrentf.h"
#include "rent/contract/frmdogblockedf.h"
#include "rent/contract/frmdogendf.h"
#include "rent/contract/frmdogprovf.h"
#include "rent/contract/frmdogregf.h"
#include "rent/contract/frmdogrentvalf.h"
#include "rent/contract/frmdogrestoref.h"
#include "rent/contract/frmeddogrentf.h"
#include "rent/contract/frmfixaccrentf.h"
#include "rent/contract/frmfixdtktrentf.h"
#include "rent/contract/frmrejf.h"
#include "rent/contract/frmrentupdf.h"

void InstallRentContractModules() {
    modules::ShowNewDogRent = [] { ::ShowNewDogRent(); };
    modules::ShowDogRentRegister = [] { ::ShowDogRentRegister(); };
    modules::ShowCurrencyDogRents = [] { ::ShowCurrencyDogRents(); };
    modules::ShowDogRentRegisterPrint = [](const grid::RowModel& rows, const QString& filterCaption) {
        PrintDogRentRegister(rows, filterCaption);
    };
    modules::ShowDogRentFinAnalysis = [](int contractId) { ::ShowDogRentFinAnalysis(contractId); };
    // The mass changes of rents and plans and the recalculation of plans.
    modules::ShowRentPriceUpdate = [] { ::ShowRentPriceUpdate(); };
    modules::ShowFinPlanUpdate = [] { ::ShowFinPlanUpdate(); };
    modules::ShowFinPlansRecalc = [] { ::ShowFinPlansRecalc(); };
    // Blocking, renumbering of the rent partida, termination and restore of a contract.
    modules::ShowDogRentBlock = [](int contractId) { ::ShowDogRentBlock(contractId); };
    modules::ShowDogRentUnblock = [](int contractId) { ::ShowDogRentUnblock(contractId); };
    modules::ShowDogRentAccFix = [](int contractId) { ::ShowDogRentAccFix(contractId); };
    modules::ShowDogRentEnd = [](int contractId, int objectId, const QString& caption) {
        ::ShowDogRentEnd(contractId, objectId, caption);
    };
    modules::ShowDogRentRestore = [](int contractId) { return ::ShowDogRentRestore(contractId); };
    modules::ShowDogRentRestores = [](int contractId) { ::ShowDogRentRestores(contractId); };
    // Provisions of a contract, its overhead costs and the analysis of internal operations.
    modules::ShowDogRentProvisions = [](int contractId, int custId) {
        ::ShowDogRentProvisions(contractId, custId);
    };
    modules::ShowRejCosts = [](int contractId) { ::ShowRejCosts(contractId); };
    modules::ShowFixDtKtRent = [] { ::ShowFixDtKtRent(); };
    // The edit of a contract (TfrmEdDogRentF) and its annexes (TfrmAneksDogRentF).
    modules::ShowDogRentEdit = [](int contractId) { ::ShowDogRentEdit(contractId); };
    modules::ShowDogRentAnnex = [](int contractId) { ::ShowDogRentAnnex(contractId); };
}
