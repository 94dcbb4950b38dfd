/*
 * Fills the shell's modules hooks with lambdas that open the ledger's windows, so callers that
 * hold only those hooks reach the ledger. A hook used before InstallLedgerModules runs does not
 * reach these functions.
 */
#include "ledger/ledgermodules.h"

#include "foundation/shell/modules.h"
#include "ledger/frmbin.h"
#include "ledger/frmdefcont.h"
#include "ledger/frmdocregister.h"
#include "ledger/frmgrowinginterest.h"
#include "ledger/frminterest.h"
#include "ledger/frmkindpart.h"
#include "ledger/frmledgerbooks.h"
#include "ledger/frmmanualentry.h"
#include "ledger/frmoperlists.h"
#include "ledger/frmsmp.h"

void InstallLedgerModules() {
    // The main menu opens the register and does nothing with the chosen BIN.
    modules::PickBin = [] {
        // The three outputs are locals that PickBin fills and that are dropped when the lambda
        // returns.
        QString bin, paragraph, name;
        PickBin(bin, paragraph, name);
    };
    // Every other hook forwards to the ledger function of the same name, with no arguments and no
    // result.
    modules::ShowChartOfAccounts = [] { ShowChartOfAccounts(); };
    modules::ShowKindPartRegister = [] { ShowKindPartRegister(); };
    modules::ShowDefContRegister = [] { ShowDefContRegister(); };
    modules::ShowDocumentRegisterFilter = [] { ShowDocumentRegisterFilter(); };
    modules::ShowPersonDocuments = [] { ShowPersonDocuments(); };
    modules::ShowOperationListPeriod = [] { ShowOperationListPeriod(); };
    modules::ShowAccountJournalPeriod = [] { ShowAccountJournalPeriod(); };
    modules::ShowManualEntry = [] { ShowManualEntry(); };
    modules::ShowGeneralLedgerPeriod = [] { ShowGeneralLedgerPeriod(); };
    modules::ShowSyntheticTurnoverPeriod = [] { ShowSyntheticTurnoverPeriod(); };
    modules::ShowAnalyticTurnoverPeriod = [] { ShowAnalyticTurnoverPeriod(); };
    modules::ShowAccountsState = [] { ShowAccountsState(); };
    modules::ShowInterestRates = [] { ShowInterestRates(); };
    modules::ShowInterestCalc = [] { ShowInterestCalc(); };
    modules::ShowGrowingInterestCalc = [] { ShowGrowingInterestCalc(); };
}
