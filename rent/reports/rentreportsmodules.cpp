/*
 * Fills the modules' entry points with the rent reports' functions, so that code calling a report
 * through modules reaches these functions once InstallRentReportsModules has run. Each assignment
 * binds one entry point to one function. Two of these functions come from the rentmail and
 * trashletters namespaces, and the rest are global.
 */
#include "rent/reports/rentreportsmodules.h"

#include "foundation/shell/modules.h"
#include "rent/reports/finplaninfo.h"
#include "rent/reports/frmanalysis.h"
#include "rent/reports/frmcommonreports.h"
#include "rent/reports/frmfinreport.h"
#include "rent/reports/frmtenantsindex.h"
#include "rent/reports/objectreportsdlg.h"
#include "rent/reports/rentsumsdlg.h"
#include "rent/reports/trashletters.h"

void InstallRentReportsModules() {
    modules::ShowRentFinPlanInfo = &rentmail::ShowRentFinPlanInfo;
    modules::AskRentReportConditions = &AskRentReportConditions;
    modules::ShowRentReport = &ShowRentReport;
    modules::ShowTrashDutyLetters = &trashletters::ShowTrashDutyLetters;
    modules::ShowRentCommonReports = &ShowRentCommonReports;
    modules::ShowTenantsIndex = &ShowTenantsIndex;
    modules::AskRentAnalysisConditions = &AskRentAnalysisConditions;
    modules::ShowRentAnalysis = &ShowRentAnalysis;
    modules::ShowRentSums = &ShowRentSums;
    modules::ShowStreetObjects = &ShowStreetObjects;
    modules::ShowActivityObjects = &ShowActivityObjects;
}
