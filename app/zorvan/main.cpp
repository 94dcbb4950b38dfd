// Zorvan, the desk program.
#include "cashdesk/cashdeskmodules.h"
#include "closing/closingmodules.h"
#include "foundation/options/settingsmodules.h"
#include "foundation/shell/startup.h"
#include "ledger/ledgermodules.h"
#include "licences/licencemodules.h"
#include "obligations/obligationsmodules.h"
#include "penalties/penaltymodules.h"
#include "persons/personsmodules.h"
#include "platform/sys/system.h"
#include "rent/close/rentclosemodules.h"
#include "rent/contract/rentcontractmodules.h"
#include "rent/contractacc/contractaccmodules.h"
#include "rent/invoice/rentinvoicemodules.h"
#include "rent/payment/rentpaymentmodules.h"
#include "rent/register/rentregistermodules.h"
#include "rent/reports/rentreportsmodules.h"
#include "rent/reversal/reversalmodules.h"
#include "rent/views/viewsmodules.h"

int main(int argc, char** argv) {
    // The application object is made before any other call, so the engine set-up, the Qt texts and
    // every window opened later find it in place; it lives until main returns.
    sys::SafeApplication app(argc, argv);
    // The engine is configured after the application exists and before any subsystem is installed.
    sys::configureEmbeddedEngine();
    // The clerks read Bulgarian: Qt's own dialogs and buttons too.
    sys::installQtTexts(QStringLiteral("bg"));
    // Each subsystem puts its windows behind the main menu before the menu is built.
    InstallSettingsModules();
    InstallPersonsModules();
    InstallLedgerModules();
    InstallRentRegisterModules();
    InstallCashDeskModules();
    InstallRentCloseModules();
    InstallRentReportsModules();
    InstallRentContractModules();
    InstallRentPaymentModules();
    InstallRentInvoiceModules();
    InstallRentReversalModules();
    InstallRentContractAccModules();
    InstallRentViewsModules();
    InstallObligationModules();
    InstallClosingModules();
    InstallLicenceModules();
    InstallPenaltyModules();
    // This runs only after every Install call above, so each subsystem's entry points are assigned
    // before the program starts; its result becomes the process exit status.
    return RunDeskProgram();
}
