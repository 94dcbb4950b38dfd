#pragma once
// Interest on late payments, computed without a database: the desk's calculator, the day
// end and the rent module give it the rate periods they read.
//
// Statutory interest runs period by period over the rate table (a base rate plus a
// surcharge, both in percent per year); contractual interest at one yearly rate.

#include <QDate>
#include <QString>
#include <vector>

// One period of the rate table, in the table's order.
struct RatePeriod {
    QDate from, to;
    double olp = 0;  // base rate
    double nl = 0;   // surcharge
    double nl2 = 0;  // second surcharge
};

// Which rates the computation takes from each period.
enum class InterestVariant {
    BaseOnly = 0,   // base rate alone
    BaseSurcharge,  // base rate and the surcharge
    Legal,          // base rate and the second surcharge
    BaseUserRate,   // base rate and a rate the user gives
    HalfBase,       // half the base rate alone
};

// One row of a computation: a part of the interval inside one rate period.
struct InterestRow {
    QDate from, to;
    double base = 0, surcharge = 0;
    int days = 0;
    double interest = 0;  // not rounded
};

struct InterestComputation {
    std::vector<InterestRow> rows;
    double interest = 0;  // the sum of the rows' interest, not rounded
};

// The interest on capital from `from` to `to`, both days counted, period by period: each
// row's interest is capital x days x (base / dayBasis + surcharge / dayBasis) / 100. The
// interval must lie inside the periods (from the first period's start up to `today` and
// inside a period at both ends), else RuleError with the warning "Данните за лихвени
// проценти са от дата ..."; the periods must be continuous (see FirstLhvGap). Any number
// of periods is taken.
InterestComputation ComputeInterest(double capital, const QDate& from, const QDate& to,
                                    const std::vector<RatePeriod>& periods, InterestVariant variant,
                                    double userRate, int dayBasis, const QDate& today);

// The warning of an interval the rate table does not cover.
QString RatesCoverText(const std::vector<RatePeriod>& periods, const QDate& today);

// The days of interest from `from` to `to` inside one rate period, as the day end counts
// them: the first day is not counted and the last is (it was accrued up to `from`), the same
// day counts as one, a day before `from` as none.
int InterestDays(const QDate& from, const QDate& to);

// Statutory interest of the day end over the rate periods (base rate and surcharge, a year of
// 360 days), rounded to the cent, never below 0. Each date is looked up in the periods in their
// order (the first period holding it wins); a span inside one period counts InterestDays, a
// span over several periods counts its days piece by piece, each at its period's rates, with
// `from` itself not counted again. `to` in an earlier period than `from` gives 0. A date that
// no period holds raises RuleError with `RateDateRefusal`. Any number of periods is taken.
double InterestByRatePeriods(double amount, const QDate& from, const QDate& to,
                             const std::vector<RatePeriod>& periods);

// The refusal of a date that no rate period holds.
QString RateDateRefusal(const QDate& day);

// Contractual interest: amount x days x yearly rate / 365 / 100, rounded to the cent.
double InterestByYearRate(double amount, int days, double yearRate);
