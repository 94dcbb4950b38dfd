#pragma once
// The year end: the rules of the wizard "Годишно приключване" without its widgets. The check
// list over the books, the refusals of the new year and its first working day, the opening
// of the new financial year (PROC_ENDFINYEAR with ENDYEARVIDNA, committed together) and its
// follow-ups: the first invoice number and the first number of the monthly invoices. The
// plans of the new year are rewritten by UpdateFinPlansForNewYear (rent/contract/mass).

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace fb {
class Transaction;
}

namespace yearend {

extern const QString kInstructionsFile;  // "NewYear.txt"
extern const QString kReadTitle;
extern const QString kNoInstructionsText;
extern const QString kWrongYearText;
extern const QString kBadFirstDayText;
extern const QString kConfirmText;
extern const QString kFailedText;
extern const QString kInvoiceNumberDoneText;
extern const QString kInvProNumberDoneText;
extern const QString kPlanWarningText;
extern const QString kPlanFailedText;
extern const QString kPlansDoneText;
extern const QString kFinishedText;
extern const QString kPrintFailedText;

// The title of the check list's page.
QString CheckTitle(int workYear);

// How far the instructions were read: the caret's row (from 0) of `rows`. The last row
// counts as read whole, so a text of any length can be left once read to its end.
double ReadingPosition(int row, int rows);
// The instructions may be left from this position on.
bool ReadEnough(double position);

// The proposed first working day of a new year: 3 January.
QDate ProposedFirstWorkingDay(int newYear);
// The refusal of the new year and its first working day; empty when they may run.
QString NewYearRefusal(int newYear, int workYear, const QDate& firstWorkingDay);

// The check list of the year, line by line: each check ends in "->OK" or in what it found.
// Findings warn and block nothing. `step` is called after each line.
QStringList RunChecks(fb::Transaction& tr, int workYear,
                      const std::function<void(const QString&)>& step = {});

// Opens the new financial year: PROC_ENDFINYEAR(newYear, firstWorkingDay) and ENDYEARVIDNA in
// one write transaction, so a failure of either leaves the old year whole. Refused (RuleError,
// nothing written) when the configured year is not earlier than the new one: a second run or a
// second desk. Any other failure: RuleError with kFailedText and the database's message.
void RunYearEnd(fb::Transaction& write, int newYear, const QDate& firstWorkingDay);

// The numbers the follow-ups start from: Cfg.INVFROMNUM and InvSys.INVPRO_NUM (empty: 0).
struct FollowUpNumbers {
    int invoiceFrom = 0;
    int monthlyInvoice = 0;
};
FollowUpNumbers ReadFollowUpNumbers(fb::Transaction& tr);

// A field's whole number; 0 when it does not read as one.
int WholeNumberOrZero(const QString& text);

// The first invoice number of the new year, and the number of the monthly invoices; each one
// update in a write transaction of its own, repeatable.
void SetInvoiceFromNumber(fb::Transaction& write, int number);
void SetMonthlyInvoiceNumber(fb::Transaction& write, int number);

}  // namespace yearend
