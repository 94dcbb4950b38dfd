/*
 * Builds and posts the reversal of one kind-10 document against one obligation. TTaxStorno::Build
 * reads the obligation, checks that the document is still on its receivable partida and inside the
 * financial year, and turns each Oper row into a negated article under a header with negated
 * totals, storing ref, header and articles in the object. ReverseInteractive builds once in a
 * short read transaction to show any refusal and the confirmation. It then posts with Recheck as a
 * callback, which locks both rows and builds again inside the write transaction. WriteNumber then
 * stores the new reference as the document's INVOICE_NUM.
 */
#include "obligations/taxstorno.h"

#include <vector>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "ledger/postingrun.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "rent/register/rentacc.h"

namespace taxstorno {

const QString kConfirm = QStringLiteral("Моля потвърдете сторнирането на документ с референция: ");
const QString kInvalidAcc = QStringLiteral("Открити са грешни счетоводни данни за отразяване на операцията");
const QString kDone = QStringLiteral("Сторнирането извършено");
const QString kFailed = QStringLiteral("Грешка при осчетоводяване на сторниравъчна операция");
const QString kNotOffered = QStringLiteral("Документът не е по партидата на това задължение");

namespace {

// A null value reads as 0.
int IntOf(const fb::Value& v) {
    return v.isNull() ? 0 : v.toInt();
}

QString Text(const fb::Value& v) {
    return v.isNull() ? QString() : v.toString().trimmed();
}

// ReadDocument and DocumentsQuery share this condition, so a document offered in the list is also
// accepted by the recheck. The document must be of the financial year (ny), of kind 10, registered
// under the contract (RegType 1, regId), and have at least one Oper row debiting or crediting the
// partida bound to :PART.
const QString kDocumentCondition = QStringLiteral(
    "ny=:ny and RegType=1 and Type_O=10 and regId=:RegId and exists (select 1 from Oper o where "
    "o.Order_id = NOrders.Order_id and (o.DtParty_Id = :PART or o.KtParty_Id = :PART))");

struct Document {
    int orderId = 0;
    QString ref;
    QDate dateO;
    double items = 0, dds = 0, total = 0;
};

// With no matching row the result is nothing; the prepared query is closed in either case.
std::optional<Document> ReadDocument(fb::Transaction& tr, const Obligation& o, int orderId) {
    fb::Query& q = tr.prepared(QStringLiteral("select ORDER_ID, REF, DATE_O, AMAUNT_ITEMS, AMAUNT_DDS, "
                                              "AMAUNT_TOTAL from NOrders where Order_id=:id and ") +
                               kDocumentCondition);
    q.bind(QStringLiteral("id"), orderId)
        .bind(QStringLiteral("ny"), WorkYear)
        .bind(QStringLiteral("RegId"), o.contractId)
        .bind(QStringLiteral("PART"), o.partidR)
        .exec();
    std::optional<Document> d;
    if (q.next())
        d = Document{IntOf(q.value(0)),     Text(q.value(1)),      q.value(2).toDate(),
                     q.value(3).toDouble(), q.value(4).toDouble(), q.value(5).toDouble()};
    q.close();
    return d;
}

// The columns are read in the select's order SINS, ANS, CODEANS, PART, KINDPART, PARTY_ID. A base
// of 0 reads the debit side and a base of 6 the credit side.
ledger::ArticleSide Side(const fb::Query& q, int base) {
    ledger::ArticleSide s;
    s.sins = Text(q.value(base));
    s.ans = Text(q.value(base + 1));
    s.codeAns = IntOf(q.value(base + 2));
    s.part = Text(q.value(base + 3));
    s.partyId = IntOf(q.value(base + 5));
    // The side goes through the partida procedure exactly when the document's did.
    s.kindPart = s.partyId > 0 ? 1 : 0;
    s.kindPartColumn = IntOf(q.value(base + 4));
    return s;
}

// When Ans has no row for the code, subAns is left as it was.
void FillSubAccount(fb::Transaction& tr, ledger::ArticleSide& side) {
    fb::Query& q = tr.prepared(QStringLiteral("select SUBANS from Ans where CODE = :code"));
    q.bind(QStringLiteral("code"), side.codeAns).exec();
    if (q.next())
        side.subAns = Text(q.value(0));
    q.close();
}

}  // namespace

// Without a row, or with a null RID, found stays false and every field keeps its default of zero
// or empty.
Obligation ReadObligation(fb::Transaction& tr, int obligationId) {
    tr.ensureStarted();
    Obligation o;
    fb::Query& q = tr.prepared(
        QStringLiteral("Select RID, RDOG_ID, RCUST_ID, RPARTIDR, RCODE_GR, RCUSTNAME, RCUSTEGN, RCUSTBULSTAT "
                       "from ViewTaxesBy_Id(:nId)"));
    q.bind(QStringLiteral("nId"), obligationId).exec();
    if (q.next() && !q.value(0).isNull()) {
        o.found = true;
        o.id = IntOf(q.value(0));
        o.contractId = IntOf(q.value(1));
        o.custId = IntOf(q.value(2));
        o.partidR = IntOf(q.value(3));
        o.codeGR = IntOf(q.value(4));
        o.custName = Text(q.value(5));
        o.custEgn = Text(q.value(6));
        o.custBulstat = Text(q.value(7));
    }
    q.close();
    return o;
}

ledger::ReportQuery DocumentsQuery(int workYear, const Obligation& o) {
    return {QStringLiteral("Select * from NOrders where ") + kDocumentCondition +
                QStringLiteral(" Order by order_id"),
            {{QStringLiteral("ny"), workYear},
             {QStringLiteral("RegId"), o.contractId},
             {QStringLiteral("PART"), o.partidR}},
            {}};
}

ledger::ReportQuery OperationsQuery(int orderId) {
    return {QStringLiteral("Select * from Oper_By_Order_id(:pOrder_ID) Order by  Rid"),
            {{QStringLiteral("pOrder_ID"), orderId}},
            {}};
}

void LockForReversal(fb::Transaction& tr, int obligationId, int orderId) {
    // A row that is gone is not locked; the reading that follows refuses it.
    fb::Query& obligation = tr.prepared(QStringLiteral("select ID from Taxes where ID = :id with lock"));
    obligation.bind(QStringLiteral("id"), obligationId).exec();
    // Every row is fetched to the end, because a WITH LOCK select locks rows as they are fetched.
    while (obligation.next()) {
    }
    obligation.close();
    fb::Query& document =
        tr.prepared(QStringLiteral("select ORDER_ID from NOrders where ORDER_ID = :id with lock"));
    document.bind(QStringLiteral("id"), orderId).exec();
    while (document.next()) {
    }
    document.close();
}

QString YearRangeRefusal(const QDate& date) {
    // Both ends of the year are included. Otherwise the warning gives the year and its first and
    // last day, split into two lines by '\r'.
    if (date >= WorkYearFirstDay && date <= WorkYearLastDay)
        return QString();
    const QString day = QStringLiteral("dd.MM.yyyy");
    return QStringLiteral("Работите с финансова ") + QString::number(WorkYear) + QStringLiteral(" г.") +
           QLatin1Char('\r') + QStringLiteral("Датите могат да бъдат само в диапазона от ") +
           WorkYearFirstDay.toString(day) + QStringLiteral(" до ") + WorkYearLastDay.toString(day);
}

TTaxStorno::TTaxStorno(int obligationId, int orderId) : obligationId_(obligationId), orderId_(orderId) {}

// The refusals are checked in this order: a missing obligation or one with no receivable partida,
// then a document no longer on that partida, then a date outside the year. header_ and articles_
// are replaced only when the build succeeds, while ref_ is already set once the document is found.
QString TTaxStorno::Build(fb::Transaction& tr) {
    tr.ensureStarted();
    const Obligation o = ReadObligation(tr, obligationId_);
    if (!o.found || o.partidR <= 0)
        return kInvalidAcc;
    const std::optional<Document> d = ReadDocument(tr, o, orderId_);
    if (!d)
        return kNotOffered;
    ref_ = d->ref;
    const QString range = YearRangeRefusal(d->dateO);
    if (!range.isEmpty())
        return range;

    // The basis text is cut to 80 characters after the reference is appended.
    const QString osn = (QStringLiteral("Сторнирано задължение по реф. ") + d->ref).left(80);
    std::vector<ledger::Article> articles;
    {
        fb::Query& q = tr.prepared(
            QStringLiteral("select DTSINS, DTANS, DTCODEANS, DTPART, DTKINDPART, DTPARTY_ID, KTSINS, KTANS, "
                           "KTCODEANS, KTPART, KTKINDPART, KTPARTY_ID, NVALUE, KINDOPER from Oper "
                           "where ORDER_ID = :id order by ID"));
        q.bind(QStringLiteral("id"), orderId_).exec();
        while (q.next()) {
            ledger::Article a;
            a.dt = Side(q, 0);
            a.kt = Side(q, 6);
            // The amount is 1 and the price equals the negated value, so amount × price reproduces
            // the value; 1 × -100.50 gives -100.50.
            a.value = -Round2(q.value(12).toDouble());
            a.kindOper = IntOf(q.value(13));
            a.measure = QStringLiteral("Бр.");
            a.amount = 1.0;
            a.price = a.value;
            a.osn = osn;
            articles.push_back(a);
        }
        q.close();
    }
    // Each article's two sides make two Ans lookups, done after the Oper query is closed.
    for (ledger::Article& a : articles) {
        FillSubAccount(tr, a.dt);
        FillSubAccount(tr, a.kt);
    }

    ledger::DocumentHeader h;
    // The reversal keeps the reversed document's date and is registered today.
    h.dateO = d->dateO;
    h.dateR = sys::today();
    h.refLetters = QStringLiteral("T");
    h.typeO = 10;
    h.egn = h.dnom = o.custEgn;
    // The EGN also serves as dnom, and the name is cut to 40 characters.
    h.custName = o.custName.left(40);
    h.bulstat = o.custBulstat;
    h.custId = o.custId;
    h.osn = osn;
    // The whole document is mirrored, its VAT with its net.
    h.amountItems = -Round2(d->items);
    h.amountDds = -Round2(d->dds);
    h.amountTotal = -Round2(d->total);
    h.taxRate = 0;
    h.ddsRate = 0;
    h.kliId = 0;
    h.kindPaiment = 0;
    h.md = 0;
    h.articleId = 1;
    h.regType = 1;
    h.regId = o.contractId;
    header_ = h;
    articles_ = std::move(articles);
    return QString();
}

void TTaxStorno::Recheck(ledger::Poster& poster, ledger::DocumentHeader& header) {
    // The rows are locked before the rebuild, so the rebuild reads the obligation and the document
    // after any other desk's change to them has committed. A refusal is raised as RuleError, so
    // nothing is posted.
    LockForReversal(poster.transaction(), obligationId_, orderId_);
    const QString refusal = Build(poster.transaction());
    if (!refusal.isEmpty())
        throw RuleError(refusal);
    header = header_;
}

void TTaxStorno::WriteNumber(ledger::Poster& poster, const ledger::PostedDocument& doc) {
    // The reversal's document number is its own reference.
    fb::Query& q = poster.transaction().prepared(
        QStringLiteral("update NOrders set INVOICE_NUM = :ref where ORDER_ID = :id"));
    // The number is taken from the newly posted document's own reference and written to its own
    // row.
    q.bind(QStringLiteral("ref"), doc.ref).bind(QStringLiteral("id"), doc.orderId).exec();
}

ledger::PostedDocument TTaxStorno::Post(ledger::Poster& poster) {
    // The reversal is rebuilt under lock here, before postDocument receives header_ and articles_.
    // postDocument is also handed Recheck and WriteNumber as its callbacks.
    Recheck(poster, header_);
    ledger::DocumentHeader h = header_;
    return poster.postDocument(
        h, articles_, month(), ledger::PostingProfile::ContractDocument(),
        [this](ledger::Poster& p, ledger::DocumentHeader& hh) { Recheck(p, hh); },
        [this](ledger::Poster& p, const ledger::PostedDocument& doc) { WriteNumber(p, doc); });
}

int TTaxStorno::month() {
    // The method is static, so ReverseInteractive can pass the month without using the object.
    return sys::today().month();
}

std::optional<ledger::PostedDocument> ReverseInteractive(int obligationId, int orderId,
                                                         const QString& token) {
    TTaxStorno storno(obligationId, orderId);
    QString refusal;
    {
        // This transaction only reads, to build the reversal and show any refusal; it is committed
        // before the question is asked.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        refusal = storno.Build(tr);
        tr.commit();
    }
    // Whatever refuses is said before the question, so that a confirmed reversal is posted.
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return std::nullopt;
    }
    // The accounting check runs only after a successful build, outside any transaction.
    if (!IsTaxAccValid(obligationId)) {
        ShowWarning(kInvalidAcc);
        return std::nullopt;
    }
    ledger::PostingDialogue dialogue;
    dialogue.confirmText = kConfirm + storno.ref();
    dialogue.failureText = kFailed;
    dialogue.refusalsAlone = true;
    ledger::DocumentHeader header = storno.header();
    header.token = token;
    // The articles are built again inside the transaction, into the same vector.
    const std::optional<ledger::PostedDocument> posted = ledger::PostDocumentInteractive(
        header, storno.articles(), TTaxStorno::month(), ledger::PostingProfile::ContractDocument(), dialogue,
        [&storno](ledger::Poster& p, ledger::DocumentHeader& h) { storno.Recheck(p, h); },
        [&storno](ledger::Poster& p, const ledger::PostedDocument& doc) { storno.WriteNumber(p, doc); });
    // The success message is shown only when a document was posted; a refusal, a declined
    // confirmation or a failure returns nothing without it.
    if (posted)
        ShowInfo(kDone);
    return posted;
}

}  // namespace taxstorno
