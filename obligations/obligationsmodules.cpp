/*
 * Binds each hook of the modules namespace to the obligations window function of the same name
 * through a lambda that forwards its arguments unchanged. Code that sees only the hooks can then
 * open these windows without including their headers. The two period pickers also hand back their
 * result and the values they write through their reference parameters.
 */
#include "obligations/obligationsmodules.h"

#include "foundation/shell/modules.h"
#include "obligations/frmaddfirstsaldobytaxf.h"
#include "obligations/frminvdutytaxf.h"
#include "obligations/frmrenttaxf.h"
#include "obligations/frmtaxfree.h"
#include "obligations/frmtaxfreepay.h"
#include "obligations/frmtaxfreereversal.h"
#include "obligations/frmtaxfreeviews.h"
#include "obligations/frmtaxinvprof.h"
#include "obligations/frmtaxstopedf.h"
#include "obligations/frmtaxstornofreef.h"
#include "obligations/frmtpayf.h"
#include "obligations/frmtrash.h"
#include "obligations/frmvidtax.h"
#include "obligations/taxfreemodules.h"

// Calling this again only assigns the same lambdas once more. The :: qualifier names the global
// window function rather than the modules hook that shares its name.
void InstallObligationModules() {
    modules::ShowRentTaxKinds = [] { ::ShowRentTaxKinds(); };
    modules::ShowRentTaxes = [](int contractId) { ::ShowRentTaxes(contractId); };
    modules::ShowInvDutyTax = [](int obligationId) { ::ShowInvDutyTax(obligationId); };
    modules::ShowTaxFreeRegister = [] { ::ShowTaxFreeRegister(); };
    modules::ShowTaxFreePayment = [] { ::ShowTaxFreePayment(); };
    modules::ShowTaxFreeInvoiceStorno = [] { ::ShowTaxFreeInvoiceStorno(); };
    modules::ShowTaxFreeStorno = [](int obligationId, int custId) {
        ::ShowTaxFreeStorno(obligationId, custId);
    };
    modules::ShowTaxFreeStop = [](int obligationId) { ::ShowTaxFreeStop(obligationId); };
    // from and to are passed by reference so the dialog can write the chosen period back to the
    // caller, and the dialog's return value is passed through unchanged.
    modules::AskTaxFreePeriod = [](QDate& from, QDate& to) { return ::AskTaxFreePeriod(from, to); };
    modules::ShowTaxFreeOperations = [](int custId, const QDate& from, const QDate& to) {
        ::ShowTaxFreeOperations(custId, from, to);
    };
    modules::ShowTaxFreeByPerson = [](int custId) { ::ShowTaxFreeByPerson(custId); };
    modules::ShowTaxFreeSummary = [] { ::ShowTaxFreeSummary(); };
    modules::ShowTaxInvProCertification = [](int custId) { ::ShowTaxInvProCertification(custId); };
    modules::ShowTaxOpeningBalances = [](int obligationId) { ::ShowTaxOpeningBalances(obligationId); };
    // condition is written back together with the period, and it has the same int type that
    // ShowTaxPayments takes beside its dates.
    modules::PickDueOrPaidPeriod = [](QDate& from, QDate& to, int& condition) {
        return ::PickDueOrPaidPeriod(from, to, condition);
    };
    modules::ShowTaxPayments = [](int obligationId, int condition, const QDate& from, const QDate& to) {
        ::ShowTaxPayments(obligationId, condition, from, to);
    };
    modules::ShowTrashSettings = [] { ::ShowTrashSettings(); };
    modules::ShowTrashRecalculation = [] { ::ShowTrashRecalculation(); };
}
