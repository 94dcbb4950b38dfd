/*
 * Reads an obliged person's obligation kinds, obligations and balances, and posts one payment for
 * the ticked invoices issued ahead, through the monthly invoices' shared certification.
 * ReadObligation and ReadObligationById share one query helper, which takes the first row of
 * VIEWTAXESFREEBYCUST_ID for the person and kind, optionally narrowed to one id.
 * TObligation::payer turns that row into the payment document's registration. CreditOfInvoice is
 * handed to the shared posting as the per-invoice lookup of the accounts and partidas of the
 * obligation each invoice was issued for. PostTaxCertification runs in the poster's transaction
 * and checks, in order, the token, the ticked invoices and the obligation.
 */
#include "obligations/taxinvprocert.h"

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "ledger/postingtoken.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace taxinvpro {

namespace {

// A null value reads as an empty string; any other value is trimmed of surrounding whitespace.
QString Text(const fb::Value& v) {
    return v.isNull() ? QString() : v.toString().trimmed();
}

}  // namespace

// Only kinds of register type 4 with a positive code are listed, ordered by code; when there are
// none the list is empty.
std::vector<std::pair<int, QString>> LoadKinds(fb::Transaction& tr) {
    fb::Query q(tr,
                QStringLiteral("select CODE, NAME from VIDTAX where REGTYPE = 4 and CODE > 0 order by CODE"));
    q.exec();
    std::vector<std::pair<int, QString>> kinds;
    while (q.next()) kinds.emplace_back(q.value(0).toInt(), Text(q.value(1)));
    return kinds;
}

invpro::TPayer TObligation::payer() const {
    invpro::TPayer p;
    p.custId = custId;
    p.egn = custEgn;
    p.name = custName;
    p.bulstat = custBulstat;
    // An obligation of a contract is registered under the contract, an obliged person's own under itself.
    p.articleId = dogId > 0 ? 1 : 2;
    p.regType = dogId > 0 ? 1 : 4;
    // regId follows the same choice. With dogId 12 and dogrentId 7 the payer is registered as type
    // 1 under 7; with dogId 0 it is registered as type 4 under the obligation's own id.
    p.regId = dogId > 0 ? dogrentId : id;
    return p;
}

namespace {

// The first of the person's obligations of the kind, or the one of that id (not 0).
std::optional<TObligation> ReadOne(fb::Transaction& tr, int custId, int vidTax, int obligationId) {
    // The condition ":id = 0 or RID = :id" lets an id of 0 match every obligation of the kind.
    // Only the first row is read, so when the person has several obligations the view's order
    // decides which one is returned.
    fb::Query q(tr,
                QStringLiteral("select RID, RDOG_ID, RDOGRENT_ID, RREGTYPE, RCUST_ID, RCUSTNAME, RCUSTEGN, "
                               "RCUSTBULSTAT, RVIDNAME, RCODEANSR, RCODEANSL, RPARTIDR, RPARTIDL "
                               "from VIEWTAXESFREEBYCUST_ID(:cust, 4, :onr) where RVIDTAX = :vidtax and "
                               "(:id = 0 or RID = :id)"));
    q.bind(QStringLiteral("cust"), custId)
        .bind(QStringLiteral("onr"), InstitutionConfig.RRemoteLocationId)
        .bind(QStringLiteral("vidtax"), vidTax)
        .bind(QStringLiteral("id"), obligationId)
        .exec();
    if (!q.next())
        return std::nullopt;
    TObligation o;
    o.id = q.value(0).toInt();
    o.dogId = q.value(1).toInt();
    o.dogrentId = q.value(2).toInt();
    o.regType = q.value(3).toInt();
    o.custId = q.value(4).toInt();
    // Unlike the other text columns, the name is kept untrimmed.
    o.custName = q.value(5).isNull() ? QString() : q.value(5).toString();
    o.custEgn = Text(q.value(6));
    o.custBulstat = Text(q.value(7));
    o.vidName = Text(q.value(8));
    o.codeR = q.value(9).toInt();
    o.codeL = q.value(10).toInt();
    o.partidR = q.value(11).toInt();
    o.partidL = q.value(12).toInt();
    return o;
}

}  // namespace

std::optional<TObligation> ReadObligation(fb::Transaction& tr, int custId, int vidTax) {
    return ReadOne(tr, custId, vidTax, 0);
}

std::optional<TObligation> ReadObligationById(fb::Transaction& tr, int custId, int vidTax, int obligationId) {
    return ReadOne(tr, custId, vidTax, obligationId);
}

TBalances ReadBalances(fb::Transaction& tr, int obligationId) {
    fb::Query q(tr,
                QStringLiteral("select RR_DT, RR_KT, RR_SD, RL_DT, RL_KT, RL_SD from VIEWTAX_BY_ID_EX(:id)"));
    q.bind(QStringLiteral("id"), obligationId).exec();
    TBalances b;
    // A missing row, or a null first column, leaves all six balances at zero, so an unknown
    // obligation reads the same as one with nothing due.
    if (q.next() && !q.value(0).isNull()) {
        b.rDt = q.value(0).toDouble();
        b.rKt = q.value(1).toDouble();
        b.rSd = q.value(2).toDouble();
        b.lDt = q.value(3).toDouble();
        b.lKt = q.value(4).toDouble();
        b.lSd = q.value(5).toDouble();
    }
    return b;
}

invpro::TCreditAccounts CreditOfInvoice(fb::Transaction& tr, const invpro::TInvProRow& row) {
    // The query is the transaction's prepared one, so it is reused for each invoice of a
    // certification. It is closed before anything is thrown, so the next call starts from a closed
    // query.
    fb::Query& q =
        tr.prepared(QStringLiteral("select RID, RCODEANSR, RCODEANSL, RPR_INTERNALACC, RPL_INTERNALACC, "
                                   "RPARTIDR, RPARTIDL from VIEWTAXACC(:id)"));
    q.bind(QStringLiteral("id"), row.dogrentId).exec();
    // A row whose RID is null counts as not found, just like no row at all.
    const bool found = q.next() && !q.value(0).isNull();
    invpro::TCreditAccounts a;
    if (found) {
        a.codeR = q.value(1).toInt();
        a.codeL = q.value(2).toInt();
        a.partR = q.value(3).isNull() ? QString() : q.value(3).toString();
        a.partL = q.value(4).isNull() ? QString() : q.value(4).toString();
        a.partidR = q.value(5).toInt();
        a.partidL = q.value(6).toInt();
    }
    q.close();
    if (!found)
        throw RuleError(invpro::kBadCredit);
    return a;
}

ledger::PostedDocument PostTaxCertification(ledger::Poster& poster, const invpro::TCertification& c,
                                            int custId, int vidTax) {
    fb::Transaction& tr = poster.transaction();
    // The token is looked up before any check. A repeated press carrying the same token returns
    // the document already posted instead of posting a second one.
    if (std::optional<ledger::StoredDocument> stored = ledger::FindPostedByToken(tr, c.token))
        return stored->doc;
    const QString refusal = invpro::TickedRefusal(c.ticked);
    if (!refusal.isEmpty())
        throw RuleError(refusal);
    // An id of 0 is passed, so this is the person's first obligation of the kind, not necessarily
    // the one each invoice names.
    const std::optional<TObligation> o = ReadObligation(tr, custId, vidTax);
    if (!o)
        throw RuleError(invpro::kBadCredit);
    // Each invoice's credit side comes from its own obligation through CreditOfInvoice, not from
    // the obligation read here.
    return invpro::PostInvoicePayment(poster, c, o->payer(), &CreditOfInvoice);
}

}  // namespace taxinvpro
