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

}  // namespace

int CountMonthLocks(fb::Transaction& tr, MonthLock lock) {
    tr.ensureStarted();
    fb::Query q(tr, lock == MonthLock::Rent ? QStringLiteral("Select Count(*) n from Lockrent")
                                            : QStringLiteral("Select Count(*) n from LockTax"));
    return q.scalar().toInt();
}

int DeleteMonthLocks(fb::Transaction& trWrite, MonthLock lock) {
    try {
        fb::TransactionGuard guard(trWrite);
        fb::Query q(trWrite, lock == MonthLock::Rent ? QryUnLock : QryUnLockTax);
        q.exec();
        const int rows = q.rowsAffected();
        guard.commit();
        return rows;
    } catch (const fb::Error&) {
        // The guard has rolled back; the administrator reads the release's own words.
        throw RuleError(kReleaseFailed);
    }
}

void ReleaseMonthLock(TDatam& d, MonthLock lock) {
    d.Transaction.commitIfActive();
    if (CountMonthLocks(d.Transaction, lock) == 0) {
        ShowInfo(QStringLiteral("Няма данни за блокирани месечни приключвания"));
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
    DeleteMonthLocks(d.trWrite, lock);
    ShowInfo(QStringLiteral("Разблокирането е извършено! Можете да извършите месечното приключване!"));
}

void ReregisterDatabase(TDatam& d) {
    DbConnectionSettings& c = d.settings.db;
    ShowDBRegDialog(c.serverName, c.databaseName, c.kindServer, c.kindProtocol, d.settings.logFileName,
                    c.userName, c.password);
    // Written whatever the answer: a cancelled dialog writes the values unchanged.
    d.WriteAdminSettings();
}

}  // namespace admin
