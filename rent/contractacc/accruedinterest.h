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

// Where accrued interest waits: LdogRent for a contract's rent partida, Ltaxlix for an
// obligation's partida.
enum class AccruedTable { Rent, Other };

// Sets the waiting interest of the partida to 0 when it still holds the value read (as stored,
// not rounded), in the caller's transaction and before the interest is posted: false, with
// nothing changed, when another desk booked or changed it meanwhile, so that it is never
// booked twice nor zeroed unbooked. A row another desk holds is its fb::Error.
bool TakeAccruedInterest(fb::Transaction& tr, AccruedTable table, int partida, double read);

// The two sides of a posting of interest: the debit is the interest partida (its account from
// Party, raised through the partida), the credit the interest account without partida. False
// when either account or the partida's row is missing.
bool ReadInterestSides(fb::Transaction& tr, int interestAccount, int interestPartida, ledger::ArticleSide& dt,
                       ledger::ArticleSide& kt);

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
