// A desk process that posts one licence payment (a cash order paying 25.00 of a fee), for the
// kill-and-recover tests:
//   zv_licpaydesk MAIN LICENCES FEE CASH REVENUE YEAR pay           posts the payment
//   zv_licpaydesk MAIN LICENCES FEE CASH REVENUE YEAR die-between   killed between the two phases
//   zv_licpaydesk MAIN LICENCES FEE CASH REVENUE YEAR loop          pays again and again until killed
//   zv_licpaydesk MAIN LICENCES FEE CASH REVENUE YEAR loop-annul    pays and annuls that cash order again
//                                                                   and again until killed
//   zv_licpaydesk MAIN LICENCES FEE CASH REVENUE YEAR cut STEP DB   pays once, waiting for the test to
//                                                                   cut a link at that step of the commit
//   zv_licpaydesk MAIN LICENCES FEE CASH REVENUE YEAR cut-go-on STEP DB   the same, recovering at
//                                      every attachment, and then pays again on the test's word and
//                                      waits for its "quit" (twophasecutdesk.h)
//   zv_licpaydesk MAIN LICENCES FEE CASH REVENUE YEAR held [annul]  pays (or annuls a cash order it
//                                      pays first) under a token, its commit held by the test, then
//                                      as cut-go-on (twophasecutdesk.h)
//   zv_licpaydesk MAIN LICENCES FEE CASH REVENUE YEAR die-journal K  pays once, killed after the K-th
//                                                                   statement that makes a journal object
//   zv_licpaydesk MAIN LICENCES recover                             recovers the limbo, as a desk's start
//   does
//   zv_licpaydesk MAIN LICENCES annul ORDER [die-between]           annuls the cash order ORDER (killed
//   between the two phases when asked)
//   zv_licpaydesk MAIN LICENCES FEE CASH REVENUE YEAR loop-kinds START   posts every kind of document in
//                                                                   turn from kind START, until killed
//   zv_licpaydesk MAIN LICENCES FEE CASH REVENUE YEAR each-kind     posts every kind once, in turn
//   zv_licpaydesk MAIN LICENCES FEE CASH REVENUE YEAR die-between KIND    posts what KIND reverses, then
//                                                                   that kind's document, killed between
//                                                                   the two phases
//   zv_licpaydesk MAIN LICENCES FEE CASH REVENUE YEAR cut-kind KIND STEP DB   the same, its reversal
//                                                                   waiting as "cut" does at that step
// The kinds, by number: 0 invoice (a payment with an invoice), 1 invoiceannul (an invoice of this
// month paid, then annulled), 2 cashorder (a payment by cash order alone), 3 cashorderannul (a cash
// order paid, then annulled), 4 creditnote (an invoice of another month paid, then credited: the
// credit note and its protocol). Each document is preceded by "kind NAME" and "body"; a reversal
// reverses the payment the desk posted just before it.
// The loops and the cut say each moment of a payment on the standard output (twophasedesk.h):
// "start" once the start-up's recovery is done, then "body", "commit", "step ..." and "posted"
// (or "annulled", "credited") for each document.
#include <QCoreApplication>
#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>

#include "foundation/base/rulerror.h"
#include "licences/licpayment.h"
#include "licences/licreversal.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/service.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "tests/support/twophasecutdesk.h"
#include "tests/support/twophasedesk.h"

namespace {

fb::ConnectParams params(const char* path) {
    return fb::ConnectParams{QString::fromLocal8Bit(path), QStringLiteral("SYSDBA"),
                             QStringLiteral("masterkey")};
}

// Annuls the cash order `order`; the annulling document.
int Annul(fb::Database& main, fb::Database& licDb, int order, bool die) {
    TReversedDocument d;
    {
        fb::Transaction read(main, fb::Isolation::ReadCommitted);
        read.start();
        d = LoadCashOrderForReversal(read, order, 0);
        read.commit();
    }
    TReversalPosting posting(d, lic::LicCashOrderAnnulment(&licDb));
    posting.documentDate = posting.serverDate = sys::today();
    {
        fb::Transaction read(main, fb::Isolation::ReadCommitted);
        read.start();
        posting.Prepare(read);
        read.commit();
    }
    posting.header.token = testdesk::PressToken();
    fb::ScopedBetweenPhasesHook hook([die] {
        if (die)
            std::raise(SIGKILL);
    });
    fb::Transaction tr(main, fb::Isolation::ReadCommitted);
    tr.join(licDb);
    tr.start();
    ledger::Poster poster(tr, ledger::PostingContext{QStringLiteral("00"), d.dateO.year(), 1, sys::today()});
    const ledger::PostedDocument doc = posting.Post(poster);
    testdesk::Say("commit");
    tr.commit();
    return doc.orderId;
}

struct Payment {
    int fee = 0, cash = 0, revenue = 0, year = 0;
};

// Posts one payment of 25.00; its cash order.
int Pay(fb::Database& main, fb::Database& licDb, const Payment& p, bool die) {
    TLicSettings settings;
    settings.AccByLic = p.revenue;
    TTempRec t = lic::LicRowTemp(settings, lic::LicPart::Fee, 25, QStringLiteral("Год. такса"), false, 0);
    lic::TLicRows rows;
    rows.AddFromTemp(t, p.fee, lic::LicPart::Fee);
    lic::TLicPaymentInput in;
    in.custId = 1;
    in.name = QStringLiteral("Платец");
    in.date = QDate(p.year, sys::today().month(), 1);
    in.dateText = in.date.toString(QStringLiteral("dd.MM.yyyy"));
    in.serverDate = sys::today();
    in.month = in.date.month();
    TDTRec dt;
    dt.KindDoc = kDocPkoOnly;
    dt.DtCode = p.cash;
    dt.DtAns = dt.DtSins = QStringLiteral("5011");
    lic::TLicPosting posting(in, rows.rows(), dt, 0, &licDb);
    {
        fb::Transaction read(main, fb::Isolation::ReadCommitted);
        read.start();
        posting.Prepare(read);
        read.commit();
    }
    posting.header().token = testdesk::PressToken();
    fb::ScopedBetweenPhasesHook hook([die] {
        if (die)
            std::raise(SIGKILL);
    });
    fb::Transaction tr(main, fb::Isolation::ReadCommitted);
    tr.join(licDb);
    tr.start();
    ledger::Poster poster(tr, ledger::PostingContext{QStringLiteral("00"), p.year, 1, sys::today()});
    const ledger::PostedDocument doc = posting.Post(poster);
    testdesk::Say("commit");
    tr.commit();
    return doc.orderId;
}

// The desk whose payment, or the annulment of a cash order it paid before, the test holds at its
// commit (twophasecutdesk.h): "held" or "held annul".
int HoldAndGoOn(int argc, char** argv, const Payment& p) {
    const bool annul = argc > 8 && QByteArray(argv[8]) == "annul";
    const testdesk::RecoveryAtEveryAttachment recovery;
    fb::Database main, licDb;
    main.open(params(argv[1]));
    licDb.open(params(argv[2]));
    int order = 0;
    return testdesk::HoldAndGoOn(
        main,
        [&] {
            if (annul)
                order = Pay(main, licDb, p, false);
        },
        [&] { return annul ? Annul(main, licDb, order, false) : Pay(main, licDb, p, false); },
        [&] { return Pay(main, licDb, p, false); });
}

// The desk that lives through the cut of a link during its commit and goes on with its next
// payment through the same attachments, which connect again and recover first, as the desk
// program's do.
int CutAndGoOn(int argc, char** argv, const Payment& p) {
    const std::optional<testdesk::CutAt> cut = testdesk::GoOnCutOf(argc, argv, 7);
    if (!cut)
        return 2;
    const testdesk::RecoveryAtEveryAttachment recovery;
    fb::Database main, licDb;
    main.open(params(argv[1]));
    licDb.open(params(argv[2]));
    return testdesk::GoOnAfterTheCut(*cut, [&] { return Pay(main, licDb, p, false); });
}

// One payment killed after the K-th statement that makes an object of a journal.
int DieInTheJournal(int argc, char** argv, const Payment& p) {
    const int k = testdesk::DieJournalOf(argc, argv, 7);
    if (k <= 0)
        return 2;
    const testdesk::DieAfterJournalStatement die(k);
    fb::Database main, licDb;
    main.open(params(argv[1]));
    licDb.open(params(argv[2]));
    testdesk::Say("posted " + QByteArray::number(Pay(main, licDb, p, false)));
    return 0;
}

// ---------------------------------------------------------------- every kind of document

enum class DocKind { Invoice, InvoiceAnnul, CashOrder, CashOrderAnnul, CreditNote };
constexpr const char* kKindNames[] = {"invoice", "invoiceannul", "cashorder", "cashorderannul", "creditnote"};
constexpr int kKinds = int(std::size(kKindNames));

std::optional<DocKind> KindNamed(const QByteArray& name) {
    for (int k = 0; k < kKinds; ++k)
        if (name == kKindNames[k])
            return DocKind(k);
    return std::nullopt;
}

// One posting in a transaction over both databases, as the windows' posting runs it; killed between
// the two phases when `die`.
ledger::PostedDocument PostJoined(fb::Database& main, fb::Database& licDb, int year, bool die,
                                  const std::function<ledger::PostedDocument(ledger::Poster&)>& post) {
    fb::ScopedBetweenPhasesHook hook([die] {
        if (die)
            std::raise(SIGKILL);
    });
    fb::Transaction tr(main, fb::Isolation::ReadCommitted);
    tr.join(licDb);
    tr.start();
    ledger::Poster poster(tr, ledger::PostingContext{QStringLiteral("00"), year, 1, sys::today()});
    const ledger::PostedDocument doc = post(poster);
    testdesk::Say("commit");
    tr.commit();
    return doc;
}

// A payment of 25.00 dated `date`, with an invoice (`kindDoc` kDocInvoiceAndPko) or by cash order
// alone: its document.
ledger::PostedDocument PayDocument(fb::Database& main, fb::Database& licDb, const Payment& p, int kindDoc,
                                   QDate date, bool die) {
    TLicSettings settings;
    settings.AccByLic = p.revenue;
    lic::TLicRows rows;
    rows.AddFromTemp(lic::LicRowTemp(settings, lic::LicPart::Fee, 25, QStringLiteral("Год. такса"), false, 0),
                     p.fee, lic::LicPart::Fee);
    lic::TLicPaymentInput in;
    in.custId = 1;
    in.name = QStringLiteral("Платец");
    in.date = date;
    in.dateText = date.toString(QStringLiteral("dd.MM.yyyy"));
    in.serverDate = sys::today();
    in.month = date.month();
    in.danCode = QStringLiteral("01");
    TDTRec dt;
    dt.KindDoc = kindDoc;
    dt.DtCode = p.cash;
    dt.DtAns = dt.DtSins = QStringLiteral("5011");
    lic::TLicPosting posting(in, rows.rows(), dt, 0, &licDb);
    {
        fb::Transaction read(main, fb::Isolation::ReadCommitted);
        read.start();
        posting.Prepare(read);
        read.commit();
    }
    return PostJoined(main, licDb, p.year, die, [&](ledger::Poster& poster) { return posting.Post(poster); });
}

// The Invoices row of a posted payment with an invoice.
int InvoiceRowOf(fb::Database& main, int orderId) {
    fb::Transaction read(main, fb::Isolation::ReadCommitted);
    read.start();
    fb::Query q(read, QStringLiteral("select ID from Invoices where ORDER_ID = :o and VIDDOCID = :k"));
    q.bind(QStringLiteral("o"), orderId).bind(QStringLiteral("k"), kViddocInvoice).exec();
    const int id = q.next() ? q.value(0).toInt() : 0;
    q.close();
    read.commit();
    if (id == 0)
        throw RuleError(QStringLiteral("no invoice of document %1").arg(orderId));
    return id;
}

// Reverses the invoice row `invoiceRowId` as the invoice search's choice does (annulled in its own
// month, credited otherwise), refusing when that choice is not `expected`: the reversing document.
int ReverseInvoice(fb::Database& main, fb::Database& licDb, const Payment& p, int invoiceRowId,
                   TReversalChoice::Action expected, bool die) {
    const bool annul = expected == TReversalChoice::Action::Annul;
    TReversedDocument d;
    {
        fb::Transaction read(main, fb::Isolation::ReadCommitted);
        read.start();
        d = LoadInvoiceForReversal(read, invoiceRowId, annul ? kViddocInvoice : kViddocCreditNote);
        read.commit();
    }
    if (ChooseReversal(d.valid, d.viddocId, d.invDate, p.year, sys::today()).action != expected)
        throw RuleError(QStringLiteral("the invoice %1 takes another reversal").arg(d.invNum));
    TReversalPosting posting(d, annul ? lic::LicInvoiceAnnulment(&licDb) : lic::LicCreditNote(&licDb));
    posting.serverDate = sys::today();
    posting.documentDate = annul ? d.invDate : sys::today();
    {
        fb::Transaction read(main, fb::Isolation::ReadCommitted);
        read.start();
        posting.Prepare(read);
        read.commit();
    }
    return PostJoined(main, licDb, p.year, die, [&](ledger::Poster& poster) { return posting.Post(poster); })
        .orderId;
}

void SayKind(DocKind kind) {
    testdesk::Say(QByteArray("kind ") + kKindNames[int(kind)]);
    testdesk::Say("body");
}

QDate ThisMonth(const Payment& p) {
    return QDate(p.year, sys::today().month(), 1);
}

// A payment of the kind "invoice" or "cashorder": its document.
int PayKind(fb::Database& main, fb::Database& licDb, const Payment& p, DocKind kind, QDate date, bool die) {
    SayKind(kind);
    const int order =
        PayDocument(main, licDb, p, kind == DocKind::Invoice ? kDocInvoiceAndPko : kDocPkoOnly, date, die)
            .orderId;
    testdesk::Say("posted " + QByteArray::number(order));
    return order;
}

// Posts, as its own kind, what a reversal kind reverses: a payment with an invoice of this month
// (annulled) or of another month (credited), its Invoices row; a cash order. 0 for a payment kind.
int PostReversed(fb::Database& main, fb::Database& licDb, const Payment& p, DocKind kind) {
    const int month = sys::today().month();
    switch (kind) {
        case DocKind::InvoiceAnnul:
            return InvoiceRowOf(main, PayKind(main, licDb, p, DocKind::Invoice, ThisMonth(p), false));
        case DocKind::CreditNote:
            return InvoiceRowOf(main, PayKind(main, licDb, p, DocKind::Invoice,
                                              QDate(p.year, month == 1 ? 2 : month - 1, 10), false));
        case DocKind::CashOrderAnnul:
            return PayKind(main, licDb, p, DocKind::CashOrder, ThisMonth(p), false);
        case DocKind::Invoice:
        case DocKind::CashOrder:
            break;
    }
    return 0;
}

// Posts one document of `kind`, reversing `reversed` (PostReversed) for a reversal, killed between
// its phases when `die`: "kind NAME", "body", then "posted N", "annulled N" or "credited N".
void PostKind(fb::Database& main, fb::Database& licDb, const Payment& p, DocKind kind, int reversed,
              bool die) {
    switch (kind) {
        case DocKind::Invoice:
        case DocKind::CashOrder:
            PayKind(main, licDb, p, kind, ThisMonth(p), die);
            return;
        case DocKind::InvoiceAnnul:
            SayKind(kind);
            testdesk::Say("annulled " + QByteArray::number(ReverseInvoice(
                                            main, licDb, p, reversed, TReversalChoice::Action::Annul, die)));
            return;
        case DocKind::CreditNote:
            SayKind(kind);
            testdesk::Say("credited " +
                          QByteArray::number(ReverseInvoice(main, licDb, p, reversed,
                                                            TReversalChoice::Action::CreditNote, die)));
            return;
        case DocKind::CashOrderAnnul:
            SayKind(kind);
            testdesk::Say("annulled " + QByteArray::number(Annul(main, licDb, reversed, die)));
            return;
    }
}

// "loop-kinds START": every kind in turn from kind START, until killed. What the first kind
// reverses is posted before "start", so that a cycle's kills meet its first kind's own document
// as often as a payment's. "each-kind": every kind once. "die-between KIND": that kind's document
// killed between the phases.
int RunKinds(fb::Database& main, fb::Database& licDb, const Payment& p, const QByteArray& mode,
             const QByteArray& arg, std::optional<testdesk::CutAt> cut = std::nullopt) {
    if (mode == "loop-kinds") {
        const testdesk::StepTrace trace;
        DocKind kind = DocKind(((arg.toInt() % kKinds) + kKinds) % kKinds);
        int reversed = PostReversed(main, licDb, p, kind);
        testdesk::Say("start");
        for (;;) {
            PostKind(main, licDb, p, kind, reversed, false);
            kind = DocKind((int(kind) + 1) % kKinds);
            reversed = PostReversed(main, licDb, p, kind);
        }
    }
    if (mode == "each-kind") {
        for (int k = 0; k < kKinds; ++k)
            PostKind(main, licDb, p, DocKind(k), PostReversed(main, licDb, p, DocKind(k)), false);
        return 0;
    }
    const std::optional<DocKind> kind = KindNamed(arg);
    if (!kind)
        return 2;
    if (cut) {
        // The payment it reverses runs to its end; only the reversal's own commit waits at the step.
        const int reversed = PostReversed(main, licDb, p, *kind);
        const testdesk::StepTrace trace(cut);
        PostKind(main, licDb, p, *kind, reversed, false);
        return 0;
    }
    PostKind(main, licDb, p, *kind, PostReversed(main, licDb, p, *kind), true);
    return 0;
}

int Run(int argc, char** argv) {
    if (argc < 4)
        return 2;
    try {
        for (const char* path : {argv[1], argv[2]}) {
            const fb::LimboOutcome outcome = fb::RecoverLimbo(params(path));
            if (!outcome.settled()) {
                QTextStream(stderr) << "limbo left: " << outcome.waitsFor() << "\n";
                return 3;
            }
        }
        if (QByteArray(argv[3]) == "recover")
            return 0;
        if (QByteArray(argv[3]) == "annul") {
            if (argc < 5)
                return 2;
            const int order = QByteArray(argv[4]).toInt();
            const bool die = argc > 5 && QByteArray(argv[5]) == "die-between";
            fb::Database main, licDb;
            main.open(params(argv[1]));
            licDb.open(params(argv[2]));
            const int doc = Annul(main, licDb, order, die);
            QTextStream(stdout) << "annulled " << doc << "\n";
            return 0;
        }
        if (argc < 8)
            return 2;
        const Payment p{QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt(), QByteArray(argv[5]).toInt(),
                        QByteArray(argv[6]).toInt()};
        const QByteArray mode = argv[7];
        if (mode == "cut-go-on")
            return CutAndGoOn(argc, argv, p);
        if (mode == "held")
            return HoldAndGoOn(argc, argv, p);
        if (mode == "die-journal")
            return DieInTheJournal(argc, argv, p);
        fb::Database main, licDb;
        main.open(params(argv[1]));
        licDb.open(params(argv[2]));
        if (mode == "loop-kinds" || mode == "each-kind" || (mode == "die-between" && argc > 8))
            return RunKinds(main, licDb, p, mode, argv[8]);
        if (mode == "cut-kind") {
            const std::optional<fb::TwoPhaseStep> step =
                argc == 11 ? testdesk::StepNamed(argv[9]) : std::nullopt;
            if (!step)
                return 2;
            return RunKinds(main, licDb, p, mode, argv[8],
                            testdesk::CutAt{*step, QByteArray(argv[10]).toInt()});
        }
        if (mode == "loop" || mode == "loop-annul") {
            const testdesk::StepTrace trace;
            testdesk::Say("start");
            for (;;) {
                testdesk::Say("body");
                const int order = Pay(main, licDb, p, false);
                testdesk::Say("posted " + QByteArray::number(order));
                if (mode == "loop-annul") {
                    testdesk::Say("body");
                    testdesk::Say("annulled " + QByteArray::number(Annul(main, licDb, order, false)));
                }
            }
        }
        if (mode == "cut") {
            const std::optional<testdesk::CutAt> cut = testdesk::CutOf(argc, argv, 7);
            if (!cut)
                return 2;
            const testdesk::StepTrace trace(cut);
            testdesk::Say("posted " + QByteArray::number(Pay(main, licDb, p, false)));
            return 0;
        }
        const int order = Pay(main, licDb, p, mode == "die-between");
        QTextStream(stdout) << "posted " << order << "\n";
    } catch (const fb::Error& e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    } catch (const RuleError& e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rc = Run(argc, argv);
    // Every attachment and service is let go by now. The client library's own shut-down at exit
    // may still meet a thread of the embedded engine it has unloaded (seen on a loaded machine
    // after a limbo recovery), which would turn a finished run into a crash: leave without it.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(rc);
}
