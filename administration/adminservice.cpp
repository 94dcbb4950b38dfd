#include "administration/adminservice.h"

#include "administration/admindatam.h"
#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/options/frmdbreg.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace admin {

namespace {

const QString kReleaseFailed = QStringLiteral("Грешка при разблокиране на месечно приключване!");

// How long the release waits for a lock row that a desk holds: a close in progress holds its
// row for its whole run, and a desk process on this computer that is gone seems to hold it
// until the engine notices, which it does within its deadlock time-out (DeadlockTimeout in the
// programs' firebird.conf). The desks' test of the lock waits as long (TCloseLock::state).
constexpr int kHeldRowWaitSeconds = 3;

QString CloseRunningText(MonthLock lock) {
    return QStringLiteral(
               "В момента се извършва месечно приключване %1 от работно място, което е свързано с базата "
               "данни: заключването му не е изоставено и ще бъде освободено от самото приключване, когато то "
               "завърши. Нищо не е отблокирано.")
        .arg(lock == MonthLock::Rent ? QStringLiteral("на наеми")
                                     : QStringLiteral("на други финансови отношения"));
}

// A refusal of the release because the lock belongs to a close in progress.
struct CloseRunning : RuleError {
    using RuleError::RuleError;
};

}  // namespace

int CountMonthLocks(fb::Transaction& tr, MonthLock lock) {
    tr.ensureStarted();
    fb::Query q(tr, lock == MonthLock::Rent ? QStringLiteral("Select Count(*) n from Lockrent")
                                            : QStringLiteral("Select Count(*) n from LockTax"));
    return q.scalar().toInt();
}

int DeleteMonthLocks(fb::Transaction& trWrite, MonthLock lock) {
    // Never waits without end for a close in progress (the window would hang until it ends).
    const int savedTimeout = trWrite.lockTimeout();
    const bool bounded = !trWrite.isActive() && (savedTimeout == 0 || savedTimeout > kHeldRowWaitSeconds);
    if (bounded)
        trWrite.setLockTimeout(kHeldRowWaitSeconds);
    const auto restore = [&] {
        if (bounded && !trWrite.isActive())
            trWrite.setLockTimeout(savedTimeout);
    };
    const QString table = lock == MonthLock::Rent ? QStringLiteral("LockRent") : QStringLiteral("LockTax");
    for (int attempt = 1;; ++attempt) {
        try {
            fb::TransactionGuard guard(trWrite);
            // The lock's row is taken by its key alone first, and what is released is decided by
            // what is read under that lock: a release that waited for another release (or for a
            // close that ended) finds the row gone and releases nothing.
            fb::Query held(trWrite, QStringLiteral("select ID from ") + table +
                                        QStringLiteral(" where LOCKKEY = 1 with lock"));
            held.exec();
            const bool there = held.next();
            held.close();
            int rows = 0;
            if (there) {
                fb::Query q(trWrite, lock == MonthLock::Rent ? QryUnLock : QryUnLockTax);
                q.exec();
                rows = q.rowsAffected();
            }
            guard.commit();
            restore();
            return rows;
        } catch (const fb::Error& e) {
            // The guard has rolled back; the administrator reads the release's own words.
            // Another transaction committed a change of the row meanwhile: read it again.
            if (e.isUpdateConflict() && attempt < 3)
                continue;
            restore();
            if (e.isLockConflict() || e.isLockTimeout() || e.isUpdateConflict())
                throw CloseRunning(CloseRunningText(lock));
            throw RuleError(kReleaseFailed);
        }
    }
}

void ReleaseMonthLock(TDatam& d, MonthLock lock) {
    ReleaseMonthLock(d.Transaction, d.trWrite, lock);
}

void ReleaseMonthLock(fb::Transaction& read, fb::Transaction& trWrite, MonthLock lock) {
    read.commitIfActive();
    if (CountMonthLocks(read, lock) == 0) {
        ShowInfo(kNoLocks);
        return;
    }
    const QString question = QStringLiteral(
        "Само администратор на системата следва да изпълни тази сервизна функция!\r\n"
        "Отблокирането на месечно приключване без да сте сигурни в последствията могат да са "
        "фатални за месечните приключвания и отговорността за състоянието на базата данни е "
        "изцяло Ваша!\r\n\r\n"
        "Добра идея е да архивирате базата данни и да се консултирате с Вашия дистрибутор или "
        "автора на продукта за изършваното от Вас действие!\r\n\r\n"
        "Потвърдете отблокирането на месечното приключване?");
    if (!ConfirmDlg(question))
        return;
    int released = 0;
    try {
        released = DeleteMonthLocks(trWrite, lock);
    } catch (const CloseRunning& e) {
        ShowWarning(e.message());
        return;
    }
    if (released == 0) {
        // Released at another desk (or by its close's own end) since it was counted.
        ShowWarning(kReleasedElsewhere);
        return;
    }
    ShowInfo(kReleased);
}

void ReregisterDatabase(TDatam& d) {
    DbConnectionSettings& c = d.settings.db;
    ShowDBRegDialog(c.serverName, c.databaseName, c.kindServer, c.kindProtocol, d.settings.logFileName,
                    c.userName, c.password);
    // Written whatever the answer: a cancelled dialog writes the values unchanged.
    d.WriteAdminSettings();
}

}  // namespace admin
