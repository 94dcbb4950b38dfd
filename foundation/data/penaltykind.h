#pragma once
// A kind of fine or sanction (PenaltyKind): its accounts and the connection to its penalty
// database. The administration program keeps the kinds; the desk reads one when it pays it.

#include <QString>
#include <optional>

#include "platform/fb/database.h"

namespace fb {
class Transaction;
}

// The kinds the desk offers begin at 20; a person keeps the id of a penalty database only for the
// kinds 20 to 24 (Customers.C20 .. C24).
constexpr int kFirstPenaltyKind = 20;
constexpr int kLastLinkedPenaltyKind = 24;

struct TPenaltyKind {
    int id = 0;
    QString name;
    int isEnabled = 0;
    int isDdsDeal = 0;
    int isOLix = 0;
    int hasLixDdsDeal = 0;
    int accR7 = 0;  // the account a payment credits
    int accL7 = 0;
    int intRez = 0;
    QString charRez;
    QString dbPath, dbUserName, dbUserPass;  // trimmed
};

// The stored kind with its texts trimmed; none when there is no such kind.
std::optional<TPenaltyKind> LoadPenaltyKind(fb::Transaction& tr, int id);

// The connection to the kind's penalty database, with the kind's own login.
fb::ConnectParams PenaltyDatabaseParams(const TPenaltyKind& kind);
