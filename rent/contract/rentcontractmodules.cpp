#include "rent/contract/rentcontractmodules.h"

#include "foundation/shell/modules.h"
#include "platform/grid/rowmodel.h"
#include "rent/contract/dogrentanalysis.h"
#include "rent/contract/dogrentregprint.h"
#include "rent/contract/frmadddogrentf.h"
#include "rent/contract/frmaneksdogrentf.h"
#include "rent/contract/frmdogregf.h"
#include "rent/contract/frmdogrentvalf.h"
#include "rent/contract/frmeddogrentf.h"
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
    // The edit of a contract (TfrmEdDogRentF) and its annexes (TfrmAneksDogRentF).
    modules::ShowDogRentEdit = [](int contractId) { ::ShowDogRentEdit(contractId); };
    modules::ShowDogRentAnnex = [](int contractId) { ::ShowDogRentAnnex(contractId); };
}
