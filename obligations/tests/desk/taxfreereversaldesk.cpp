// A desk annulling the invoices of obliged persons, and stopping or restarting an obligation's
// accrual, raced by the tests against another desk.
#include "cashdesk/tests/desk/reversalracedesk.h"
#include "obligations/taxfreereversal.h"
#include "obligations/taxfreestop.h"

namespace {

// "stop ID REASON" or "restart ID": the press of the stop form's "Запис", as the form runs it.
testsupport::TRaceAction PrepareStop(const QStringList& args, ui::RecordingUi&) {
    const bool stop = args.at(0) == QLatin1String("stop");
    if ((!stop && args.at(0) != QLatin1String("restart")) || args.size() < 2)
        return {};
    const int id = args.at(1).toInt();
    const QString reason = args.value(2);
    return [stop, id, reason]() {
        try {
            if (stop)
                taxfreestop::Stop(Datam->trWrite, id, sys::today(), reason);
            else
                taxfreestop::Restart(Datam->trWrite, id);
        } catch (const RuleError& e) {
            return testsupport::TRaceOutcome{false, e.message()};
        }
        return testsupport::TRaceOutcome{true, reason};
    };
}

}  // namespace

int main(int argc, char** argv) {
    const auto annulment = [] { return taxfreerev::TaxFreeInvoiceAnnulment(InstitutionConfig.RDDSRATE); };
    return reversalrace::RunReversalRaceDesk(
        argc, argv,
        {{QStringLiteral("annul"), {annulment, taxfreerev::kAnnul}},
         {QStringLiteral("annultaxable"), {annulment, taxfreerev::kAnnulTaxable}}},
        &PrepareStop);
}
