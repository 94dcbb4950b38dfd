#pragma once
// The real monthly close of contract obligations without its window: the checks, the rebuild
// of MTaxtest under LockTax, one accrual document per obligation with valid accounts and a
// positive due, each committed on its own with its row of the close journal (kind 'T'), and
// the month's mark of the chosen kinds in VidTaxDone. A run broken off midway is run again
// and posts only what the journal lacks.

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

#include "rent/close/rentcloserealrun.h"

struct TTaxRealCloseHooks {
    // The confirmation of the real close, after it is found allowed; false ends quietly.
    std::function<bool()> confirmStart;
    // The lock is taken: from here on the window offers no second real run.
    std::function<void()> lockTaken;
    // The posting begins over this many rows; step is called once per row.
    std::function<void(int rows)> progressStart;
    std::function<void()> step;
};

namespace taxclose {
// The first confirmation, around the window's period text.
QString ConfirmRealStartText(const QString& period);
}  // namespace taxclose

// The real close of the kinds for the close date. Refusals raise RuleError and write nothing
// (the texts of realclose::); a failure of the rebuild passes the database's error on; a
// failure while posting or marking raises TRentRealCloseFailure (its id the obligation, 0 for
// the mark). The lock is released on every path once taken.
TRentRealCloseOutcome RunTaxRealClose(const QList<int>& kinds, const QDate& closeDate, bool realCloseAllowed,
                                      const TTaxRealCloseHooks& hooks = {});
