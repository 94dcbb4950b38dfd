#pragma once
// The interest work of the day end without its windows: the interest on unpaid licence fees,
// the accrual of interest on owed rent and on the other financial relations (computed and
// shown first, saved after), and the booking of the accrued interest as one document per
// contract.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "foundation/base/interest.h"

namespace fb {
class Database;
class Transaction;
}  // namespace fb

namespace dayinterest {

// Rent relations (contracts, LdogRent) or the other financial relations (obligations, Ltaxlix).
enum class Relations { Rent, Other };

// The progress of a run over many rows: its number of rows, then a step per row. An empty
// callback shows nothing.
struct Progress {
    std::function<void(int rows)> start;
    std::function<void()> step;
};

// ---- Interest on unpaid licence fees

struct LicInterestOutcome {
    int fees = 0;     // fees payable before the closing day
    int accrued = 0;  // fees that gained interest
    int already = 0;  // fees whose interest already runs to the closing day or later
    double interest = 0;
};

QString NoLicFeesText(const QDate& closingDate);  // "Няма дължими годишни такси ..."
extern const QString kLicDoneText;

// In one write transaction: every owed fee payable before the closing day gains the interest
// from the later of its last interest day and its payable day up to the closing day, and every
// fee's last interest day becomes the closing day. A fee whose interest already runs to the
// closing day or later gains nothing and keeps its day, so a second run adds nothing. A date in
// no rate period is a RuleError naming the fee, and nothing is written. With no fee payable
// before the closing day nothing is written (`fees` 0).
LicInterestOutcome AccrueLicenceFeeInterest(fb::Database& db, const QDate& closingDate,
                                            const std::vector<RatePeriod>& periods,
                                            const Progress& progress = {});

// ---- Accrual

struct AccrualRow {
    int rid = 0;
    QString nDog;
    QDate dateOk;
    double owed = 0;  // positive
    QString custName, custEgn, custBulstat;
    int partidR = 0;
    QDate lastOlix;  // the day the interest ran to
    QDate today;     // the closing day
    double lixva = 0;
};

struct AccrualResult {
    std::vector<AccrualRow> rows;
    QDate saveDate;  // the day of last accrual the save writes
};

struct AccrualDates {
    QDate closing;
    QDate newAccounting;
    bool addLixDay = false;  // rent only: the interest runs to the new accounting day
};

QString NoRelationsText(Relations r);  // the view offers nothing
extern const QString kNothingAccruedText;
extern const QString kAccruedText;
QString AccrualCaption(Relations r, const QDate& closingDate);

class TInterestAccrual {
  public:
    TInterestAccrual(Relations relations, fb::Database& db);

    // Runs the procedure that gives every relation its row (committed), reads the view (each
    // relation with its row of accrued interest) and the rate table, and computes. Relations that got no
    // interest are added to notAccrued() (kept over several computations). RuleError when the view offers
    // nothing, or when a date lies in no rate period (naming the contract).
    AccrualResult Compute(const AccrualDates& dates, const Progress& progress = {});

    // The last accrual day of a partida from the accrued rows the last computation read: its LASTOLIX,
    // or the closing day when it has none; false (and an invalid date) when the partida has no
    // row or nothing was computed yet.
    bool FindLastAccrualDate(int partida, QDate& date) const;

    // In one write transaction: each row's interest is added and its day of last accrual moved
    // to the result's save day, unless its row already runs to that day or later; then every
    // other row before that day (or without one) gets the day. RuleError kNothingAccruedText
    // with no rows. The number of rows that gained interest.
    int Save(const AccrualResult& result, const Progress& progress = {});

    const QStringList& notAccrued() const { return notAccrued_; }

  private:
    Relations relations_;
    fb::Database& db_;
    std::unordered_map<int, QDate> last_;  // partida -> LASTOLIX (invalid when empty)
    bool loaded_ = false;
    QDate closing_;
    QStringList notAccrued_;
};

// ---- Booking

struct BookingRow {
    int rid = 0;
    QString nDog;
    QDate dateOk;
    QString vidName;
    double owed = 0;  // RR_SD
    QDate lastOlix;
    double lixva = 0;  // as stored
    int partidL = 0, partidR = 0, codeGL = 0;
    int custId = 0;
    QString custName, custEgn, custBulstat;
};

// The rows of the view whose accrued interest is above 0.
std::vector<BookingRow> ReadBookingRows(fb::Transaction& tr, Relations r);
QString BookingCountSql(Relations r);
QString ConfirmBookingText(Relations r);
extern const QString kBookingFailedText;
extern const QString kBookedText;

struct BookingHooks {
    std::function<void(int rows)> progressStart;
    std::function<void()> step;
};

struct BookingOutcome {
    int booked = 0;
    int passedOver = 0;   // booked or changed by another desk meanwhile
    QStringList invalid;  // contracts whose interest account or partida is not valid
};

// One contract's booking failed: the contracts before it stay booked, it is rolled back whole.
class TBookingFailure : public std::runtime_error {
  public:
    TBookingFailure(int rid, const QString& cause)
        : std::runtime_error(cause.toStdString()), rid(rid), cause(cause) {}
    const int rid;
    const QString cause;
};

// Books every row of the view with interest above 0 as one document of its own in the data
// module's write transaction, committed per contract: the accrued interest is zeroed while it
// is still what was read, then posted (debit the interest partida, credit the interest
// account); a contract already booked meanwhile is passed over, one without a valid side is
// listed and not posted. A closing day outside the financial year is refused (RuleError)
// before anything is written. `rows` are the rows to book (ReadBookingRows).
BookingOutcome BookAccruedInterest(Relations r, const QDate& closingDate, const std::vector<BookingRow>& rows,
                                   const BookingHooks& hooks = {});

// The lines of the report of the documents booked on the closing day.
QString BookedReportSql(Relations r);

}  // namespace dayinterest
