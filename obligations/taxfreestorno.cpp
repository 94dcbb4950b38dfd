/*
 * Reverses one accrual document of an obligation by posting a negated copy of it through the
 * accrual's own posting. ReadDocument reads the chosen document under the same condition the
 * documents list uses, Refusal checks its year and month, and ReversingAccrual turns it into the
 * negative accrual that TTaxFreeStorno holds. ReverseInteractive reads and checks in short
 * committed transactions, builds once to get the header and articles, and hands them to the
 * interactive posting. That posting calls back Recheck, which locks, rereads and rebuilds inside
 * the write transaction, and AfterArticles, which forwards to the accrual.
 */
#include "obligations/taxfreestorno.h"

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "ledger/postingrun.h"
#include "obligations/taxfree.h"
#include "obligations/taxstorno.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "rent/register/rentacc.h"

namespace taxfreestorno {

const QString kNoMonth = QStringLiteral("Грешно декодиране на месец за задължения");
const QString kFailed = QStringLiteral("Грешка при осчетоводяване на сторнировъчна операция");

namespace {

// The condition both DocumentsQuery and ReadDocument append: the year, the register type, kind 10,
// the person, and at least one operation with the partida on either its debit or its credit side.
// A document that no longer meets it reads as nothing.
const QString kDocumentCondition = QStringLiteral(
    "ny=:ny and RegType=:RegType and Type_O=10 and Cust_Id=:Cust_Id and exists (select 1 from Oper o "
    "where o.Order_id = NOrders.Order_id and (o.DtParty_Id = :PART or o.KtParty_Id = :PART))");

}  // namespace

ledger::ReportQuery DocumentsQuery(int workYear, int custId, int partidR) {
    return {QStringLiteral("Select * from NOrders where ") + kDocumentCondition +
                QStringLiteral(" Order by order_id"),
            {{QStringLiteral("ny"), workYear},
             {QStringLiteral("RegType"), taxfree::kRegType},
             {QStringLiteral("Cust_Id"), custId},
             {QStringLiteral("PART"), partidR}},
            {}};
}

std::optional<Document> ReadDocument(fb::Transaction& tr, int obligationId, int orderId) {
    const taxstorno::Obligation o = taxstorno::ReadObligation(tr, obligationId);
    // With no obligation, or a receivable partida of 0 or below, nothing could be bound as PART,
    // so no document is offered.
    if (!o.found || o.partidR <= 0)
        return std::nullopt;
    fb::Query& q = tr.prepared(
        QStringLiteral(
            "select ORDER_ID, REF, DATE_O, MD, AMAUNT_ITEMS from NOrders where Order_id=:id and ") +
        kDocumentCondition);
    // The year bound here is the global WorkYear, not a parameter.
    q.bind(QStringLiteral("id"), orderId)
        .bind(QStringLiteral("ny"), WorkYear)
        .bind(QStringLiteral("RegType"), taxfree::kRegType)
        .bind(QStringLiteral("Cust_Id"), o.custId)
        .bind(QStringLiteral("PART"), o.partidR)
        .exec();
    std::optional<Document> d;
    if (q.next()) {
        Document doc;
        doc.orderId = q.value(0).toInt();
        // Null columns read as empty or zero. A null MD gives month 0, which Refusal turns down
        // with kNoMonth.
        doc.ref = q.value(1).isNull() ? QString() : q.value(1).toString().trimmed();
        doc.dateO = q.value(2).isNull() ? QDate() : q.value(2).toDate();
        doc.md = q.value(3).isNull() ? 0 : q.value(3).toInt();
        doc.items = q.value(4).isNull() ? 0.0 : q.value(4).toDouble();
        d = doc;
    }
    q.close();
    return d;
}

QString Refusal(const Document& d) {
    // The year check goes first, so a document from another year gets that text even when its
    // month is also out of range.
    const QString range = taxstorno::YearRangeRefusal(d.dateO);
    if (!range.isEmpty())
        return range;
    // A month outside 1..12 names no column of the obligation either.
    if (d.md < 1 || d.md > 12)
        return kNoMonth;
    return QString();
}

taxfreeacc::Accrual ReversingAccrual(int obligationId, const Document& d) {
    taxfreeacc::Accrual a;
    a.obligationId = obligationId;
    a.month = d.md;
    // The amount is rounded to two places and then negated: items 15.5 give an accrual of -15.50.
    a.amount = -Round2(d.items);
    a.date = d.dateO;
    // The reason is cut to 80 characters after the prefix is added, so a long ref loses its tail.
    a.osn = (QStringLiteral("Сторнирано задължение по реф. ") + d.ref).left(80);
    a.refLetters = QStringLiteral("TI");
    return a;
}

// The accrual built here comes from the document as it was read outside the posting. Recheck
// replaces it.
TTaxFreeStorno::TTaxFreeStorno(int obligationId, const Document& d)
    : obligationId_(obligationId), orderId_(d.orderId), accrual_(ReversingAccrual(obligationId, d)) {}

void TTaxFreeStorno::Recheck(ledger::Poster& poster, ledger::DocumentHeader& header) {
    // Another desk may have taken the document or the obligation's partida away meanwhile: both
    // rows are locked first, and read under the lock.
    taxstorno::LockForReversal(poster.transaction(), obligationId_, orderId_);
    // Read again after the lock, so a document moved off the partida in the meantime gives
    // kNotOffered and nothing is posted.
    const std::optional<Document> d = ReadDocument(poster.transaction(), obligationId_, orderId_);
    if (!d)
        throw RuleError(taxstorno::kNotOffered);
    const QString refusal = Refusal(*d);
    if (!refusal.isEmpty())
        throw RuleError(refusal);
    taxfreeacc::Accrual a = ReversingAccrual(obligationId_, *d);
    // The new accrual carries the header's token, so it belongs to the press being posted.
    a.token = header.token;
    accrual_ = taxfreeacc::TTaxFreeAccrual(a);
    // The rebuilt accrual's own checks run last, on the same poster and header.
    accrual_.Recheck(poster, header);
}

QString TTaxFreeStorno::Build(fb::Transaction& tr) {
    return accrual_.Build(tr);
}

void TTaxFreeStorno::AfterArticles(ledger::Poster& poster, const ledger::PostedDocument& doc) {
    accrual_.AfterArticles(poster, doc);
}

ledger::PostedDocument TTaxFreeStorno::Post(ledger::Poster& poster) {
    ledger::DocumentHeader h;
    // Recheck runs once with an empty header before postDocument takes the articles. postDocument
    // gets the same Recheck again as its callback.
    Recheck(poster, h);
    return poster.postDocument(
        h, accrual_.articles(), taxfreeacc::TTaxFreeAccrual::postingMonth(),
        taxfreeacc::TTaxFreeAccrual::Profile(),
        [this](ledger::Poster& p, ledger::DocumentHeader& hh) { Recheck(p, hh); },
        [this](ledger::Poster& p, const ledger::PostedDocument& doc) { AfterArticles(p, doc); });
}

std::optional<ledger::PostedDocument> ReverseInteractive(int obligationId, int orderId,
                                                         const QString& token) {
    std::optional<Document> d;
    QString built;
    std::optional<TTaxFreeStorno> storno;
    {
        // This read takes no lock, and the transaction is committed before the dialogs, so the
        // document can still change until Recheck.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        d = ReadDocument(tr, obligationId, orderId);
        tr.commit();
    }
    if (!d) {
        ShowWarning(taxstorno::kNotOffered);
        return std::nullopt;
    }
    // The confirmation comes before the checks, which is why dialogue.confirm is false below.
    if (!ConfirmYesNo(taxstorno::kConfirm + d->ref))
        return std::nullopt;
    const QString refusal = Refusal(*d);
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return std::nullopt;
    }
    if (!IsTaxAccValid(obligationId)) {
        ShowWarning(taxfreeacc::kInvalidAcc);
        return std::nullopt;
    }
    storno.emplace(obligationId, *d);
    {
        // The first build gives the header and the articles the posting starts from.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        // A non-empty result is a refusal text, shown instead of posting.
        built = storno->Build(tr);
        tr.commit();
    }
    if (!built.isEmpty()) {
        ShowWarning(built);
        return std::nullopt;
    }
    ledger::PostingDialogue dialogue;
    dialogue.confirm = false;  // asked above, before the checks
    dialogue.failureText = kFailed;
    dialogue.refusalsAlone = true;
    ledger::DocumentHeader header = storno->accrual().header();
    header.token = token;
    // The callbacks hold storno by reference. It lives until this function returns, past the
    // posting.
    const std::optional<ledger::PostedDocument> posted = ledger::PostDocumentInteractive(
        header, storno->accrual().articles(), taxfreeacc::TTaxFreeAccrual::postingMonth(),
        taxfreeacc::TTaxFreeAccrual::Profile(), dialogue,
        [&storno](ledger::Poster& p, ledger::DocumentHeader& h) { storno->Recheck(p, h); },
        [&storno](ledger::Poster& p, const ledger::PostedDocument& doc) { storno->AfterArticles(p, doc); });
    if (posted)
        ShowInfo(taxstorno::kDone);
    return posted;
}

}  // namespace taxfreestorno
