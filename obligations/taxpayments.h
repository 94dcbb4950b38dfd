#pragma once
// The movements of one contract obligation in a period: the operations that debit its partidas
// (dues) or credit them (payments), with their documents. Reads only; every value is bound. The
// windows are in frmtpayf.h.

#include <QDate>
#include <QString>
#include <optional>

#include "ledger/ledgerreports.h"
#include "rent/views/contractviews.h"

namespace fb {
class Transaction;
}

namespace taxpay {

enum Condition { kDue = 0, kPaid = 1 };

// The obligation's contract and partidas, when exactly one obligation has the id.
struct Obligation {
    int id = 0;
    int contractId = 0;
    int partidR = 0, partidL = 0;
};
std::optional<Obligation> ReadObligation(fb::Transaction& tr, int obligationId);

// The default period: 1 January of the financial year to today.
QDate DefaultFrom();
QDate DefaultTo();

// The operations dated in the period (both days included) that debit (dues) or credit (payments)
// one of the receivable partida's three texts or, when the obligation has one, its interest
// partida's.
ledger::ReportQuery OperationsQuery(int condition, const QDate& from, const QDate& to,
                                    const rentviews::PartidaTexts& receivable,
                                    const rentviews::PartidaTexts& interest);
// The document of an operation.
ledger::ReportQuery DocumentQuery(int orderId);
// "Плащания на допълнителни финансови задължения по договор ..."
QString Heading(const rentviews::ContractHead& contract, const QDate& from, const QDate& to);

}  // namespace taxpay
