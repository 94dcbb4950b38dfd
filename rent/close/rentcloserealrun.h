#pragma once
// The real monthly close of rent contracts without its window: the checks, the rebuild of
// Mtest under the close lock, one accrual document per contract committed on its own, the
// close journal that lets a broken-off run be run again, and the month's mark of the kinds.
// The run itself (RunCloseRealRun) serves the close of contract obligations too, given what
// that close does its own way.

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <stdexcept>

#include "rent/close/closelock.h"
#include "rent/close/closeposting.h"

namespace fb {
class Transaction;
}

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

// What a close's real run does its own way; RunCloseRealRun does the rest.
struct TCloseRealFamily {
    TCloseLock::Table lock;
    TCloseDocKind docKind;
    // The result table with its columns of the journal's record and of the contract the
    // document is registered under, as the posting reads the rows (names fixed in code).
    QString resultTable, recColumn, regColumn;
    // The counts of the rows whose accounts are not valid and of the rows that will not be
    // posted, for the hooks' confirmations; empty statements ask nothing.
    QString invalidCountSql, notPostedCountSql;
    // Refuses an empty or a bad list of kinds (RuleError), before the lock.
    std::function<void(const QList<int>& kinds)> checkKinds;
    // A chosen kind is closed for the month, as committed now.
    std::function<bool(const QList<int>& kinds, int month)> anyKindClosed;
    // Empties and refills the result table, in the transaction.
    std::function<void(fb::Transaction& tr, const QList<int>& kinds, const QDate& closeDate)> rebuild;
    // Marks the kinds closed for the close date's month, in the transaction.
    std::function<void(fb::Transaction& tr, const QList<int>& kinds, const QDate& closeDate)> markKinds;
};

// The real run of a close: the checks, the lock (a close in progress: kBusyText; a lock left
// by a broken-off close: TCloseLock::leftText), a kind closed meanwhile
// refused, the rebuild of the result in one transaction, the rows read whole with the close
// journal, one document per row with valid accounts and a positive due committed on its own
// (rows the journal holds for the month are counted, not posted again), and the month's mark
// of the kinds. Refusals raise RuleError and write nothing; a failure of the rebuild passes
// the database's error on; a failure while posting or marking raises TRentRealCloseFailure
// (0 for the mark). The lock is released on every path once taken.
TRentRealCloseOutcome RunCloseRealRun(const TCloseRealFamily& family, const QList<int>& kinds,
                                      const QDate& closeDate, bool realCloseAllowed,
                                      const TRentRealCloseHooks& hooks);

// The real close of the kinds for the close date. Refusals raise RuleError and write
// nothing; a failure of the rebuild passes the database's error on; a failure while posting
// raises TRentRealCloseFailure. The lock is released on every path once taken.
TRentRealCloseOutcome RunRentRealClose(const QList<int>& kinds, const QDate& closeDate, bool realCloseAllowed,
                                       const TRentRealCloseHooks& hooks = {});
