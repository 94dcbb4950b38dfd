#include "closing/closingmodules.h"

#include "closing/frmdayendf.h"
#include "closing/frmdnevnf.h"
#include "closing/frmemployeeops.h"
#include "closing/frmendyearf.h"
#include "closing/frmmendf.h"
#include "closing/frmrevenueops.h"
#include "foundation/shell/modules.h"

void InstallClosingModules() {
    modules::ShowSalesJournal = [] { ShowSalesJournal(); };
    modules::ShowRevenueOperations = [] { ShowRevenueOperations(); };
    modules::ShowEmployeeOperations = [] { ShowEmployeeOperations(); };
    modules::ShowDayEnd = [] { ShowDayEnd(); };
    modules::ShowMonthEnd = [] { ShowMonthEnd(); };
    modules::ShowYearEnd = [] { ShowYearEnd(); };
}
