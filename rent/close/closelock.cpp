#include "rent/close/closelock.h"

#include <QThread>

#include "foundation/base/rulerror.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace {

// How long the close waits to hold its row while another desk's test of the lock has it for a
// moment (that test rolls back at once).
constexpr int kHoldWaitSeconds = 10;

bool IsHeldError(const fb::Error& e) {
    return e.isLockConflict() || e.isLockTimeout() || e.isUpdateConflict();
}

}  // namespace

TCloseLock::TCloseLock(fb::Database& db, Table table, int employeeId)
    : db_(db),
      tableKind_(table),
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
        if (hold_)
            hold_->abandon();
    }
}

QString TCloseLock::busyText() {
    return QStringLiteral(
        "В момента друг потребител извършва приключвателни операции! Необходимо е да го изчакате "
        "известно време");
}

QString TCloseLock::releaseMenuItem(Table table) {
    return table == Table::Rent
               ? QStringLiteral("Сервиз → „Отблокиране на месечно приключване на наеми“")
               : QStringLiteral("Сервиз → „Отблокиране на месечно приключване на други финансови отношения“");
}

QString TCloseLock::leftText(Table table) {
    const QString what = table == Table::Rent ? QStringLiteral("на наемните отношения")
                                              : QStringLiteral("на други финансови отношения");
    return QStringLiteral(
               "Предишното месечно приключване %1 е прекъснато, преди да завърши (програмата, която го "
               "извършваше, е спряла или е загубила връзката си с базата данни), и заключването му е "
               "останало. В момента никой не извършва "
               "приключване. Администраторът на системата освобождава заключването от програмата Kelmit, "
               "%2; след това приключването може да се извърши отново.")
        .arg(what, releaseMenuItem(table));
}

QString TCloseLock::releasedText() {
    return QStringLiteral(
        "Заключването на месечното приключване беше освободено от програмата Kelmit, докато "
        "приключването започваше. Нищо не е извършено; можете да започнете приключването отново.");
}

bool TCloseLock::heldByAnother() {
    // Got for a moment and given back at once: true when another transaction has it. Without
    // waiting first; a desk process on this computer that is gone still seems to hold it until
    // the engine notices, which a wait past its deadlock time-out makes it do.
    const auto held = [this](bool wait) {
        fb::Transaction tr(db_, wait ? fb::Isolation::ReadCommitted : fb::Isolation::ReadCommittedNoWait);
        if (wait)
            tr.setLockTimeout(kStateWaitSeconds);
        tr.start();
        try {
            fb::Query(tr, QStringLiteral("Update ") + table_ + QStringLiteral(" set ID = ID")).exec();
        } catch (const fb::Error& e) {
            tr.abandon();
            if (IsHeldError(e))
                return true;
            throw;
        }
        tr.rollback();
        return false;
    };
    return held(false) && held(true);
}

bool TCloseLock::ownRowStands() {
    fb::Transaction tr(db_, fb::Isolation::ReadCommittedNoWait);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Select ID from ") + table_ + QStringLiteral(" where ID = :id"));
    q.bind(QStringLiteral("id"), employeeId_).exec();
    const bool stands = q.next();
    q.close();
    guard.commit();
    return stands;
}

bool TCloseLock::anyRow() {
    fb::Transaction tr(db_, fb::Isolation::ReadCommittedNoWait);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Select * from ") + table_);
    q.exec();
    const bool any = q.next();
    q.close();
    guard.commit();
    return any;
}

TCloseLock::State TCloseLock::state() {
    for (int look = 0;; ++look) {
        if (!anyRow())
            return State::Free;
        bool held = false;
        try {
            held = heldByAnother();
        } catch (const fb::Error&) {
            // The row went while it was tried for (its close ended and released it).
            if (!anyRow())
                return State::Free;
            throw;
        }
        if (held)
            return State::Running;
        if (look > 0)
            return State::Left;
        // A close commits its row a moment before it holds it: looked at once more.
        QThread::msleep(200);
    }
}

void TCloseLock::take() {
    take(busyText());
}

void TCloseLock::take(const QString& busy) {
    {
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
            if (!(e.isUniqueViolation() || IsHeldError(e)))
                throw;
            guard.rollback();
            throw RuleError(state() == State::Left ? leftText(tableKind_) : busy);
        }
    }
    held_ = true;
    // Held for the whole close, in the transaction that releases it: other desks tell a close
    // in progress by it, and a desk that is gone holds it no more.
    hold_ = std::make_unique<fb::Transaction>(db_, fb::Isolation::ReadCommitted);
    hold_->setLockTimeout(kHoldWaitSeconds);
    bool holds = false;
    try {
        hold_->start();
        fb::Query q(*hold_,
                    QStringLiteral("Update ") + table_ + QStringLiteral(" set ID = ID where ID = :id"));
        q.bind(QStringLiteral("id"), employeeId_);
        q.exec();
        holds = q.rowsAffected() == 1;
    } catch (const fb::Error& e) {
        // A lock that would look left behind while its close runs is not taken at all.
        hold_->abandon();
        hold_.reset();
        // Decided by whether this close's row is still there, whatever the engine answered for
        // a row deleted under the wait (a conflict, or an erased record).
        if (e.isConnectionLost() || ownRowStands()) {
            release();
            throw;
        }
        // The row was released in Kelmit between its insert and its hold.
        held_ = false;
        throw RuleError(releasedText());
    }
    if (!holds) {
        // Released in Kelmit as left behind before the close held it: the close would run
        // without a lock, so it does not begin.
        hold_->rollback();
        hold_.reset();
        held_ = false;
        throw RuleError(releasedText());
    }
}

void TCloseLock::release() {
    if (hold_ && hold_->isActive()) {
        {
            fb::Query q(*hold_, QStringLiteral("Delete from ") + table_ + QStringLiteral(" where id=:id"));
            q.bind(QStringLiteral("id"), employeeId_);
            q.exec();
        }
        hold_->commit();
        hold_.reset();
        held_ = false;
        return;
    }
    hold_.reset();
    fb::Transaction tr(db_, fb::Isolation::ReadCommittedNoWait);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Delete from ") + table_ + QStringLiteral(" where id=:id"));
    q.bind(QStringLiteral("id"), employeeId_);
    q.exec();
    guard.commit();
    held_ = false;
}
