#include "rent/views/viewsmodules.h"

#include "foundation/shell/modules.h"
#include "rent/views/frminvprof.h"
#include "rent/views/frmrpayf.h"

void InstallRentViewsModules() {
    // The accounting views of a contract (TfrmRDatesRpayF and the windows it opens).
    modules::AskRentOperationsPeriod = &::AskRentOperationsPeriod;
    modules::ShowRentOperations = [](int contractId, const QString& statement,
                                     const QList<QPair<QString, fb::Value>>& values,
                                     const QString& description, const QDate& from, const QDate& to) {
        ::ShowRentOperations(contractId, {statement, values, description}, from, to);
    };
    modules::ShowInternalOperations = &::ShowInternalOperations;
    modules::ShowRentPayments = &::ShowRentPayments;
    modules::ShowInvProInfo = &::ShowInvProInfo;
    // The register of monthly invoices: its kinds dialog, the register and its filter.
    modules::AskInvProKinds = AskInvProKindsDialog;
    modules::ShowInvProRegister = ShowInvProRegisterWindow;
    modules::AskInvProFilter = AskInvProFilterDialog;
}
