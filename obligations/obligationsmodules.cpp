#include "obligations/obligationsmodules.h"

#include "foundation/shell/modules.h"
#include "obligations/frmaddfirstsaldobytaxf.h"
#include "obligations/frmtaxfree.h"
#include "obligations/frmtpayf.h"
#include "obligations/frmvidtax.h"

void InstallObligationModules() {
    modules::ShowRentTaxKinds = [] { ::ShowRentTaxKinds(); };
    modules::ShowTaxFreeRegister = [] { ::ShowTaxFreeRegister(); };
    modules::ShowTaxOpeningBalances = [](int obligationId) { ::ShowTaxOpeningBalances(obligationId); };
    modules::PickDueOrPaidPeriod = [](QDate& from, QDate& to, int& condition) {
        return ::PickDueOrPaidPeriod(from, to, condition);
    };
    modules::ShowTaxPayments = [](int obligationId, int condition, const QDate& from, const QDate& to) {
        ::ShowTaxPayments(obligationId, condition, from, to);
    };
}
