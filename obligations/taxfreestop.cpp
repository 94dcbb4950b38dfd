#include "obligations/taxfreestop.h"

#include "foundation/base/rulerror.h"
#include "obligations/taxfreeaccrual.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"

namespace taxfreestop {

const QString kChanged =
    QStringLiteral("Спирането на това задължение е променено от друго работно място. Отворете го отново.");

StopState ReadStop(fb::Transaction& tr, int obligationId) {
    tr.ensureStarted();
    StopState s;
    fb::Query q(tr, QStringLiteral("Select ISSTOPED, STOPEDDATE, STOPEDOSN from Taxes where id=:Id"));
    q.bind(QStringLiteral("Id"), obligationId).exec();
    if (q.next()) {
        s.found = true;
        s.stopped = !q.value(0).isNull() && q.value(0).toInt() == 1;
        s.date = q.value(1).isNull() ? QDate() : q.value(1).toDate();
        s.reason = q.value(2).isNull() ? QString() : q.value(2).toString();
    }
    return s;
}

namespace {

// The obligation's row locked by its key alone and its mark read under that lock: a desk that
// waited for another desk's stop or restart reads the mark that desk left. Refused (nothing
// written) when the obligation is gone or its mark is not `expectStopped`.
void LockExpecting(fb::Transaction& tr, int obligationId, bool expectStopped) {
    fb::Query q(tr, QStringLiteral("select ISSTOPED from Taxes where ID = :Id with lock"));
    q.bind(QStringLiteral("Id"), obligationId).exec();
    if (!q.next())
        throw RuleError(taxfreeacc::kTaxGone);
    const bool stopped = !q.value(0).isNull() && q.value(0).toInt() == 1;
    q.close();
    if (stopped != expectStopped)
        throw RuleError(kChanged);
}

}  // namespace

void Stop(fb::Transaction& write, int obligationId, const QDate& date, const QString& reason) {
    fb::RunWriteTransaction(write, [&](int) {
        LockExpecting(write, obligationId, false);
        fb::Query q(write,
                    QStringLiteral("Update taxes set IsStoped=1, StopedDate=:StopedDate, "
                                   "StopedOsn=:StopedOsn Where id=:Id and coalesce(IsStoped, 0) <> 1"));
        // The field takes no more; the column holds no more.
        q.bind(QStringLiteral("StopedDate"), date)
            .bind(QStringLiteral("StopedOsn"), reason.left(kReasonLength))
            .bind(QStringLiteral("Id"), obligationId)
            .exec();
        if (q.rowsAffected() != 1)
            throw RuleError(kChanged);
    });
}

void Restart(fb::Transaction& write, int obligationId) {
    fb::RunWriteTransaction(write, [&](int) {
        LockExpecting(write, obligationId, true);
        fb::Query q(write, QStringLiteral("Update taxes set isstoped=0, StopedDate=NULL, StopedOsn='' "
                                          "Where id=:Id and isstoped=1"));
        q.bind(QStringLiteral("Id"), obligationId).exec();
        if (q.rowsAffected() != 1)
            throw RuleError(kChanged);
    });
}

}  // namespace taxfreestop
