#pragma once
// Blocking and unblocking the money operations of a rent contract (Dogrent.ISBLOCKED with the
// last block and the last unblock in Dogblocked). Each step is one write transaction; the
// reasons travel as bound values, so any character the user types is stored as typed.

#include <QDate>
#include <QString>
#include <optional>

namespace fb {
class Transaction;
}

// The most characters a reason of a block or of an unblock keeps.
constexpr int kDogBlockReasonLength = 100;

// The contract's row of Dogblocked; the dates are invalid while null.
struct DogBlockedRow {
    QDate dateBlocked;
    QString osnBlocked;
    QDate dateUnblocked;
    QString osnUnblocked;
};

// The row of the contract, read committed in a transaction of its own; none without one.
std::optional<DogBlockedRow> ReadDogBlocked(int contractId);

// Blocks the contract from the date given: the first block inserts the row with an empty
// unblock reason, a later one rewrites the block date and reason and keeps the last unblock.
void BlockDogRent(fb::Transaction& write, int contractId, const QDate& from, const QString& reason);

// Unblocks the contract on the day given; a contract without a row gets none.
void UnblockDogRent(fb::Transaction& write, int contractId, const QDate& on, const QString& reason);
