/*
 * Undoes a termination. ReadDogRentToRestore reads the contract in a read-committed transaction of
 * its own, for display. RestoreDogRent locks the row inside the write and refuses unless it is
 * ended. It then copies the ended state into DogRentRestored with the reason and the user, and
 * clears isend, date_zak and endosn on the contract.
 */
#include "rent/contract/deed/dogrentrestore.h"

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "rent/contract/deed/dogrentend.h"

const QString kDogRentRestoreNoReason =
    QStringLiteral("Въведете основание за възстановяване на прекратения договор");
const QString kDogRentNotEnded = QStringLiteral("Този договор не е прекратен! Няма какво да се възстановява");

namespace {

// A NULL column becomes a null QDate instead of going through toDate.
QDate dateOf(const fb::Value& v) {
    return v.isNull() ? QDate() : v.toDate();
}

// Reads the query's current row; the caller must have called next() and had it return true.
DogRentToRestore readRow(const fb::Query& q) {
    DogRentToRestore c;
    c.nDog = q.value(QStringLiteral("N_DOG")).toString();
    c.dateOk = dateOf(q.value(QStringLiteral("DATE_OK")));
    c.dateDo = dateOf(q.value(QStringLiteral("DATE_DO")));
    c.dateZak = dateOf(q.value(QStringLiteral("DATE_ZAK")));
    c.endOsn = q.value(QStringLiteral("ENDOSN")).toString();
    c.isEnd = q.value(QStringLiteral("ISEND")).toInt();
    return c;
}

}  // namespace

// An empty optional means no contract has the id.
std::optional<DogRentToRestore> ReadDogRentToRestore(int contractId) {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    std::optional<DogRentToRestore> c;
    {
        fb::Query q(tr, QStringLiteral("Select * from Dogrent where id=:id;"));
        q.bind(QStringLiteral("id"), contractId).exec();
        if (q.next())
            c = readRow(q);
    }
    guard.commit();
    return c;
}

void RestoreDogRent(fb::Transaction& write, int contractId, const QString& reason, const QDateTime& now) {
    // The reason is trimmed and then cut to kDogRentRestoreReasonLength. A blank reason is refused
    // before any transaction starts.
    const QString osn = reason.trimmed().left(kDogRentRestoreReasonLength);
    if (osn.isEmpty())
        throw RuleError(kDogRentRestoreNoReason);
    fb::RunWriteTransaction(write, [&](int) {
        DogRentToRestore c;
        {
            // Held until the commit: a second restore waits and then finds the contract running.
            fb::Query q(write, QStringLiteral("Select * from Dogrent where id=:id with lock"));
            q.bind(QStringLiteral("id"), contractId).exec();
            if (!q.next())
                throw RuleError(kDogRentGone);
            c = readRow(q);
        }
        // Any isEnd other than 1 is refused, with nothing written.
        if (c.isEnd != 1)
            throw RuleError(kDogRentNotEnded);
        // The history row is inserted before the update, so the end date and ground being cleared
        // are kept in DogRentRestored.
        fb::Query ins(write,
                      QStringLiteral("insert into DogRentRestored (DOGRENT_ID, N_DOG, DATE_OK, DATE_DO, "
                                     "DATE_ZAK, ENDOSN, RESTOREDDATE, RESTOREDOSN, RESTOREDUSERNAME) "
                                     "values (:DOGRENT_ID, :N_DOG, :DATE_OK, :DATE_DO, :DATE_ZAK, "
                                     ":ENDOSN, :RESTOREDDATE, :RESTOREDOSN, :RESTOREDUSERNAME)"));
        ins.bind(QStringLiteral("DOGRENT_ID"), contractId)
            .bind(QStringLiteral("N_DOG"), c.nDog)
            .bind(QStringLiteral("DATE_OK"), fb::Value::date(c.dateOk))
            .bind(QStringLiteral("DATE_DO"), fb::Value::date(c.dateDo))
            .bind(QStringLiteral("DATE_ZAK"), fb::Value::date(c.dateZak))
            .bind(QStringLiteral("ENDOSN"), c.endOsn.trimmed())
            .bind(QStringLiteral("RESTOREDDATE"), now)
            .bind(QStringLiteral("RESTOREDOSN"), osn)
            .bind(QStringLiteral("RESTOREDUSERNAME"), CurUserName.left(60))
            .exec();
        // "and isend=1" repeats the check in the statement itself. The ground is set to an empty
        // string, not NULL.
        fb::Query up(write,
                     QStringLiteral("Update Dogrent set isend=0,date_zak=null,endosn='',LastUser=:LastUser,"
                                    "LastDate=:LastDate where id=:id and isend=1"));
        up.bind(QStringLiteral("LastUser"), CurUserId)
            .bind(QStringLiteral("LastDate"), now)
            .bind(QStringLiteral("id"), contractId)
            .exec();
    });
}
