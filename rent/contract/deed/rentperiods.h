#pragma once
// The rent due over a contract's term: the periods its annexes open, each counted at one
// thirtieth of the monthly rent per day. The contract's financial analysis and the financial
// analysis of many contracts both walk the periods here.

#include <QDate>
#include <vector>

namespace fb {
class Transaction;
}

namespace rentperiods {

// A row of Aneksi; a row without a date opens no period.
struct AnnexRow {
    QDate date;
    double rent = 0;  // as stored
};

// Every annex row of the contract ordered by DATE_ANEKS (tr started when it is not).
std::vector<AnnexRow> ReadAnnexRows(fb::Transaction& tr, int contractId);

// How a contract without annexes is counted: the report of one contract rounds the daily rate
// first, the analysis of many contracts rounds the amount of the whole term.
enum class WholeTerm { DailyRateRounded, AmountRounded };

struct Period {
    QDate from, to;
    int days = 0;
    double monthly = 0;  // the rent of the period, rounded to 2 decimals
    double daily = 0;    // Round2(monthly / 30)
    double amount = 0;
};

struct Accrual {
    bool hasAnnexes = false;
    std::vector<Period> periods;  // annex periods, or the whole term without annexes
    double total = 0;
};

// The periods from start to end at `rent` (the contract's monthly rent as stored) with the
// annexes. Without annexes the days are the whole days from start to end plus diffDays (negative
// when the end comes first; 0 when a date is missing). With annexes each dated row opens a period
// up to the next one, the last closed by the contract's end and charged at the contract's rent;
// its days are one fewer with diffDays 0, never negative, and the amount is the rounded daily
// rate times the days.
Accrual WalkRentPeriods(const QDate& start, const QDate& end, double rent,
                        const std::vector<AnnexRow>& annexes, int diffDays, WholeTerm wholeTerm);

}  // namespace rentperiods
