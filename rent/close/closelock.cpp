#include "rent/close/closelock.h"

#include "foundation/base/rulerror.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

TCloseLock::TCloseLock(fb::Database& db, Table table, int employeeId)
    : db_(db),
      table_(table == Table::Rent ? QStringLiteral("LockRent") : QStringLiteral("LockTax")),
      employeeId_(employeeId) {}

TCloseLock::~TCloseLock() {
    if (!held_)
        return;
    try {
        release();
    } catch (const std::exception&) {
        // A lost connection ends the server's transaction; the row stays for the
        // administration program, which is what a lock left behind is for.
    }
}

QString TCloseLock::busyText() {
    return QStringLiteral(
        "В момента друг потребител извършва приключвателни операции! Необходимо е да го изчакате "
        "известно време");
}

bool TCloseLock::busy() {
    fb::Transaction tr(db_, fb::Isolation::ReadCommittedNoWait);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Select * from ") + table_);
    q.exec();
    const bool any = q.next();
    q.close();
    guard.commit();
    return any;
}

void TCloseLock::take() {
    // The table admits one row, so the insert is the test and the take in one step: two
    // desks at the same moment cannot both find it empty.
    fb::Transaction tr(db_, fb::Isolation::ReadCommittedNoWait);
    fb::TransactionGuard guard(tr);
    try {
        fb::Query q(tr, QStringLiteral("Insert into ") + table_ + QStringLiteral("(id) values(:id)"));
        q.bind(QStringLiteral("id"), employeeId_);
        q.exec();
        guard.commit();
    } catch (const fb::Error& e) {
        if (e.isUniqueViolation() || e.isLockConflict() || e.isUpdateConflict())
            throw RuleError(busyText());
        throw;
    }
    held_ = true;
}

void TCloseLock::release() {
    fb::Transaction tr(db_, fb::Isolation::ReadCommittedNoWait);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Delete from ") + table_ + QStringLiteral(" where id=:id"));
    q.bind(QStringLiteral("id"), employeeId_);
    q.exec();
    guard.commit();
    held_ = false;
}
