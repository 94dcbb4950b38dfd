// A desk process that posts one penalty payment of model 0 (a cash order paying 25.00 of a
// decree of kind 20), for the kill-and-recover test:
//   zv_penaltypaydesk MAIN PENALTY DECREE PERSON CASH REVENUE YEAR pay          posts the payment
//   zv_penaltypaydesk MAIN PENALTY DECREE PERSON CASH REVENUE YEAR die-between  killed between the phases
//   zv_penaltypaydesk MAIN PENALTY DECREE PERSON CASH REVENUE YEAR annul        annuls the newest of its cash
//   zv_penaltypaydesk MAIN PENALTY DECREE PERSON CASH REVENUE YEAR annul-die-between   orders (killed
//                                                                                      between the phases)
//   zv_penaltypaydesk MAIN PENALTY recover                                      recovers the limbo, as a
//   desk's start does
//   zv_penaltypaydesk MAIN PENALTY DECREE PERSON CASH REVENUE YEAR loop         pays again and again until
//                                                                               killed
//   zv_penaltypaydesk MAIN PENALTY DECREE PERSON CASH REVENUE YEAR cut STEP DB  pays once, waiting for the
//                                                     test to cut a link at that step of the commit
//   zv_penaltypaydesk MAIN PENALTY DECREE PERSON CASH REVENUE YEAR cut-go-on STEP DB  the same,
//                     recovering at every attachment, and then pays again on the test's word and waits
//                     for its "quit" (twophasecutdesk.h)
// the same of model 1 (a decree of kind 22) with "model1" first:
//   zv_penaltypaydesk model1 MAIN PENALTY DECREE PERSON CASH REVENUE YEAR pay|loop|cut STEP DB
// and one of the remote model (25.00 of a decree of kind 21, booked in the three databases):
//   zv_penaltypaydesk remote MAIN PENALTY REMOTE DECREE PERSON CASH REVENUE YEAR LOCALPARTB REMOTEPARTB
//                     REMOTEACCOUNT pay|die-between|pay-invoice|loop|cut STEP DB
//                     |cut-go-on STEP DB|die-journal K   (the last killed after the K-th statement
//                     that makes a journal object)|held [annul]   (pays, or annuls a cash order it
//                     pays first, under a token, its commit held by the test, then as cut-go-on)
//   zv_penaltypaydesk remote ... annul-invoice|annul-invoice-die-between   annuls the newest valid invoice
//                     (in the main and the penalty database, killed between the phases)
//   zv_penaltypaydesk remote MAIN PENALTY REMOTE recover
// Every kind of document of a fine's payment (invoice, cashorder, creditnote, invoiceannul,
// cashorderannul), in each model, after the payment's arguments of that model:
//   ... loop-kinds START   the kinds in turn from kind number START (modulo their count) until killed,
//                          saying "kind NAME" before each document
//   ... die-between KIND   that kind's document (a reversal after the payment it reverses), killed
//                          between the phases
//   ... post KIND          the same, run to its end
//   ... cut-kind KIND STEP DB   a reversal kind's document after its payment, waiting as "cut" does at
//                          that step of the reversal's commit
// The loops and the cut say each moment of a payment on the standard output (twophasedesk.h):
// "start" once the start-up's recovery is done, then "body", "commit", "step ..." and "posted"
// for each payment.
#include <QCoreApplication>
#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "foundation/base/rulerror.h"
#include "penalties/penaltypayment.h"
#include "penalties/penaltyreversal.h"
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

bool Recovered(std::initializer_list<const char*> paths) {
    for (const char* path : paths) {
        const fb::LimboOutcome outcome = fb::RecoverLimbo(params(path));
        if (!outcome.settled()) {
            QTextStream(stderr) << "limbo left: " << outcome.waitsFor() << "\n";
            return false;
        }
    }
    return true;
}

// A desk over every kind of document of a fine's payment (the modes "loop-kinds START",
// "die-between KIND" and "post KIND"), defined below: its databases (the remote one only in the remote model)
// and the payment's arguments.
struct KindsDesk {
    const penalty::TPenaltyModel* model = nullptr;
    int kindId = 0;
    fb::Database* main = nullptr;
    fb::Database* pen = nullptr;
    fb::Database* remote = nullptr;
    int decree = 0, personId = 0, cash = 0, revenue = 0, year = 0;
    std::optional<penalty::TRemotePenaltyTarget> target;
};
bool IsKindsMode(int argc, char** argv, int modeAt);
int RunKinds(const KindsDesk& desk, int argc, char** argv, int modeAt);

// The annulment of the newest valid invoice of the remote model, as its window posts it: written
// back into the base's penalty database, nothing in the remote accounting database.
int AnnulRemoteInvoice(fb::Database& main, fb::Database& penaltyDb, const penalty::TRemotePenaltyTarget& base,
                       int year, bool dieBetween) {
    penalty::TPenaltyReversalTarget target;
    target.model = &penalty::TPenaltyModel::Remote();
    target.penaltyDb = &penaltyDb;
    target.remote = base;
    target.remote->remoteDb = nullptr;
    fb::Transaction read(main, fb::Isolation::ReadCommitted);
    read.start();
    fb::Query newest(read,
                     QStringLiteral("select max(ID) from INVOICES where VIDDOCID = 20 and ISVALID = 1"));
    const int invoiceId = newest.scalar().toInt();
    newest.close();
    TReversalPosting posting(LoadInvoiceForReversal(read, invoiceId, kViddocInvoice),
                             penalty::PenaltyInvoiceAnnulment(&target));
    posting.documentDate = posting.document().invDate;
    posting.serverDate = sys::today();
    posting.Prepare(read);
    read.commit();
    fb::ScopedBetweenPhasesHook hook([&] {
        if (dieBetween)
            std::raise(SIGKILL);
    });
    fb::Transaction tr(main, fb::Isolation::ReadCommitted);
    tr.join(penaltyDb);
    tr.start();
    ledger::Poster poster(tr, ledger::PostingContext{QStringLiteral("00"), year, 1, sys::today()});
    const ledger::PostedDocument doc = posting.Post(poster);
    tr.commit();
    QTextStream(stdout) << "annulled invoice " << invoiceId << " by " << doc.orderId << "\n";
    return 0;
}

// The remote model's payment of 25.00 of `decree` in the three databases; its cash order (and an
// invoice when asked).
struct RemotePaymentArgs {
    int decree = 0, personId = 0, cash = 0, revenue = 0, year = 0;
    penalty::TRemotePenaltyTarget target;
    bool invoice = false;
};

int PayRemote(fb::Database& main, fb::Database& penaltyDb, fb::Database& remoteDb, const RemotePaymentArgs& a,
              bool die, int* remoteOrder = nullptr) {
    penalty::TRemotePenaltyTarget target = a.target;
    target.remoteDb = &remoteDb;

    TPenaltyKind kind;
    kind.id = 21;
    kind.isEnabled = 1;
    kind.accR7 = a.revenue;
    penalty::TPenaltyRows rows;
    rows.AddFromTemp(penalty::PenaltyRowTemp(kind, QStringLiteral("Платена сума по НП"), QString(), 1, 25,
                                             false, 0, QString::number(target.localPartida)),
                     a.decree);
    penalty::TPenaltyPaymentInput in;
    in.penaltyPersonId = a.personId;
    in.custId = 1;
    in.name = QStringLiteral("Платец");
    in.date = QDate(a.year, sys::today().month(), 1);
    in.dateText = in.date.toString(QStringLiteral("dd.MM.yyyy"));
    in.serverDate = sys::today();
    in.month = in.date.month();
    in.lastDecree = a.decree;
    in.paymentKind = kPayCash;
    in.danCode = QStringLiteral("01");
    TDTRec dt;
    dt.KindDoc = a.invoice ? kDocInvoiceAndPko : kDocPkoOnly;
    dt.KindPaiment = kPayCash;
    dt.DtCode = a.cash;
    dt.DtAns = dt.DtSins = QStringLiteral("5011");
    penalty::TPenaltyPosting posting(penalty::TPenaltyModel::Remote(), kind, in, rows.rows(), dt, 0,
                                     &penaltyDb, target);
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
    tr.join(penaltyDb);
    tr.join(remoteDb);
    tr.start();
    ledger::Poster poster(tr, ledger::PostingContext{QStringLiteral("00"), a.year, 1, sys::today()});
    const ledger::PostedDocument doc = posting.Post(poster);
    testdesk::Say("commit");
    tr.commit();
    if (remoteOrder)
        *remoteOrder = posting.remoteDocument().orderId;
    return doc.orderId;
}

// The remote model's desk that lives through the cut of a link during its commit and goes on
// with its next payment through the same attachments, which connect again and recover first.
int RemoteCutAndGoOn(int argc, char** argv, const RemotePaymentArgs& a) {
    const std::optional<testdesk::CutAt> cut = testdesk::GoOnCutOf(argc, argv, 13);
    if (!cut)
        return 2;
    const testdesk::RecoveryAtEveryAttachment recovery;
    fb::Database main, penaltyDb, remoteDb;
    main.open(params(argv[2]));
    penaltyDb.open(params(argv[3]));
    remoteDb.open(params(argv[4]));
    return testdesk::GoOnAfterTheCut(*cut, [&] { return PayRemote(main, penaltyDb, remoteDb, a, false); });
}

// One remote payment killed after the K-th statement that makes an object of a journal.
int RemoteDieInTheJournal(int argc, char** argv, const RemotePaymentArgs& a) {
    const int k = testdesk::DieJournalOf(argc, argv, 13);
    if (k <= 0)
        return 2;
    const testdesk::DieAfterJournalStatement die(k);
    fb::Database main, penaltyDb, remoteDb;
    main.open(params(argv[2]));
    penaltyDb.open(params(argv[3]));
    remoteDb.open(params(argv[4]));
    testdesk::Say("posted " + QByteArray::number(PayRemote(main, penaltyDb, remoteDb, a, false)));
    return 0;
}

// Defined with the kinds of document below.
int RemoteHoldAndGoOn(int argc, char** argv, const RemotePaymentArgs& a);

int RemotePayment(int argc, char** argv) {
    if (argc < 6)
        return 2;
    if (!Recovered({argv[2], argv[3], argv[4]}))
        return 3;
    if (QByteArray(argv[5]) == "recover")
        return 0;
    if (argc < 14)
        return 2;
    RemotePaymentArgs a;
    a.decree = QByteArray(argv[5]).toInt();
    a.personId = QByteArray(argv[6]).toInt();
    a.cash = QByteArray(argv[7]).toInt();
    a.revenue = QByteArray(argv[8]).toInt();
    a.year = QByteArray(argv[9]).toInt();
    a.target = penalty::TRemotePenaltyTarget{QByteArray(argv[10]).toInt(), QByteArray(argv[11]).toInt(),
                                             QByteArray(argv[12]).toInt(), nullptr};
    const QByteArray mode = argv[13];
    if (mode == "cut-go-on")
        return RemoteCutAndGoOn(argc, argv, a);
    if (mode == "die-journal")
        return RemoteDieInTheJournal(argc, argv, a);
    if (mode == "held")
        return RemoteHoldAndGoOn(argc, argv, a);
    fb::Database main, penaltyDb, remoteDb;
    main.open(params(argv[2]));
    penaltyDb.open(params(argv[3]));
    remoteDb.open(params(argv[4]));
    if (IsKindsMode(argc, argv, 13))
        return RunKinds(KindsDesk{&penalty::TPenaltyModel::Remote(), 21, &main, &penaltyDb, &remoteDb,
                                  a.decree, a.personId, a.cash, a.revenue, a.year, a.target},
                        argc, argv, 13);
    if (mode.startsWith("annul-invoice"))
        return AnnulRemoteInvoice(main, penaltyDb, a.target, a.year, mode == "annul-invoice-die-between");
    a.invoice = mode == "pay-invoice";
    if (mode == "loop") {
        const testdesk::StepTrace trace;
        testdesk::Say("start");
        for (;;) {
            testdesk::Say("body");
            testdesk::Say("posted " + QByteArray::number(PayRemote(main, penaltyDb, remoteDb, a, false)));
        }
    }
    if (mode == "cut") {
        const std::optional<testdesk::CutAt> cut = testdesk::CutOf(argc, argv, 13);
        if (!cut)
            return 2;
        const testdesk::StepTrace trace(cut);
        testdesk::Say("posted " + QByteArray::number(PayRemote(main, penaltyDb, remoteDb, a, false)));
        return 0;
    }
    int remoteOrder = 0;
    const int order = PayRemote(main, penaltyDb, remoteDb, a, mode == "die-between", &remoteOrder);
    QTextStream(stdout) << "posted " << order << " and " << remoteOrder << "\n";
    return 0;
}

// The annulment of the newest cash order not yet annulled, as the model-0 window posts it.
int Annul(fb::Database& main, fb::Database& penaltyDb, int year, bool dieBetween) {
    penalty::TPenaltyReversalTarget target;
    target.penaltyDb = &penaltyDb;
    fb::Transaction read(main, fb::Isolation::ReadCommitted);
    read.start();
    fb::Query newest(read,
                     QStringLiteral("select max(ORDER_ID) from NORDERS where TYPE_O = 1 and REGTYPE = 20 "
                                    "and coalesce(PKO_NUM, '') not containing '*'"));
    const int orderId = newest.scalar().toInt();
    newest.close();
    TReversalPosting posting(LoadCashOrderForReversal(read, orderId, 0),
                             penalty::PenaltyCashOrderAnnulment(&target));
    posting.documentDate = posting.serverDate = sys::today();
    posting.Prepare(read);
    read.commit();
    fb::ScopedBetweenPhasesHook hook([&] {
        if (dieBetween)
            std::raise(SIGKILL);
    });
    fb::Transaction tr(main, fb::Isolation::ReadCommitted);
    tr.join(penaltyDb);
    tr.start();
    ledger::Poster poster(tr, ledger::PostingContext{QStringLiteral("00"), year, 1, sys::today()});
    const ledger::PostedDocument doc = posting.Post(poster);
    testdesk::Say("commit");
    tr.commit();
    QTextStream(stdout) << "annulled " << orderId << " by " << doc.orderId << "\n";
    return 0;
}

// ---------------------------------------------------------------- every kind of document

// The kinds of document of a fine's payment, numbered as "loop-kinds START" counts them.
enum class DocKind { Invoice, CashOrder, CreditNote, InvoiceAnnul, CashOrderAnnul };
constexpr const char* kKindNames[] = {"invoice", "cashorder", "creditnote", "invoiceannul", "cashorderannul"};
constexpr int kKinds = 5;

std::optional<DocKind> KindNamed(const QByteArray& name) {
    for (int k = 0; k < kKinds; ++k)
        if (name == kKindNames[k])
            return DocKind(k);
    return std::nullopt;
}

void SayKind(DocKind kind) {
    testdesk::Say(QByteArray("kind ") + kKindNames[int(kind)]);
    testdesk::Say("body");
}

// The commit of one document over its databases; with `die` the desk kills itself once every
// database has prepared.
void CommitDocument(fb::Transaction& tr, bool die) {
    fb::ScopedBetweenPhasesHook hook([die] {
        if (die)
            std::raise(SIGKILL);
    });
    testdesk::Say("commit");
    tr.commit();
}

struct PostedPayment {
    int orderId = 0;
    int invoiceId = 0;  // its Invoices row (an invoice), else 0
};

// A payment of 25.00 of the decree dated `date`, with an invoice or by a cash order alone, as the
// model's payment window posts it.
PostedPayment PostPayment(const KindsDesk& d, bool invoice, QDate date, bool die) {
    TPenaltyKind kind;
    kind.id = d.kindId;
    kind.isEnabled = 1;
    kind.accR7 = d.revenue;
    penalty::TPenaltyRows rows;
    rows.AddFromTemp(
        penalty::PenaltyRowTemp(kind, QStringLiteral("Платена сума по НП"), QString(), 1, 25, false, 0,
                                d.target ? QString::number(d.target->localPartida) : QString()),
        d.decree);
    penalty::TPenaltyPaymentInput in;
    in.penaltyPersonId = d.personId;
    in.custId = 1;
    in.name = QStringLiteral("Платец");
    in.date = date;
    in.dateText = date.toString(QStringLiteral("dd.MM.yyyy"));
    in.serverDate = sys::today();
    in.month = date.month();
    in.lastDecree = d.decree;
    in.paymentKind = kPayCash;
    in.danCode = QStringLiteral("01");
    TDTRec dt;
    dt.KindDoc = invoice ? kDocInvoiceAndPko : kDocPkoOnly;
    dt.KindPaiment = kPayCash;
    dt.DtCode = d.cash;
    dt.DtAns = dt.DtSins = QStringLiteral("5011");
    std::optional<penalty::TRemotePenaltyTarget> target = d.target;
    if (target)
        target->remoteDb = d.remote;
    penalty::TPenaltyPosting posting(*d.model, kind, in, rows.rows(), dt, 0, d.pen, target);
    {
        fb::Transaction read(*d.main, fb::Isolation::ReadCommitted);
        read.start();
        posting.Prepare(read);
        read.commit();
    }
    fb::Transaction tr(*d.main, fb::Isolation::ReadCommitted);
    tr.join(*d.pen);
    if (d.remote)
        tr.join(*d.remote);
    tr.start();
    ledger::Poster poster(tr, ledger::PostingContext{QStringLiteral("00"), d.year, 1, sys::today()});
    const ledger::PostedDocument doc = posting.Post(poster);
    PostedPayment posted{doc.orderId, 0};
    if (invoice) {
        fb::Query row(tr, QStringLiteral("select ID from INVOICES where ORDER_ID = :o and VIDDOCID = :v"));
        row.bind(QStringLiteral("o"), doc.orderId).bind(QStringLiteral("v"), kViddocInvoice);
        posted.invoiceId = row.scalar().toInt();
        row.close();
    }
    CommitDocument(tr, die);
    return posted;
}

// The reversal of the loop's own document (an Invoices row, or a cash order's ORDER_ID) through the
// penalty reversal family the window of its kind uses, with the databases that window joins:
// an invoice's reversal writes back into the penalty database only, a cash order's annulment in
// the remote model books the remote accounting database too. The new document's ORDER_ID.
int PostReversal(const KindsDesk& d, DocKind kind, int id, bool die) {
    penalty::TPenaltyReversalTarget target;
    target.model = d.model;
    target.penaltyDb = d.pen;
    if (d.target) {
        target.remote = *d.target;
        target.remote->remoteDb = kind == DocKind::CashOrderAnnul ? d.remote : nullptr;
    }
    const QDate today = sys::today();
    fb::Transaction read(*d.main, fb::Isolation::ReadCommitted);
    read.start();
    TReversedDocument document =
        kind == DocKind::CashOrderAnnul
            ? LoadCashOrderForReversal(read, id, 0)
            : LoadInvoiceForReversal(read, id,
                                     kind == DocKind::CreditNote ? kViddocCreditNote : kViddocInvoice);
    // The picker's own choice for the document: the loop reverses each the way a clerk can.
    const TReversalChoice choice =
        kind == DocKind::CashOrderAnnul
            ? ChoosePkoReversal(document.pkoNum, document.dateO, d.year)
            : ChooseReversal(document.valid, document.viddocId, document.invDate, d.year, today);
    const TReversalChoice::Action wanted = kind == DocKind::CreditNote ? TReversalChoice::Action::CreditNote
                                           : kind == DocKind::InvoiceAnnul
                                               ? TReversalChoice::Action::Annul
                                               : TReversalChoice::Action::AnnulCashOrder;
    if (choice.action != wanted)
        throw RuleError(QStringLiteral("the picker does not offer %1 for document %2: %3")
                            .arg(QLatin1String(kKindNames[int(kind)]))
                            .arg(id)
                            .arg(choice.refusal));
    TReversalPosting posting(std::move(document),
                             kind == DocKind::CreditNote     ? penalty::PenaltyCreditNote(&target)
                             : kind == DocKind::InvoiceAnnul ? penalty::PenaltyInvoiceAnnulment(&target)
                                                             : penalty::PenaltyCashOrderAnnulment(&target));
    posting.serverDate = today;
    posting.documentDate = kind == DocKind::InvoiceAnnul ? posting.document().invDate : today;
    posting.Prepare(read);
    read.commit();
    posting.header.token = testdesk::PressToken();
    fb::Transaction tr(*d.main, fb::Isolation::ReadCommitted);
    for (fb::Database* db : posting.family().joined) tr.join(*db);
    tr.start();
    ledger::Poster poster(tr, ledger::PostingContext{QStringLiteral("00"), d.year, 1, today});
    const ledger::PostedDocument doc = posting.Post(poster);
    CommitDocument(tr, die);
    return doc.orderId;
}

// The remote model's desk whose payment, or the annulment of a cash order it paid before, the
// test holds at its commit (twophasecutdesk.h): "held" or "held annul".
int RemoteHoldAndGoOn(int argc, char** argv, const RemotePaymentArgs& a) {
    const bool annul = argc > 14 && QByteArray(argv[14]) == "annul";
    const testdesk::RecoveryAtEveryAttachment recovery;
    fb::Database main, penaltyDb, remoteDb;
    main.open(params(argv[2]));
    penaltyDb.open(params(argv[3]));
    remoteDb.open(params(argv[4]));
    const KindsDesk desk{&penalty::TPenaltyModel::Remote(),
                         21,
                         &main,
                         &penaltyDb,
                         &remoteDb,
                         a.decree,
                         a.personId,
                         a.cash,
                         a.revenue,
                         a.year,
                         a.target};
    int order = 0;
    return testdesk::HoldAndGoOn(
        main,
        [&] {
            if (annul)
                order = PayRemote(main, penaltyDb, remoteDb, a, false);
        },
        [&] {
            return annul ? PostReversal(desk, DocKind::CashOrderAnnul, order, false)
                         : PayRemote(main, penaltyDb, remoteDb, a, false);
        },
        [&] { return PayRemote(main, penaltyDb, remoteDb, a, false); });
}

// A payment said as its kind's document: "kind NAME", "body", then "posted N".
PostedPayment SayPayment(const KindsDesk& d, bool invoice, QDate date, bool die) {
    SayKind(invoice ? DocKind::Invoice : DocKind::CashOrder);
    const PostedPayment p = PostPayment(d, invoice, date, die);
    testdesk::Say("posted " + QByteArray::number(p.orderId));
    return p;
}

// One step of the loop's turn: a kind of document and, for an invoice, whether it is dated in
// another month than today's (credited; one of this month is annulled), both of this year.
struct TurnStep {
    DocKind kind;
    bool otherMonth;
};
// Each reversal follows the payment it reverses.
constexpr TurnStep kTurn[] = {{DocKind::Invoice, false},   {DocKind::InvoiceAnnul, false},
                              {DocKind::CashOrder, false}, {DocKind::CashOrderAnnul, false},
                              {DocKind::Invoice, true},    {DocKind::CreditNote, true}};
constexpr int kTurnSteps = int(std::size(kTurn));

int TurnPosition(DocKind kind) {
    for (int p = 0; p < kTurnSteps; ++p)
        if (kTurn[p].kind == kind)
            return p;
    return 0;
}

QDate PaymentDate(const KindsDesk& d, bool otherMonth) {
    const int month = sys::today().month();
    return QDate(d.year, otherMonth ? (month > 1 ? month - 1 : 2) : month, 1);
}

// The newest document of the loop's own that the reversal `kind` takes: a valid invoice dated
// `date`, or a cash order not annulled; 0 when none.
int NewestReversible(const KindsDesk& d, DocKind kind, QDate date) {
    fb::Transaction read(*d.main, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(read);
    const bool order = kind == DocKind::CashOrderAnnul;
    fb::Query q(
        read, order
                  ? QStringLiteral("select max(ORDER_ID) from NORDERS where TYPE_O = 1 and AMAUNT_TOTAL > 0 "
                                   "and coalesce(PKO_NUM, '') not containing '*'")
                  : QStringLiteral("select max(ID) from INVOICES where VIDDOCID = :v and ISVALID = 1 and "
                                   "INVDATE = :d"));
    if (!order)
        q.bind(QStringLiteral("v"), kViddocInvoice).bind(QStringLiteral("d"), date);
    const fb::Value v = q.scalar();
    q.close();
    guard.commit();
    return v.isNull() ? 0 : v.toInt();
}

// The step's document; `die` kills the desk between the phases of its commit. A reversal takes,
// with `newest`, the newest document of its sort (the one the step before posted, or at the
// loop's start one an earlier run left), else it posts that payment first, as a document of its
// own kind.
void PostStep(const KindsDesk& d, TurnStep step, bool die, bool newest) {
    const QDate date = PaymentDate(d, step.otherMonth);
    if (step.kind == DocKind::Invoice || step.kind == DocKind::CashOrder) {
        SayPayment(d, step.kind == DocKind::Invoice, date, die);
        return;
    }
    const bool order = step.kind == DocKind::CashOrderAnnul;
    int reversed = newest ? NewestReversible(d, step.kind, date) : 0;
    if (reversed == 0) {
        const PostedPayment paid = SayPayment(d, !order, date, false);
        reversed = order ? paid.orderId : paid.invoiceId;
    }
    SayKind(step.kind);
    const int posted = PostReversal(d, step.kind, reversed, die);
    testdesk::Say((step.kind == DocKind::CreditNote ? "credited " : "annulled ") +
                  QByteArray::number(posted));
}

bool IsKindsMode(int argc, char** argv, int modeAt) {
    if (argc <= modeAt + 1)
        return false;
    const QByteArray mode = argv[modeAt];
    return mode == "loop-kinds" || mode == "die-between" || mode == "post" || mode == "cut-kind";
}

// "loop-kinds START": the kinds in turn from kind number START (modulo their count) until killed;
// "die-between KIND": that kind's document, killed between the phases of its commit; "post KIND":
// the same run to its end.
int RunKinds(const KindsDesk& desk, int argc, char** argv, int modeAt) {
    const QByteArray mode = argv[modeAt];
    const QByteArray arg = argv[modeAt + 1];
    if (mode == "cut-kind") {
        // The payment it reverses runs to its end; only the reversal's own commit waits at the step.
        const std::optional<DocKind> kind = KindNamed(arg);
        const std::optional<fb::TwoPhaseStep> step =
            argc == modeAt + 4 ? testdesk::StepNamed(argv[modeAt + 2]) : std::nullopt;
        if (!kind || !step || *kind == DocKind::Invoice || *kind == DocKind::CashOrder)
            return 2;
        const bool order = *kind == DocKind::CashOrderAnnul;
        const PostedPayment paid =
            SayPayment(desk, !order, PaymentDate(desk, *kind == DocKind::CreditNote), false);
        const testdesk::StepTrace trace(testdesk::CutAt{*step, QByteArray(argv[modeAt + 3]).toInt()});
        SayKind(*kind);
        testdesk::Say("annulled " + QByteArray::number(PostReversal(
                                        desk, *kind, order ? paid.orderId : paid.invoiceId, false)));
        return 0;
    }
    if (mode == "die-between" || mode == "post") {
        const std::optional<DocKind> kind = KindNamed(arg);
        if (!kind || argc != modeAt + 2)
            return 2;
        PostStep(desk, TurnStep{*kind, *kind == DocKind::CreditNote}, mode == "die-between", false);
        return 0;
    }
    bool ok = false;
    const int start = arg.toInt(&ok);
    if (!ok)
        return 2;
    const testdesk::StepTrace trace;
    testdesk::Say("start");
    for (int p = TurnPosition(DocKind(((start % kKinds) + kKinds) % kKinds));; p = (p + 1) % kTurnSteps)
        PostStep(desk, kTurn[p], false, true);
}

}  // namespace

struct PaymentArgs {
    int decree = 0, personId = 0, cash = 0, revenue = 0, year = 0;
};

// A payment of 25.00 of `decree` under the model (kind 20 of model 0, kind 22 of model 1); its
// cash order.
int Pay(fb::Database& main, fb::Database& penaltyDb, const penalty::TPenaltyModel& model, int kindId,
        const PaymentArgs& a, bool die) {
    TPenaltyKind kind;
    kind.id = kindId;
    kind.isEnabled = 1;
    kind.accR7 = a.revenue;
    penalty::TPenaltyRows rows;
    rows.AddFromTemp(
        penalty::PenaltyRowTemp(kind, QStringLiteral("Платена сума по НП"), QString(), 1, 25, false, 0),
        a.decree);
    penalty::TPenaltyPaymentInput in;
    in.penaltyPersonId = a.personId;
    in.custId = 1;
    in.name = QStringLiteral("Платец");
    in.date = QDate(a.year, sys::today().month(), 1);
    in.dateText = in.date.toString(QStringLiteral("dd.MM.yyyy"));
    in.serverDate = sys::today();
    in.month = in.date.month();
    in.lastDecree = a.decree;
    TDTRec dt;
    dt.KindDoc = kDocPkoOnly;
    dt.DtCode = a.cash;
    dt.DtAns = dt.DtSins = QStringLiteral("5011");
    penalty::TPenaltyPosting posting(model, kind, in, rows.rows(), dt, 0, &penaltyDb);
    {
        fb::Transaction read(main, fb::Isolation::ReadCommitted);
        read.start();
        posting.Prepare(read);
        read.commit();
    }
    fb::ScopedBetweenPhasesHook hook([die] {
        if (die)
            std::raise(SIGKILL);
    });
    fb::Transaction tr(main, fb::Isolation::ReadCommitted);
    tr.join(penaltyDb);
    tr.start();
    ledger::Poster poster(tr, ledger::PostingContext{QStringLiteral("00"), a.year, 1, sys::today()});
    const ledger::PostedDocument doc = posting.Post(poster);
    testdesk::Say("commit");
    tr.commit();
    return doc.orderId;
}

// The model's desk that lives through the cut of a link during its commit and goes on with its
// next payment through the same attachments, which connect again and recover first.
int CutAndGoOn(int argc, char** argv, const penalty::TPenaltyModel& model, int kindId, const PaymentArgs& a) {
    const std::optional<testdesk::CutAt> cut = testdesk::GoOnCutOf(argc, argv, 8);
    if (!cut)
        return 2;
    const testdesk::RecoveryAtEveryAttachment recovery;
    fb::Database main, penaltyDb;
    main.open(params(argv[1]));
    penaltyDb.open(params(argv[2]));
    return testdesk::GoOnAfterTheCut(*cut, [&] { return Pay(main, penaltyDb, model, kindId, a, false); });
}

int Run(int argc, char** argv) {
    if (argc < 4)
        return 2;
    try {
        if (QByteArray(argv[1]) == "remote")
            return RemotePayment(argc, argv);
        // Model 1 is asked for by its word first; the arguments are those of model 0 after it.
        const bool model1 = QByteArray(argv[1]) == "model1";
        if (model1) {
            --argc;
            ++argv;
            if (argc < 4)
                return 2;
        }
        const penalty::TPenaltyModel& model =
            model1 ? penalty::TPenaltyModel::Model1() : penalty::TPenaltyModel::Model0();
        const int kindId = model1 ? 22 : 20;
        if (!Recovered({argv[1], argv[2]}))
            return 3;
        if (QByteArray(argv[3]) == "recover")
            return 0;
        if (argc < 9)
            return 2;
        PaymentArgs a;
        a.decree = QByteArray(argv[3]).toInt();
        a.personId = QByteArray(argv[4]).toInt();
        a.cash = QByteArray(argv[5]).toInt();
        a.revenue = QByteArray(argv[6]).toInt();
        a.year = QByteArray(argv[7]).toInt();
        const QByteArray mode = argv[8];
        if (mode == "cut-go-on")
            return CutAndGoOn(argc, argv, model, kindId, a);
        fb::Database main, penaltyDb;
        main.open(params(argv[1]));
        penaltyDb.open(params(argv[2]));
        if (IsKindsMode(argc, argv, 8))
            return RunKinds(KindsDesk{&model, kindId, &main, &penaltyDb, nullptr, a.decree, a.personId,
                                      a.cash, a.revenue, a.year, std::nullopt},
                            argc, argv, 8);
        if (mode.startsWith("annul"))
            return Annul(main, penaltyDb, a.year, mode == "annul-die-between");
        if (mode == "loop") {
            const testdesk::StepTrace trace;
            testdesk::Say("start");
            for (;;) {
                testdesk::Say("body");
                testdesk::Say("posted " + QByteArray::number(Pay(main, penaltyDb, model, kindId, a, false)));
            }
        }
        if (mode == "cut") {
            const std::optional<testdesk::CutAt> cut = testdesk::CutOf(argc, argv, 8);
            if (!cut)
                return 2;
            const testdesk::StepTrace trace(cut);
            testdesk::Say("posted " + QByteArray::number(Pay(main, penaltyDb, model, kindId, a, false)));
            return 0;
        }
        QTextStream(stdout) << "posted " << Pay(main, penaltyDb, model, kindId, a, mode == "die-between")
                            << "\n";
    } catch (const fb::Error& e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    } catch (const RuleError& e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    }
    return 0;
}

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
