#pragma once
// The interest-rate table "Лихвени проценти" (LHV): reading its periods for the
// calculator, the entry form's save, removal, and the calculator's move of the last
// period's end to today. The interest itself is computed in foundation/base/interest.h.

#include <QDate>
#include <QStringList>
#include <vector>

#include "foundation/base/interest.h"

namespace fb {
class Database;
class Transaction;
}  // namespace fb

namespace ledger {

// The periods in the table's order (by CODE).
std::vector<RatePeriod> LoadRatePeriods(fb::Transaction& tr);

struct RateEntry {
    int code = 0;  // 0: a new period
    QDate from, to;
    double olp = 0, nl = 0;
};

extern const QString kZeroRateText;  // "Лихвените проценти неможе да са нулеви "

// Writes the period in one transaction: OLP, NL and NL2 (= NL) rounded to the cent, an end
// before the start taken as the start. Zero rates are refused with RuleError. A period
// removed meanwhile at another desk is refused too. The code of the period.
int SaveRatePeriod(fb::Database& db, const RateEntry& entry);
void DeleteRatePeriod(fb::Database& db, int code);

// When the last period (in the table's order) ends before today, its end becomes today,
// committed at once in a short transaction of its own, so no other desk waits on it.
// True when it was moved.
bool ExtendLastRatePeriod(fb::Database& db, const QDate& today);

}  // namespace ledger

namespace ledger {

// The lines one computation adds to the calculator's text: the frame with the dates and
// the capital, a row per rate period, the interest and the running total.
QStringList InterestReportLines(const QString& fromText, const QString& toText, double capital,
                                const InterestComputation& c, double runningTotal);

}  // namespace ledger
