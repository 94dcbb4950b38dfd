/*
 * Reads a contract's or a person's invoices into list rows, applies the tick and totals rules, and
 * posts one payment document that credits each ticked invoice and marks it paid. LoadList builds a
 * single select from a fixed owner condition plus the state and period filters. SumTickedInvoices
 * feeds both the window's totals and the document header. PostCertification reads the contract's
 * accounts and tenant and hands them to PostInvoicePayment, which other owners reach through their
 * own creditOf callback. Both return the stored document when the certification's token was
 * already posted, so a repeated press does not post twice.
 */
#include "rent/invoice/invprocert.h"

#include <map>

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "ledger/documentsource.h"
#include "ledger/postingtoken.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace invpro {

namespace {

// A null value becomes an empty string; any other value becomes its text with surrounding
// whitespace cut.
QString Trimmed(const fb::Value& v) {
    return v.isNull() ? QString() : v.toString().trimmed();
}

}  // namespace

namespace {

// `:id` is always bound to ownerId. `:vidtax` is bound only when vidTax >= 0, so an owner
// condition that names `:vidtax` needs a non-negative kind; the contract list passes -1 and its
// condition has no `:vidtax`.
std::vector<TInvProRow> LoadList(fb::Transaction& tr, const QString& owner, int ownerId, int vidTax,
                                 const TFilter& filter) {
    // `owner` is one of the two conditions written below, never typed text.
    QString sql = QStringLiteral(
                      "select i.ID, i.DOGRENT_ID, i.INVNUM, i.INVDATE, i.OSN, i.AMAUNT_ITEMS, i.AMAUNT_DDS, "
                      "i.AMAUNT_TOTAL, "
                      "i.DDSRATE, i.AMOUNT_DDS_BASE, i.ISLIXINV, i.ISPAID, i.ISVALID, i.VIDDOCID, i.CUST_ID, "
                      "i.BANK_ID, "
                      "v.NAME from InvPro i join Viddoc v on v.ID = i.VIDDOCID where ") +
                  owner;
    // TState::All adds no condition, so paid and unpaid rows both come back.
    if (filter.state == TState::Unpaid)
        sql += QStringLiteral(" and i.ISPAID = 0");
    else if (filter.state == TState::Paid)
        sql += QStringLiteral(" and i.ISPAID = 1");
    // The upper bound is exclusive and is bound one day after `to`, so invoices dated on `to`
    // itself are included: a period from the 1st to the 31st selects dates from the 1st up to, but
    // not including, the day after the 31st.
    if (filter.period)
        sql += QStringLiteral(" and i.INVDATE >= :dfrom and i.INVDATE < :dto");
    sql += QStringLiteral(" order by i.ID");
    fb::Query q(tr, sql);
    q.bind(QStringLiteral("id"), ownerId);
    if (vidTax >= 0)
        q.bind(QStringLiteral("vidtax"), vidTax);
    if (filter.period)
        q.bind(QStringLiteral("dfrom"), filter.from).bind(QStringLiteral("dto"), filter.to.addDays(1));
    q.exec();
    // Rows keep the default sel = false, so every list comes back unticked.
    std::vector<TInvProRow> rows;
    while (q.next()) {
        TInvProRow r;
        r.id = q.value(0).toInt();
        r.dogrentId = q.value(1).toInt();
        r.invNum = q.value(2).isNull() ? QString() : q.value(2).toString();
        r.invDate = q.value(3).toDate();
        r.osn = q.value(4).isNull() ? QString() : q.value(4).toString();
        r.items = q.value(5).toDouble();
        r.dds = q.value(6).toDouble();
        r.total = q.value(7).toDouble();
        r.ddsRate = q.value(8).toDouble();
        r.ddsBase = q.value(9).toDouble();
        r.isLixInv = q.value(10).toInt();
        r.isPaid = q.value(11).toInt();
        r.isValid = q.value(12).toInt();
        r.viddocId = q.value(13).toInt();
        r.custId = q.value(14).toInt();
        r.bankId = q.value(15).toInt();
        r.viddocName = Trimmed(q.value(16));
        rows.push_back(r);
    }
    return rows;
}

}  // namespace

// Only the contract's own invoices: those with ISFREETAX 0 and VIDTAX 0.
std::vector<TInvProRow> LoadCertificationList(fb::Transaction& tr, int contractId, const TFilter& filter) {
    return LoadList(tr, QStringLiteral("i.DOGRENT_ID = :id and i.ISFREETAX = 0 and i.VIDTAX = 0"), contractId,
                    -1, filter);
}

std::vector<TInvProRow> LoadObligationInvoiceList(fb::Transaction& tr, int custId, int vidTax,
                                                  const TFilter& filter) {
    // Invoices issued ahead for obligations: ISFREETAX 1, limited to the given kind.
    return LoadList(tr, QStringLiteral("i.CUST_ID = :id and i.ISFREETAX = 1 and i.VIDTAX = :vidtax"), custId,
                    vidTax, filter);
}

// Ticks depend only on ISPAID, so an annulled but unpaid invoice can be ticked; this check refuses
// the first ticked row whose ISVALID is not 1.
QString TickedRefusal(const std::vector<TInvProRow>& rows) {
    for (const TInvProRow& r : rows)
        if (r.sel && r.isValid != 1)
            return kAnnulled;
    return QString();
}

bool ToggleTick(TInvProRow& row) {
    // A paid row always ends unticked, whatever it was before; an unpaid row flips. For example,
    // isPaid 0 and sel false gives true, and isPaid 1 gives false.
    row.sel = row.isPaid == 0 && !row.sel;
    return row.sel;
}

TTotals SumTickedInvoices(const std::vector<TInvProRow>& rows) {
    TTotals t;
    for (const TInvProRow& r : rows) {
        if (!r.sel)
            continue;
        // Each running sum is rounded to two decimals after every addition, so floating error
        // cannot build up across many rows; 0.1 + 0.2 is kept as 0.30.
        t.items = Round2(t.items + r.items);
        t.dds = Round2(t.dds + r.dds);
        t.total = Round2(t.total + r.total);
    }
    return t;
}

QString CertificationBasis(const TInvProRow& current) {
    // The invoice number is trimmed and the invoice date is written as dd.MM.yyyy.
    return QStringLiteral("Платена сума по док. %1/%2 г.")
        .arg(current.invNum.trimmed(), current.invDate.toString(QStringLiteral("dd.MM.yyyy")));
}

bool Taxable(const TTotals& totals) {
    // Strictly above: a VAT total of exactly 0.01 counts as not taxable.
    return totals.dds > 0.01;
}

QString AccountsRefusal(const TDTRec& accounts, bool taxable) {
    // The debit account is checked first. The VAT account is required only when the totals are
    // taxable.
    if (accounts.DtCode == 0)
        return kNoDebit;
    if (taxable && accounts.DdsCode == 0)
        return kNoVat;
    return QString();
}

ledger::PostingProfile CertificationProfile() {
    return ledger::PostingProfile::ContractDocument();
}

namespace {

struct Account {
    QString sins, ans, subAns;
};

// Reads every matching row in order to count them. None, or more than one row for the code,
// refuses with kBadCredit; otherwise the single row's trimmed parts are kept. The prepared query
// belongs to the transaction, so it is closed before return to be reused.
Account ReadCreditAccount(fb::Transaction& tr, int code) {
    fb::Query& q = tr.prepared(QStringLiteral("select SINS, ANS, SUBANS from Ans where CODE = :code"));
    q.bind(QStringLiteral("code"), code).exec();
    int n = 0;
    Account a;
    while (q.next()) {
        if (++n == 1)
            a = Account{Trimmed(q.value(0)), Trimmed(q.value(1)), Trimmed(q.value(2))};
    }
    q.close();
    if (n != 1)
        throw RuleError(kBadCredit);
    return a;
}

}  // namespace

ledger::PostedDocument PostCertification(ledger::Poster& poster, const TCertification& c) {
    fb::Transaction& tr = poster.transaction();
    // Certified by an earlier press, or by an attempt whose answer did not come back.
    if (std::optional<ledger::StoredDocument> stored = ledger::FindPostedByToken(tr, c.token))
        return stored->doc;
    // The contract's accounts, partidas and tenant as they stand now.
    fb::Query acc(tr,
                  QStringLiteral("select RCODEANSR, RCODEANSL, RPR_INTERNALACC, RPL_INTERNALACC, RPARTIDR, "
                                 "RPARTIDL from ViewDogRentAcc(:id)"));
    acc.bind(QStringLiteral("id"), c.contractId).exec();
    // A contract with no account row refuses before anything is written.
    if (!acc.next())
        throw RuleError(kBadCredit);
    TCreditAccounts credit;
    credit.codeR = acc.value(0).toInt();
    credit.codeL = acc.value(1).toInt();
    // A null partida text becomes empty rather than the string form of null.
    credit.partR = acc.value(2).isNull() ? QString() : acc.value(2).toString();
    credit.partL = acc.value(3).isNull() ? QString() : acc.value(3).toString();
    credit.partidR = acc.value(4).toInt();
    credit.partidL = acc.value(5).toInt();
    acc.close();
    fb::Query cust(
        tr, QStringLiteral("select RCUST_ID, RCUSTEGN, RCUSTNAME, RCUSTBULSTAT from ViewDogRent_By_Id(:id)"));
    cust.bind(QStringLiteral("id"), c.contractId).exec();
    TPayer payer;
    payer.regId = c.contractId;
    // A contract without a tenant row still posts, with the payer's identity fields left empty and
    // custId 0; regId is always the contract.
    if (cust.next()) {
        payer.custId = cust.value(0).toInt();
        payer.egn = Trimmed(cust.value(1));
        payer.name = cust.value(2).isNull() ? QString() : cust.value(2).toString();
        payer.bulstat = Trimmed(cust.value(3));
    }
    cust.close();
    // Every ticked invoice of a contract gets the same accounts; the callback returns the copy
    // captured here.
    return PostInvoicePayment(poster, c, payer,
                              [credit](fb::Transaction&, const TInvProRow&) { return credit; });
}

ledger::PostedDocument PostInvoicePayment(ledger::Poster& poster, const TCertification& c,
                                          const TPayer& payer, const TCreditOf& creditOf) {
    fb::Transaction& tr = poster.transaction();
    // The token check is repeated here because PostInvoicePayment can be called directly, not only
    // through PostCertification.
    if (std::optional<ledger::StoredDocument> stored = ledger::FindPostedByToken(tr, c.token))
        return stored->doc;
    // The header adds up exactly the rows posted below: every row given, whatever its mark.
    std::vector<TInvProRow> posted = c.ticked;
    for (TInvProRow& row : posted) row.sel = true;
    const TTotals totals = SumTickedInvoices(posted);
    // Taxable decides both the header's VAT rate and whether a VAT article is added.
    const bool taxable = Taxable(totals);
    ledger::DocumentHeader h;
    h.dateO = c.documentDate;
    h.dateR = c.serverDate;
    h.refLetters = QStringLiteral("F");
    h.refSource = ledger::DocumentHeader::RefSource::OrdersNum;
    h.typeO = 5;
    h.egn = payer.egn;
    h.dnom = payer.egn;
    h.bulstat = payer.bulstat;
    // The payer's name is cut to its first 40 characters.
    h.custName = payer.name.left(40);
    h.custId = payer.custId;
    h.osn = c.accounts.Osn;
    h.amountItems = totals.items;
    h.amountDds = totals.dds;
    h.amountTotal = totals.total;
    h.taxRate = 0;
    h.ddsRate = taxable ? InstitutionConfig.RDDSRATE : 0;
    h.kliId = 0;
    h.kindPaiment = c.paymentKind;
    h.articleId = payer.articleId;
    h.regType = payer.regType;
    h.regId = payer.regId;
    h.pkoNum = QString();
    h.vatn = QString();
    h.notes = QString();
    h.applyOsn = QString();
    h.bankId = 0;
    // The VAT base of the header is the items total, without VAT.
    h.amountDdsBase = totals.items;
    h.viddocId = 0;
    h.token = c.token;

    ledger::ArticleSide debit;
    debit.codeAns = c.accounts.DtCode;
    debit.sins = c.accounts.DtSins;
    debit.ans = c.accounts.DtAns;
    debit.subAns = c.accounts.DtSubAns;
    debit.kindPartColumn = c.paymentKind;
    // Each distinct credit code is read once per posting. For example, three ticked rent invoices
    // and one interest invoice give two reads.
    std::map<int, Account> accounts;
    std::vector<ledger::Article> articles;
    for (const TInvProRow& row : c.ticked) {
        const bool lix = row.isLixInv == 1;
        const TCreditAccounts credit = creditOf(tr, row);
        // isLixInv 1 takes the interest side (L); any other value takes the receivable side (R).
        const int code = lix ? credit.codeL : credit.codeR;
        if (!accounts.count(code))
            accounts[code] = ReadCreditAccount(tr, code);
        const Account& k = accounts[code];
        ledger::Article a;
        a.dt = debit;
        a.kt.codeAns = code;
        a.kt.sins = k.sins;
        a.kt.ans = k.ans;
        a.kt.subAns = k.subAns;
        a.kt.part = lix ? credit.partL : credit.partR;
        a.kt.writePartText = true;
        a.kt.partyId = lix ? credit.partidL : credit.partidR;
        // Without a partida of the invoice's kind the account alone is raised.
        a.kt.kindPart = a.kt.partyId != 0 ? 1 : 0;
        a.kt.kindPartColumn = 0;
        // The article carries the invoice's amount without VAT; all VAT goes into the single VAT
        // article below.
        a.value = row.items;
        a.osn = row.osn.trimmed();
        a.kindOper = 5;
        a.measure = QStringLiteral("бр.");
        a.amount = 1.0;
        a.price = Round2(row.items);
        a.ddsRate = row.ddsRate;
        a.ddsBase = row.ddsBase;
        articles.push_back(a);
    }
    if (taxable) {
        // The VAT account is read with the same check as the credit accounts, so a bad DdsCode
        // refuses with kBadCredit.
        const Account v = ReadCreditAccount(tr, c.accounts.DdsCode);
        ledger::ArticleSide vat;
        vat.codeAns = c.accounts.DdsCode;
        vat.sins = v.sins;
        vat.ans = v.ans;
        vat.subAns = v.subAns;
        articles.push_back(ledger::VatArticle(debit, vat, totals.dds));
    }
    // The first callback receives the header and claims the invoices; the second receives the
    // posted document and marks them paid under its orderId.
    return poster.postDocument(
        h, articles, c.month, CertificationProfile(),
        [&c, &tr](ledger::Poster&, ledger::DocumentHeader&) {
            // What another desk may have done to the invoices since the list was read is
            // decided here, by each invoice's state read once its row is held (held to the
            // commit). Not by a condition of the locking select: a statement executed again
            // after waiting for another desk's lock is handed the row that desk committed
            // without its condition being tested again.
            fb::Query& lock =
                tr.prepared(QStringLiteral("select ISPAID, ISVALID from InvPro where ID = :id with lock"));
            for (const TInvProRow& row : c.ticked) {
                // Invoices are checked in list order. The first one missing throws
                // kRemovedMeanwhile and the first one paid or annulled throws kTaken, and that
                // RuleError ends the posting.
                lock.bind(QStringLiteral("id"), row.id).exec();
                const bool found = lock.next();
                const bool free = found && lock.value(0).toInt() == 0 && lock.value(1).toInt() == 1;
                // Closed before the next bind, because the prepared query is reused for every row.
                lock.close();
                if (!found)
                    throw RuleError(kRemovedMeanwhile.arg(row.invNum.trimmed()));
                if (!free)
                    throw RuleError(kTaken.arg(row.invNum.trimmed()));
            }
        },
        [&c, &tr](ledger::Poster&, const ledger::PostedDocument& doc) {
            // Marked paid only from unpaid: of two desks one marks it, whatever came before.
            fb::Query& paid =
                tr.prepared(QStringLiteral("update InvPro set ISPAID = 1, ORDER_ID_P = :p where ID = :id and "
                                           "ISPAID = 0 and ISVALID = 1"));
            for (const TInvProRow& row : c.ticked) {
                paid.bind(QStringLiteral("p"), doc.orderId).bind(QStringLiteral("id"), row.id).exec();
                // The update changes a row only if it is still unpaid and valid, so any other
                // count means another desk got there first.
                if (paid.rowsAffected() != 1)
                    throw RuleError(kTaken.arg(row.invNum.trimmed()));
                // Links the order to each invoice it pays, by table name and id.
                ledger::RecordDocumentSource(tr, doc.orderId, QStringLiteral("INVPRO"), row.id);
            }
            fb::Query& num =
                tr.prepared(QStringLiteral("update Norders set INVOICE_NUM = :n where ORDER_ID = :id"));
            // The document's reference number is stored as text on its order.
            num.bind(QStringLiteral("n"), QString::number(doc.refNum))
                .bind(QStringLiteral("id"), doc.orderId)
                .exec();
        });
}

}  // namespace invpro
