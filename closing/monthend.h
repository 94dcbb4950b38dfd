#pragma once
// The month end: a month of a year closed for accounting. Every account's turnovers of the
// year so far are kept as that month's column of its history (AnsHist D<m>, K<m>) and the
// month is marked closed in Mend, all in one transaction: a second run, a second desk or a
// run that died midway never leaves a month half closed or closed twice.

#include <QString>
#include <functional>

namespace fb {
class Transaction;
}

namespace monthend {

extern const QString kNoticeTitle;  // "Внимание!!!"
extern const QString kNoticeWhen;   // when the month end is meant to run
extern const QString kNoticeAfter;  // what it stops
extern const QString kNoYearText;   // no Mend row for the year
extern const QString kAlreadyClosedText;
extern const QString kDoneText;

// The confirmation of the month m of year y (numbers without leading zeros).
QString ConfirmText(int month, int year);

enum class MonthState { NoYear, Open, Closed };

// The month's state as committed now (an empty column counts as open).
MonthState ReadMonthState(fb::Transaction& tr, int month, int year);

// Closes the month in one write transaction (read committed; the caller's transaction is
// not active): the mark first, taken only while the month is still open, so that a second
// desk waits for this one and then finds the month closed; then PROC_ENDMONTH, which makes
// the missing history rows of the year, and each account's rounded turnovers in its history
// row. Refused (RuleError, nothing written) with kNoYearText or kAlreadyClosedText. `step` is
// called with the stages done and their number, whenever the share done grows by a hundredth:
// the mark with the procedure is the first stage, each account's history one more; the
// commit follows the last. The number of accounts written.
int RunMonthEnd(fb::Transaction& write, int month, int year,
                const std::function<void(int done, int total)>& step = {});

}  // namespace monthend
