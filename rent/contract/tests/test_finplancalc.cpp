// The days of a month a contract covers and the yearly plan proposed from a contract's terms.

#include <gtest/gtest.h>

#include "rent/contract/deed/finplancalc.h"

namespace {

// Short builder that keeps the case tables readable.
QDate d(int y, int m, int day) {
    return QDate(y, m, day);
}

// Days are counted inclusively at both ends, clipped to the month's given first and last day. A
// period from the 16th of a 30-day month covers 30 - 16 + 1 = 15 days, and one ending on the 1st
// covers 1. With the 28th passed as February's last day, a period ending on the 29th counts 28,
// and one starting on the 29th counts 0. A missing start or end, or an end before the start, gives
// 0.
TEST(DaysCoveredInMonth, CountsTheDaysOfThePeriodInsideTheMonth) {
    struct Case {
        const char* name;
        QDate start, end, first, last;
        int days;
    } const cases[] = {
        {"whole month", d(2026, 1, 1), d(2026, 12, 31), d(2026, 3, 1), d(2026, 3, 31), 31},
        {"period longer than the year", d(2020, 5, 1), d(2030, 5, 1), d(2026, 6, 1), d(2026, 6, 30), 30},
        {"starts inside, runs past", d(2026, 4, 16), d(2027, 1, 31), d(2026, 4, 1), d(2026, 4, 30), 15},
        {"starts on the first", d(2026, 4, 1), d(2027, 1, 31), d(2026, 4, 1), d(2026, 4, 30), 30},
        {"ends inside", d(2025, 1, 1), d(2026, 3, 15), d(2026, 3, 1), d(2026, 3, 31), 15},
        {"ends on the first", d(2025, 1, 1), d(2026, 3, 1), d(2026, 3, 1), d(2026, 3, 31), 1},
        {"month before the start", d(2026, 5, 10), d(2026, 12, 31), d(2026, 4, 1), d(2026, 4, 30), 0},
        {"month after the end", d(2026, 1, 1), d(2026, 3, 31), d(2026, 4, 1), d(2026, 4, 30), 0},
        {"ends the day before the month", d(2026, 1, 1), d(2026, 3, 31), d(2026, 4, 1), d(2026, 4, 30), 0},
        // Once 1 day: a period inside one month counts its own days.
        {"from 10 to 20 June", d(2026, 6, 10), d(2026, 6, 20), d(2026, 6, 1), d(2026, 6, 30), 11},
        {"one day inside the month", d(2026, 6, 10), d(2026, 6, 10), d(2026, 6, 1), d(2026, 6, 30), 1},
        // Once 0 days: the last day of the month is a day of the contract.
        {"starts on the last day", d(2026, 1, 31), d(2026, 12, 31), d(2026, 1, 1), d(2026, 1, 31), 1},
        {"starts and ends on the last day", d(2026, 4, 30), d(2026, 4, 30), d(2026, 4, 1), d(2026, 4, 30), 1},
        // February has 28 days in every plan, also in a leap year.
        {"leap year, ends 29 February", d(2027, 1, 1), d(2028, 2, 29), d(2028, 2, 1), d(2028, 2, 28), 28},
        {"leap year, starts 29 February", d(2028, 2, 29), d(2028, 12, 31), d(2028, 2, 1), d(2028, 2, 28), 0},
        {"leap year, runs through February", d(2028, 1, 1), d(2028, 12, 31), d(2028, 2, 1), d(2028, 2, 28),
         28},
        {"end before start", d(2026, 6, 20), d(2026, 6, 10), d(2026, 6, 1), d(2026, 6, 30), 0},
        {"no start", QDate(), d(2026, 12, 31), d(2026, 6, 1), d(2026, 6, 30), 0},
        {"no end", d(2026, 1, 1), QDate(), d(2026, 6, 1), d(2026, 6, 30), 0},
    };
    // Each case names itself in its failure message.
    for (const Case& c : cases)
        EXPECT_EQ(DaysCoveredInMonth(c.start, c.end, c.first, c.last), c.days) << c.name;
}

// The id 7 lets each proposal be checked for carrying the contract's id. monthPay defaults to 1, a
// rent for one month, and nullopt stands for it being missing.
FinPlanTerms terms(QDate start, QDate end, double rent, std::optional<int> monthPay = 1) {
    FinPlanTerms t;
    t.id = 7;
    t.dateOk = start;
    t.dateDo = end;
    t.rent = rent;
    t.monthPay = monthPay;
    return t;
}

// Its year equals the financial year 2026 passed to ProposeFinPlan, so only the case given another
// today meets the other-year check.
const QDate kToday = d(2026, 5, 20);

// Each month gets the rent per month times the covered days over the month's days, rounded to two
// decimals; the total sums the rounded months. For example, 15 of 31 March days at 100 give 48.39,
// 11 of 30 June days at 90 give 33, and a rent of 100 for three months gives 33.33 a month and
// 399.96, not 400.
TEST(ProposeFinPlan, WholeYearProposals) {
    struct Case {
        const char* name;
        FinPlanTerms terms;
        std::array<double, 12> months;
        double total;
    } const cases[] = {
        {"all year",
         terms(d(2025, 1, 1), d(2027, 12, 31), 100),
         {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100},
         1200},
        {"from 16 April",
         terms(d(2026, 4, 16), d(2028, 4, 15), 100),
         {0, 0, 0, 50, 100, 100, 100, 100, 100, 100, 100, 100},
         850},
        {"from 1 February to 15 March",
         terms(d(2026, 2, 1), d(2026, 3, 15), 100),
         {0, 100, 48.39, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         148.39},
        {"from 10 to 20 June",
         terms(d(2026, 6, 10), d(2026, 6, 20), 90),
         {0, 0, 0, 0, 0, 33, 0, 0, 0, 0, 0, 0},
         33},
        {"from 31 January",
         terms(d(2026, 1, 31), d(2026, 12, 31), 31),
         {1, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31},
         342},
        // A rent for three months: a third of it each month, every month rounded.
        {"rent for three months",
         terms(d(2026, 1, 1), d(2026, 12, 31), 100, 3),
         {33.33, 33.33, 33.33, 33.33, 33.33, 33.33, 33.33, 33.33, 33.33, 33.33, 33.33, 33.33},
         399.96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProposalResult r = ProposeFinPlan(c.terms, kToday, 2026);
        // Every case here must compute; a refused one stops at this check before its months are
        // read.
        ASSERT_EQ(r.outcome, ProposalOutcome::Computed);
        ASSERT_TRUE(r.proposal);
        // Months are zero-based in the array, so the message adds one.
        for (int m = 0; m < 12; ++m)
            EXPECT_DOUBLE_EQ(r.proposal->months[m], c.months[m]) << "month " << m + 1;
        EXPECT_DOUBLE_EQ(r.proposal->yDuty, c.total);
        EXPECT_EQ(r.proposal->dogRentId, 7);
    }
}

TEST(ProposeFinPlan, RunsFromTheLastAnnex) {
    // The annex date replaces the contract's start. A rent of 60 for 2 months is 30 a month
    // (onMonth), so June gets 0, July on get 30, and six months make 180.
    FinPlanTerms t = terms(d(2024, 1, 1), d(2027, 12, 31), 60, 2);
    t.dateAneks = d(2026, 7, 1);
    const ProposalResult r = ProposeFinPlan(t, kToday, 2026);
    ASSERT_TRUE(r.proposal);
    EXPECT_EQ(r.proposal->dateOk, d(2026, 7, 1));
    EXPECT_DOUBLE_EQ(r.proposal->onMonth, 30);
    EXPECT_DOUBLE_EQ(r.proposal->months[5], 0);
    EXPECT_DOUBLE_EQ(r.proposal->months[6], 30);
    EXPECT_DOUBLE_EQ(r.proposal->yDuty, 180);
}

// Each refusal yields no proposal, and ProposalWarning maps the outcome to the text shown. A
// terminated contract is refused with an empty text.
TEST(ProposeFinPlan, NoProposalAndWhatTheUserIsTold) {
    FinPlanTerms ended = terms(d(2026, 1, 1), d(2026, 12, 31), 100);
    // isEnd set to 1 marks the contract terminated while its dates and rent stay valid.
    ended.isEnd = 1;
    struct Case {
        const char* name;
        FinPlanTerms terms;
        QDate today;
        ProposalOutcome outcome;
        const char* warning;
    } const cases[] = {
        {"calendar year is not the financial year", terms(d(2026, 1, 1), d(2027, 12, 31), 100), d(2027, 1, 4),
         ProposalOutcome::OtherYear,
         "Каландарна година=2027 г. ! Счетоводна година=2026 г. Не мога да обработвам финансови планове в "
         "този "
         "случай"},
        {"terminated", ended, kToday, ProposalOutcome::Terminated, ""},
        {"months of the rent 0", terms(d(2026, 1, 1), d(2027, 12, 31), 100, 0), kToday,
         ProposalOutcome::NoMonthPay,
         "Липсва броят месеци, за които се отнася наемът по договора. Не мога да изчисля финансов план"},
        {"months of the rent missing", terms(d(2026, 1, 1), d(2027, 12, 31), 100, std::nullopt), kToday,
         ProposalOutcome::NoMonthPay,
         "Липсва броят месеци, за които се отнася наемът по договора. Не мога да изчисля финансов план"},
        {"no end date", terms(d(2026, 1, 1), QDate(), 100), kToday, ProposalOutcome::NoEndDate,
         "Липсва крайна дата на договора. Не мога да изчисля финансов план"},
        {"no start date", terms(QDate(), d(2027, 1, 1), 100), kToday, ProposalOutcome::NoStartDate,
         "Липсва начална дата на договора. Не мога да изчисля финансов план"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The financial year is fixed at 2026; the other-year case passes a today in 2027.
        const ProposalResult r = ProposeFinPlan(c.terms, c.today, 2026);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_FALSE(r.proposal);
        // ProposalWarning takes today and the year as well as the outcome, because the other-year
        // text names both years.
        EXPECT_EQ(ProposalWarning(r.outcome, c.today, 2026), QString::fromUtf8(c.warning));
    }
}

TEST(PlanSaveYearWarning, OnlyWhenTheYearsDiffer) {
    // Gives an empty string when today's year equals the financial year. Otherwise it gives the
    // text naming both years that SaveFinPlan shows for an OtherYear refusal, worded differently
    // from the proposal's year warning.
    EXPECT_EQ(PlanSaveYearWarning(kToday, 2026), QString());
    EXPECT_EQ(
        PlanSaveYearWarning(d(2025, 12, 31), 2026),
        QStringLiteral("Каландарна година=2025 г. ! Счетоводна година=2026 г. Не мога да променя финансовия "
                       "план в този случай"));
}

}  // namespace
