#pragma once
// The interest accrued on a contract's rent partida (LdogRent) that waits to be booked: its
// posting (debit the interest partida, credit the interest revenue, with the account pair's
// OperM) together with the zeroing of the waiting amount in one transaction, and its correction.

#include <QDate>
#include <QString>

#include "ledger/posting.h"
#include "platform/fb/transaction.h"
#include "rent/contractacc/dutyinvoice.h"

namespace contractacc {

struct AccruedInterest {
    bool found = false;
    double lixva = 0;  // rounded; 0 when the row or its value is missing
    QDate lastOlix;
};
AccruedInterest ReadAccruedInterest(fb::Transaction& tr, int rentPartida);

// A contract whose interest may be posted: it bears interest, is valid, and has both partidas
// and both revenue accounts.
bool InterestPostable(const DutyContract& c);

// The refusal of a posting day outside the financial year; empty when it may post.
QString FinancialYearRefusal(QDate day);

extern const QString kInterestChangedText;

// Posts the interest shown to the user in the poster's transaction and zeroes it, reading the
// waiting amount again under a lock: an amount another desk has booked or changed meanwhile
// is refused (RuleError), so the interest is never booked twice nor zeroed unbooked.
ledger::PostedDocument PostAccruedInterestIn(ledger::Poster& poster, int contractId, double shown);
// The same in the data module's write transaction, committed whole.
ledger::PostedDocument PostAccruedInterest(int contractId, double shown);

// Sets the waiting interest of the rent partida (a missing row is made with today as the day of
// the last accrual), in one committed transaction. A negative amount is refused (RuleError).
void CorrectAccruedInterest(int rentPartida, double amount);

}  // namespace contractacc
