/*
 * Splits an interest interval into stretches whose principal grows by one instalment at each
 * monthly due date, then runs each stretch through ComputeInterest over the given rate periods and
 * sums the results. GrowingSchedule only builds the stretches. ComputeGrowingInterest checks the
 * input first, so nothing is computed when the capital is zero or the dates are bad.
 * GrowingInterestReportLines turns a finished computation into report blocks that carry a running
 * total.
 */
#include "ledger/growinginterest.h"

#include "foundation/base/rulerror.h"
#include "ledger/interestrates.h"

namespace ledger {

const QString kGrowingFaultyTableText =
    QStringLiteral("Откривам грешки в таблицата с лихвени проценти! Първо коригирайте грешката");
const QString kGrowingNoCapitalText = QStringLiteral("Въведи капитал за олихвяване!");
const QString kGrowingDatesText = QStringLiteral("Поправи си датите");
const QString kGrowingNotNumberText = QStringLiteral("Годишните лихводни и НЛП трябва да са число");

// The day is clamped into the month. A dueDay of 31 in a 30-day month gives the 30th, and a dueDay
// of 0 or below gives the 1st.
QDate DueDateOf(int year, int month, int dueDay) {
    const QDate first(year, month, 1);
    return QDate(year, month, qBound(1, dueDay, first.daysInMonth()));
}

namespace {

// The first due date strictly after the day.
QDate nextDueDate(const QDate& day, int dueDay) {
    // When the day is itself the due date, the next month's due date is taken, so the result is
    // always strictly later than the day.
    const QDate due = DueDateOf(day.year(), day.month(), dueDay);
    if (due > day)
        return due;
    const QDate next = day.addMonths(1);
    return DueDateOf(next.year(), next.month(), dueDay);
}

}  // namespace

std::vector<PrincipalRow> GrowingSchedule(double capital, const QDate& from, const QDate& to, int dueDay) {
    std::vector<PrincipalRow> rows;
    if (!from.isValid() || !to.isValid() || to < from)
        return rows;
    // With capital 100, a start on the 10th and dueDay 15, the first row runs from the 10th to the
    // 15th at 100. The next runs from the 16th to the 15th of the next month at 200. Because every
    // due date is later than cur and clamped to `to`, cur grows by at least one day each pass, so
    // the loop ends.
    QDate cur = from;
    for (int n = 1; cur <= to; ++n) {
        const QDate due = qMin(nextDueDate(cur, dueDay), to);
        rows.push_back({n, cur, due, capital * n});
        cur = due.addDays(1);
    }
    return rows;
}

GrowingComputation ComputeGrowingInterest(double capital, const QDate& from, const QDate& to, int dueDay,
                                          const std::vector<RatePeriod>& periods, InterestVariant variant,
                                          double userRate, int dayBasis, const QDate& today) {
    // This is an exact comparison, so any nonzero capital, even a negative one, passes.
    if (capital == 0)
        throw RuleError(kGrowingNoCapitalText);
    // GrowingSchedule quietly returns nothing for these dates, so they are rejected here with a
    // message instead.
    if (!from.isValid() || !to.isValid() || to < from)
        throw RuleError(kGrowingDatesText);
    GrowingComputation out;
    // Every stretch is computed before anything is handed back, so a day the table does not
    // cover refuses the whole computation.
    for (const PrincipalRow& p : GrowingSchedule(capital, from, to, dueDay)) {
        GrowingRow row{
            p, ComputeInterest(p.principal, p.from, p.to, periods, variant, userRate, dayBasis, today)};
        out.interest += row.interest.interest;
        // This is overwritten on each row and ends as the principal of the last stretch, or 0 when
        // there are no rows.
        out.lastPrincipal = p.principal;
        out.rows.push_back(std::move(row));
    }
    return out;
}

QStringList GrowingInterestReportLines(const GrowingComputation& c, double runningTotal) {
    QStringList out;
    for (const GrowingRow& r : c.rows) {
        // The total is raised before each block is written, so every block shows the total
        // including its own stretch.
        runningTotal += r.interest.interest;
        out << InterestReportLines(r.principal.from.toString(QStringLiteral("dd.MM.yyyy")),
                                   r.principal.to.toString(QStringLiteral("dd.MM.yyyy")),
                                   r.principal.principal, r.interest, runningTotal);
    }
    return out;
}

}  // namespace ledger
