/*
 * Reads one PenaltyKind row into a TPenaltyKind inside the caller's transaction and turns the
 * kind's stored database path and login into connection parameters. NULL columns become 0 or empty
 * text, and every text column is trimmed.
 */
#include "foundation/data/penaltykind.h"

#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace {

QString trimmed(const fb::Value& v) {
    return v.isNull() ? QString() : v.toString().trimmed();
}

int integer(const fb::Value& v) {
    return v.isNull() ? 0 : v.toInt();
}

}  // namespace

// The caller owns the transaction, which is neither started nor committed here; only the first row
// the query returns is read.
std::optional<TPenaltyKind> LoadPenaltyKind(fb::Transaction& tr, int id) {
    fb::Query q(tr, QStringLiteral("Select * from PenaltyKind where id=:id"));
    q.bind(QStringLiteral("id"), id).exec();
    if (!q.next())
        return std::nullopt;
    TPenaltyKind k;
    k.id = integer(q.value(QStringLiteral("ID")));
    k.name = trimmed(q.value(QStringLiteral("NAME")));
    k.isEnabled = integer(q.value(QStringLiteral("ISENABLED")));
    k.isDdsDeal = integer(q.value(QStringLiteral("ISDDSDEAL")));
    k.isOLix = integer(q.value(QStringLiteral("ISOLIX")));
    k.hasLixDdsDeal = integer(q.value(QStringLiteral("HASLIXDDSDEAL")));
    k.accR7 = integer(q.value(QStringLiteral("ACC_R7")));
    k.accL7 = integer(q.value(QStringLiteral("ACC_L7")));
    k.intRez = integer(q.value(QStringLiteral("INTREZ")));
    k.charRez = trimmed(q.value(QStringLiteral("CHARREZ")));
    k.dbPath = trimmed(q.value(QStringLiteral("DBPATH")));
    k.dbUserName = trimmed(q.value(QStringLiteral("DBUSERNAME")));
    k.dbUserPass = trimmed(q.value(QStringLiteral("DBUSERPASS")));
    return k;
}

fb::ConnectParams PenaltyDatabaseParams(const TPenaltyKind& kind) {
    // Path, user name and password are passed in that order exactly as they are held in the kind.
    return fb::ConnectParams{kind.dbPath, kind.dbUserName, kind.dbUserPass};
}
