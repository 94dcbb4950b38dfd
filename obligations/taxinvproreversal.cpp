/*
 * Builds the owner that the shared invoice reversals use for an obliged person's invoice issued
 * ahead. It consists of three callbacks, for the credit accounts, the payer and the credit note's
 * header, each working from the invoice record's DOGRENT_ID and CUST_ID in the transaction it is
 * handed. OwnObligation first reads the obligation's kind from TAXES and then reads the obligation
 * the same way the desk does.
 */
#include "obligations/taxinvproreversal.h"

#include "foundation/base/rulerror.h"
#include "obligations/taxinvprocert.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace taxinvpro {

namespace {

// The obligation of the invoice (its DOGRENT_ID) as the desk reads a person's obligations.
std::optional<TObligation> OwnObligation(fb::Transaction& tr, const invprorev::TInvoiceRecord& inv) {
    // The kind is read first because ReadObligationById filters by kind. When there is no TAXES
    // row, the result is nothing.
    fb::Query q(tr, QStringLiteral("select VIDTAX from TAXES where ID = :id"));
    q.bind(QStringLiteral("id"), inv.Int(QStringLiteral("DOGRENT_ID"))).exec();
    if (!q.next())
        return std::nullopt;
    const int vidTax = q.value(0).toInt();
    q.close();
    return ReadObligationById(tr, inv.Int(QStringLiteral("CUST_ID")), vidTax,
                              inv.Int(QStringLiteral("DOGRENT_ID")));
}

}  // namespace

invprorev::TInvoiceOwner ObligationOwner() {
    invprorev::TInvoiceOwner o;
    o.accounts = [](fb::Transaction& tr,
                    const invprorev::TInvoiceRecord& inv) -> std::optional<invpro::TCreditAccounts> {
        invpro::TInvProRow row;
        row.dogrentId = inv.Int(QStringLiteral("DOGRENT_ID"));
        // CreditOfInvoice's RuleError for a vanished obligation becomes an empty result, so the
        // shared reversal code decides what that case means.
        try {
            return CreditOfInvoice(tr, row);
        } catch (const RuleError&) {
            return std::nullopt;
        }
    };
    o.payer = [](fb::Transaction& tr, const invprorev::TInvoiceRecord& inv) {
        const std::optional<TObligation> ob = OwnObligation(tr, inv);
        // When the obligation is gone, a default payer is returned.
        return ob ? ob->payer() : invpro::TPayer{};
    };
    o.creditNoteHeader = [](fb::Transaction& tr, const invprorev::TInvoiceRecord& inv,
                            ledger::DocumentHeader& h) {
        const std::optional<TObligation> ob = OwnObligation(tr, inv);
        h.kindPaiment = 4;
        h.articleId = 2;
        // Without the obligation, the header falls back to register type 4 with regId 0.
        h.regType = ob ? ob->regType : 4;
        h.regId = ob ? ob->id : 0;
        // The person's own VAT number, read now.
        fb::Query q(tr, QStringLiteral("select RVATN from Cust_By_Id(:c)"));
        q.bind(QStringLiteral("c"), inv.Int(QStringLiteral("CUST_ID"))).exec();
        h.vatn = q.next() && !q.value(0).isNull() ? q.value(0).toString().trimmed() : QString();
        q.close();
        h.notes = QString();
        h.applyOsn = QString();
        h.bankId = 0;
        // The VAT base is taken from the items amount already in the header.
        h.amountDdsBase = h.amountItems;
        h.viddocId = 20;
    };
    o.freeTax = true;
    return o;
}

}  // namespace taxinvpro
