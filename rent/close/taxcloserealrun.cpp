/*
 * Runs the real close of contract obligations by filling a TCloseRealFamily with the tax close's
 * lock, result table MTaxtest, its key columns, checks, rebuild and month mark, then handing it to
 * the shared RunCloseRealRun. AnyKindClosed reads VidTaxDone in a read-committed transaction of
 * its own, so it sees marks that another desk committed after this desk's choice. The kinds' codes
 * are written into the SQL text by codesText, and the validation lambda refuses any code at or
 * below zero as well as an empty list.
 */
#include "rent/close/taxcloserealrun.h"

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/monthcolumn.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "rent/close/closeposting.h"
#include "rent/close/rentcloserun.h"
#include "rent/close/taxclose.h"

namespace taxclose {

// The window's period text goes after the first phrase, and the three paragraphs are separated by
// single carriage returns.
QString ConfirmRealStartText(const QString& period) {
    return QStringLiteral("Моля потвърдете реалното ") + period +
           QStringLiteral(
               " Необходимо е Администратора да е направил архив на базата данни! Това действие Ви гарантира "
               ", че при необходимост можете да възстановите състоянието на регистрите преди реалното "
               "месечно приключване и да го повторите при необходимост.") +
           QChar(u'\r') +
           QStringLiteral(
               "Когато липсва архив на базата данни нямате възможност да възстановите състоянието и "
               "преди месечното приключване") +
           QChar(u'\r') +
           QStringLiteral(
               "Желателно е да сте направили тестово месечно приключване за да огледате резултата преди "
               "осчетоводяване! Реалното месечно приключване не можете да повторите за избраните финансови "
               "отношения!");
}

}  // namespace taxclose

namespace {

// Joins the codes for an SQL in-list, for example {1, 3} gives "1, 3".
QString codesText(const QList<int>& kinds) {
    QStringList parts;
    for (int k : kinds) parts << QString::number(k);  // validated numbers only
    return parts.join(QStringLiteral(", "));
}

// Another desk may have closed a chosen kind since this desk's choice dialog: read again
// under the lock, as committed now.
bool AnyKindClosed(const QList<int>& kinds, int month) {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Select %1, %2 from VidTaxDone where VidTaxCode in (%3)")
                        .arg(MonthColumn("M", month), MonthColumn("D", month), codesText(kinds)));
    q.exec();
    bool closed = false;
    // Either the month's M column equal to 1 or a non-null D column counts as closed, so a row
    // that has only the date set still blocks the run.
    while (q.next())
        if (q.value(0).toInt() == 1 || !q.value(1).isNull())
            closed = true;
    q.close();
    guard.commit();
    return closed;
}

}  // namespace

TRentRealCloseOutcome RunTaxRealClose(const QList<int>& kinds, const QDate& closeDate, bool realCloseAllowed,
                                      const TTaxRealCloseHooks& hooks) {
    // Built once per process; none of its lambdas captures anything, so sharing it across calls is
    // sound.
    static const TCloseRealFamily tax{
        TCloseLock::Table::Tax,
        TaxCloseDocKind(),
        QStringLiteral("MTaxtest"),
        QStringLiteral("TAXID"),
        QStringLiteral("DOG_ID"),
        {},  // no questions on the rows: those not posted are marked in the result
        {},
        [](const QList<int>& kinds) {
            // Non-positive codes are checked before emptiness, so {0} is refused with the
            // invalid-kind text rather than the no-kind text.
            for (int k : kinds)
                if (k <= 0)
                    throw RuleError(QStringLiteral("Невалиден вид финансово отношение: %1").arg(k));
            if (kinds.isEmpty())
                throw RuleError(taxclose::kNoKindText);
        },
        AnyKindClosed,
        [](fb::Transaction& tr, const QList<int>& kinds, const QDate& closeDate) {
            // The rows are built and stored in the run's own transaction, with no step callback,
            // so the rebuild reports no progress.
            RebuildMTaxtest(tr, BuildTaxCloseRows(tr, kinds, closeDate));
        },
        [](fb::Transaction& tr, const QList<int>& kinds, const QDate& closeDate) {
            const int month = closeDate.month();
            fb::Query mark(tr,
                           QStringLiteral("Update VidTaxDone set %1=1, %2=:closed, %3=:who where VidTaxCode "
                                          "in (%4)")
                               .arg(MonthColumn("M", month), MonthColumn("D", month), MonthColumn("U", month),
                                    codesText(kinds)));
            // The user name is cut to 35 characters and the close date is bound as a date value,
            // while the month's column names and the codes are formatted into the text.
            mark.bind(QStringLiteral("closed"), fb::Value::date(closeDate))
                .bind(QStringLiteral("who"), CurUserName.left(35))
                .exec();
        },
    };
    // Only these four hooks are copied across; every other field of TRentRealCloseHooks keeps its
    // default.
    TRentRealCloseHooks shared;
    shared.confirmStart = hooks.confirmStart;
    shared.lockTaken = hooks.lockTaken;
    shared.progressStart = hooks.progressStart;
    shared.step = hooks.step;
    return RunCloseRealRun(tax, kinds, closeDate, realCloseAllowed, shared);
}
