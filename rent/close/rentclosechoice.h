#pragma once
// The rules of the choice of kinds and close date for the monthly close of rent contracts,
// without the dialog: the refusals of its OK and what it hands to the close window.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

struct TRentCloseChoice {
    QString kinds;  // codes joined by ", "
    QString title;
    QDate closeDate;
    // False when a chosen kind has the month already closed: the real close is then refused.
    bool realCloseAllowed = true;
    // One line per such kind, for the "Внимание!" list (empty when none).
    QStringList closedLines;
};

// Checks the ticked kinds for the employee and the date (its time dropped): no kind, a kind
// the employee has no right to and kinds without a row are refused (RuleError, nothing
// written).
TRentCloseChoice CheckRentCloseChoice(const QList<int>& ticked, const QDate& date, int employeeId);

// The information on the month of the date for every kind: a heading, an empty line, then per
// kind whether the month is closed and on which date.
QStringList RentCloseInfoLines(const QDate& date);
