/*
 * Decides how a desk document is reversed and carries the reversal out as a ledger posting.
 * ChooseReversal and ChoosePkoReversal pick an annulment, a credit note or a refusal from the
 * document's state and dates. The Load functions read the document with its lines and person, and
 * a TReversalFamily sets the kind and the posting rules. TReversalPosting then runs in a fixed
 * order: the constructor derives the amounts, Prepare checks the document and builds the header
 * and negated articles, and the poster calls Number and then AfterArticles. Number first runs
 * claim, which re-checks and marks the document under lock; AfterArticles rewrites or adds the
 * Invoices rows.
 */
#include "cashdesk/reversal.h"

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/monthcolumn.h"
#include "foundation/data/numbering.h"
#include "ledger/postingrun.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"

namespace {

// The dd.MM.yyyy form used in the status lines, the error texts and the bases.
QString DateText(QDate d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

using Kind = TReversalFamily::Kind;

// The account of a code as the chart holds it; false unless exactly one row with a code.
bool ReadAccount(fb::Transaction& tr, int code, ledger::ArticleSide& side) {
    // False when no row or several rows match, though side may by then hold the last row read. A
    // single row whose CODE is below 1 also fails.
    fb::Query& q =
        tr.prepared(QStringLiteral("select ANS, SINS, SUBANS, CODE, HAR from Ans where CODE = :c"));
    q.bind(QStringLiteral("c"), code).exec();
    int found = 0;
    while (q.next()) {
        ++found;
        side.ans = q.value(0).toString();
        side.sins = q.value(1).toString();
        side.subAns = q.value(2).toString();
        side.codeAns = q.value(3).toInt();
        side.har = q.value(4).toInt();
    }
    q.close();
    return found == 1 && side.codeAns >= 1;
}

// The lines of a document without its VAT lines, and the accounts they show.
void ReadLines(fb::Transaction& tr, TReversedDocument& d) {
    // Lines are read in ID order and numbered 1, 2, 3 in l.id, apart from their database ids.
    fb::Query q(tr, QStringLiteral("select * from Oper where ORDER_ID = :o and not ((DTSINS like '453%') or "
                                   "(DTSINS like '451%') or (KTSINS like '451%') or (KTSINS like '453%')) "
                                   "order by ID"));
    q.bind(QStringLiteral("o"), d.orderId).exec();
    while (q.next()) {
        TReversalLine l;
        l.id = int(d.lines.size()) + 1;
        l.defContId = q.value(QStringLiteral("DEFKONT")).toInt();
        l.kindPartId = q.value(QStringLiteral("KTKINDPART")).toInt();
        l.codeAns = q.value(QStringLiteral("KTCODEANS")).toInt();
        l.partyId = q.value(QStringLiteral("KTPARTY_ID")).toInt();
        l.name = q.value(QStringLiteral("OSN")).toString();
        l.part = q.value(QStringLiteral("KTPART")).toString();
        l.measure = q.value(QStringLiteral("MEASURE")).toString();
        l.price = q.value(QStringLiteral("PRICE")).toDouble();
        l.amount = q.value(QStringLiteral("AMOUNT")).toDouble();
        l.value = q.value(QStringLiteral("NVALUE")).toDouble();
        l.ddsRate = q.value(QStringLiteral("DDS_RATE")).toDouble();
        // Only the VAT base is rounded here. Price and value are rounded when Prepare negates
        // them.
        l.ddsBase = Round2(q.value(QStringLiteral("DDS_BASE")).toDouble());
        // Every line of a desk document is paid into the same account.
        d.debitCode = q.value(QStringLiteral("DTCODEANS")).toInt();
        d.lines.push_back(l);
    }
    q.close();
    // The VAT account is kept only when exactly one such line exists. None or several leave
    // vatCode 0, and Prepare then refuses a taxable reversal.
    fb::Query vat(tr,
                  QStringLiteral("select KTCODEANS from Oper where ORDER_ID = :o and ((KTSINS like '453%') "
                                 "or (KTSINS like '451%'))"));
    vat.bind(QStringLiteral("o"), d.orderId).exec();
    int found = 0;
    while (vat.next()) {
        ++found;
        d.vatCode = vat.value(0).toInt();
    }
    vat.close();
    if (found != 1)
        d.vatCode = 0;
}

// Today's month of the financial year not closed (no row, or its column null or 0).
bool CurrentMonthOpen(fb::Transaction& tr) {
    // The column is chosen by today's month and the row by WorkYear, so the month checked is the
    // one the reversal is made in, not the document's.
    fb::Query& q = tr.prepared(
        QStringLiteral("select %1 from Mend where ny = :ny").arg(MonthColumn("M", sys::today().month())));
    q.bind(QStringLiteral("ny"), WorkYear).exec();
    const bool open = !q.next() || q.value(0).isNull() || q.value(0).toInt() == 0;
    q.close();
    return open;
}

// When no customer row is found, personFound is false and the fields keep their earlier values;
// Prepare then refuses with kChoosePerson.
void ReadPerson(fb::Transaction& tr, TReversedDocument& d) {
    fb::Query q(tr, QStringLiteral("select NAME, EGN, BULSTAT, VATN from Customers where CUST_ID = :id"));
    q.bind(QStringLiteral("id"), d.custId).exec();
    d.personFound = q.next();
    if (d.personFound) {
        d.custName = q.value(0).toString().trimmed();
        d.egn = q.value(1).toString().trimmed();
        d.bulstat = q.value(2).toString().trimmed();
        d.vatn = q.value(3).toString().trimmed();
    }
    q.close();
}

// The person of a number as the register of persons finds it; found when its first row names one.
void ReadPersonByEgn(fb::Transaction& tr, const QString& number, TReversedDocument& d) {
    // custId is reset to 0 before the lookup, so a number that finds nobody also drops the id read
    // from the document. No row, or a first row whose RCUST_ID is null, gives personFound false
    // and custId 0.
    fb::Query q(tr, QStringLiteral("select RCUST_ID, RNAME, REGN, RBULSTAT, RVATN, RNASMENAME, RADDR, RMOL "
                                   "from CUST_BY_EGN(:egn)"));
    q.bind(QStringLiteral("egn"), number).exec();
    d.personFound = q.next() && !q.value(0).isNull();
    d.custId = 0;
    if (d.personFound) {
        d.custId = q.value(0).toInt();
        d.custName = q.value(1).toString().trimmed();
        d.egn = q.value(2).toString().trimmed();
        d.bulstat = q.value(3).toString().trimmed();
        d.vatn = q.value(4).toString().trimmed();
        d.nasmeName = q.value(5).toString().trimmed();
        d.address = q.value(6).toString().trimmed();
        d.mol = q.value(7).toString().trimmed();
    }
    q.close();
}

// A missing order row counts as annulled and throws. The customer id is taken from the order only
// when none is set, and LoadInvoiceForReversal sets it from the invoice before calling this.
void ReadOrder(fb::Transaction& tr, TReversedDocument& d) {
    fb::Query q(tr, QStringLiteral("select * from Norders where ORDER_ID = :o"));
    q.bind(QStringLiteral("o"), d.orderId).exec();
    if (!q.next())
        throw RuleError(reversaltexts::kAnnulled);
    d.notes = q.value(QStringLiteral("NOTES")).toString();
    d.applyOsn = q.value(QStringLiteral("APPLYOSN")).toString();
    d.items = q.value(QStringLiteral("AMAUNT_ITEMS")).toDouble();
    d.vat = q.value(QStringLiteral("AMAUNT_DDS")).toDouble();
    d.total = q.value(QStringLiteral("AMAUNT_TOTAL")).toDouble();
    d.base = q.value(QStringLiteral("AMAUNT_DDS_BASE")).toDouble();
    d.rate = q.value(QStringLiteral("DDSRATE")).toDouble();
    d.defKont = q.value(QStringLiteral("DEFKONT")).toInt();
    d.articleId = q.value(QStringLiteral("ARTICLEID")).toInt();
    d.regType = q.value(QStringLiteral("REGTYPE")).toInt();
    d.regId = q.value(QStringLiteral("REGID")).toInt();
    d.pkoNum = q.value(QStringLiteral("PKO_NUM")).toString();
    // orderNumber is trimmed, while pkoNum keeps its spaces until claimedNumber trims it.
    d.orderNumber = q.value(QStringLiteral("INVOICE_NUM")).toString().trimmed();
    d.dateO = q.value(QStringLiteral("DATE_O")).toDate();
    if (d.custId == 0)
        d.custId = q.value(QStringLiteral("CUST_ID")).toInt();
    q.close();
}

}  // namespace

// ---------------------------------------------------------------- choosing the reversal

TReversalChoice ChooseReversal(bool valid, int viddocId, QDate invoiceDate, int workYear, QDate today) {
    using A = TReversalChoice::Action;
    // The checks run in order, so the first one that fails decides. Example with work year Y: an
    // invoice dated in Y-1 gets a credit note. One dated in Y, in today's month and year, is
    // annulled. One from an earlier month of Y gets a credit note.
    if (!valid)
        return {A::Refused, reversaltexts::kAnnulled};
    // Reversing a protocol would post the credit note's lines back while the credit note stays.
    if (viddocId == kViddocProtocol)
        return {A::Refused, reversaltexts::kProtocolNotReversible};
    if (!invoiceDate.isValid())
        return {A::Refused, reversaltexts::kBadDocumentDate};
    // Any year other than the work year, earlier or later, leads to a credit note.
    if (invoiceDate.year() != workYear)
        return {A::CreditNote, QString()};
    // The current calendar month: its year as well as its number.
    if (invoiceDate.year() == today.year() && invoiceDate.month() == today.month())
        return {A::Annul, QString()};
    return {A::CreditNote, QString()};
}

TReversalChoice ChoosePkoReversal(const QString& pkoNum, QDate dateO, int workYear) {
    using A = TReversalChoice::Action;
    // A '*' anywhere in the number marks an order already annulled; claim writes it as the
    // number's first character.
    if (pkoNum.contains(QLatin1Char('*')))
        return {A::Refused, reversaltexts::kAnnulled};
    if (!dateO.isValid())
        return {A::Refused, reversaltexts::kBadDocumentDate};
    // Orders of an earlier year are refused. Orders of the same year or a later one are annulled,
    // with no check on the month.
    if (dateO.year() < workYear)
        return {A::Refused, reversaltexts::kEarlierYear};
    return {A::AnnulCashOrder, QString()};
}

QString ReversalStatusLine(bool valid, const QString& oldInvNum, QDate oldInvDate, const QString& newInvNum,
                           QDate newInvDate) {
    // A valid document has no status line. For an invalid one, the line names the old document
    // when only the old number is set, or the new document when only the new number is set. Both
    // set or neither set gives an empty line.
    if (valid)
        return QString();
    const QString oldNum = oldInvNum.trimmed(), newNum = newInvNum.trimmed();
    if (newNum.isEmpty() && !oldNum.isEmpty())
        return QStringLiteral("Сторниран документ %1/%2").arg(oldNum, DateText(oldInvDate));
    if (!newNum.isEmpty() && oldNum.isEmpty())
        return QStringLiteral("Сторниран с документ %1/%2").arg(newNum, DateText(newInvDate));
    return QString();
}

// ---------------------------------------------------------------- the search

namespace {

void AddCriteria(TDocSearch& s, const TDocSearchCriteria& c, const char* number, const char* date,
                 const char* name) {
    // Each condition is ANDed onto the query with a named parameter, so the values are bound, not
    // written into the text. Only the column names come from the callers' literals.
    auto add = [&](const QString& condition, const QString& param, const fb::Value& v) {
        s.sql += QStringLiteral(" AND ") + condition;
        s.params.emplace_back(param, v);
    };
    if (!c.number.trimmed().isEmpty())
        add(QStringLiteral("(%1 = :pNum)").arg(QLatin1String(number)), QStringLiteral("pNum"),
            c.number.trimmed());
    if (c.date.isValid())
        add(QStringLiteral("(%1 = :pDate)").arg(QLatin1String(date)), QStringLiteral("pDate"), c.date);
    if (!c.dnom.trimmed().isEmpty())
        add(QStringLiteral("(DNOM = :pDnom)"), QStringLiteral("pDnom"), c.dnom.trimmed());
    if (!c.bulstat.trimmed().isEmpty())
        add(QStringLiteral("(BULSTAT = :pBul)"), QStringLiteral("pBul"), c.bulstat.trimmed());
    // The name is upper-cased and compared with upper() under the PXW_CYRL collation. It always
    // matches as a prefix, and anywhere in the name when anywhereInName is set: " ivan " becomes
    // "IVAN%", or "%IVAN%".
    const QString n = c.name.trimmed().toUpper();
    if (!n.isEmpty())
        add(QStringLiteral("(upper(%1 COLLATE PXW_CYRL) like :pName)").arg(QLatin1String(name)),
            QStringLiteral("pName"),
            (c.anywhereInName ? QStringLiteral("%") : QString()) + n + QStringLiteral("%"));
}

}  // namespace

TDocSearch BuildInvoiceSearch(const TDocSearchCriteria& c, int masterDeal) {
    TDocSearch s;
    // ID > 0 leaves rows with ids of 0 or less out of the search. Results come in date order, then
    // id order.
    s.sql = QStringLiteral("select * from Invoices where ID > 0 and MASTERDEAL = :pDeal");
    s.params.emplace_back(QStringLiteral("pDeal"), masterDeal);
    AddCriteria(s, c, "INVNUM", "INVDATE", "SUPPNAME");
    s.sql += QStringLiteral(" order by INVDATE, ID");
    return s;
}

TDocSearch BuildPkoSearch(const TDocSearchCriteria& c, int regType, int articleId) {
    TDocSearch s;
    // Only orders of TYPE_O 1 in the given register and article are listed, in order id order.
    s.sql = QStringLiteral(
        "select * from Norders where REGTYPE = :pRegType and ARTICLEID = :pArticle and TYPE_O = 1");
    s.params.emplace_back(QStringLiteral("pRegType"), regType);
    s.params.emplace_back(QStringLiteral("pArticle"), articleId);
    AddCriteria(s, c, "INVOICE_NUM", "DATE_O", "CUSTNAME");
    s.sql += QStringLiteral(" order by ORDER_ID");
    return s;
}

// ---------------------------------------------------------------- the families

TReversalFamily TReversalFamily::FeeInvoiceAnnulment() {
    // The base of all three families; the others copy it and change only their own fields.
    TReversalFamily f;
    f.kind = Kind::InvoiceAnnulment;
    f.posting = ledger::PostingProfile::DeskReversalTable();
    // The lines are repeated as they were, also a text-only line of nothing.
    f.posting.zeroArticles = true;
    return f;
}

TReversalFamily TReversalFamily::FeeCreditNote() {
    TReversalFamily f = FeeInvoiceAnnulment();
    f.kind = Kind::CreditNote;
    return f;
}

TReversalFamily TReversalFamily::FeeCashOrderAnnulment() {
    TReversalFamily f = FeeInvoiceAnnulment();
    f.kind = Kind::CashOrderAnnulment;
    // Cash order annulments take the reference letters P, and each of their articles takes
    // kindOper 1; Prepare reads both from the family.
    f.refLetters = QStringLiteral("P");
    f.typeO = 1;
    f.kindOper = 1;
    return f;
}

// ---------------------------------------------------------------- loading

TReversedDocument LoadInvoiceForReversal(fb::Transaction& tr, int invoiceRowId, int kind,
                                         ReversalPerson person) {
    // Throws kAnnulled when the invoice row is gone. The document is taxable only when both the
    // stored VAT amount and the rate are above 0. The order, lines and person are read after the
    // invoice, so the invoice's customer id takes precedence over the order's.
    TReversedDocument d;
    fb::Query q(tr, QStringLiteral("select * from Invoices where ID = :id"));
    q.bind(QStringLiteral("id"), invoiceRowId).exec();
    if (!q.next())
        throw RuleError(reversaltexts::kAnnulled);
    d.invoiceRowId = invoiceRowId;
    d.masterDeal = q.value(QStringLiteral("MASTERDEAL")).toInt();
    d.viddocId = q.value(QStringLiteral("VIDDOCID")).toInt();
    d.invNum = q.value(QStringLiteral("INVNUM")).toString();
    d.invDate = q.value(QStringLiteral("INVDATE")).toDate();
    d.valid = q.value(QStringLiteral("ISVALID")).toInt() == 1;
    d.kindPayment = q.value(QStringLiteral("KINDPAYMENT")).toInt();
    d.orderId = q.value(QStringLiteral("ORDER_ID")).toInt();
    d.custId = q.value(QStringLiteral("CUST_ID")).toInt();
    d.taxable = q.value(QStringLiteral("AMOUNT_DDS")).toDouble() > 0 &&
                q.value(QStringLiteral("DDSRATE")).toDouble() > 0;
    // For ByEgn the person is looked up by the EGN, or by DNOM when the EGN is empty.
    QString number = q.value(QStringLiteral("EGN")).toString().trimmed();
    if (number.isEmpty())
        number = q.value(QStringLiteral("DNOM")).toString().trimmed();
    q.close();
    d.kind = kind;
    ReadOrder(tr, d);
    ReadLines(tr, d);
    if (person == ReversalPerson::ByEgn)
        ReadPersonByEgn(tr, number, d);
    else
        ReadPerson(tr, d);
    // The kind is looked up by the kind argument, not by the row's VIDDOCID. With no Viddoc row,
    // kindName and kindDanCode stay empty.
    fb::Query k(tr, QStringLiteral("select NAME, DANCODE from Viddoc where ID = :id"));
    k.bind(QStringLiteral("id"), kind).exec();
    if (k.next()) {
        d.kindName = k.value(0).toString().trimmed();
        d.kindDanCode = k.value(1).toString().trimmed();
    }
    k.close();
    return d;
}

// valid follows the order's own '*' mark. Example: a taxable order stored with rate 20 and a
// configuredRate of 9 is reversed at 9, and a non-taxable order at 0.
TReversedDocument LoadCashOrderForReversal(fb::Transaction& tr, int orderId, double configuredRate) {
    TReversedDocument d;
    d.orderId = orderId;
    ReadOrder(tr, d);
    d.valid = !d.pkoNum.contains(QLatin1Char('*'));
    d.taxable = d.vat > 0 && d.rate > 0;
    // A taxable order is reversed at the installation's rate.
    d.rate = d.taxable ? configuredRate : 0;
    ReadLines(tr, d);
    ReadPerson(tr, d);
    return d;
}

// Every amount is rounded to two places first. Cash orders keep the order's taxability. Families
// with a taxableKind decide by the document kind and use the family's rate. Otherwise base and
// rate must both be non-zero: items 100, VAT 20, total 120, base 0 and rate 20 become base, rate
// and VAT 0 with total 100, not taxable.
TReversalAmounts ReversalAmounts(const TReversedDocument& d, const TReversalFamily& family) {
    TReversalAmounts a;
    a.items = Round2(d.items);
    a.vat = Round2(d.vat);
    a.total = Round2(d.total);
    a.rate = Round2(d.rate);
    if (family.kind == Kind::CashOrderAnnulment) {
        a.taxable = d.taxable;
        return a;
    }
    // In this path the base is not taken from the document, and VAT and total stay as the document
    // had them.
    if (family.taxableKind != 0) {
        a.taxable = d.viddocId == family.taxableKind;
        a.rate = a.taxable ? Round2(family.taxableRate) : 0;
        return a;
    }
    a.base = Round2(d.base);
    if (a.base == 0 || a.rate == 0) {
        a.base = a.rate = a.vat = 0;
        a.total = a.items;
    }
    a.taxable = a.vat > 0;
    return a;
}

// ---------------------------------------------------------------- the posting

TReversalPosting::TReversalPosting(TReversedDocument document, TReversalFamily family)
    : doc_(std::move(document)), family_(std::move(family)) {
    // The amounts are computed once, here. Payment kind, notes and basis are copied into public
    // fields, and Prepare and writeCreditNote read those fields in place of the document's.
    amounts_ = ReversalAmounts(doc_, family_);
    paymentKind = doc_.kindPayment;
    notes = doc_.notes;
    applyOsn = doc_.applyOsn;
}

// The number named in the message for a document reversed meanwhile. It is the invoice number; for
// a cash order it is the order number, or the trimmed PKO number when the order number is empty.
QString TReversalPosting::claimedNumber() const {
    if (family_.kind != Kind::CashOrderAnnulment)
        return doc_.invNum.trimmed();
    return doc_.orderNumber.isEmpty() ? doc_.pkoNum.trimmed() : doc_.orderNumber;
}

// The posting month follows the reversed document's own date, not documentDate.
int TReversalPosting::month() const {
    return family_.kind == Kind::CashOrderAnnulment ? doc_.dateO.month() : doc_.invDate.month();
}

void TReversalPosting::Prepare(fb::Transaction& tr) {
    using namespace reversaltexts;
    // Prepare only reads; nothing is marked until claim. The checks run in a fixed order, so the
    // first rule that fails is the one reported.
    if (!doc_.valid)
        throw RuleError(kAnnulled);
    if (family_.kind != Kind::CashOrderAnnulment && doc_.viddocId == kViddocProtocol)
        throw RuleError(kProtocolNotReversible);
    if (!doc_.personFound)
        throw RuleError(kChoosePerson);
    if (doc_.lines.empty())
        throw RuleError(kNoLines);
    // An invoice annulment is dated as the invoice. A credit note and a cash order annulment take
    // documentDate, which must be set before Prepare.
    const QDate date = family_.kind == Kind::InvoiceAnnulment ? doc_.invDate : documentDate;
    if (!date.isValid())
        throw RuleError(family_.kind == Kind::CashOrderAnnulment ? family_.badPkoDateText : kBadInvoiceDate);
    if (date < QDate(2000, 1, 1))
        throw RuleError(kDateBefore2000 + DateText(date));
    if (family_.kind == Kind::CashOrderAnnulment && !doc_.dateO.isValid())
        throw RuleError(family_.badPkoDateText);
    if (family_.kind != Kind::CashOrderAnnulment && !doc_.invDate.isValid())
        throw RuleError(kBadInvoiceDate);
    if (family_.currentMonthOpen && !CurrentMonthOpen(tr))
        throw RuleError(ledger::kClosedMonthText);

    ledger::ArticleSide debit;
    // A debit account that ReadAccount rejects becomes 0. The balance check is then skipped, and
    // kNoDebit stops the reversal below.
    debitCode_ = ReadAccount(tr, doc_.debitCode, debit) ? debit.codeAns : 0;
    debit.kindPartColumn = paymentKind;
    // After a press of this reversal whose answer was lost the balance may be the one that reversal
    // left: the posting finds out first, and checks the balance again under its lock.
    if (debitCode_ != 0 && !ledger::OutcomeUndecided(header.token)) {
        const QString refusal = ledger::CreditBalanceRefusal(tr, debitCode_, amounts_.total);
        if (!refusal.isEmpty())
            throw RuleError(refusal);
    }
    ledger::ArticleSide vat;
    // The VAT account is looked up only when the document has one. A taxable reversal without it
    // is refused.
    const bool vatFound = doc_.vatCode != 0 && ReadAccount(tr, doc_.vatCode, vat);
    vat.kindPartColumn = 0;
    if (debitCode_ == 0)
        throw RuleError(kNoDebit);
    if (amounts_.taxable && !vatFound)
        throw RuleError(kNoVatAccount);

    articles.clear();
    // Each line is credited with its signs turned: a line with value 30, amount 2 and price 15
    // becomes an article of -30, -2 and -15, and its rate and base are negated as well.
    for (const TReversalLine& l : doc_.lines) {
        ledger::ArticleSide credit;
        // A line whose account is gone stops the reversal: no line is posted without its account.
        if (!ReadAccount(tr, l.codeAns, credit))
            throw RuleError(kBadCreditAccount);
        credit.part = l.part;
        credit.writePartText = true;
        credit.kindPartColumn = 0;
        // The line names what it credited, as the reversed line did; a partida is taken back
        // from that partida.
        credit.partyId = l.partyId;
        if (family_.posting.partyBalances && l.partyId != 0)
            credit.kindPart = 1;
        ledger::Article a;
        a.dt = debit;
        a.kt = credit;
        a.value = -Round2(l.value);
        a.osn = l.name;
        a.kindOper = family_.kindOper;
        a.measure = l.measure;
        a.amount = -l.amount;
        a.price = -Round2(l.price);
        a.ddsRate = -l.ddsRate;
        a.ddsBase = -l.ddsBase;
        a.defKont = l.defContId;
        articles.push_back(a);
    }
    // A single VAT article carries the whole document's negated VAT on the same debit side.
    if (amounts_.taxable)
        articles.push_back(ledger::VatArticle(debit, vat, -amounts_.vat, kVatText, family_.kindOper));

    // The identity the caller gave the reversal stays with it.
    const QString token = header.token;
    // The header is rebuilt from a default, so nothing from an earlier Prepare of the same posting
    // remains.
    header = ledger::DocumentHeader();
    header.token = token;
    header.refLetters = family_.refLetters;
    header.refSource = ledger::DocumentHeader::RefSource::OrdersNum;
    header.typeO = family_.typeO;
    header.egn = doc_.egn;
    header.dnom = doc_.egn;
    header.bulstat = doc_.bulstat;
    // The customer name is cut to 40 characters here, and to 50 in the credit note's Invoices row.
    header.custName = doc_.custName.left(40);
    header.custId = doc_.custId;
    header.amountItems = -amounts_.items;
    header.amountDds = -amounts_.vat;
    header.amountTotal = -amounts_.total;
    header.taxRate = 0;
    header.ddsRate = amounts_.rate;
    header.kliId = 0;
    header.kindPaiment = paymentKind;
    header.defKont = doc_.defKont;
    // Register fields are copied only when the family keeps them. With regIdIsPerson, the customer
    // id takes the place of the order's register id.
    if (family_.keepRegister) {
        header.articleId = doc_.articleId;
        header.regType = doc_.regType;
        header.regId = family_.regIdIsPerson ? doc_.custId : doc_.regId;
    }
    switch (family_.kind) {
        case Kind::InvoiceAnnulment:
        case Kind::CreditNote: {
            const bool annul = family_.kind == Kind::InvoiceAnnulment;
            // An annulment keeps the invoice's date and number. A credit note gets documentDate
            // and an empty number, which Number fills in.
            header.dateO = annul ? doc_.invDate : documentDate;
            header.dateR = serverDate;
            header.invoiceNum = annul ? doc_.invNum : QString();
            // The basis is the annulment word, or the family's credit note prefix, followed by the
            // kind's name, cut to 80 characters.
            header.osn = ((annul ? QStringLiteral("Анулирана ") : family_.creditNoteBasisPrefix) +
                          doc_.kindName.trimmed())
                             .left(80);
            header.amountDdsBase = -amounts_.base;
            header.vatn = doc_.vatn;
            header.pkoNum = doc_.pkoNum;
            header.notes = notes.trimmed();
            header.applyOsn = applyOsn.trimmed();
            header.bankId = 0;
            header.viddocId = annul ? doc_.kind : kViddocCreditNote;
            break;
        }
        case Kind::CashOrderAnnulment:
            header.dateO = documentDate;
            header.dateR = documentDate;
            // Example: orderNumber "1234567890" gives invoiceNum "S123456789" and pkoNum
            // "*S12345678", both cut to 10 characters.
            header.invoiceNum = (QStringLiteral("S") + doc_.orderNumber).left(10);
            header.pkoNum = (QStringLiteral("*") + header.invoiceNum).left(10);
            header.osn =
                (family_.pkoBasisPrefix + doc_.orderNumber + QStringLiteral("/") + DateText(doc_.dateO))
                    .left(80);
            break;
    }
    // shapePosting runs last, so it sees the finished header and articles and may change them.
    if (family_.shapePosting)
        family_.shapePosting(doc_, header, articles);
}

void TReversalPosting::claim(fb::Transaction& tr) {
    // What decided the reversal is decided again in the posting's own transaction: another desk
    // may have reversed the document, or moved the balance, since it was read. The reversed row
    // is locked by its key alone and its state read under that lock: a desk that waited for
    // another desk's reversal is then told so, never handed the row as it was before its wait.
    // The mark itself is a checked update, so that of two desks only one ever writes it.
    const QString taken = reversaltexts::ReversedMeanwhile(claimedNumber());
    if (family_.kind == Kind::CashOrderAnnulment) {
        fb::Query& lock =
            tr.prepared(QStringLiteral("select PKO_NUM from Norders where ORDER_ID = :o with lock"));
        lock.bind(QStringLiteral("o"), doc_.orderId).exec();
        // An order row that is gone, or that already carries '*', counts as taken.
        const bool open = lock.next() && !lock.value(0).toString().contains(QLatin1Char('*'));
        lock.close();
        if (!open)
            throw RuleError(taken);
        // The mark puts '*' before the trimmed number, and coalesce lets an order without a number
        // be marked too. Any row count other than 1 means another desk's mark was written first.
        fb::Query& mark = tr.prepared(
            QStringLiteral("update Norders set PKO_NUM = '*' || trim(PKO_NUM) where ORDER_ID = :o and "
                           "coalesce(PKO_NUM, '') not containing '*'"));
        mark.bind(QStringLiteral("o"), doc_.orderId).exec();
        if (mark.rowsAffected() != 1)
            throw RuleError(taken);
    } else {
        fb::Query& lock =
            tr.prepared(QStringLiteral("select ISVALID, VIDDOCID from Invoices where ID = :id with lock"));
        lock.bind(QStringLiteral("id"), doc_.invoiceRowId).exec();
        // The invoice is open only while ISVALID is 1 and it is not a protocol, the same
        // conditions as in the update below.
        const bool open =
            lock.next() && lock.value(0).toInt() == 1 && lock.value(1).toInt() != kViddocProtocol;
        lock.close();
        if (!open)
            throw RuleError(taken);
        fb::Query& take = tr.prepared(QStringLiteral(
            "update Invoices set ISVALID = 0 where ID = :id and ISVALID = 1 and VIDDOCID <> :p"));
        take.bind(QStringLiteral("id"), doc_.invoiceRowId).bind(QStringLiteral("p"), kViddocProtocol).exec();
        if (take.rowsAffected() != 1)
            throw RuleError(taken);
    }
    // The month may have been closed between Prepare and this transaction, so it is checked again.
    if (family_.currentMonthOpen && !CurrentMonthOpen(tr))
        throw RuleError(ledger::kClosedMonthText);
    // The cash or bank account's balance is read under its row's lock too: two desks paying out of
    // one account never both pass on the balance from before the other's reversal.
    fb::Query& account = tr.prepared(QStringLiteral("select NSALDO from Ans where CODE = :c with lock"));
    account.bind(QStringLiteral("c"), debitCode_).exec();
    // The rows are only fetched, so that the lock is taken before the balance is read.
    // CreditBalanceRefusal reads the balance itself.
    while (account.next()) {
    }
    account.close();
    // Unlike the check in Prepare, this one runs even when the token's outcome is undecided.
    const QString refusal = ledger::CreditBalanceRefusal(tr, debitCode_, amounts_.total);
    if (!refusal.isEmpty())
        throw RuleError(refusal);
    // Each article's kt account is read again. An account removed since Prepare stops the posting
    // before anything is numbered.
    for (const ledger::Article& a : articles) {
        ledger::ArticleSide side;
        if (!ReadAccount(tr, a.kt.codeAns, side))
            throw RuleError(reversaltexts::kBadCreditAccount);
    }
}

// The poster calls this inside its transaction. claim runs first, so no number is drawn for a
// document another desk has taken.
void TReversalPosting::Number(ledger::Poster& poster, ledger::DocumentHeader& h) {
    claim(poster.transaction());
    switch (family_.kind) {
        case Kind::InvoiceAnnulment:
            // An annulment keeps the invoice's own number. A number shorter than 10 characters
            // once trimmed is refused.
            number = doc_.invNum;
            if (number.trimmed().size() < 10)
                throw RuleError(reversaltexts::kBadInvoiceNumber + number);
            break;
        case Kind::CreditNote: {
            // A credit note draws the next invoice number and refuses 0 or less. The number is
            // formatted with the configured form character and written into the header being
            // posted.
            const qint64 n = poster.numbers().invoiceNumber();
            if (n <= 0)
                throw RuleError(kBadInvoiceNumberText);
            number = FormatDocumentNumber(n, InstitutionConfig.rInvFormChar.trimmed());
            if (number.trimmed().size() < 10)
                throw RuleError(reversaltexts::kBadInvoiceNumber + number);
            h.invoiceNum = number;
            break;
        }
        case Kind::CashOrderAnnulment:
            // A cash order annulment reuses the number Prepare built.
            number = h.invoiceNum;
            break;
    }
}

void TReversalPosting::writeAnnulledInvoice(fb::Transaction& tr, const ledger::PostedDocument& doc) {
    // Either variant zeroes the row's amounts, marks it invalid and links it to the posted order
    // and its reference. With annulledRowTakesKind, the row also takes the chosen kind, its DAN
    // code and its name as the basis.
    if (family_.annulledRowTakesKind) {
        fb::Query q(tr, QStringLiteral("update Invoices set ORDER_ID = :o, VIDDOCID = :k, DANTYPE = :dan, "
                                       "REGNUM = :ref, DATE_R = :d, AMOUNT_ITEMS = 0, AMOUNT_DDS = 0, "
                                       "AMOUNT_TOTAL = 0, AMOUNT_DDS_BASE = 0, OSN = :osn, ISVALID = 0 "
                                       "where ID = :id"));
        q.bind(QStringLiteral("o"), doc.orderId)
            .bind(QStringLiteral("k"), doc_.kind)
            .bind(QStringLiteral("dan"), doc_.kindDanCode)
            .bind(QStringLiteral("ref"), doc.ref)
            .bind(QStringLiteral("d"), doc_.invDate)
            .bind(QStringLiteral("osn"), doc_.kindName)
            .bind(QStringLiteral("id"), doc_.invoiceRowId)
            .exec();
        return;
    }
    fb::Query q(tr, QStringLiteral("update Invoices set ORDER_ID = :o, REGNUM = :ref, DATE_R = :d, "
                                   "AMOUNT_ITEMS = 0, AMOUNT_DDS = 0, AMOUNT_TOTAL = 0, AMOUNT_DDS_BASE = 0, "
                                   "OSN = :osn, ISVALID = 0 where ID = :id"));
    q.bind(QStringLiteral("o"), doc.orderId)
        .bind(QStringLiteral("ref"), doc.ref)
        .bind(QStringLiteral("d"), doc_.invDate)
        .bind(QStringLiteral("osn"), QStringLiteral("Анулирана фактура"))
        .bind(QStringLiteral("id"), doc_.invoiceRowId)
        .exec();
}

void TReversalPosting::writeCreditNote(ledger::Poster& poster, const ledger::PostedDocument& doc) {
    fb::Transaction& tr = poster.transaction();
    const ledger::PostingContext& ctx = poster.context();
    const QDate date = documentDate;
    // The basis names the reversed invoice as number/date.
    const QString basis = QStringLiteral("КТ изв. към фак. ") + doc_.invNum.trimmed() + QStringLiteral("/") +
                          DateText(doc_.invDate);
    // The insert binds :EGN into both EGN and DNOM, and :SUPPID into both SUPPID and CUST_ID.
    // ISVALID, ISPAID and ISSENT are fixed at 1, 1 and 0.
    const QString insert = QStringLiteral(
        "insert into Invoices (ONR, ORDER_ID, NY, NM, MASTERDEAL, VIDDOCID, DANTYPE, INVNUM, INVDATE, "
        "DATE_R, "
        "REGNUM, EGN, DNOM, SUPPID, SUPPNAME, BULSTAT, VATN, CUST_ID, AMOUNT_ITEMS, AMOUNT_DDS, "
        "AMOUNT_TOTAL, "
        "DDSRATE, AMOUNT_DDS_BASE, OSN, DOCOSN, ISVALID, ISPAID, ISSENT, KINDPAYMENT, OLDINVNUM, OLDINVDATE, "
        "OLDINV_ID, NEWINVNUM, NEWINVDATE, NEWINV_ID) values (:ONR, :ORDER_ID, :NY, :NM, :MASTERDEAL, "
        ":VIDDOCID, :DANTYPE, :INVNUM, :INVDATE, :DATE_R, :REGNUM, :EGN, :EGN, :SUPPID, :SUPPNAME, :BULSTAT, "
        ":VATN, :SUPPID, :ITEMS, :DDS, :TOTAL, :RATE, :BASE, :OSN, :DOCOSN, 1, 1, 0, :KINDPAYMENT, :OLDNUM, "
        ":OLDDATE, :OLDID, :NEWNUM, :NEWDATE, :NEWID) returning ID");
    // sign is -1 for the credit note, which carries the reversal's negated amounts, and 1 for the
    // protocol; the rate is never signed. DATE_R is serverDate when that is valid, else the
    // document date. The new row's id comes back through the returning clause.
    auto row = [&](int viddoc, const QString& dan, const QString& num, double sign, const QString& osn,
                   const QString& docOsn, const fb::Value& newNum, const fb::Value& newDate, int newId) {
        fb::Query q(tr, insert);
        q.bind(QStringLiteral("ONR"), ctx.onr)
            .bind(QStringLiteral("ORDER_ID"), doc.orderId)
            .bind(QStringLiteral("NY"), ctx.workYear)
            .bind(QStringLiteral("NM"), doc.month)
            .bind(QStringLiteral("MASTERDEAL"), doc_.masterDeal)
            .bind(QStringLiteral("VIDDOCID"), viddoc)
            .bind(QStringLiteral("DANTYPE"), dan)
            .bind(QStringLiteral("INVNUM"), num)
            .bind(QStringLiteral("INVDATE"), date)
            .bind(QStringLiteral("DATE_R"), serverDate.isValid() ? serverDate : date)
            .bind(QStringLiteral("REGNUM"), doc.ref)
            .bind(QStringLiteral("EGN"), doc_.egn)
            .bind(QStringLiteral("SUPPID"), doc_.custId)
            .bind(QStringLiteral("SUPPNAME"), doc_.custName.left(50))
            .bind(QStringLiteral("BULSTAT"), doc_.bulstat)
            .bind(QStringLiteral("VATN"), doc_.vatn)
            .bind(QStringLiteral("ITEMS"), sign * amounts_.items)
            .bind(QStringLiteral("DDS"), sign * amounts_.vat)
            .bind(QStringLiteral("TOTAL"), sign * amounts_.total)
            .bind(QStringLiteral("RATE"), amounts_.rate)
            .bind(QStringLiteral("BASE"), sign * amounts_.base)
            .bind(QStringLiteral("OSN"), osn)
            .bind(QStringLiteral("DOCOSN"), docOsn)
            .bind(QStringLiteral("KINDPAYMENT"), paymentKind)
            .bind(QStringLiteral("OLDNUM"), doc_.invNum)
            .bind(QStringLiteral("OLDDATE"), doc_.invDate)
            .bind(QStringLiteral("OLDID"), doc_.invoiceRowId)
            .bind(QStringLiteral("NEWNUM"), newNum)
            .bind(QStringLiteral("NEWDATE"), newDate)
            .bind(QStringLiteral("NEWID"), newId)
            .exec();
        return q.value(0).toInt();
    };
    // The credit note, the link on its invoice and the protocol row go in with the posting, so an
    // invoice is never left valid beside a credit note that does not name it.
    creditNoteRowId =
        row(kViddocCreditNote, QStringLiteral("03"), number, -1, basis, basis, fb::Value(), fb::Value(), 0);
    // The reversed invoice is marked invalid and pointed at the credit note by number, date and
    // row id.
    fb::Query link(tr, QStringLiteral("update Invoices set ISVALID = 0, NEWINVNUM = :n, NEWINVDATE = :d, "
                                      "NEWINV_ID = :nid where ID = :id"));
    link.bind(QStringLiteral("n"), number)
        .bind(QStringLiteral("d"), date)
        .bind(QStringLiteral("nid"), creditNoteRowId)
        .bind(QStringLiteral("id"), doc_.invoiceRowId)
        .exec();
    // The protocol draws a second number from the same sequence after the credit note's, so each
    // credit note uses two invoice numbers.
    const qint64 p = poster.numbers().invoiceNumber();
    if (p <= 0)
        throw RuleError(kBadInvoiceNumberText);
    const QString protocolNumber = FormatDocumentNumber(p, InstitutionConfig.rInvFormChar.trimmed());
    if (protocolNumber.trimmed().size() < 10)
        throw RuleError(reversaltexts::kBadInvoiceNumber + protocolNumber);
    // The protocol row names the credit note as its new document. It uses the header's basis and
    // has no document basis.
    protocolRowId = row(kViddocProtocol, QStringLiteral("09"), protocolNumber, 1, header.osn, QString(),
                        number, date, creditNoteRowId);
}

void TReversalPosting::AfterArticles(ledger::Poster& poster, const ledger::PostedDocument& doc) {
    switch (family_.kind) {
        case Kind::InvoiceAnnulment:
            writeAnnulledInvoice(poster.transaction(), doc);
            break;
        case Kind::CreditNote:
            writeCreditNote(poster, doc);
            break;
        case Kind::CashOrderAnnulment:
            break;  // marked when claimed
    }
    // ownWrites may add rows of its own and return notices, which PostReversalInteractive shows
    // once the posting succeeds. Without ownWrites the notices are emptied.
    notices = family_.ownWrites ? family_.ownWrites(poster, *this, doc) : QStringList();
}

ledger::PostedDocument TReversalPosting::Post(ledger::Poster& poster) {
    // The same header, articles, month and callbacks as the interactive path, but without a
    // dialogue.
    return poster.postDocument(
        header, articles, month(), family_.posting,
        [this](ledger::Poster& p, ledger::DocumentHeader& h) { Number(p, h); },
        [this](ledger::Poster& p, const ledger::PostedDocument& d) { AfterArticles(p, d); });
}

std::optional<ledger::PostedDocument> PostReversalInteractive(TReversalPosting& posting) {
    // cashOrder chooses the confirmation and success texts.
    const bool cashOrder = posting.family().kind == Kind::CashOrderAnnulment;
    ledger::PostingDialogue dialogue;
    dialogue.progress = ledger::PostingDialogue::Progress::Gauge;
    dialogue.failureText = posting.family().failureText;
    dialogue.refusalsAlone = true;
    dialogue.confirmText = cashOrder ? posting.family().pkoConfirmText : reversaltexts::kConfirmAnnul;
    dialogue.joined = posting.family().joined;
    if (!posting.family().unreachableText.isEmpty()) {
        // A %1 in the unreachable text is replaced by the connection's database parameter. A text
        // without %1 is shown as it is.
        dialogue.unreachableText = [text = posting.family().unreachableText](const fb::Database& db) {
            return text.contains(QStringLiteral("%1")) ? text.arg(db.params().database) : text;
        };
    }
    dialogue.successText = [&posting, cashOrder](const ledger::PostedDocument& doc,
                                                 const ledger::DocumentHeader& h) {
        // A reversal found by its token was numbered by the press that wrote it: its number is the
        // one it was stored with.
        if (posting.number.isEmpty())
            posting.number = h.invoiceNum.trimmed();
        // The family's own posted text takes precedence; otherwise the cash order pattern or the
        // general one is used. The pattern is filled with reference/date, month and number.
        const QString& pattern = !posting.family().postedText.isEmpty() ? posting.family().postedText
                                 : cashOrder                            ? reversaltexts::kPkoPosted
                                                                        : reversaltexts::kPosted;
        return pattern.arg(QString::number(doc.refNum) + QStringLiteral("/") + DateText(h.dateO),
                           QString::number(doc.month), posting.number);
    };
    // Notices are cleared first, so only those of this press are shown. After a failed press they
    // are cleared again.
    posting.notices.clear();
    std::optional<ledger::PostedDocument> posted = ledger::PostDocumentInteractive(
        posting.header, posting.articles, posting.month(), posting.family().posting, dialogue,
        [&posting](ledger::Poster& p, ledger::DocumentHeader& h) { posting.Number(p, h); },
        [&posting](ledger::Poster& p, const ledger::PostedDocument& d) { posting.AfterArticles(p, d); });
    if (posted && !posting.notices.isEmpty())
        ShowWarning(posting.notices.join(QLatin1Char('\n')));
    else if (!posted)
        posting.notices.clear();
    return posted;
}
