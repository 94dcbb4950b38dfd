#pragma once
// The certification of the invoices issued ahead for an obliged person's obligations, without
// its window: the kinds, the person's obligation of a kind, the balances, and the posting of
// one payment for the ticked invoices. It is the monthly invoices' certification
// (rent/invoice/invprocert.h) given the obligation as payer and, for each invoice, the accounts
// and partidas of the obligation it was issued for.

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "rent/invoice/invprocert.h"

namespace fb {
class Transaction;
}

namespace taxinvpro {

inline const QString kChooseKind = QStringLiteral("Изберете вид финансово задължение");
inline const QString kNoModel =
    QStringLiteral("Не сте настроили модел на работа с издаване на  фактури  за дължими суми");
inline const QString kChoosePerson = QStringLiteral("Изберете първо задълженото лице");

// The kinds of obliged persons' obligations, by code: code and name.
std::vector<std::pair<int, QString>> LoadKinds(fb::Transaction& tr);

// The person's first obligation of a kind, as the desk shows and posts it.
struct TObligation {
    int id = 0, dogId = 0, dogrentId = 0, regType = 0, custId = 0;
    QString custName, custEgn, custBulstat, vidName;
    int codeR = 0, codeL = 0, partidR = 0, partidL = 0;
    // How its payment document is registered.
    invpro::TPayer payer() const;
};
std::optional<TObligation> ReadObligation(fb::Transaction& tr, int custId, int vidTax);
// The person's obligation of that id and kind, read the same way.
std::optional<TObligation> ReadObligationById(fb::Transaction& tr, int custId, int vidTax, int obligationId);

// The balances of one obligation: due, paid and rest of the receivable and of the interest.
struct TBalances {
    double rDt = 0, rKt = 0, rSd = 0, lDt = 0, lKt = 0, lSd = 0;
};
TBalances ReadBalances(fb::Transaction& tr, int obligationId);

// The accounts and partidas of the obligation an invoice was issued for (its DOGRENT_ID);
// RuleError kBadCredit when the obligation is gone.
invpro::TCreditAccounts CreditOfInvoice(fb::Transaction& tr, const invpro::TInvProRow& row);

// Posts the payment of the ticked invoices of `c` for the person's obligations of `vidTax`;
// an active transaction is required. RuleError kBadCredit when the person has no obligation of
// the kind any more, kAnnulled for an annulled invoice among the ticked, kTaken for one paid
// or annulled at another desk meanwhile.
ledger::PostedDocument PostTaxCertification(ledger::Poster& poster, const invpro::TCertification& c,
                                            int custId, int vidTax);

}  // namespace taxinvpro
