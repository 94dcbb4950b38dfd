#pragma once
// The yearly financial plan of a rent contract computed from its terms. Plain functions
// without a database: the plan window, the termination, the mass changes of rents, the
// recalculation of plans in foreign currency and the year end all compute through them,
// so that every plan of the system counts the days of a month the same way.

#include <QDate>
#include <QString>
#include <array>
#include <optional>

// The days of the month first..last that the period start..end covers: the days from the
// later of start and first to the earlier of end and last, never below 0 and never more
// than the month has (last - first + 1). An invalid start or end covers nothing. Plans give
// February 28 days in every year (MonthDaysFixed), so a 29 February is never counted.
int DaysCoveredInMonth(const QDate& start, const QDate& end, const QDate& first, const QDate& last);

// The terms of a contract that its plan is computed from (columns of Dogrent).
struct FinPlanTerms {
    int id = 0;
    QDate dateOk;     // start
    QDate dateDo;     // end
    QDate dateAneks;  // the last annex; the plan runs from it when there is one
    int isEnd = 0;    // 1 terminated
    double rent = 0;
    std::optional<int> monthPay;  // the number of months RENT refers to
};

// A proposed plan: never written by itself, the user takes it over.
struct FinPlanProposal {
    int dogRentId = 0;
    double rent = 0;
    int monthPay = 0;
    double onMonth = 0;  // the monthly rent rounded
    std::array<double, 12> months{};
    double yDuty = 0;  // the sum of the rounded months
    QDate dateOk;      // the start used
    QDate dateDo;
    int isEnd = 0;
};

enum class ProposalOutcome {
    Computed,
    OtherYear,    // the calendar year is not the financial year
    Terminated,   // a terminated contract gets no plan (its window says so)
    NoMonthPay,   // the months of the rent are 0 or missing
    NoEndDate,    // the contract has no end date
    NoStartDate,  // neither a start nor an annex date
};

struct ProposalResult {
    ProposalOutcome outcome = ProposalOutcome::Computed;
    std::optional<FinPlanProposal> proposal;  // only when computed
};

// The plan of the contract for the year of today: each month the monthly rent times the
// share of the month's days (fixed month lengths) that the contract covers, rounded.
ProposalResult ProposeFinPlan(const FinPlanTerms& terms, const QDate& today, int workYear);

// What the user is told when there is no proposal; empty when nothing is said.
QString ProposalWarning(ProposalOutcome outcome, const QDate& today, int workYear);

// The refusal of a save of a plan when the calendar year is not the financial year; empty
// when the years agree.
QString PlanSaveYearWarning(const QDate& today, int workYear);
