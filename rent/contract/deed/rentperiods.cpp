/*
 * Reads a contract's annex rows, and from them, its start, end and rent, divides the term into
 * dated periods with days, a daily rate rounded to 2 decimals and an amount, adding the amounts
 * into a total. ReadAnnexRows supplies the annexes, and WalkRentPeriods walks them.
 */
#include "rent/contract/deed/rentperiods.h"

#include "foundation/base/toolbox.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace rentperiods {

namespace {

// Whole days between two dates; none when a date is missing.
int DaysBetween(const QDate& from, const QDate& to) {
    // For example, 01.03 to 31.03 gives 30, and an end before the start gives a negative count.
    return from.isValid() && to.isValid() ? int(from.daysTo(to)) : 0;
}

}  // namespace

std::vector<AnnexRow> ReadAnnexRows(fb::Transaction& tr, int contractId) {
    tr.ensureStarted();
    fb::Query& q = tr.prepared(
        QStringLiteral("select DATE_ANEKS, RENT from Aneksi where DOGRENT_ID = :id order by DATE_ANEKS"));
    q.bind(QStringLiteral("id"), contractId);
    q.exec();
    std::vector<AnnexRow> rows;
    while (q.next()) {
        const fb::Value date = q.value(QStringLiteral("DATE_ANEKS"));
        // A null DATE_ANEKS stays an invalid QDate, and WalkRentPeriods later drops that row.
        rows.push_back({date.isNull() ? QDate() : date.toDate(), q.value(QStringLiteral("RENT")).toDouble()});
    }
    q.close();
    return rows;
}

Accrual WalkRentPeriods(const QDate& start, const QDate& end, double rent,
                        const std::vector<AnnexRow>& annexes, int diffDays, WholeTerm wholeTerm) {
    Accrual a;
    a.hasAnnexes = !annexes.empty();
    const double monthly = Round2(rent);
    if (!a.hasAnnexes) {
        Period p;
        p.from = start;
        p.to = end;
        // For example, 01.01 to 31.01 with diffDays 1 gives 31 days.
        p.days = (start.isValid() && end.isValid()) ? DaysBetween(start, end) + diffDays : 0;
        p.monthly = monthly;
        // With a rent of 1000 and 30 days, DailyRateRounded gives a daily rate of 33.33 and an
        // amount of 999.90, while AmountRounded gives 1000.00; the daily rate there is only shown.
        if (wholeTerm == WholeTerm::DailyRateRounded) {
            p.daily = Round2(rent / 30);
            p.amount = p.daily * p.days;
        } else {
            p.daily = Round2(monthly / 30);
            p.amount = Round2(monthly / 30 * p.days);
        }
        a.total = p.amount;
        a.periods.push_back(p);
        return a;
    }
    // The annexes open the periods; the contract's end closes the last one.
    std::vector<AnnexRow> entries;
    for (const AnnexRow& r : annexes)
        if (r.date.isValid())
            entries.push_back({r.date, Round2(r.rent)});
    // The contract's end is appended as the last entry, so undated annexes alone leave a single
    // entry, no periods and a total of 0, even though hasAnnexes is true.
    entries.push_back({end, monthly});
    for (size_t i = 0; i + 1 < entries.size(); ++i) {
        const AnnexRow& from = entries[i];
        const AnnexRow& next = entries[i + 1];
        const bool last = i + 2 == entries.size();
        const int between = DaysBetween(from.date, next.date);
        Period p;
        p.from = from.date;
        // Every period except the last ends the day before the next annex, and the last ends at
        // the contract's end.
        p.to = last ? end : next.date.addDays(-1);
        // For an annex on 01.03 followed by one on 01.04, between is 31, so diffDays 0 gives 30
        // days and diffDays 1 gives 31; any other diffDays gives 0.
        p.days = diffDays == 0 ? between - 1 : diffDays == 1 ? between : 0;
        if (p.days < 0)
            p.days = 0;
        // The contract's rent may have been edited without an annex: it wins for the last one.
        p.monthly = last ? monthly : from.rent;
        p.daily = Round2(p.monthly / 30);
        // The amount is not rounded again; only the daily rate was.
        p.amount = p.daily * p.days;
        a.total += p.amount;
        a.periods.push_back(p);
    }
    return a;
}

}  // namespace rentperiods
