// A desk posting the interest accrued on a rent contract, raced against another desk over one
// contract (tests/support/racedesk.h): zv_interestracedesk FOLDER, then one command a line:
//   prep interest ID   the interest waiting on contract ID as its window reads it; the press
//                      posts it as "Осчетоводяване" does
#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "platform/fb/transaction.h"
#include "rent/contractacc/accruedinterest.h"
#include "rent/contractacc/dutyinvoice.h"
#include "tests/support/racedesk.h"

namespace {

using testsupport::TRaceAction;
using testsupport::TRaceOutcome;

ui::RecordingUi* Rec = nullptr;

TRaceAction Prepare(const QStringList& args) {
    if (args.value(0) != QLatin1String("interest"))
        throw RuleError(QStringLiteral("unknown action ") + args.value(0));
    const int contract = args.value(1).toInt();
    double shown = 0;
    {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        const contractacc::DutyContract c = contractacc::ReadDutyContract(tr, contract);
        shown = contractacc::ReadAccruedInterest(tr, c.partidR).lixva;
        tr.commit();
    }
    if (shown == 0)
        throw RuleError(QStringLiteral("no interest on contract %1").arg(contract));
    return [contract, shown] {
        const qsizetype before = Rec->messages.size();
        try {
            const ledger::PostedDocument doc = contractacc::PostAccruedInterest(contract, shown);
            return TRaceOutcome{true, QStringLiteral("posted ") + doc.ref};
        } catch (const RuleError& e) {
            ShowWarning(e.message());
        }
        return TRaceOutcome{false, testsupport::ShownSince(*Rec, before)};
    };
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::RunRaceDesk(
        argc, argv, [](TDatam&, ui::RecordingUi& rec) { Rec = &rec; }, Prepare);
}
