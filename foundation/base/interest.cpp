/*
 * Computes interest on an amount over a date span from a table of rate periods, each with its own
 * dates and rates. ComputeInterest splits the span at period ends into rows with their own sums.
 * When the table does not cover the span or leaves a gap, it refuses with a RuleError.
 * InterestByRatePeriods splits the span the same way but counts days differently and returns only
 * the rounded total. Both find periods with periodOf, which takes the first match.
 */
#include "foundation/base/interest.h"

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"

namespace {

// Picks a period's base and surcharge for the variant. HalfBase halves olp and adds nothing, and
// BaseUserRate uses the caller's rate as the surcharge.
void rates(const RatePeriod& p, InterestVariant variant, double userRate, double& base, double& surcharge) {
    base = p.olp;
    surcharge = 0;
    switch (variant) {
        case InterestVariant::BaseOnly:
            break;
        case InterestVariant::BaseSurcharge:
            surcharge = p.nl;
            break;
        case InterestVariant::Legal:
            surcharge = p.nl2;
            break;
        case InterestVariant::BaseUserRate:
            surcharge = userRate;
            break;
        case InterestVariant::HalfBase:
            base = p.olp / 2;
            break;
    }
}

// The first period holding the day; -1 when none does.
int periodOf(const std::vector<RatePeriod>& periods, const QDate& day) {
    for (size_t i = 0; i < periods.size(); ++i)
        if (periods[i].from <= day && day <= periods[i].to)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

// An empty table leaves the first date blank in the text.
QString RatesCoverText(const std::vector<RatePeriod>& periods, const QDate& today) {
    const QString first =
        periods.empty() ? QString() : periods.front().from.toString(QStringLiteral("dd.MM.yyyy"));
    return QStringLiteral("Данните за лихвени проценти са от дата ") + first + QStringLiteral(" до дата ") +
           today.toString(QStringLiteral("dd.MM.yyyy"));
}

InterestComputation ComputeInterest(double capital, const QDate& from, const QDate& to,
                                    const std::vector<RatePeriod>& periods, InterestVariant variant,
                                    double userRate, int dayBasis, const QDate& today) {
    InterestComputation result;
    // An empty or reversed span, or zero capital, returns the result untouched, with no rows.
    if (!from.isValid() || !to.isValid() || to < from || capital == 0)
        return result;
    // A basis of zero or less falls back to 360.
    if (dayBasis <= 0)
        dayBasis = 360;
    // The span must start inside the table and end no later than today.
    if (periods.empty() || periods.front().from > from || to > today)
        throw RuleError(RatesCoverText(periods, today));
    const int m = periodOf(periods, from);
    const int n = periodOf(periods, to);
    // A day the table does not reach (past its last period, or in a gap) gives the warning
    // rather than a row over rates that do not exist.
    if (m < 0 || n < 0 || n < m)
        throw RuleError(RatesCoverText(periods, today));
    // Each period in the span must start the day after the previous one ends, so every day has a
    // rate.
    for (int k = m + 1; k <= n; ++k)
        if (periods[size_t(k)].from != periods[size_t(k - 1)].to.addDays(1))
            throw RuleError(RatesCoverText(periods, today));
    auto add = [&](const QDate& a, const QDate& b, const RatePeriod& p) {
        InterestRow row;
        row.from = a;
        row.to = b;
        rates(p, variant, userRate, row.base, row.surcharge);
        // Both ends count, so 1 to 31 Jan is 31 days.
        row.days = static_cast<int>(a.daysTo(b)) + 1;
        // For example, 1000 over 30 days at base 10, no surcharge and basis 360 gives
        // 1000*30*(10/360)/100 = 8.333…, which is left unrounded.
        row.interest = capital * row.days * (row.base / dayBasis + row.surcharge / dayBasis) / 100;
        result.interest += row.interest;
        result.rows.push_back(row);
    };
    if (m == n) {
        add(from, to, periods[size_t(m)]);
        return result;
    }
    // The first row ends where its period ends and the last row starts where its period starts,
    // with whole periods in between.
    add(from, periods[size_t(m)].to, periods[size_t(m)]);
    for (int k = m + 1; k < n; ++k) add(periods[size_t(k)].from, periods[size_t(k)].to, periods[size_t(k)]);
    add(periods[size_t(n)].from, to, periods[size_t(n)]);
    return result;
}

int InterestDays(const QDate& from, const QDate& to) {
    const qint64 d = from.daysTo(to);
    // A same-day span counts as one day and a reversed span as zero; otherwise the start day is
    // left out, so 1 to 31 Jan is 30 days.
    return d < 0 ? 0 : (d == 0 ? 1 : static_cast<int>(d));
}

QString RateDateRefusal(const QDate& day) {
    return QStringLiteral("Датата %1 не попада в нито един период от таблицата с лихвени проценти")
        .arg(day.toString(QStringLiteral("dd.MM.yyyy")));
}

double InterestByRatePeriods(double amount, const QDate& from, const QDate& to,
                             const std::vector<RatePeriod>& periods) {
    const int m = periodOf(periods, from);
    if (m < 0)
        throw RuleError(RateDateRefusal(from));
    const int n = periodOf(periods, to);
    if (n < 0)
        throw RuleError(RateDateRefusal(to));
    auto piece = [&](qint64 days, const RatePeriod& p) {
        // This always uses a 360-day year with olp plus nl, whatever the variant.
        return days <= 0 ? 0.0 : amount * double(days) * (p.olp / 360 + p.nl / 360) / 100;
    };
    double total = 0;
    // When `to` falls in an earlier period than `from`, neither branch runs and the result is 0.
    if (m == n) {
        total = piece(InterestDays(from, to), periods[size_t(m)]);
    } else if (n > m) {
        // `from` was accrued already: the first piece starts the day after it, so that a span
        // over a period's end counts the same days as it would inside one period.
        total = piece(from.daysTo(periods[size_t(m)].to), periods[size_t(m)]);
        for (int k = m + 1; k < n; ++k)
            total += piece(periods[size_t(k)].from.daysTo(periods[size_t(k)].to) + 1, periods[size_t(k)]);
        // For example, 25 Jun in a period ending 30 Jun, then 1 to 10 Jul, gives 5 + 10 = 15 days,
        // the same count InterestDays gives.
        total += piece(periods[size_t(n)].from.daysTo(to) + 1, periods[size_t(n)]);
    }
    // A negative total, as from a negative amount, reads as 0; any other total goes through
    // Round2.
    return total < 0 ? 0 : Round2(total);
}

double InterestByYearRate(double amount, int days, double yearRate) {
    // This uses a 365-day year, unlike the period functions: 1000 at 10% for 73 days gives 20.
    return Round2(amount * days * yearRate / 365 / 100);
}
