#pragma once
// The interest calculator with growing principal: a debt that grows by one instalment on
// every monthly due day (unpaid monthly rent, say), its interest over the rate periods and
// the report. Nothing here touches the database; the window gives it the periods it read.

#include <QDate>
#include <QStringList>
#include <vector>

#include "foundation/base/interest.h"

namespace ledger {

extern const QString kGrowingFaultyTableText;  // the rate table has a gap or an overlap
extern const QString kGrowingNoCapitalText;
extern const QString kGrowingDatesText;      // a date missing or "До дата" before "От дата"
extern const QString kGrowingNotNumberText;  // the year or the user's surcharge is not a number

// One stretch of the schedule: `instalments` instalments owed from `from` to `to`.
struct PrincipalRow {
    int instalments = 0;
    QDate from, to;
    double principal = 0;  // capital x instalments
};

// The due date of a month: its day `dueDay`, or its last day when the month is shorter.
QDate DueDateOf(int year, int month, int dueDay);

// One instalment from `from` to the first due date after it, one more from the day after
// each due date, the last stretch ending on `to`. Empty when the dates are not in order.
std::vector<PrincipalRow> GrowingSchedule(double capital, const QDate& from, const QDate& to, int dueDay);

struct GrowingRow {
    PrincipalRow principal;
    InterestComputation interest;  // its parts over the rate periods
};

struct GrowingComputation {
    std::vector<GrowingRow> rows;
    double interest = 0;       // the sum over the rows, not rounded
    double lastPrincipal = 0;  // the principal of the last stretch
};

// Each stretch of the schedule computed over the periods with the variant's rates and a year
// of dayBasis days. RuleError (nothing computed) when the capital is 0, the dates are missing
// or out of order, or a day of the interval lies before the table, after today or in no period.
GrowingComputation ComputeGrowingInterest(double capital, const QDate& from, const QDate& to, int dueDay,
                                          const std::vector<RatePeriod>& periods, InterestVariant variant,
                                          double userRate, int dayBasis, const QDate& today);

// The report lines of one computation, a block per stretch; `runningTotal` is the total
// before it and the blocks carry it on.
QStringList GrowingInterestReportLines(const GrowingComputation& c, double runningTotal);

}  // namespace ledger
