/*
 * Decides how an invoice row in INVPRO may be taken back, and carries out that choice: removal,
 * annulment of the row in place, a credit-note row, or a posted reversal document. The reads go
 * through TInvoiceRecord from ReadInvoice, and RemovalRefusal and ChooseAnnulment judge that
 * snapshot. Every writing path then locks the row again with LockInvoice in its own transaction
 * and decides on what it finds under the lock. TInvoicePosting is used in the order Prepare,
 * Refusal, then Post. Prepare builds the articles and header from the invoice, the lines of its
 * source order and the owner's accounts. Post hands claim and writeRows to the poster and reads
 * today, month and documentDate from the object's own members.
 */
#include "rent/invoice/invproreversal.h"

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/numbering.h"
#include "ledger/documentsource.h"
#include "ledger/postingtoken.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "rent/invoice/invprocert.h"

namespace invprorev {

namespace {

// The VIDDOCID an annulled row is set to. A source row must carry it for its credit-note row to
// get the credit-note kind and DANTYPE 03.
constexpr int kViddocInvoiceKind = 20;

// Two-digit day and month and a four-digit year, joined by dots. An invalid date (a null INVDATE)
// gives an empty string.
QString DateText(QDate d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// The columns a credit-note or protocol row takes over from its invoice as they are.
const QStringList kCopied = {
    QStringLiteral("MASTERDEAL"),   QStringLiteral("DNOM"),        QStringLiteral("BULSTAT"),
    QStringLiteral("CUSTNAME"),     QStringLiteral("CUST_ID"),     QStringLiteral("OSN"),
    QStringLiteral("DOGRENT_ID"),   QStringLiteral("N_DOG"),       QStringLiteral("DATE_OK"),
    QStringLiteral("CODENAEM"),     QStringLiteral("ONR"),         QStringLiteral("EGN"),
    QStringLiteral("ISSENT"),       QStringLiteral("KINDPAYMENT"), QStringLiteral("ORDER_ID_M"),
    QStringLiteral("ISPAID"),       QStringLiteral("VATN"),        QStringLiteral("DDSRATE"),
    QStringLiteral("BANK_ID"),      QStringLiteral("APPLYOSN"),    QStringLiteral("NOMEND"),
    QStringLiteral("CREATEBYHAND"), QStringLiteral("ISLIXINV")};
// The money columns. DerivedRow multiplies each by its sign, so a credit note carries the
// invoice's amounts negated, while writeRows sets them back to the invoice's positive values on
// the protocol row.
const QStringList kAmounts = {QStringLiteral("AMAUNT_ITEMS"), QStringLiteral("AMAUNT_DDS"),
                              QStringLiteral("AMAUNT_TOTAL"), QStringLiteral("AMOUNT_DDS_BASE")};

using Row = std::map<QString, fb::Value>;

// A new InvPro row of these columns (names written in this file only); its id.
int InsertRow(fb::Transaction& tr, const Row& row) {
    // Each column becomes a parameter of the same name. For example, {ISVALID, NY} gives "insert
    // into INVPRO (ISVALID, NY) values (:ISVALID, :NY)". std::map walks in key order, so both
    // loops list the columns in the same order.
    QStringList columns, params;
    for (const auto& [column, value] : row) {
        columns << column;
        params << QStringLiteral(":") + column;
    }
    fb::Query q(tr, QStringLiteral("insert into INVPRO (%1) values (%2) returning ID")
                        .arg(columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
    for (const auto& [column, value] : row) q.bind(column, value);
    q.exec();
    // The ID comes from the returning clause of the insert.
    return q.value(0).toInt();
}

// The invoice's columns for a row that offsets it (sign -1) or stands for it (sign 1).
Row DerivedRow(const TInvoiceRecord& inv, double sign) {
    Row row;
    // A column the record lacks comes in as a null value, because value() returns an empty
    // fb::Value for unknown names.
    for (const QString& c : kCopied) row[c] = inv.value(c);
    // With sign -1, an invoice totalling 100.00 gives -100.00 in AMAUNT_TOTAL.
    for (const QString& c : kAmounts) row[c] = sign * inv.Num(c);
    return row;
}

QString NextInvoiceNumber(fb::Transaction& tr) {
    // Each call draws a fresh number, so the credit note and the protocol in writeRows get two
    // different numbers.
    NumberSource numbers(tr);
    const QString number =
        FormatDocumentNumber(numbers.invoiceNumber(), InstitutionConfig.rInvFormChar.trimmed());
    // A blank number throws, so no row is ever inserted without a number and the caller's
    // transaction work stops there.
    if (number.trimmed().isEmpty())
        throw RuleError(kBadInvoiceNumberText);
    return number;
}

// What decides whether an invoice may still be taken back, read under its row's lock.
struct TLockedState {
    // A null ORDER_ID_P reads as 0 and a null INVNUM as an empty number.
    int isPaid = 0, isValid = 0, orderIdP = 0, byHand = 0;
    QString number;
};

// Locks the invoice by its key alone and reads its state under that lock, in the write
// transaction: a desk that waited here for another desk's commit reads what that desk left.
// Nothing when the row is gone.
std::optional<TLockedState> LockInvoice(fb::Transaction& tr, int id) {
    // The row lock lasts until the transaction ends. A second desk running the same select on this
    // ID waits for it or fails, and afterwards reads the committed state.
    fb::Query q(tr, QStringLiteral("select ISPAID, ISVALID, ORDER_ID_P, CREATEBYHAND, INVNUM from INVPRO "
                                   "where ID = :id with lock"));
    q.bind(QStringLiteral("id"), id).exec();
    if (!q.next())
        return std::nullopt;
    TLockedState s;
    s.isPaid = q.value(0).toInt();
    s.isValid = q.value(1).toInt();
    s.orderIdP = q.value(2).isNull() ? 0 : q.value(2).toInt();
    s.byHand = q.value(3).toInt();
    s.number = q.value(4).isNull() ? QString() : q.value(4).toString().trimmed();
    q.close();
    return s;
}

// Claims a valid invoice for its annulment: refuses one another desk has removed or annulled
// meanwhile, and with `refusePaid` one that is paid now, then makes it invalid by a checked
// statement.
void ClaimForAnnulment(fb::Transaction& tr, int id, bool refusePaid) {
    // All three refusals come before any write, so a refused claim leaves the row untouched.
    const std::optional<TLockedState> s = LockInvoice(tr, id);
    if (!s)
        throw RuleError(invpro::kGone);
    // The window chose the annulment for a valid invoice: another desk has annulled or credited it.
    if (s->isValid != 1)
        throw RuleError(reversaltexts::ReversedMeanwhile(s->number));
    // A paid invoice voided while its payment stays booked would leave the books disagreeing
    // with the register of invoices.
    if (refusePaid && s->isPaid >= 1)
        throw RuleError(kPaidElsewhere.arg(s->number));
    // The where clause repeats the checks made under the lock. :paidToo is 1 when paid rows are
    // allowed, which removes the ISPAID condition.
    fb::Query q(tr, QStringLiteral("update INVPRO set ISVALID = 0 where ID = :id and ISVALID = 1 and "
                                   "(ISPAID < 1 or :paidToo = 1)"));
    // The flag is inverted. With refusePaid true, :paidToo is 0, so only a row with ISPAID below 1
    // is made invalid.
    q.bind(QStringLiteral("id"), id).bind(QStringLiteral("paidToo"), refusePaid ? 0 : 1).exec();
    // No row changed means the row no longer met the conditions at the update, and the user gets
    // the paid-elsewhere text.
    if (q.rowsAffected() != 1)
        throw RuleError(kPaidElsewhere.arg(s->number));
}

// An account by its code: how many rows came back, the side filled from the last one.
int ReadAccount(fb::Transaction& tr, int code, ledger::ArticleSide& side) {
    // Callers treat a count other than 1 as the account being missing from Ans.
    fb::Query& q = tr.prepared(QStringLiteral("select CODE, SINS, ANS, SUBANS from Ans where CODE = :c"));
    q.bind(QStringLiteral("c"), code).exec();
    // With several matching rows, side keeps the values of the last one read.
    int found = 0;
    while (q.next()) {
        ++found;
        side.codeAns = q.value(0).toInt();
        side.sins = q.value(1).isNull() ? QString() : q.value(1).toString().trimmed();
        side.ans = q.value(2).isNull() ? QString() : q.value(2).toString().trimmed();
        side.subAns = q.value(3).isNull() ? QString() : q.value(3).toString().trimmed();
    }
    q.close();
    return found;
}

// What the source order of an invoice wrote to Oper: the accounts of its first non-VAT line and
// those of its VAT lines.
struct SourceLines {
    int firstDebit = 0, firstCredit = 0;  // of the first line other than VAT
    bool hasLine = false;
    int vatLines = 0;
    int vatCredit = 0, vatDebit = 0;  // of the last VAT line
};

SourceLines ReadSourceLines(fb::Transaction& tr, int orderId) {
    SourceLines s;
    // A line with 451 or 453 on either side counts as VAT and is skipped here. Ordering by ID
    // makes "first" the line with the lowest ID.
    fb::Query q(tr, QStringLiteral("select DTCODEANS, KTCODEANS from Oper where ORDER_ID = :o and not "
                                   "((DTSINS like '453%') or (DTSINS like '451%') or (KTSINS like '451%') or "
                                   "(KTSINS like '453%')) order by ID"));
    q.bind(QStringLiteral("o"), orderId).exec();
    if (q.next()) {
        s.hasLine = true;
        s.firstDebit = q.value(0).toInt();
        s.firstCredit = q.value(1).toInt();
    }
    q.close();
    // Only the credit side is tested here. A line with 451 or 453 on its debit side alone is
    // therefore in neither query.
    fb::Query v(tr, QStringLiteral("select DTCODEANS, KTCODEANS from Oper where ORDER_ID = :o and "
                                   "((KTSINS like '453%') or (KTSINS like '451%'))"));
    v.bind(QStringLiteral("o"), orderId).exec();
    // With more than one VAT line the last one read wins here, but Prepare then treats the VAT as
    // missing, because it requires vatLines to be exactly 1.
    while (v.next()) {
        ++s.vatLines;
        s.vatDebit = v.value(0).toInt();
        s.vatCredit = v.value(1).toInt();
    }
    v.close();
    return s;
}

}  // namespace

// ---------------------------------------------------------------- the record

fb::Value TInvoiceRecord::value(const QString& column) const {
    // An absent column gives a null value, which Text and Date turn into an empty string and an
    // invalid date.
    const auto it = values.find(column);
    return it == values.end() ? fb::Value() : it->second;
}

QString TInvoiceRecord::Text(const QString& column) const {
    const fb::Value v = value(column);
    return v.isNull() ? QString() : v.toString();
}

QDate TInvoiceRecord::Date(const QString& column) const {
    const fb::Value v = value(column);
    return v.isNull() ? QDate() : v.toDate();
}

// Either flag being non-zero makes the invoice its own document. ChooseAnnulment then reverses it
// by a posting instead of changing rows alone.
bool TInvoiceRecord::ownDocument() const {
    return Int(QStringLiteral("NOMEND")) != 0 || Int(QStringLiteral("CREATEBYHAND")) != 0;
}

std::optional<TInvoiceRecord> ReadInvoice(fb::Transaction& tr, int id) {
    fb::Query q(tr, QStringLiteral("select * from INVPRO where ID = :id"));
    q.bind(QStringLiteral("id"), id).exec();
    if (!q.next())
        return std::nullopt;
    TInvoiceRecord r;
    // Keys are upper-cased, so the upper-case names used throughout this file match whatever case
    // the query reports.
    for (int i = 0; i < q.columnCount(); ++i) r.values[q.columnName(i).toUpper()] = q.value(i);
    q.close();
    return r;
}

// ---------------------------------------------------------------- removal

QString RemovalRefusal(const TInvoiceRecord& r, const TEmplRights& rights) {
    // An empty result means removal is allowed. The checks run in order: rights, then paid, then
    // by hand. A paid invoice made by hand therefore reports the paid text.
    if (rights.CanDelete == 0)
        return kNoDeleteRights;
    if (r.Int(QStringLiteral("ISPAID")) >= 1)
        return kPaidNotRemovable;
    if (r.Int(QStringLiteral("CREATEBYHAND")) > 0)
        return kByHand;
    return QString();
}

// The record supplies only the ID and the choice of message. The decision rests on the state read
// under the lock.
void RemoveInvoice(fb::Transaction& tr, const TInvoiceRecord& read) {
    // Held to the commit, so a certification at another desk waits for the removal or fails;
    // decided by the state read under the lock.
    const std::optional<TLockedState> s = LockInvoice(tr, read.id());
    if (!s)
        throw RuleError(invpro::kGone);
    // Paid since it was read: another desk has just certified it.
    const QString paid =
        read.Int(QStringLiteral("ISPAID")) >= 1 ? kPaidNotRemovable : invpro::kPaidMeanwhile.arg(s->number);
    if (s->isPaid >= 1)
        throw RuleError(paid);
    if (s->byHand > 0)
        throw RuleError(kByHand);
    // ISPAID = 0 repeats the lock's check inside the delete itself. A row that does not match is
    // reported with the same paid text.
    fb::Query del(tr, QStringLiteral("delete from INVPRO where ID = :id and ISPAID = 0"));
    del.bind(QStringLiteral("id"), read.id()).exec();
    if (del.rowsAffected() != 1)
        throw RuleError(paid);
}

// ---------------------------------------------------------------- annulment

TAnnulChoice ChooseAnnulment(const TInvoiceRecord& r, const TEmplRights& rights, int workYear, QDate today,
                             bool refusePaid) {
    // The checks run in order: rights, validity, paid (only with refusePaid), then date. The first
    // failure is the reason returned.
    if (rights.CanModify == 0)
        return {TTreatment::Refused, kNoModifyRights};
    if (r.Int(QStringLiteral("ISVALID")) != 1)
        return {TTreatment::Refused, invpro::kAnnulled};
    if (refusePaid && r.Int(QStringLiteral("ISPAID")) >= 1)
        return {TTreatment::Refused, kPaidNotAnnullable};
    const QDate date = r.Date(QStringLiteral("INVDATE"));
    // A null or invalid INVDATE is refused with the same text as a date before 2007.
    if (!date.isValid() || date < QDate(2007, 1, 1))
        return {TTreatment::Refused, kBefore2007};
    const bool own = r.ownDocument();
    // The year of today is not compared: the working year stands for it.
    const bool current = date.year() == workYear && date.month() == today.month();
    if (current)
        return {own ? TTreatment::ReverseAccrual : TTreatment::AnnulRow, QString()};
    return {own ? TTreatment::CreditAccrual : TTreatment::CreditRow, QString()};
}

void AnnulInvoiceRow(fb::Transaction& tr, int id, bool refusePaid) {
    // The claim has already set ISVALID to 0. This update only zeroes the amounts and sets the
    // document kind.
    ClaimForAnnulment(tr, id, refusePaid);
    fb::Query q(tr, QStringLiteral("update INVPRO set AMAUNT_ITEMS = 0, AMAUNT_DDS = 0, AMAUNT_TOTAL = 0, "
                                   "VIDDOCID = :k, DANTYPE = '01' where ID = :id"));
    q.bind(QStringLiteral("k"), kViddocInvoiceKind).bind(QStringLiteral("id"), id).exec();
}

int AddCreditNoteRow(fb::Transaction& tr, int id, QDate today, QDate documentDate, bool refusePaid) {
    ClaimForAnnulment(tr, id, refusePaid);
    // The invoice is read again in the same transaction after the claim, so the copy reflects the
    // row as it stands under the lock.
    const std::optional<TInvoiceRecord> inv = ReadInvoice(tr, id);
    if (!inv)
        throw RuleError(invpro::kGone);
    const bool invoice = inv->Int(QStringLiteral("VIDDOCID")) == kViddocInvoiceKind;
    Row row = DerivedRow(*inv, -1);
    row[QStringLiteral("DOCOSN")] = inv->value(QStringLiteral("DOCOSN"));
    // Year and month come from today here, whereas the credit note in writeRows takes the working
    // year and the posting's month.
    row[QStringLiteral("NY")] = today.year();
    row[QStringLiteral("NM")] = today.month();
    row[QStringLiteral("INVNUM")] = NextInvoiceNumber(tr);
    row[QStringLiteral("INVDATE")] = documentDate;
    // A source that is not an invoice gives a credit row with VIDDOCID -1 and an empty DANTYPE.
    row[QStringLiteral("VIDDOCID")] = invoice ? kViddocCreditNote : -1;
    row[QStringLiteral("DANTYPE")] = invoice ? QStringLiteral("03") : QString();
    row[QStringLiteral("DATE_R")] = today;
    row[QStringLiteral("ISVALID")] = 0;
    return InsertRow(tr, row);
}

// ---------------------------------------------------------------- postings

TReversalFamily MonthlyInvoiceFamily() {
    // The reversal document's profile, reference letters, typeO and operation kind. Every
    // TInvoicePosting uses this family whatever its owner.
    TReversalFamily f;
    f.posting = ledger::PostingProfile::ContractDocument();
    f.refLetters = QStringLiteral("F");
    f.typeO = 5;
    f.kindOper = 5;
    return f;
}

TInvoiceOwner ContractOwner() {
    TInvoiceOwner o;
    // Nothing comes back when the view has no row for the contract. Prepare then keeps code 0,
    // empty partida text and partida 0.
    o.accounts = [](fb::Transaction& tr,
                    const TInvoiceRecord& inv) -> std::optional<invpro::TCreditAccounts> {
        fb::Query acc(tr, QStringLiteral("select RCODEANSR, RCODEANSL, RPR_INTERNALACC, RPL_INTERNALACC, "
                                         "RPARTIDR, RPARTIDL from ViewDogRentAcc(:id)"));
        acc.bind(QStringLiteral("id"), inv.Int(QStringLiteral("DOGRENT_ID"))).exec();
        if (!acc.next())
            return std::nullopt;
        invpro::TCreditAccounts a;
        a.codeR = acc.value(0).toInt();
        a.codeL = acc.value(1).toInt();
        a.partR = acc.value(2).isNull() ? QString() : acc.value(2).toString();
        a.partL = acc.value(3).isNull() ? QString() : acc.value(3).toString();
        a.partidR = acc.value(4).toInt();
        a.partidL = acc.value(5).toInt();
        return a;
    };
    // regId is always the contract ID. If the view has no row, the EGN, name and BULSTAT stay
    // empty and custId stays 0.
    o.payer = [](fb::Transaction& tr, const TInvoiceRecord& inv) {
        const int contract = inv.Int(QStringLiteral("DOGRENT_ID"));
        fb::Query cust(tr, QStringLiteral("select RCUSTEGN, RCUSTNAME, RCUSTBULSTAT, RCUST_ID from "
                                          "ViewDogRent_By_Id(:id)"));
        cust.bind(QStringLiteral("id"), contract).exec();
        invpro::TPayer p;
        p.regId = contract;
        if (cust.next()) {
            p.egn = cust.value(0).isNull() ? QString() : cust.value(0).toString().trimmed();
            p.name = cust.value(1).isNull() ? QString() : cust.value(1).toString();
            p.bulstat = cust.value(2).isNull() ? QString() : cust.value(2).toString().trimmed();
            p.custId = cust.value(3).toInt();
        }
        return p;
    };
    return o;
}

TInvoicePosting::TInvoicePosting(Kind kind, TInvoiceRecord invoice, TInvoiceOwner owner)
    : kind_(kind), inv_(std::move(invoice)), family_(MonthlyInvoiceFamily()), owner_(std::move(owner)) {}

void TInvoicePosting::Prepare(fb::Transaction& tr) {
    const bool storno = kind_ == Kind::Storno;
    // A storno takes back a payment, so an invoice not paid in this snapshot is refused before any
    // read.
    if (storno && inv_.Int(QStringLiteral("ISPAID")) < 1)
        throw RuleError(kNotPaid);
    // Any non-zero KINDPAYMENT becomes 1. The value feeds the debit side, the VAT debit and the
    // header.
    const int paymentKind = inv_.Int(QStringLiteral("KINDPAYMENT")) == 0 ? 0 : 1;
    const double items = Round2(inv_.Num(QStringLiteral("AMAUNT_ITEMS")));
    const double vat = Round2(inv_.Num(QStringLiteral("AMAUNT_DDS")));
    const double total = Round2(inv_.Num(QStringLiteral("AMAUNT_TOTAL")));
    const bool lix = inv_.Int(QStringLiteral("ISLIXINV")) == 1;
    // An invoice whose rounded VAT is 0.01 or less gets no VAT article and a header VAT rate of 0.
    taxable_ = vat > 0.01;
    // A storno reverses the payment order (ORDER_ID_P), and every other kind reverses the accrual
    // order (ORDER_ID_M). claim later checks that ORDER_ID_P still equals this value.
    sourceOrder_ = inv_.Int(storno ? QStringLiteral("ORDER_ID_P") : QStringLiteral("ORDER_ID_M"));
    const SourceLines lines = ReadSourceLines(tr, sourceOrder_);

    ledger::ArticleSide debit;
    debitFound_ = false;
    // The debit counts as found only when the source has a non-VAT line and its account appears
    // exactly once. A found account with a code below 1 throws instead of being refused.
    if (lines.hasLine && ReadAccount(tr, lines.firstDebit, debit) == 1) {
        if (debit.codeAns < 1)
            throw RuleError(kDebitInit);
        debitFound_ = true;
    }
    debit.kindPartColumn = paymentKind;
    ledger::ArticleSide vatAccount, vatDebit;
    // VAT is usable only when the source has exactly one VAT line, and its credit account then has
    // to resolve.
    vatLine_ = lines.vatLines == 1;
    vatFound_ = vatLine_ && ReadAccount(tr, lines.vatCredit, vatAccount) == 1;
    vatAccount.kindPartColumn = 0;

    // The owner's accounts and partidas as they stand now.
    int contractCode = 0, partida = 0;
    QString partText;
    if (const std::optional<invpro::TCreditAccounts> acc = owner_.accounts(tr, inv_)) {
        // ISLIXINV = 1 selects the L set of accounts and partida; any other value selects the R
        // set.
        contractCode = lix ? acc->codeL : acc->codeR;
        partText = lix ? acc->partL : acc->partR;
        partida = lix ? acc->partidL : acc->partidR;
    }
    ledger::Article a;
    // The value negates the raw AMAUNT_ITEMS, while the price negates the rounded one.
    a.value = -inv_.Num(QStringLiteral("AMAUNT_ITEMS"));
    a.osn = inv_.Text(QStringLiteral("OSN")).trimmed();
    a.kindOper = family_.kindOper;
    a.measure = QStringLiteral("бр.");
    a.amount = 1.0;
    a.price = -items;
    a.ddsRate = -inv_.Num(QStringLiteral("DDSRATE"));
    a.ddsBase = -inv_.Num(QStringLiteral("AMOUNT_DDS_BASE"));
    ledger::ArticleSide credit;
    // The reversal keeps the debit and credit sides in the same order as the original and negates
    // the amounts. For a storno, the credit side is the contract account, carrying the partida it
    // was paid to.
    if (storno) {
        // The payment is taken back from the partida it credited.
        creditCode_ = contractCode;
        creditFound_ = ReadAccount(tr, creditCode_, credit) == 1;
        credit.part = partText;
        credit.writePartText = true;
        credit.partyId = partida;
        credit.kindPart = partida != 0 ? 1 : 0;
        credit.kindPartColumn = 0;
        a.dt = debit;
        a.kt = credit;
    } else {
        // The accrual is taken back from the partida it debited.
        creditCode_ = lines.firstCredit;
        creditFound_ = lines.hasLine && ReadAccount(tr, creditCode_, credit) == 1;
        credit.kindPartColumn = 0;
        a.dt = debit;
        a.dt.part = partText;
        a.dt.writePartText = true;
        a.dt.partyId = partida;
        a.dt.kindPart = partida != 0 ? 1 : 0;
        a.kt = credit;
        // The VAT debit account is read only on this path. If it does not resolve, vatFound_ is
        // cleared, which makes Refusal return kBadCredit.
        if (vatFound_ && ReadAccount(tr, lines.vatDebit, vatDebit) != 1)
            vatFound_ = false;
        vatDebit.kindPartColumn = paymentKind;
    }
    articles.clear();
    articles.push_back(a);
    if (taxable_) {
        // A storno builds its VAT article with ledger::VatArticle, using the payment's debit side.
        // An accrual builds one by hand from the VAT line's own debit and credit accounts.
        if (storno) {
            articles.push_back(ledger::VatArticle(debit, vatAccount, -vat));
        } else {
            ledger::Article v;
            v.dt = vatDebit;
            v.kt = vatAccount;
            v.value = -vat;
            v.osn = QStringLiteral("Начислен ДДС на прод.");
            v.kindOper = family_.kindOper;
            v.measure = QString();
            v.amount = 1.0;
            v.price = -vat;
            v.ddsRate = 0.0;
            v.ddsBase = 0.0;
            articles.push_back(v);
        }
    }

    const invpro::TPayer payer = owner_.payer(tr, inv_);
    header = ledger::DocumentHeader();
    header.egn = payer.egn;
    // The customer name is cut to 40 characters and the basis text to 80 characters.
    header.custName = payer.name.left(40);
    header.bulstat = payer.bulstat;
    header.custId = payer.custId;
    const QString basis = (storno ? QStringLiteral("Сторнирана сума за документ %1/%2")
                                  : QStringLiteral("Анулиране на документ %1/%2"))
                              .arg(inv_.Text(QStringLiteral("INVNUM")).trimmed(),
                                   DateText(inv_.Date(QStringLiteral("INVDATE"))));
    header.dnom = header.egn;
    header.dateO = today;
    header.dateR = today;
    header.refLetters = family_.refLetters;
    header.refSource = ledger::DocumentHeader::RefSource::OrdersNum;
    header.typeO = family_.typeO;
    header.osn = basis.trimmed().left(80);
    header.amountItems = -items;
    header.amountDds = -vat;
    header.amountTotal = -total;
    header.taxRate = 0;
    // The header rate is the configured VAT rate, not the invoice's DDSRATE.
    header.ddsRate = taxable_ ? InstitutionConfig.RDDSRATE : 0;
    header.kliId = 0;
    header.kindPaiment = paymentKind;
    header.articleId = payer.articleId;
    header.regType = payer.regType;
    header.regId = payer.regId;
    header.pkoNum = QString();
    // Only a credit accrual lets the owner amend the header, and only when the owner supplies
    // creditNoteHeader.
    if (kind_ == Kind::CreditAccrual && owner_.creditNoteHeader)
        owner_.creditNoteHeader(tr, inv_, header);
}

// Empty means the document may be posted. Refusal reads flags that only Prepare sets, so it has to
// follow Prepare.
QString TInvoicePosting::Refusal() const {
    if (!debitFound_)
        return invpro::kNoDebit;
    if (taxable_ && !vatLine_)
        return invpro::kNoVat;
    // Nothing is posted against an account that is not in the chart.
    if (!creditFound_ || (taxable_ && !vatFound_))
        return invpro::kBadCredit;
    return QString();
}

QString TInvoicePosting::ConfirmText() const {
    return kind_ == Kind::Storno ? kConfirmStorno : kConfirmAnnul;
}

QString TInvoicePosting::FailureText() const {
    return kind_ == Kind::Storno ? kStornoFailed : kAnnulFailed;
}

QString TInvoicePosting::SuccessText(const ledger::PostedDocument& doc) const {
    const QString n = QString::number(doc.refNum);
    // The reference number fills the first and third placeholders (for example "17/" and the date,
    // then 17), and the posting month fills the second.
    return (kind_ == Kind::Storno ? kStornoDone : kAnnulDone)
        .arg(n + QStringLiteral("/") + DateText(today), QString::number(month), n);
}

// Runs in the poster's transaction through the hook Post passes. It re-checks under the lock what
// Prepare read without one.
void TInvoicePosting::claim(fb::Transaction& tr) {
    const int id = inv_.id();
    if (kind_ == Kind::Storno) {
        const std::optional<TLockedState> s = LockInvoice(tr, id);
        if (!s)
            throw RuleError(invpro::kGone);
        // The desk read it paid: unpaid now, its payment was taken back at another desk (only a
        // storno takes it back).
        if (s->isPaid < 1)
            throw RuleError(kStornoedElsewhere.arg(s->number));
        // Paid again, by a document other than the one whose share is taken back.
        if (s->orderIdP != sourceOrder_)
            throw RuleError(kPaidElsewhere.arg(s->number));
        // Unmarking the invoice as paid is tied to the same payment order that was checked, so a
        // payment made at another desk in between is never taken back here.
        fb::Query q(tr, QStringLiteral("update INVPRO set ISPAID = 0 where ID = :id and ISPAID >= 1 and "
                                       "ORDER_ID_P = :p"));
        q.bind(QStringLiteral("id"), id).bind(QStringLiteral("p"), sourceOrder_).exec();
        if (q.rowsAffected() != 1)
            throw RuleError(kStornoedElsewhere.arg(s->number));
    } else {
        // Chosen for an unpaid invoice: one paid at another desk since is refused.
        ClaimForAnnulment(tr, id, inv_.Int(QStringLiteral("ISPAID")) < 1);
    }
    // The accounts may have left the chart since they were read.
    for (const ledger::Article& a : articles) {
        ledger::ArticleSide side;
        if (ReadAccount(tr, a.dt.codeAns, side) != 1 || ReadAccount(tr, a.kt.codeAns, side) != 1)
            throw RuleError(invpro::kBadCredit);
    }
}

void TInvoicePosting::writeRows(ledger::Poster& poster, const ledger::PostedDocument& doc) {
    fb::Transaction& tr = poster.transaction();
    const int id = inv_.id();
    // The new order's INVOICE_NUM gets the reference number as text.
    fb::Query num(tr, QStringLiteral("update Norders set INVOICE_NUM = :n where ORDER_ID = :id"));
    num.bind(QStringLiteral("n"), QString::number(doc.refNum)).bind(QStringLiteral("id"), doc.orderId).exec();
    switch (kind_) {
        case Kind::Storno: {
            // ISPAID was already set to 0 in claim. The invoice now points at the storno order as
            // its payment document.
            fb::Query q(tr, QStringLiteral("update INVPRO set ORDER_ID_P = :p where ID = :id"));
            q.bind(QStringLiteral("p"), doc.orderId).bind(QStringLiteral("id"), id).exec();
            // The invoice's payment is given back (one payment may pay several invoices,
            // each taken back on its own).
            ledger::RecordDocumentSource(tr, doc.orderId, QStringLiteral("INVPRO"), id, -1);
            break;
        }
        // ISVALID was already set to 0 in claim. This step only zeroes the amounts and sets the
        // document kind.
        case Kind::ReverseAccrual: {
            fb::Query q(
                tr, QStringLiteral("update INVPRO set AMAUNT_ITEMS = 0, AMAUNT_DDS = 0, AMAUNT_TOTAL = 0, "
                                   "VIDDOCID = :k, DANTYPE = '01' where ID = :id"));
            q.bind(QStringLiteral("k"), kViddocInvoiceKind).bind(QStringLiteral("id"), id).exec();
            break;
        }
        case Kind::CreditAccrual: {
            // The credit note and its protocol go in with the reversal: an invoice is never left
            // annulled beside a credit note that no protocol links to it.
            const QString invNum = inv_.Text(QStringLiteral("INVNUM"));
            const QDate invDate = inv_.Date(QStringLiteral("INVDATE"));
            const QString about = invNum.trimmed() + QStringLiteral("/") + DateText(invDate);
            const QString creditNumber = NextInvoiceNumber(tr);
            // The credit note negates the invoice's amounts and is written invalid. The protocol
            // is valid, carries the positive amounts and links the old invoice to the credit note
            // by number, date and ID.
            Row note = DerivedRow(inv_, -1);
            note[QStringLiteral("NY")] = poster.context().workYear;
            note[QStringLiteral("NM")] = month;
            note[QStringLiteral("INVNUM")] = creditNumber;
            note[QStringLiteral("INVDATE")] = documentDate;
            note[QStringLiteral("VIDDOCID")] = kViddocCreditNote;
            note[QStringLiteral("DANTYPE")] = QStringLiteral("03");
            note[QStringLiteral("DATE_R")] = today;
            note[QStringLiteral("ISVALID")] = 0;
            note[QStringLiteral("DOCOSN")] = QStringLiteral("КТ известие към ") + about;
            // The protocol is copied before the tax fields are added, so only the credit note gets
            // ISFREETAX and VIDTAX.
            Row protocol = note;
            if (owner_.freeTax) {
                note[QStringLiteral("ISFREETAX")] = 1;
                note[QStringLiteral("VIDTAX")] = inv_.value(QStringLiteral("VIDTAX"));
            }
            creditNoteRowId = InsertRow(tr, note);
            for (const QString& c : kAmounts) protocol[c] = inv_.Num(c);
            protocol[QStringLiteral("INVNUM")] = NextInvoiceNumber(tr);
            protocol[QStringLiteral("VIDDOCID")] = kViddocProtocol;
            protocol[QStringLiteral("DANTYPE")] = QStringLiteral("09");
            protocol[QStringLiteral("ISVALID")] = 1;
            protocol[QStringLiteral("DOCOSN")] = QStringLiteral("Протокол към ") + about;
            protocol[QStringLiteral("OLDINVNUM")] = invNum;
            protocol[QStringLiteral("OLDINVDATE")] = fb::Value::date(invDate);
            protocol[QStringLiteral("OLDINV_ID")] = id;
            protocol[QStringLiteral("NEWINVNUM")] = creditNumber;
            protocol[QStringLiteral("NEWINVDATE")] = documentDate;
            protocol[QStringLiteral("NEWINV_ID")] = creditNoteRowId;
            protocolRowId = InsertRow(tr, protocol);
            break;
        }
    }
}

// A document already stored under this token is returned as it is, without claim or writeRows, so
// a repeated press never posts twice.
ledger::PostedDocument TInvoicePosting::Post(ledger::Poster& poster) {
    // Reversed by an earlier attempt whose answer did not come back.
    if (!header.token.isEmpty())
        if (std::optional<ledger::StoredDocument> stored =
                ledger::FindPostedByToken(poster.transaction(), header.token))
            return stored->doc;
    // A copy is passed, so header stays as Prepare left it for any later attempt.
    ledger::DocumentHeader h = header;
    return poster.postDocument(
        h, articles, month, family_.posting,
        [this](ledger::Poster& p, ledger::DocumentHeader&) { claim(p.transaction()); },
        [this](ledger::Poster& p, const ledger::PostedDocument& d) { writeRows(p, d); });
}

}  // namespace invprorev
