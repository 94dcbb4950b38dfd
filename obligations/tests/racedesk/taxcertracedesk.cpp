// A desk that certifies the payment of one invoice issued ahead for an obliged person's
// obligation, raced against another desk on the same invoice (tests/support/racedesk.h):
//   zv_taxcertracedesk FOLDER
//   prep PERSON KIND INVOICE CASH VATDEBIT VATSALES
//                 the person's unpaid invoices of the kind, the invoice ticked; the accounts of
//                 the cash and of the VAT of invoices ahead
//   go T          "Заверка" pressed: the one posting of the certification window
// It answers "won N" with the payment document's id, or "lost TEXT" with the refusal it was
// shown; a failure of the database is the test's error.
#include "foundation/data/globalrecords.h"
#include "ledger/posting.h"
#include "ledger/postingtoken.h"
#include "obligations/taxinvprocert.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "platform/sys/clock.h"
#include "tests/support/racedesk.h"

int main(int argc, char** argv) {
    return testsupport::RunRaceDesk(
        argc, argv,
        [](TDatam&, ui::RecordingUi&) {
            InstitutionConfig.RIsDDS = 1;
            InstitutionConfig.RDDSRATE = 20;
        },
        [](const QStringList& args) -> testsupport::TRaceAction {
            if (args.size() != 6)
                throw RuleError(QStringLiteral("prep PERSON KIND INVOICE CASH VATDEBIT VATSALES"));
            const int person = args.at(0).toInt(), kind = args.at(1).toInt(), invoice = args.at(2).toInt();
            InstitutionConfig.rDDSinMendAnsCode = args.at(4).toInt();
            InstitutionConfig.rddsKTMendansCode = args.at(5).toInt();
            invpro::TCertification c;
            {
                fb::Transaction read(Datam->db, fb::Isolation::ReadCommittedNoWait);
                fb::TransactionGuard guard(read);
                for (invpro::TInvProRow& row : invpro::LoadObligationInvoiceList(read, person, kind, {}))
                    if (row.id == invoice && invpro::ToggleTick(row))
                        c.ticked.push_back(row);
                guard.commit();
            }
            if (c.ticked.empty())
                throw RuleError(QStringLiteral("the invoice is not in the list"));
            c.paymentKind = 0;
            c.documentDate = c.serverDate = sys::today();
            c.month = sys::today().month();
            c.accounts.DtCode = args.at(3).toInt();
            c.accounts.DtSins = c.accounts.DtAns = QStringLiteral("5011");
            c.accounts.DdsCode = args.at(5).toInt();
            c.accounts.Osn = QStringLiteral("Платена сума");
            c.token = ledger::NewPostingToken();
            return [c, person, kind]() {
                testsupport::TRaceOutcome outcome;
                // As the window's "Заверка": one write transaction, a refusal shown in its own words.
                try {
                    ledger::Poster poster(Datam->trWrite, ledger::PostingContext::Current());
                    ledger::PostedDocument posted;
                    fb::RunWriteTransaction(Datam->trWrite, [&](int) {
                        posted = taxinvpro::PostTaxCertification(poster, c, person, kind);
                    });
                    outcome.won = true;
                    outcome.text = QString::number(posted.orderId);
                } catch (const RuleError& e) {
                    outcome.text = e.message();
                }
                return outcome;
            };
        });
}
