/*
 * Posts a month's accrual on an obliged person's obligation as a one-article debit note.
 * ReadObligation and FillAccount feed TTaxFreeAccrual::Build, which fills the object's header_ and
 * articles_. Recheck repeats Build inside the posting's own transaction, and AfterArticles then
 * stamps the note's number and adds the amount to the obligation's month column.
 * PostAccrualInteractive first runs Build in a short read transaction so the confirmation can be
 * shown. It then hands the same object's callbacks to the interactive poster, so Build must
 * succeed before header() and articles() mean anything.
 */
#include "obligations/taxfreeaccrual.h"

#include <QStringList>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/monthcolumn.h"
#include "ledger/postingrun.h"
#include "obligations/taxstorno.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/report/format.h"
#include "platform/sys/clock.h"
#include "rent/register/rentacc.h"

namespace taxfreeacc {

const QString kNoAmount = QStringLiteral("Въведи сума на задължението");
const QString kNoBasis = QStringLiteral("Въведи основание за счетоводната операция");
const QString kInvalidAcc = QStringLiteral("Открити са грешни счетоводни данни за отразяване на операцията");
const QString kFailed = QStringLiteral("Грешка при осчетоводяване на дебитно известие");
const QString kDone = QStringLiteral("Осчетоводяването извършено");
const QString kTaxGone = QStringLiteral("Това задължение вече не съществува в регистъра");

namespace {

int IntOf(const fb::Value& v) {
    return v.isNull() ? 0 : v.toInt();
}

QString Text(const fb::Value& v) {
    return v.isNull() ? QString() : v.toString().trimmed();
}

double Num(const fb::Value& v) {
    return v.isNull() ? 0.0 : v.toDouble();
}

// The account of a side: synthetic, sub-account and number; false when there is no such account.
bool FillAccount(fb::Transaction& tr, ledger::ArticleSide& side) {
    // The loop keeps the last row's values, but only exactly one matching row counts as success,
    // so a missing or duplicated code both refuse.
    fb::Query& q = tr.prepared(QStringLiteral("Select SINS, SUBANS, ANS from Ans Where code=:pCode"));
    q.bind(QStringLiteral("pCode"), side.codeAns).exec();
    int found = 0;
    while (q.next()) {
        ++found;
        side.sins = Text(q.value(0));
        side.subAns = Text(q.value(1));
        side.ans = Text(q.value(2));
    }
    q.close();
    return found == 1;
}

}  // namespace

QString MonthName(int month) {
    static const char* const names[12] = {"Януари",    "Февруари", "Март",    "Април",
                                          "Май",       "Юни",      "Юли",     "Август",
                                          "Септември", "Октомври", "Ноември", "Декември"};
    return month >= 1 && month <= 12 ? QString::fromUtf8(names[month - 1]) : QString();
}

Obligation ReadObligation(fb::Transaction& tr, int obligationId) {
    tr.ensureStarted();
    Obligation o;
    {
        fb::Query q(tr, QStringLiteral("Select * from ViewTaxesBy_Id(:nId);"));
        q.bind(QStringLiteral("nId"), obligationId).exec();
        // With no row, or a null RID, the returned Obligation keeps found == false and all
        // defaults, and the partida is not read.
        if (!q.next() || q.value(QStringLiteral("RID")).isNull())
            return o;
        o.found = true;
        o.id = IntOf(q.value(QStringLiteral("RID")));
        o.regType = IntOf(q.value(QStringLiteral("RREGTYPE")));
        o.partidR = IntOf(q.value(QStringLiteral("RPARTIDR")));
        o.custId = IntOf(q.value(QStringLiteral("RCUST_ID")));
        o.contractId = IntOf(q.value(QStringLiteral("RDOG_ID")));
        o.codeGR = IntOf(q.value(QStringLiteral("RCODE_GR")));
        o.perMonth = IntOf(q.value(QStringLiteral("RPERMONTH")));
        o.monthDate = IntOf(q.value(QStringLiteral("RMONTHDATE")));
        o.kindName = Text(q.value(QStringLiteral("RVIDNAME")));
        o.custName = Text(q.value(QStringLiteral("RCUSTNAME")));
        o.custEgn = Text(q.value(QStringLiteral("RCUSTEGN")));
        o.custBulstat = Text(q.value(QStringLiteral("RCUSTBULSTAT")));
        for (int m = 1; m <= 12; ++m)
            o.months[size_t(m - 1)] = Num(q.value(QStringLiteral("R") + MonthColumn("D", m)));
    }
    // This runs with o.partidR as read, even when it is 0; with no result row the partida fields
    // keep their defaults.
    fb::Query p(tr, QStringLiteral("Select * from Part_Acc_Personal(:nId);"));
    p.bind(QStringLiteral("nId"), o.partidR).exec();
    if (p.next()) {
        o.ans = Text(p.value(QStringLiteral("RANS")));
        o.par = Text(p.value(QStringLiteral("RPAR")));
        o.partName = Text(p.value(QStringLiteral("RPARTNAME")));
        o.internalAcc = Text(p.value(QStringLiteral("RINTERNALACC")));
        o.debit = Num(p.value(QStringLiteral("RNDEBIT")));
        o.credit = Num(p.value(QStringLiteral("RNKREDIT")));
        o.saldo = Num(p.value(QStringLiteral("RNSALDO")));
    }
    return o;
}

QString BasisText(const QString& kindName, int month, int workYear) {
    // The whole text, year included, is cut to 80 characters, so a long kind name can push out the
    // month and year.
    return QStringLiteral("%1 за %2 м./%3 г.").arg(kindName).arg(month).arg(workYear).left(80);
}

QString InputRefusal(const Accrual& a) {
    // The checks run in order and the first failure wins; only after amount and basis pass is the
    // posting date tested against the year range.
    if (a.amount < 0.01)  // as typed: 0.009 is no stotinka
        return kNoAmount;
    if (a.osn.isEmpty())
        return kNoBasis;
    return taxstorno::YearRangeRefusal(a.date);
}

int TTaxFreeAccrual::postingMonth() {
    // The note goes to today's calendar month whatever month of the obligation is accrued;
    // a_.month only picks the Taxes column and the header's md.
    return sys::today().month();
}

ledger::PostingProfile TTaxFreeAccrual::Profile() {
    ledger::PostingProfile p;
    // The profile is used both by Post and by PostAccrualInteractive, so the two paths post with
    // the same settings.
    p.ansy = ledger::AnsyMode::Sql;
    p.partyBalances = true;
    p.raiseOperM = true;
    // An accrual is entered by hand for any month of the year, closed or not.
    p.testMonthOpen = false;
    return p;
}

QString TTaxFreeAccrual::Build(fb::Transaction& tr) {
    const Obligation o = ReadObligation(tr, a_.obligationId);
    // A missing obligation, or one without a partida or revenue account, refuses before any
    // further reads.
    if (!o.found || o.partidR <= 0 || o.codeGR <= 0)
        return kInvalidAcc;
    ledger::Article art;
    {
        fb::Query& q =
            tr.prepared(QStringLiteral("Select codeans,Onr,Par,custnum,num from Party where Part_id=:Id"));
        q.bind(QStringLiteral("Id"), o.partidR).exec();
        if (q.next()) {
            art.dt.codeAns = IntOf(q.value(0));
            // The debit side's part text is the Party row's Onr, Par, custnum and num joined by
            // ';'; without a Party row codeAns and part stay unset and the next check must refuse.
            art.dt.part =
                QStringList{Text(q.value(1)), Text(q.value(2)), Text(q.value(3)), Text(q.value(4))}.join(
                    QLatin1Char(';'));
        }
        q.close();
    }
    art.dt.partyId = o.partidR;
    art.dt.kindPart = 1;
    art.dt.kindPartColumn = 0;
    art.kt.codeAns = o.codeGR;
    art.kt.kindPartColumn = 0;
    // Both sides must resolve to exactly one Ans row; the debit side is checked first, so a bad
    // partida account stops before the credit account is read.
    if (art.dt.codeAns <= 0 || !FillAccount(tr, art.dt) || !FillAccount(tr, art.kt))
        return kInvalidAcc;
    // One rounded value serves as value, unit price and header totals, with quantity 1, so the
    // article and header always agree.
    const double value = Round2(a_.amount);
    const QString osn = a_.osn.left(80);
    art.value = value;
    art.price = value;
    art.amount = 1.0;
    art.measure = QStringLiteral("Бр.");
    art.kindOper = 10;
    art.osn = osn;

    ledger::DocumentHeader h;
    h.dateO = a_.date;
    h.dateR = sys::today();
    h.refLetters = a_.refLetters;
    h.typeO = 10;
    h.egn = h.dnom = o.custEgn;
    h.custName = o.custName;
    h.bulstat = o.custBulstat;
    h.custId = o.custId;
    h.osn = osn;
    h.amountItems = h.amountTotal = value;
    h.amountDds = 0;
    h.taxRate = 0;
    h.ddsRate = 0;
    h.kliId = 0;
    h.kindPaiment = 0;
    h.articleId = 3;
    h.regType = 4;
    h.regId = o.contractId;
    h.md = a_.month;
    h.token = a_.token;
    // header_ and articles_ are replaced only when every check passed; a refused Build leaves the
    // earlier build untouched.
    header_ = h;
    articles_ = {art};
    return QString();
}

void TTaxFreeAccrual::Recheck(ledger::Poster& poster, ledger::DocumentHeader& header) {
    // Building again here reads the obligation and accounts inside the posting transaction, so a
    // change made since the confirmation refuses by throwing and the posting does not go on.
    const QString refusal = Build(poster.transaction());
    if (!refusal.isEmpty())
        throw RuleError(refusal);
    header = header_;
}

void TTaxFreeAccrual::AfterArticles(ledger::Poster& poster, const ledger::PostedDocument& doc) {
    fb::Transaction& tr = poster.transaction();
    // The debit note's number is its reference.
    fb::Query& n = tr.prepared(QStringLiteral("update NOrders set INVOICE_NUM = :ref where ORDER_ID = :id"));
    n.bind(QStringLiteral("ref"), doc.ref).bind(QStringLiteral("id"), doc.orderId).exec();
    const QString d = MonthColumn("D", a_.month);
    fb::Query& q = tr.prepared(
        QStringLiteral("Update Taxes set %1 = coalesce(%1, 0) + :sum where ID=:ID and ONR=:ONR").arg(d));
    q.bind(QStringLiteral("sum"), Round2(a_.amount))
        .bind(QStringLiteral("ID"), a_.obligationId)
        .bind(QStringLiteral("ONR"), poster.context().onr)
        .exec();
    // Removed meanwhile at another desk: the document would belong to nothing.
    if (q.rowsAffected() == 0)
        throw RuleError(kTaxGone);
}

ledger::PostedDocument TTaxFreeAccrual::Post(ledger::Poster& poster) {
    // The first Recheck fills header_ so that h has content; postDocument then calls Recheck again
    // through the callback inside its transaction.
    Recheck(poster, header_);
    ledger::DocumentHeader h = header_;
    return poster.postDocument(
        h, articles_, postingMonth(), Profile(),
        [this](ledger::Poster& p, ledger::DocumentHeader& hh) { Recheck(p, hh); },
        [this](ledger::Poster& p, const ledger::PostedDocument& doc) { AfterArticles(p, doc); });
}

std::optional<ledger::PostedDocument> PostAccrualInteractive(const Accrual& a) {
    if (a.month < 1 || a.month > 12)
        return std::nullopt;
    QString refusal = InputRefusal(a);
    TTaxFreeAccrual accrual(a);
    if (refusal.isEmpty()) {
        // This transaction only reads for the pre-check and is committed straight away; the
        // posting itself runs in the poster's own transaction later.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        refusal = accrual.Build(tr);
        tr.commit();
        // IsTaxAccValid is tested only after Build succeeded, so its refusal never hides an input
        // or account refusal.
        if (refusal.isEmpty() && !IsTaxAccValid(a.obligationId))
            refusal = kInvalidAcc;
    }
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return std::nullopt;
    }
    ledger::PostingDialogue dialogue;
    dialogue.confirmText =
        QStringLiteral("Моля потвърдете осчетоводяването на задължението в размер на ") +
        QStringLiteral("%1 лв. за месец %2/%3 г.")
            .arg(report::formatNumber(Round2(a.amount), QStringLiteral("##0.00")), MonthName(a.month))
            .arg(WorkYear);
    dialogue.failureText = kFailed;
    dialogue.refusalsAlone = true;
    ledger::DocumentHeader header = accrual.header();
    const std::optional<ledger::PostedDocument> posted = ledger::PostDocumentInteractive(
        header, accrual.articles(), TTaxFreeAccrual::postingMonth(), TTaxFreeAccrual::Profile(), dialogue,
        [&accrual](ledger::Poster& p, ledger::DocumentHeader& h) { accrual.Recheck(p, h); },
        [&accrual](ledger::Poster& p, const ledger::PostedDocument& doc) { accrual.AfterArticles(p, doc); });
    // A declined, refused or failed posting returns nullopt here with no success message.
    if (posted)
        ShowInfo(kDone);
    return posted;
}

}  // namespace taxfreeacc
