#pragma once
// The service functions of the main menu: the re-registration of the database connection
// and the release of the locks that interrupted monthly closes leave behind.

#include <QString>

namespace fb {
class Transaction;
}

namespace admin {

class TDatam;

enum class MonthLock { Rent, Tax };  // LockRent, LockTax

inline const QString kNoLocks = QStringLiteral("Няма данни за блокирани месечни приключвания");
inline const QString kReleased =
    QStringLiteral("Разблокирането е извършено! Можете да извършите месечното приключване!");
// What the second of two releases of one lock is told: the first has released it meanwhile.
inline const QString kReleasedElsewhere =
    QStringLiteral("Месечното приключване вече е отблокирано от друго работно място. Нищо не е променено.");

// The rows of the lock table, read in tr (started when it is not).
int CountMonthLocks(fb::Transaction& tr, MonthLock lock);
// Deletes every row of the lock table, whichever employee's close left it, in one
// transaction of trWrite; returns the rows deleted, decided by the row read under its lock (0
// when another release or the close's own end has removed it meanwhile). A row that a close in progress holds
// (its desk is connected and holds it for the whole close) is waited for a few seconds at most and then left
// to its close: nothing is deleted and RuleError says that a close runs. Any other database failure rolls
// back and throws RuleError "Грешка при разблокиране на месечно приключване!".
int DeleteMonthLocks(fb::Transaction& trWrite, MonthLock lock);

// The menu items: count, the information or the confirmation, the release (a close in
// progress: a warning that says so, and nothing released).
void ReleaseMonthLock(TDatam& d, MonthLock lock);
// The same over a reading transaction and the write transaction (another program's data
// module, as a desk process of the tests has it).
void ReleaseMonthLock(fb::Transaction& read, fb::Transaction& trWrite, MonthLock lock);

// "Регистрация на база данни": the connection dialog over the settings values, the settings
// file written whatever the answer; the open connection is left as it is.
void ReregisterDatabase(TDatam& d);

}  // namespace admin
