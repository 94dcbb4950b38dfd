/*
 * Reads and performs the month end declared in monthend.h. ReadMonthState looks at one Mend column
 * of the year's row in its own short transaction. RunMonthEnd works inside
 * fb::RunWriteTransaction: it takes the month's mark first, then runs PROC_ENDMONTH, then copies
 * each Ans account's NDEBIT and NKREDIT, rounded, into that month's columns of its AnsHist row.
 * Column names come from MonthColumn with the month, so each call builds its own SQL text.
 */
#include "closing/monthend.h"

#include <algorithm>

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/monthcolumn.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"

namespace monthend {

const QString kNoticeTitle = QStringLiteral("Внимание!!!");
const QString kNoticeWhen = QStringLiteral(
    "Изпълнете тази процедура в края на текущия календарния месец преди първия работен ден от новия след "
    "като сте извършили всички месечни приключвателни операции(Наемни отношения и приравнени на тях)");
const QString kNoticeAfter = QStringLiteral(
    "След изпълнението на тази прицедура няма да имате възможност да въвеждате каквито и да било операции "
    "с дати от приключения период!");
const QString kNoYearText = QStringLiteral(
    "Липсва подръжка на избраната година за месечните приключвания! Уведомете администратора!");
const QString kAlreadyClosedText = QStringLiteral(
    "Избраният месец е приключен вече и не се разрешава повторното му приключване! Можете да уведомите "
    "Администратора на системата!");
const QString kDoneText = QStringLiteral("Месечното приключване завърши!");

QString ConfirmText(int month, int year) {
    return QStringLiteral("Потвърдете месечното приключване на месец %1 /%2 г.").arg(month).arg(year) +
           QStringLiteral("\n") +
           QStringLiteral(
               " След това действие няма да имате възможност за повече счетоводни операции с дати от "
               "приключения период.");
}

// A missing year row gives NoYear. A null or 0 value in the month's column gives Open, and any
// other value gives Closed.
MonthState ReadMonthState(fb::Transaction& tr, int month, int year) {
    const QString column = MonthColumn("M", month);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("select %1 from Mend where ny = :y").arg(column));
    q.bind(QStringLiteral("y"), year).exec();
    MonthState state = MonthState::NoYear;
    if (q.next())
        state = (q.value(0).isNull() || q.value(0).toInt() == 0) ? MonthState::Open : MonthState::Closed;
    q.close();
    guard.commit();
    return state;
}

int RunMonthEnd(fb::Transaction& write, int month, int year,
                const std::function<void(int done, int total)>& step) {
    const QString mark = MonthColumn("M", month);
    const QString debit = MonthColumn("D", month);
    const QString credit = MonthColumn("K", month);
    int accounts = 0;
    fb::RunWriteTransaction(write, [&](int) {
        // The body resets its counters each time it starts, so if RunWriteTransaction runs it
        // again, accounts and progress begin from zero rather than adding to an earlier attempt.
        accounts = 0;
        int total = 1;
        int shownShare = -1;
        // total is raised to done if done ever exceeds it, so the share stays at or below 100.
        // step is called only when the whole percentage changes. Example: with total 201,
        // report(1) shows 0% and calls step (shownShare starts at -1), report(2) is still 0% and
        // is skipped, and report(3) gives 1% and calls it.
        const auto report = [&](int done) {
            total = std::max(total, done);
            const int share = done * 100 / total;
            if (step && share != shownShare) {
                shownShare = share;
                step(done, total);
            }
        };
        fb::Query close(
            write, QStringLiteral("update Mend set %1 = 1 where ny = :y and coalesce(%1, 0) = 0").arg(mark));
        close.bind(QStringLiteral("y"), year).exec();
        // When no row changed, counting the year's rows tells a missing year from an already
        // closed month. The throw leaves the body before the procedure or any history write.
        if (close.rowsAffected() == 0) {
            fb::Query row(write, QStringLiteral("select count(*) from Mend where ny = :y"));
            row.bind(QStringLiteral("y"), year);
            throw RuleError(row.scalar().toInt() == 0 ? kNoYearText : kAlreadyClosedText);
        }
        fb::Query proc(write, QStringLiteral("execute procedure PROC_ENDMONTH(:VY)"));
        proc.bind(QStringLiteral("VY"), year).exec();
        // One stage covers the mark with the procedure, plus one stage per Ans row. Example: 200
        // accounts give total 201, and report(1) marks the first stage done.
        total = 1 + fb::Query(write, QStringLiteral("select count(*) from Ans")).scalar().toInt();
        report(1);

        fb::Query history(write,
                          QStringLiteral("update AnsHist set %1 = :d, %2 = :k where code = :code and ny = :y")
                              .arg(debit, credit));
        fb::Query list(write, QStringLiteral("select CODE, NDEBIT, NKREDIT from Ans order by CODE"));
        list.exec();
        while (list.next()) {
            // history is prepared once and rebound for every account. A null turnover is written
            // as 0.0, and any other turnover is rounded to two places by Round2.
            const fb::Value d = list.value(1), k = list.value(2);
            history.bind(QStringLiteral("d"), d.isNull() ? 0.0 : Round2(d.toDouble()))
                .bind(QStringLiteral("k"), k.isNull() ? 0.0 : Round2(k.toDouble()))
                .bind(QStringLiteral("code"), list.value(0).toInt())
                .bind(QStringLiteral("y"), year)
                .exec();
            ++accounts;
            // After the last account, done equals total, so the final call shows 100% just before
            // the commit.
            report(1 + accounts);
        }
        list.close();
    });
    return accounts;
}

}  // namespace monthend
