/*
 * Posts the accrual document of one close record and writes its journal row in MCLOSEDONE.
 * PostCloseDocument builds a header and a single article. Its credit side comes from the revenue
 * account code and its debit side from the principal partida's account. It hands them to the
 * poster, whose callback stamps the reference into Norders and inserts the journal row through the
 * poster's transaction. JournaledRecords reads back the records the journal holds for a kind and
 * month. CloseFailureCause turns any failure into its own message.
 */
#include "rent/close/closeposting.h"

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "ledger/posting.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

TCloseDocKind RentCloseDocKind() {
    return {'R', QStringLiteral("N"), 7};
}

TCloseDocKind TaxCloseDocKind() {
    return {'T', QStringLiteral("T"), 10};
}

namespace {

// The account of a code as the article's side; code 0 and empty texts unless exactly one
// account has the code.
ledger::ArticleSide AccountSide(fb::Transaction& tr, int code) {
    ledger::ArticleSide side;
    if (code == 0)
        return side;
    // A second matching row resets the side to empty, so a code shared by two accounts reads as
    // code 0, which PostCloseDocument then refuses.
    fb::Query& q = tr.prepared(QStringLiteral("Select SINS, SUBANS, ANS, CODE from Ans Where code=:pCode"));
    q.bind(QStringLiteral("pCode"), code).exec();
    if (q.next()) {
        side.sins = q.value(0).toString();
        side.subAns = q.value(1).toString();
        side.ans = q.value(2).toString();
        side.codeAns = q.value(3).toInt();
        if (q.next())
            side = ledger::ArticleSide{};
    }
    // The statement is prepared once and reused for the next code, so its cursor is closed before
    // returning.
    q.close();
    return side;
}

// The debit side: the account the principal partida was opened under and the partida's text.
ledger::ArticleSide PartidaSide(fb::Transaction& tr, int partidR) {
    fb::Query& q =
        tr.prepared(QStringLiteral("Select codeans, Onr, Par, custnum, num from Party where Part_id=:Id"));
    q.bind(QStringLiteral("Id"), partidR).exec();
    int code = 0;
    QString text;
    if (q.next()) {
        // A null code reads as 0. Only a positive code builds the text, from Onr, Par, custnum and
        // num, each trimmed and joined by ';'.
        code = q.value(0).isNull() ? 0 : q.value(0).toInt();
        if (code > 0) {
            QStringList parts;
            for (int i = 1; i <= 4; ++i) parts << q.value(i).toString().trimmed();
            text = parts.join(u';');
        }
    }
    q.close();
    ledger::ArticleSide side = AccountSide(tr, code);
    side.part = text;
    side.writePartText = true;
    side.partyId = partidR;
    side.kindPart = 1;  // the partida's turnovers go through the partida procedure
    side.kindPartColumn = 0;
    return side;
}

}  // namespace

void PostCloseDocument(ledger::Poster& poster, const TCloseDocKind& kind, const TClosePostRow& r,
                       const QDate& serverDate, int postingMonth, int closeYear, int closeMonth) {
    fb::Transaction& tr = poster.transaction();
    // The header totals, the article's value and its price all carry this same due rounded to two
    // places.
    const double amount = Round2(r.due);

    ledger::DocumentHeader h;
    h.dateO = serverDate;
    h.dateR = serverDate;
    h.refLetters = kind.refLetter;
    h.refSource = ledger::DocumentHeader::RefSource::OrdersNum;
    h.typeO = kind.typeO;
    h.egn = r.custEgn;
    h.dnom = r.custEgn;
    h.custName = r.custName.left(40);
    h.bulstat = r.custBulstat;
    h.custId = r.custId;
    // The year in the basis text is today's year from the poster's context, while the month is
    // closeMonth.
    h.osn = QStringLiteral("Мес.приключване за месец %1/%2 г. ")
                .arg(closeMonth)
                .arg(poster.context().today.year())
                .left(80);
    h.amountItems = amount;
    h.amountDds = 0;
    h.amountTotal = amount;
    h.kliId = 0;
    h.kindPaiment = 0;
    h.articleId = 1;
    h.regType = 1;
    h.regId = r.regId;

    ledger::Article a;
    a.kt = AccountSide(tr, r.codeGR);
    a.dt = PartidaSide(tr, r.partidR);
    a.kt.kindPartColumn = 0;
    // The rows were checked when the result was built; an account gone since then must not
    // receive the turnover of account 0.
    if (a.dt.codeAns == 0 || a.kt.codeAns == 0)
        throw RuleError(QStringLiteral("Договор %1: липсва сметка за осчетоводяване (%2)")
                            .arg(r.nDog.trimmed(),
                                 a.dt.codeAns == 0 ? QStringLiteral("дебит") : QStringLiteral("кредит")));
    a.value = amount;
    a.osn = (QStringLiteral("Мес.Прикл. дог. ") + r.nDog.trimmed() + QLatin1Char('/') +
             r.dateOk.toString(QStringLiteral("dd.MM.yyyy")))
                .left(80);
    a.kindOper = kind.typeO;
    a.measure = QStringLiteral("Бр.");
    a.amount = 1.0;
    a.price = amount;

    // The kind is bound as a one-letter string, the same form JournaledRecords binds when it reads
    // the journal back.
    const QString journalKind = QString(QLatin1Char(kind.journalKind));
    // The callback receives the posted document. It writes the document's reference into
    // INVOICE_NUM of its order and a journal row keyed by kind, close year, close month and
    // record, pointing at that order.
    poster.postDocument(
        h, {a}, postingMonth, ledger::PostingProfile::ContractDocument(), {},
        [&](ledger::Poster& p, const ledger::PostedDocument& doc) {
            fb::Transaction& t = p.transaction();
            fb::Query& num =
                t.prepared(QStringLiteral("Update Norders set INVOICE_NUM=:ref where ORDER_ID=:id"));
            num.bind(QStringLiteral("ref"), doc.ref).bind(QStringLiteral("id"), doc.orderId).exec();
            fb::Query& journal =
                t.prepared(QStringLiteral("Insert into MCLOSEDONE (CLOSEKIND, NY, NM, REC_ID, ORDER_ID) "
                                          "values (:kind, :y, :m, :rec, :doc)"));
            journal.bind(QStringLiteral("kind"), journalKind)
                .bind(QStringLiteral("y"), closeYear)
                .bind(QStringLiteral("m"), closeMonth)
                .bind(QStringLiteral("rec"), r.recId)
                .bind(QStringLiteral("doc"), doc.orderId)
                .exec();
        });
}

// The REC_IDs of every journal row for the kind, year and month. The set is empty when nothing was
// posted for them.
QSet<int> JournaledRecords(fb::Transaction& tr, char journalKind, int year, int month) {
    QSet<int> done;
    fb::Query q(tr, QStringLiteral("Select REC_ID from MCLOSEDONE where CLOSEKIND=:k and NY=:y and NM=:m"));
    q.bind(QStringLiteral("k"), QString(QLatin1Char(journalKind)))
        .bind(QStringLiteral("y"), year)
        .bind(QStringLiteral("m"), month)
        .exec();
    while (q.next()) done.insert(q.value(0).toInt());
    return done;
}

// A RuleError or fb::Error gives its own message. Only other exceptions fall back to what(), read
// by fromStdString as UTF-8.
QString CloseFailureCause(const std::exception& e) {
    if (auto* rule = dynamic_cast<const RuleError*>(&e))
        return rule->message();
    if (auto* db = dynamic_cast<const fb::Error*>(&e))
        return db->message();
    return QString::fromStdString(e.what());
}
