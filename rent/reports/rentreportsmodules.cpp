#include "rent/reports/rentreportsmodules.h"

#include "foundation/shell/modules.h"
#include "rent/reports/finplaninfo.h"

void InstallRentReportsModules() {
    modules::ShowRentFinPlanInfo = &rentmail::ShowRentFinPlanInfo;
}
