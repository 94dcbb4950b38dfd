// A desk of the licence fees raced against another over one row (tests/support/racedesk.h):
//   zv_licracedesk FOLDER
// It connects as the desk program does, from the settings files of FOLDER ("Selvaro.ini" and
// the licences database's "Vorlesk.ini"), and is made ready with
//   prep pay FEE AMOUNT        the payment window's rows paying AMOUNT of the fee FEE (an invoice
//                              with its cash order), pressed "Осчетоводи"
//   prep annul INVOICE         the annulment window of the licence invoice row INVOICE
//   prep credit INVOICE        the credit-note window of the licence invoice row INVOICE
//   prep pko ORDER             the annulment window of the licence cash order ORDER
//   prep transfer              the transfer window after its check, pressed "Старт"
//   prep transfer-read         the source rows read now and taken over at the press
#include <QPushButton>

#include "cashdesk/postingaccounts.h"
#include "cashdesk/reversal.h"
#include "foundation/base/toolbox.h"
#include "licences/frmtransferlf.h"
#include "licences/licpayment.h"
#include "licences/licreversal.h"
#include "licences/licsettings.h"
#include "licences/lictransfer.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "tests/support/racedesk.h"

namespace {

using testsupport::TRaceAction;
using testsupport::TRaceOutcome;

ui::RecordingUi* recorder = nullptr;

// The last thing the desk was told since `from` (the refusal after a confirmation), one line.
QString LastShownSince(qsizetype from) {
    if (recorder->messages.size() <= from)
        return QStringLiteral("(nothing shown)");
    QString text = recorder->messages.last().text;
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

int AccountCode(fb::Transaction& tr, const QString& ans) {
    fb::Query q(tr, QStringLiteral("select CODE from Ans where ANS = :a"));
    q.bind(QStringLiteral("a"), ans);
    return q.scalar().toInt();
}

TRaceAction PreparePayment(int feeId, double amount) {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    // What the payment window read: the person's fees, the fee's settings and the row it composes.
    lic::LicFee fee;
    {
        fb::Query owner(tr, QStringLiteral("select CUST_ID from LICREG where ID = :id"));
        owner.bind(QStringLiteral("id"), feeId);
        const int custId = owner.scalar().toInt();
        for (const lic::LicFee& f : lic::LoadLicFees(tr, custId))
            if (f.id == feeId)
                fee = f;
    }
    if (fee.id == 0)
        throw RuleError(QStringLiteral("no fee %1").arg(feeId));
    const TLicSettings settings = lic::LicSettingsOfFee(tr, feeId);
    lic::TLicRows rows;
    const QString refusal = lic::LicRowRefusal(settings, fee, lic::LicPart::Fee, amount, 0);
    if (!refusal.isEmpty())
        throw RuleError(refusal);
    rows.AddFromTemp(
        lic::LicRowTemp(settings, lic::LicPart::Fee, amount, lic::LicRowBasis(fee, lic::LicPart::Fee), false,
                        InstitutionConfig.RDDSRATE),
        feeId, lic::LicPart::Fee);

    lic::TLicPaymentInput in;
    fb::Query person(tr, QStringLiteral("select EGN, BULSTAT, NAME from CUSTOMERS where CUST_ID = :id"));
    person.bind(QStringLiteral("id"), fee.custId).exec();
    if (person.next()) {
        in.egn = person.value(0).toString().trimmed();
        in.bulstat = person.value(1).toString().trimmed();
        in.name = person.value(2).toString().trimmed();
    }
    person.close();
    in.custId = fee.custId;
    in.cash = true;
    in.bank = false;
    const QDate date(WorkYear, sys::today().month(), 1);
    in.dateText = date.toString(QStringLiteral("dd.MM.yyyy"));
    in.month = date.month();
    in.serverDate = sys::today();
    in.danCode = QStringLiteral("01");
    const QString inputRefusal = lic::LicPaymentRefusal(in, rows);
    if (!inputRefusal.isEmpty())
        throw RuleError(inputRefusal);
    // The choice of the posting-accounts dialog: an invoice with its cash order, paid in cash.
    TDTRec dt;
    dt.KindPaiment = kPayCash;
    dt.KindDoc = kDocInvoiceAndPko;
    dt.Osn = QStringLiteral("Годишна такса");
    dt.DtCode = AccountCode(tr, QStringLiteral("5011"));
    dt.DtSins = dt.DtAns = QStringLiteral("5011");
    dt.DdsCode = AccountCode(tr, QStringLiteral("4532"));
    dt.DdsSins = dt.DdsAns = QStringLiteral("4532");
    tr.commit();

    auto posting = std::make_shared<lic::TLicPosting>(in, rows.rows(), dt, InstitutionConfig.RDDSRATE,
                                                      &Datam->IBDatabaselic);
    if (!posting->Refusal().isEmpty())
        throw RuleError(posting->Refusal());
    fb::Transaction read(Datam->db, fb::Isolation::ReadCommittedNoWait);
    read.start();
    posting->Prepare(read);
    read.commit();
    return [posting] {
        const qsizetype before = recorder->messages.size();
        const auto doc = lic::PostLicPaymentInteractive(*posting);
        if (doc)
            return TRaceOutcome{true, posting->number()};
        return TRaceOutcome{false, LastShownSince(before)};
    };
}

TRaceAction PrepareReversal(const QString& kind, int id) {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    fb::Database* licDb = &Datam->IBDatabaselic;
    std::shared_ptr<TReversalPosting> posting;
    if (kind == QLatin1String("pko")) {
        posting = std::make_shared<TReversalPosting>(
            LoadCashOrderForReversal(tr, id, InstitutionConfig.RDDSRATE), lic::LicCashOrderAnnulment(licDb));
    } else {
        TReversalFamily family =
            kind == QLatin1String("annul") ? lic::LicInvoiceAnnulment(licDb) : lic::LicCreditNote(licDb);
        posting = std::make_shared<TReversalPosting>(LoadInvoiceForReversal(tr, id, kViddocInvoice),
                                                     std::move(family));
    }
    posting->documentDate = posting->serverDate = sys::today();
    posting->paymentKind = kPayCash;
    posting->Prepare(tr);
    tr.commit();
    return [posting] {
        const qsizetype before = recorder->messages.size();
        const auto doc = PostReversalInteractive(*posting);
        if (doc)
            return TRaceOutcome{true, posting->number};
        return TRaceOutcome{false, LastShownSince(before)};
    };
}

// The transfer window, checked, as the user leaves it before "Старт".
TRaceAction PrepareTransferWindow() {
    auto window = std::make_shared<TfrmTransferLF>();
    const qsizetype before = recorder->messages.size();
    window->findChild<QPushButton*>(QStringLiteral("btnCheck"))->click();
    recorder->messages.erase(recorder->messages.begin() + before, recorder->messages.end());
    return [window] {
        const qsizetype before = recorder->messages.size();
        window->findChild<QPushButton*>(QStringLiteral("btnStart"))->click();
        QStringList shown;
        for (qsizetype i = before; i < recorder->messages.size(); ++i) shown << recorder->messages.at(i).text;
        // Taken over: the window's end without a word of fees taken or changed elsewhere.
        const bool done = shown.size() == 1 && shown.first() == QStringLiteral("Актуализацията извършена");
        return TRaceOutcome{done,
                            done ? shown.first() : shown.join(QStringLiteral(" | ")).replace(u'\n', u' ')};
    };
}

// The source rows read before the other desk's transfer committed, taken over at the press.
TRaceAction PrepareTransferOfRowsRead() {
    auto transfer = std::make_shared<lic::LicTransfer>(Datam->db, Datam->IBDatabaselic,
                                                       InstitutionConfig.RRemoteLocationId);
    auto rows = std::make_shared<std::vector<lic::SourceRow>>(transfer->readSource());
    if (rows->empty())
        throw RuleError(QStringLiteral("no source rows"));
    return [transfer, rows] {
        try {
            transfer->transfer(*rows);
        } catch (const RuleError& e) {
            return TRaceOutcome{false, e.message()};
        }
        QStringList told;
        if (transfer->takenElsewhere() > 0)
            told << lic::kTakenElsewhereText.arg(transfer->takenElsewhere());
        if (!transfer->changed().empty())
            told << QStringLiteral("present before: %1").arg(transfer->changed().size());
        if (transfer->inserted() > 0 && told.isEmpty())
            return TRaceOutcome{true, QStringLiteral("fees %1").arg(transfer->inserted())};
        return TRaceOutcome{false, told.join(QStringLiteral(" | "))};
    };
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::RunRaceDesk(
        argc, argv,
        [](TDatam& datam, ui::RecordingUi& rec) {
            recorder = &rec;
            datam.OpenLicDatabase();
        },
        [](const QStringList& args) -> TRaceAction {
            const QString what = args.value(0);
            if (what == QLatin1String("pay"))
                return PreparePayment(args.value(1).toInt(), args.value(2).toDouble());
            if (what == QLatin1String("annul") || what == QLatin1String("credit") ||
                what == QLatin1String("pko"))
                return PrepareReversal(what, args.value(1).toInt());
            if (what == QLatin1String("transfer"))
                return PrepareTransferWindow();
            if (what == QLatin1String("transfer-read"))
                return PrepareTransferOfRowsRead();
            throw RuleError(QStringLiteral("unknown race: ") + args.join(QLatin1Char(' ')));
        });
}
