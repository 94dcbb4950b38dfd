#pragma once
// What the benchmarks' floors share when they raise the ledger's year rows as the posting does.

#include <QString>

#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace testsupport {

// Raises an account's month by `amount` through `update` (bound as :a); the year row is made
// (ADDANSY) only when the update finds none, as the posting does, and the update is run again.
inline void RaiseAnsyAsThePostingDoes(fb::Transaction& tr, fb::Query& update, double amount, const char* sins,
                                      const char* sub) {
    update.bind(QStringLiteral("a"), amount).exec();
    if (update.rowsAffected() != 0)
        return;
    tr.prepared(QStringLiteral("execute procedure ADDANSY '00', :sins, :sub, 2026"))
        .bind(QStringLiteral("sins"), QString::fromLatin1(sins))
        .bind(QStringLiteral("sub"), QString::fromLatin1(sub))
        .exec();
    update.bind(QStringLiteral("a"), amount).exec();
}

}  // namespace testsupport
