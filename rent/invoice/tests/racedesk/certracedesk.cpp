// A desk that certifies the payment of one monthly invoice of rent, raced against another desk
// on the same invoice (tests/support/racedesk.h):
//   zv_certracedesk FOLDER
//   prep CONTRACT INVOICE   the contract's list of unpaid invoices, the invoice ticked
//   go T                    "Заверка" pressed: the one posting of the certification window
// It answers "won N" with the payment document's id, or "lost TEXT" with the refusal it was
// shown; a failure of the database is the test's error.
#include "foundation/data/globalrecords.h"
#include "ledger/posting.h"
#include "ledger/postingtoken.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "platform/sys/clock.h"
#include "rent/invoice/invprocert.h"
#include "tests/support/racedesk.h"

namespace {

TDTRec CashAccounts() {
    TDTRec a;
    a.KindPaiment = 0;
    a.DtCode = 501;
    a.DtSins = QStringLiteral("501");
    a.DtAns = QStringLiteral("5011");
    a.DtSubAns = QStringLiteral("1");
    a.DdsCode = 453;
    a.DdsSins = QStringLiteral("453");
    a.DdsAns = QStringLiteral("4532");
    a.DdsSubAns = QStringLiteral("2");
    a.Osn = QStringLiteral("Платена сума");
    return a;
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::RunRaceDesk(
        argc, argv,
        [](TDatam&, ui::RecordingUi&) {
            InstitutionConfig.rIsDdsInMend = 1;
            InstitutionConfig.RISSIMPLEINVINMEND = 1;
            InstitutionConfig.RDDSRATE = 20;
            InstitutionConfig.rDDSinMendAnsCode = 419;
            InstitutionConfig.rddsKTMendansCode = 453;
        },
        [](const QStringList& args) -> testsupport::TRaceAction {
            if (args.size() != 2)
                throw RuleError(QStringLiteral("prep CONTRACT INVOICE"));
            const int contract = args.at(0).toInt(), invoice = args.at(1).toInt();
            invpro::TCertification c;
            {
                fb::Transaction read(Datam->db, fb::Isolation::ReadCommittedNoWait);
                fb::TransactionGuard guard(read);
                for (invpro::TInvProRow& row : invpro::LoadCertificationList(read, contract, {}))
                    if (row.id == invoice && invpro::ToggleTick(row))
                        c.ticked.push_back(row);
                guard.commit();
            }
            if (c.ticked.empty())
                throw RuleError(QStringLiteral("the invoice is not in the list"));
            c.contractId = contract;
            c.paymentKind = 0;
            c.documentDate = sys::today();
            c.serverDate = sys::today();
            c.month = sys::today().month();
            c.accounts = CashAccounts();
            c.token = ledger::NewPostingToken();
            return [c]() {
                testsupport::TRaceOutcome outcome;
                // As the window's "Заверка": one write transaction, a refusal shown in its own words.
                try {
                    ledger::Poster poster(Datam->trWrite, ledger::PostingContext::Current());
                    ledger::PostedDocument posted;
                    fb::RunWriteTransaction(Datam->trWrite,
                                            [&](int) { posted = invpro::PostCertification(poster, c); });
                    outcome.won = true;
                    outcome.text = QString::number(posted.orderId);
                } catch (const RuleError& e) {
                    outcome.text = e.message();
                }
                return outcome;
            };
        });
}
