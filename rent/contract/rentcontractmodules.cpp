/*
 * Assigns lambdas to the function slots of the modules namespace so that code calling those slots
 * opens the rent contract windows, printouts and analyses. Nearly every lambda forwards its
 * arguments unchanged to the global function of the same name, the :: prefix selecting that global
 * function rather than the modules slot being assigned. The slots lead to these windows only after
 * InstallRentContractModules has run.
 */
#include "rent/contract/rentcontractmodules.h"

#include "foundation/shell/modules.h"
#include "platform/grid/rowmodel.h"
#include "rent/contract/deed/dogrentanalysis.h"
#include "rent/contract/deed/frmadddogrentf.h"
#include "rent/contract/deed/frmaneksdogrentf.h"
#include "rent/contract/deed/frmdogblockedf.h"
#include "rent/contract/deed/frmdogendf.h"
#include "rent/contract/deed/frmdogrestoref.h"
#include "rent/contract/deed/frmeddogrentf.h"
#include "rent/contract/deed/frmfixaccrentf.h"
#include "rent/contract/mass/frmdogprovf.h"
#include "rent/contract/mass/frmdogrentvalf.h"
#include "rent/contract/mass/frmfixdtktrentf.h"
#include "rent/contract/mass/frmrejf.h"
#include "rent/contract/mass/frmrentupdf.h"
#include "rent/contract/relations/dogrentregprint.h"
#include "rent/contract/relations/frmdogregf.h"

void InstallRentContractModules() {
    modules::ShowNewDogRent = [] { ::ShowNewDogRent(); };
    modules::ShowDogRentRegister = [] { ::ShowDogRentRegister(); };
    modules::ShowCurrencyDogRents = [] { ::ShowCurrencyDogRents(); };
    // The print slot forwards the rows and the filter caption to PrintDogRentRegister, which does
    // not share the slot's name.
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
    // Termination needs the contract, its object and the caption, all passed through in that
    // order.
    modules::ShowDogRentEnd = [](int contractId, int objectId, const QString& caption) {
        ::ShowDogRentEnd(contractId, objectId, caption);
    };
    // This lambda returns what ::ShowDogRentRestore returns, whereas every other lambda here has a
    // block body and returns nothing.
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
