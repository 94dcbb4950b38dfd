/*
 * Computes the proposed yearly plan of a contract and the warning texts shown when there is no
 * proposal or a save is refused. ProposeFinPlan checks the terms, then calls DaysCoveredInMonth
 * once for each month of today's year to prorate the monthly rent. Both year warnings format the
 * calendar year and the financial year through yearsText. No state is kept between calls.
 */
#include "rent/contract/deed/finplancalc.h"

#include <algorithm>

#include "foundation/base/toolbox.h"

int DaysCoveredInMonth(const QDate& start, const QDate& end, const QDate& first, const QDate& last) {
    if (!start.isValid() || !end.isValid() || !first.isValid() || !last.isValid())
        return 0;
    // Example: a period from 10.03 to 31.12 against March 01.03..31.03 gives monthDays 31 and days
    // 22 (10.03 to 31.03 inclusive). A period that ends before the month begins gives a negative
    // count, which the clamp turns into 0.
    const qint64 monthDays = first.daysTo(last) + 1;
    const qint64 days = std::max(start, first).daysTo(std::min(end, last)) + 1;
    // The upper bound is clamped at 0 so that a month given with last before first still yields 0,
    // not a negative day count.
    return int(std::clamp<qint64>(days, 0, std::max<qint64>(monthDays, 0)));
}

// The checks run in order and the first one that fails returns, leaving proposal empty. Only a run
// that passes every check sets the proposal, with outcome Computed.
ProposalResult ProposeFinPlan(const FinPlanTerms& terms, const QDate& today, int workYear) {
    ProposalResult result;
    auto refuse = [&](ProposalOutcome outcome) {
        result.outcome = outcome;
        return result;
    };
    if (today.year() != workYear)
        return refuse(ProposalOutcome::OtherYear);
    if (terms.isEnd != 0)
        return refuse(ProposalOutcome::Terminated);
    // A rent without its months, or a contract without its period, has no dues to plan:
    // dividing by nothing or running to no end would give undefined dues.
    if (!terms.monthPay || *terms.monthPay <= 0)
        return refuse(ProposalOutcome::NoMonthPay);
    if (!terms.dateDo.isValid())
        return refuse(ProposalOutcome::NoEndDate);
    // When an annex date is valid, the plan runs from the annex and dateOk is ignored.
    const QDate start = terms.dateAneks.isValid() ? terms.dateAneks : terms.dateOk;
    if (!start.isValid())
        return refuse(ProposalOutcome::NoStartDate);

    FinPlanProposal p;
    p.dogRentId = terms.id;
    p.rent = terms.rent;
    p.monthPay = *terms.monthPay;
    // The unrounded monthly rent feeds every month, and onMonth only shows its rounded value.
    // Example: rent 1200 with monthPay 12 gives 100, so a 31-day month covered for 22 days gives
    // Round2(100 * 22 / 31), about 70.97.
    const double monthly = terms.rent / p.monthPay;
    p.onMonth = Round2(monthly);
    p.dateOk = start;
    p.dateDo = terms.dateDo;
    p.isEnd = terms.isEnd;
    const int year = today.year();
    double total = 0;
    for (int m = 1; m <= 12; ++m) {
        const int n = MonthDaysFixed(m);
        const int days = DaysCoveredInMonth(start, terms.dateDo, QDate(year, m, 1), QDate(year, m, n));
        // days never exceeds n, so a month's amount is at most the monthly rent. An uncovered
        // month gives 0.
        p.months[m - 1] = Round2(monthly * days / n);
        total += p.months[m - 1];
    }
    // The sum of the already rounded months can differ by cents from rent * 12 / monthPay.
    p.yDuty = Round2(total);
    result.proposal = p;
    return result;
}

namespace {

// %1 takes the calendar year of today and %2 takes the financial year.
QString yearsText(const QString& pattern, const QDate& today, int workYear) {
    return pattern.arg(today.year()).arg(workYear);
}

}  // namespace

QString ProposalWarning(ProposalOutcome outcome, const QDate& today, int workYear) {
    switch (outcome) {
        case ProposalOutcome::OtherYear:
            return yearsText(QStringLiteral("Каландарна година=%1 г. ! Счетоводна година=%2 г. Не мога да "
                                            "обработвам финансови планове в този случай"),
                             today, workYear);
        case ProposalOutcome::NoMonthPay:
            return QStringLiteral(
                "Липсва броят месеци, за които се отнася наемът по договора. Не мога да изчисля финансов "
                "план");
        case ProposalOutcome::NoEndDate:
            return QStringLiteral("Липсва крайна дата на договора. Не мога да изчисля финансов план");
        case ProposalOutcome::NoStartDate:
            return QStringLiteral("Липсва начална дата на договора. Не мога да изчисля финансов план");
        // These two outcomes return an empty string, so nothing is said for them.
        case ProposalOutcome::Computed:
        case ProposalOutcome::Terminated:
            break;
    }
    return QString();
}

QString PlanSaveYearWarning(const QDate& today, int workYear) {
    if (today.year() == workYear)
        return QString();
    return yearsText(QStringLiteral("Каландарна година=%1 г. ! Счетоводна година=%2 г. Не мога да променя "
                                    "финансовия план в този случай"),
                     today, workYear);
}
