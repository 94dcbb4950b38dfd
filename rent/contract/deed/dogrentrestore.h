#pragma once
// Restoring an ended rent contract: the contract runs again and each restore is recorded in
// DogRentRestored with the termination it undid, when, why and by whom. The object, the
// tenants history, the plan and the blocking stay as they are.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace fb {
class Transaction;
}

extern const QString kDogRentRestoreNoReason;
extern const QString kDogRentNotEnded;

// The most characters a restore's reason keeps.
constexpr int kDogRentRestoreReasonLength = 250;

// The contract as the restore form shows it.
struct DogRentToRestore {
    QString nDog;
    QDate dateOk, dateDo, dateZak;
    QString endOsn;
    int isEnd = 0;
};

// Read committed in a transaction of its own; none when there is no such contract.
std::optional<DogRentToRestore> ReadDogRentToRestore(int contractId);

// Restores the contract in one write transaction, stamped with `now`: the restore row from the
// contract as it is inside the transaction, then the contract running again. Throws RuleError:
// kDogRentRestoreNoReason for a blank reason, kDogRentNotEnded when the contract is running
// (another desk restored it meanwhile), kDogRentGone when it was removed; nothing is changed.
void RestoreDogRent(fb::Transaction& write, int contractId, const QString& reason, const QDateTime& now);
