/*
 * Tests the interest calculator and the day-end statutory interest against a fixed three-period
 * rate table and a fixed today. ComputeInterest splits an inclusive interval into one row per rate
 * period it touches, sums the rows, and refuses intervals that the table or today does not cover.
 * InterestByRatePeriods counts the days after the start day by period and rounds to the cent.
 * InterestByYearRate and InterestDays give one rate over a day count. FirstLhvGap checks that
 * periods follow each other day by day.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/base/interest.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/lhvcheck.h"

namespace {

// Passed to every call as today, so results never depend on the clock; the "after today" and "up
// to today" cases rest on it.
const QDate kToday(2027, 1, 15);

std::vector<RatePeriod> table() {
    // Three back-to-back periods: the first half of 2025, the second half, and 2026 through 2027.
    // The cases read the numbers as base rate, surcharge NL and second surcharge NL2.
    return {{QDate(2025, 1, 1), QDate(2025, 6, 30), 2, 10, 10},
            {QDate(2025, 7, 1), QDate(2025, 12, 31), 3, 10, 8},
            {QDate(2026, 1, 1), QDate(2027, 12, 31), 10, 10, 10}};
}

TEST(InterestCalculator, RowsFollowTheRatePeriods) {
    // A row's interest is capital × days × rate / (basis × 100). For example, one day of 1000 at
    // 10% on 360 gives 1000 × 1 × 10 / 36000 = 0.2778, which is 0.28. In the three-period case,
    // 360 at base + 5 gives 0.07 + 14.72 + 0.15 = 14.94.
    struct Case {
        const char* name;
        double capital;
        QDate from, to;
        InterestVariant variant;
        double userRate;
        int basis;
        std::vector<int> days;  // of each row
        double interest;        // rounded to the cent
    } cases[] = {
        {"a whole year at 10% on 365 days",
         1000,
         QDate(2026, 1, 1),
         QDate(2026, 12, 31),
         InterestVariant::BaseOnly,
         0,
         365,
         {365},
         100.00},
        {"one day", 1000, QDate(2026, 3, 5), QDate(2026, 3, 5), InterestVariant::BaseOnly, 0, 360, {1}, 0.28},
        // 1000 x 30 x 12 / 36000 + 1000 x 10 x 11 / 36000 = 10 + 3.0556
        {"two rate periods, legal interest",
         1000,
         QDate(2025, 6, 1),
         QDate(2025, 7, 10),
         InterestVariant::Legal,
         0,
         360,
         {30, 10},
         13.06},
        // the surcharge of the second period is NL (10) here, not NL2 (8)
        {"two rate periods, base and surcharge",
         1000,
         QDate(2025, 6, 1),
         QDate(2025, 7, 10),
         InterestVariant::BaseSurcharge,
         0,
         360,
         {30, 10},
         13.61},
        {"three periods, the middle one whole",
         360,
         QDate(2025, 6, 30),
         QDate(2026, 1, 1),
         InterestVariant::BaseUserRate,
         5,
         360,
         {1, 184, 1},
         14.94},
        // 1000 x 181 x 1 / 36000
        {"half the base rate",
         1000,
         QDate(2025, 1, 1),
         QDate(2025, 6, 30),
         InterestVariant::HalfBase,
         0,
         360,
         {181},
         5.03},
        {"up to today", 1000, QDate(2027, 1, 4), kToday, InterestVariant::BaseOnly, 0, 360, {12}, 3.33},
    };
    for (const Case& c : cases) {
        const InterestComputation r =
            ComputeInterest(c.capital, c.from, c.to, table(), c.variant, c.userRate, c.basis, kToday);
        std::vector<int> days;
        int total = 0;
        double sum = 0;
        for (const InterestRow& row : r.rows) {
            days.push_back(row.days);
            total += row.days;
            sum += row.interest;
        }
        EXPECT_EQ(days, c.days) << c.name;
        // Both ends are inclusive: the days add up to daysTo + 1, so a one-day interval is one
        // day, not zero.
        EXPECT_EQ(total, c.from.daysTo(c.to) + 1) << c.name;
        // The total is the plain sum of its rows. The cent rounding is done by the check itself,
        // so the computed total need not be rounded.
        EXPECT_DOUBLE_EQ(sum, r.interest) << c.name;
        EXPECT_NEAR(std::round(r.interest * 100) / 100, c.interest, 1e-9) << c.name;
        ASSERT_FALSE(r.rows.empty());
        EXPECT_EQ(r.rows.front().from, c.from) << c.name;
        EXPECT_EQ(r.rows.back().to, c.to) << c.name;
    }
    // The third case row by row: the first row runs to its period's end, the last from its start.
    const InterestComputation r = ComputeInterest(360, QDate(2025, 6, 30), QDate(2026, 1, 1), table(),
                                                  InterestVariant::HalfBase, 0, 360, kToday);
    ASSERT_EQ(r.rows.size(), 3u);
    // A row that covers a whole period runs exactly from that period's start to its end.
    EXPECT_EQ(r.rows[1].from, QDate(2025, 7, 1));
    EXPECT_EQ(r.rows[1].to, QDate(2025, 12, 31));
    // HalfBase halves the second period's base of 3 and adds no surcharge.
    EXPECT_DOUBLE_EQ(r.rows[1].base, 1.5);
    EXPECT_DOUBLE_EQ(r.rows[1].surcharge, 0);
}

TEST(InterestCalculator, AnIntervalTheTableDoesNotCoverIsRefused) {
    // The same text for every case, shortTable included: it spans from the table's first start to
    // today, not to the last period's end.
    const QString warning =
        QStringLiteral("Данните за лихвени проценти са от дата 01.01.2025 до дата 15.01.2027");
    std::vector<RatePeriod> shortTable = table();
    shortTable.pop_back();  // ends 31.12.2025
    std::vector<RatePeriod> gapped = table();
    // The second period now starts a day late, so 1 July 2025 lies in no period.
    gapped[1].from = QDate(2025, 7, 2);
    struct Case {
        const char* name;
        std::vector<RatePeriod> periods;
        QDate from, to;
    } cases[] = {
        {"before the first period", table(), QDate(2024, 12, 31), QDate(2025, 1, 5)},
        {"after today", table(), QDate(2026, 12, 1), kToday.addDays(1)},
        {"past the last period", shortTable, QDate(2025, 12, 1), QDate(2026, 1, 5)},
        {"across a gap", gapped, QDate(2025, 6, 1), QDate(2025, 7, 10)},
        {"inside a gap", gapped, QDate(2025, 7, 1), QDate(2025, 7, 1)},
    };
    // ADD_FAILURE is reached only when no RuleError was thrown.
    for (const Case& c : cases) {
        try {
            ComputeInterest(100, c.from, c.to, c.periods, InterestVariant::Legal, 0, 360, kToday);
            ADD_FAILURE() << c.name;
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), warning) << c.name;
        }
    }
    // Missing input leaves the calculator silent.
    EXPECT_TRUE(ComputeInterest(0, QDate(2025, 1, 1), QDate(2025, 2, 1), table(), InterestVariant::Legal, 0,
                                360, kToday)
                    .rows.empty());
    EXPECT_TRUE(ComputeInterest(100, QDate(2025, 2, 1), QDate(2025, 1, 1), table(), InterestVariant::Legal, 0,
                                360, kToday)
                    .rows.empty());
    EXPECT_TRUE(
        ComputeInterest(100, QDate(), QDate(2025, 1, 1), table(), InterestVariant::Legal, 0, 360, kToday)
            .rows.empty());
}

TEST(InterestCalculator, ATableOfManyPeriodsHasNoLimit) {
    std::vector<RatePeriod> days;
    // One period per day from 2023 to today, over 800 of them. Each gives its own row, at 1000 ×
    // 3.6 / 36000 = 0.1 a day.
    for (QDate d(2023, 1, 1); d <= kToday; d = d.addDays(1)) days.push_back({d, d, 3.6, 0, 0});
    ASSERT_GT(days.size(), 800u);
    const InterestComputation r =
        ComputeInterest(1000, QDate(2023, 1, 1), kToday, days, InterestVariant::BaseOnly, 0, 360, kToday);
    EXPECT_EQ(r.rows.size(), days.size());
    // The tolerance allows for the float error of summing hundreds of rows.
    EXPECT_NEAR(r.interest, 1000 * double(days.size()) * 3.6 / 36000, 1e-6);
}

TEST(InterestCalculator, StatutoryAndContractualInterestAreRounded) {
    // 29 days at 2 + 10 and 10 days at 3 + 10: 9.6667 + 3.6111
    EXPECT_DOUBLE_EQ(InterestByRatePeriods(1000, QDate(2025, 6, 1), QDate(2025, 7, 10), table()), 13.28);
    // The year rate is on 365 days and rounded to the cent: 1000 × 365 × 10 / 36500 = 100, and
    // 1234.56 × 30 × 7.5 / 36500 = 7.6103, which is 7.61.
    EXPECT_DOUBLE_EQ(InterestByYearRate(1000, 365, 10), 100.00);
    EXPECT_DOUBLE_EQ(InterestByYearRate(1234.56, 30, 7.5), 7.61);  // 7.6103
    EXPECT_DOUBLE_EQ(InterestByYearRate(100, 1, 18.25), 0.05);     // 0.05 exactly
}

// The day end's statutory interest: 1000 at 2% + 10% in the first half of 2025 (1/30 a day)
// and 3% + 10% in the second (13/360 a day).
TEST(DayEndInterest, CountsTheDaysAfterTheLastAccrualPeriodByPeriod) {
    const double a = 1000.0 * 12 / 36000, b = 1000.0 * 13 / 36000;
    // The days counted run after the start day up to and including the end, with a same-day pair
    // counting one day; an end before the start gives 0. Over a whole period, 31.12.2024 to
    // 02.01.2026 is 181 days at a, 184 at b and 2 at 10% + 10%.
    struct Case {
        const char* name;
        QDate from, to;
        double interest;
    } cases[] = {
        {"the same day counts one day", QDate(2025, 3, 5), QDate(2025, 3, 5), Round2(a)},
        {"the next day counts one day", QDate(2025, 3, 4), QDate(2025, 3, 5), Round2(a)},
        {"ten days inside a period", QDate(2025, 3, 1), QDate(2025, 3, 11), Round2(10 * a)},
        {"over the period's end: the day after at the new rates", QDate(2025, 6, 30), QDate(2025, 7, 1),
         Round2(b)},
        {"over the period's end: each day once", QDate(2025, 6, 20), QDate(2025, 7, 5),
         Round2(10 * a + 5 * b)},
        {"over a whole period", QDate(2024, 12, 31), QDate(2026, 1, 2),
         Round2(181 * a + 184 * b + 2 * 1000.0 * 20 / 36000)},
        {"a day before the start inside a period", QDate(2025, 3, 5), QDate(2025, 3, 4), 0},
        {"an end in an earlier period", QDate(2025, 7, 5), QDate(2025, 6, 5), 0},
    };
    std::vector<RatePeriod> periods = table();
    // A zero-rate 2024 period is put first, so a 31.12.2024 start lies in a period and adds
    // nothing. On the plain table the same start is refused, as the next test shows.
    periods.insert(periods.begin(), {QDate(2024, 1, 1), QDate(2024, 12, 31), 0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(InterestByRatePeriods(1000, c.from, c.to, periods), c.interest);
    }
    // Accruing day by day adds up to the same interest as one accrual over the days.
    double daily = 0;
    // Fifteen one-day accruals from 20 June through 4 July. Each is rounded to the cent, so their
    // sum may drift from the single accrual, hence the 0.05 allowance.
    for (QDate d(2025, 6, 20); d < QDate(2025, 7, 5); d = d.addDays(1))
        daily += InterestByRatePeriods(1000, d, d.addDays(1), periods);
    EXPECT_NEAR(daily, 10 * a + 5 * b, 0.05);
}

TEST(DayEndInterest, ADateInNoPeriodIsRefusedAndOverlapsTakeTheFirstPeriod) {
    try {
        // 31.12.2024 lies before the plain table's first period; the refusal names that date.
        InterestByRatePeriods(1000, QDate(2024, 12, 31), QDate(2025, 1, 10), table());
        ADD_FAILURE() << "computed";
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), RateDateRefusal(QDate(2024, 12, 31)));
        EXPECT_TRUE(e.message().contains(QStringLiteral("31.12.2024")));
    }
    // A start in the last period with an end in 2028, past the table, is refused too.
    EXPECT_THROW(InterestByRatePeriods(1000, QDate(2027, 12, 1), QDate(2028, 1, 10), table()), RuleError);
    std::vector<RatePeriod> overlapping = {{QDate(2025, 1, 1), QDate(2025, 12, 31), 36, 0, 0},
                                           {QDate(2025, 6, 1), QDate(2025, 12, 31), 72, 0, 0}};
    // 1 to 11 July lies in both periods; the first listed is taken: 1000 × 10 × 36 / 36000 =
    // 10.00, where the second would give 20.
    EXPECT_DOUBLE_EQ(InterestByRatePeriods(1000, QDate(2025, 7, 1), QDate(2025, 7, 11), overlapping), 10.00);
    // A same-day pair counts one day: 1000 × 1 × 36.5 / 36500 = 1.00.
    EXPECT_DOUBLE_EQ(InterestByYearRate(1000, InterestDays(QDate(2025, 7, 1), QDate(2025, 7, 1)), 36.5),
                     1.00);
    EXPECT_EQ(InterestDays(QDate(2025, 7, 2), QDate(2025, 7, 1)), 0);
    // The start day is not counted: 1 to 31 July is 30 days, and an end before the start is 0.
    EXPECT_EQ(InterestDays(QDate(2025, 7, 1), QDate(2025, 7, 31)), 30);
}

TEST(InterestCalculator, TheRateTableTestRefusesOverlapsAndGaps) {
    using P = std::pair<QDate, QDate>;
    struct Case {
        const char* name;
        std::vector<P> periods;
        int gap;
    } cases[] = {
        {"continuous",
         {{QDate(2025, 1, 1), QDate(2025, 6, 30)}, {QDate(2025, 7, 1), QDate(2025, 12, 31)}},
         -1},
        {"a day missing",
         {{QDate(2025, 1, 1), QDate(2025, 6, 30)}, {QDate(2025, 7, 2), QDate(2025, 12, 31)}},
         1},
        {"overlapping",
         {{QDate(2025, 1, 1), QDate(2025, 6, 30)}, {QDate(2025, 6, 30), QDate(2025, 12, 31)}},
         1},
        {"out of order",
         {{QDate(2025, 7, 1), QDate(2025, 12, 31)}, {QDate(2025, 1, 1), QDate(2025, 6, 30)}},
         1},
    };
    // The result is -1 when each period begins the day after the previous one ends, and otherwise
    // the index of the first that does not. An overlap and an out-of-order pair are both caught at
    // index 1.
    for (const Case& c : cases) EXPECT_EQ(FirstLhvGap(c.periods), c.gap) << c.name;
}

}  // namespace
