/*
 * Keeps the Dogblocked row of a contract and the ISBLOCKED flag on Dogrent in step. Block and
 * unblock run their statements in the caller's write transaction, so the row change and the flag
 * change commit together. Reasons are trimmed and then cut to kDogBlockReasonLength. For example,
 * a reason that is 120 characters after trimming keeps its first 100.
 */
#include "rent/contract/deed/dogrentblock.h"

#include "foundation/data/datam.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"

namespace {

QString reasonText(const QString& reason) {
    return reason.trimmed().left(kDogBlockReasonLength);
}

QDate dateOf(const fb::Value& v) {
    return v.isNull() ? QDate() : v.toDate();
}

void setBlockedFlag(fb::Transaction& tr, int contractId, int flag) {
    fb::Query q(tr, QStringLiteral("Update Dogrent set isblocked=:isblocked where id=:id"));
    q.bind(QStringLiteral("isblocked"), flag).bind(QStringLiteral("id"), contractId).exec();
}

}  // namespace

// Only the first matching row is read; no row gives an empty optional.
std::optional<DogBlockedRow> ReadDogBlocked(int contractId) {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Select * from Dogblocked where dogrent_id=:dogrent_id;"));
    q.bind(QStringLiteral("dogrent_id"), contractId).exec();
    std::optional<DogBlockedRow> row;
    if (q.next()) {
        row.emplace();
        row->dateBlocked = dateOf(q.value(QStringLiteral("DATE_BLOCKED")));
        row->osnBlocked = q.value(QStringLiteral("OSN_BLOCKED")).toString();
        row->dateUnblocked = dateOf(q.value(QStringLiteral("DATE_UNBLOCKED")));
        row->osnUnblocked = q.value(QStringLiteral("OSN_UNBLOCKED")).toString();
    }
    q.close();
    guard.commit();
    return row;
}

// The update runs first, and the insert happens only when it matched no row. The inserted row gets
// an empty unblock reason and no unblock date.
void BlockDogRent(fb::Transaction& write, int contractId, const QDate& from, const QString& reason) {
    const QString osn = reasonText(reason);
    fb::RunWriteTransaction(write, [&](int) {
        // The row is looked for inside the write: another desk may have made it meanwhile.
        fb::Query update(write, QStringLiteral("Update DOGBLOCKED set date_blocked=:date_blocked,"
                                               "OSN_BLOCKED=:osn_blocked where dogrent_id=:dogrent_id"));
        update.bind(QStringLiteral("date_blocked"), from)
            .bind(QStringLiteral("osn_blocked"), osn)
            .bind(QStringLiteral("dogrent_id"), contractId)
            .exec();
        if (update.rowsAffected() == 0) {
            fb::Query insert(write,
                             QStringLiteral("insert into DOGBLOCKED(DOGRENT_ID,DATE_BLOCKED,OSN_BLOCKED,"
                                            "OSN_UNBLOCKED) values(:id,:date_blocked,:osn_blocked,'')"));
            insert.bind(QStringLiteral("id"), contractId)
                .bind(QStringLiteral("date_blocked"), from)
                .bind(QStringLiteral("osn_blocked"), osn)
                .exec();
        }
        // The flag is set to 1 whether the row was updated or inserted.
        setBlockedFlag(write, contractId, 1);
    });
}

// Only an existing row changes. The flag below is cleared even when no Dogblocked row matched.
void UnblockDogRent(fb::Transaction& write, int contractId, const QDate& on, const QString& reason) {
    const QString osn = reasonText(reason);
    fb::RunWriteTransaction(write, [&](int) {
        fb::Query q(write, QStringLiteral("Update DOGBLOCKED set date_unblocked=:date_unblocked,"
                                          "OSN_UNBLOCKED=:osn_unblocked where dogrent_id=:dogrent_id"));
        q.bind(QStringLiteral("date_unblocked"), on)
            .bind(QStringLiteral("osn_unblocked"), osn)
            .bind(QStringLiteral("dogrent_id"), contractId)
            .exec();
        setBlockedFlag(write, contractId, 0);
    });
}
