#pragma once
// The real monthly close of rent contracts without its window: the checks, the rebuild of
// Mtest under the close lock, one accrual document per contract committed on its own, the
// close journal that lets a broken-off run be run again, and the month's mark of the kinds.

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <stdexcept>

// What the window answers and shows while the run goes on; an empty callback answers yes
// and shows nothing.
struct TRentRealCloseHooks {
    // The confirmation of the real close, after the close is found allowed; false ends quietly.
    std::function<bool()> confirmStart;
    // The lock is taken: from here on the window offers no second real run.
    std::function<void()> lockTaken;
    // Contracts whose accounts are not valid (count above 0); false ends the run.
    std::function<bool(int count)> confirmInvalid;
    // Contracts that will not be posted (count above 0), after the list of them; false ends.
    std::function<bool(int count)> confirmNotPosted;
    // The posting begins over this many rows; step is called once per row.
    std::function<void(int rows)> progressStart;
    std::function<void()> step;
};

struct TRentRealCloseOutcome {
    bool completed = false;  // false when the user stopped it at a confirmation
    int rows = 0;            // rows of the rebuilt result
    int posted = 0;          // documents posted by this run
    int alreadyPosted = 0;   // rows skipped: posted for the month by an earlier, broken-off run
};

// A contract's unit (or the month's mark) failed: what was committed before stays, the lock
// is released and the kinds stay unmarked. `cause` is the error's own text.
class TRentRealCloseFailure : public std::runtime_error {
  public:
    TRentRealCloseFailure(int contractId, const QString& cause)
        : std::runtime_error(cause.toStdString()), contractId(contractId), cause(cause) {}
    const int contractId;  // 0 for the mark of the kinds
    const QString cause;
};

namespace realclose {
extern const QString kNotAllowedText;
extern const QString kMonthClosedText;
extern const QString kBadMonthText;
extern const QString kBusyText;
extern const QString kPostingFailedText;
extern const QString kDoneText;
// "Имате %s договора ..." of the contracts whose accounts are not valid.
QString InvalidCountText(int count);
// "Имате %d договора ..." of the contracts that will not be posted.
QString NotPostedCountText(int count);
// The first confirmation, around the window's period text.
QString ConfirmStartText(const QString& period);
}  // namespace realclose

// The real close of the kinds for the close date. Refusals raise RuleError and write
// nothing; a failure of the rebuild passes the database's error on; a failure while posting
// raises TRentRealCloseFailure. The lock is released on every path once taken.
TRentRealCloseOutcome RunRentRealClose(const QList<int>& kinds, const QDate& closeDate, bool realCloseAllowed,
                                       const TRentRealCloseHooks& hooks = {});
