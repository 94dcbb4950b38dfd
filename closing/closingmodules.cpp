/*
 * Installs the closing module's windows into the shell's main-menu entry points. Each modules::
 * hook is given a capture-less lambda that only forwards to the closing function of the same name.
 */
#include "closing/closingmodules.h"

#include "closing/frmclosingreports.h"
#include "closing/frmdayendf.h"
#include "closing/frmdnevnf.h"
#include "closing/frmemployeeops.h"
#include "closing/frmendyearf.h"
#include "closing/frmmendf.h"
#include "closing/frmrevenueops.h"
#include "closing/frmzreportsf.h"
#include "foundation/shell/modules.h"

// Inside the lambdas, the unqualified names find the global functions declared in the form
// headers, not the modules:: hooks being assigned, because this function sits at global scope.
void InstallClosingModules() {
    modules::ShowSalesJournal = [] { ShowSalesJournal(); };
    modules::ShowRevenueOperations = [] { ShowRevenueOperations(); };
    modules::ShowEmployeeOperations = [] { ShowEmployeeOperations(); };
    modules::ShowDayEnd = [] { ShowDayEnd(); };
    modules::ShowMonthEnd = [] { ShowMonthEnd(); };
    modules::ShowYearEnd = [] { ShowYearEnd(); };
    modules::ShowChronologicalTurnoverSheet = [] { ShowChronologicalTurnoverSheet(); };
    modules::ShowBinDistribution = [] { ShowBinDistribution(); };
    modules::ShowAccountsByBin = [] { ShowAccountsByBin(); };
    modules::ShowTextPrinterReports = [] { ShowTextPrinterReports(); };
    modules::ShowOperationsByTemplate = [] { ShowOperationsByTemplate(); };
}
