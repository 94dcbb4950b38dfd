#pragma once
// What the views of obliged persons' obligations read, without a screen: the choice of a period, the
// accounting documents of one person in it with their operations, the state of one person's
// obligations and the general state of the office's obligations, and the lines around their
// prints. Everything here only reads, and every value is bound to its statement. The windows are
// in frmtaxfreeviews.h; the desk payment opens the period dialog and the documents window too.

#include <QDate>
#include <QString>
#include <QStringList>

#include "ledger/ledgerreports.h"

namespace taxfreeviews {

// "Крайната дата е по-малка от началната" when the period ends before it starts; empty otherwise.
QString PeriodRefusal(const QDate& from, const QDate& to);

// Every document of register type 4 of the person dated in the period, whatever its kind, by id.
// A document dated on the last day is in, whatever its time.
ledger::ReportQuery DocumentsQuery(int custId, const QDate& from, const QDate& to);
// The operations of a document, as the contract views read them.
ledger::ReportQuery OperationsQuery(int orderId);
// "Счетоводни операции за <person> от дата dd.MM.yyyy до дата dd.MM.yyyy"
QString DocumentsHeading(const QString& custLine, const QDate& from, const QDate& to);

// The obligations of one person of the office, with their balances.
ledger::ReportQuery ByPersonQuery(int custId, const QString& onr);
// The obligations of every person of the office, by person.
ledger::ReportQuery SummaryQuery(const QString& onr);

extern const QString kDocumentsTitle;  // "Счетоводни операции по финансови задължения"
extern const QString kByPersonTitle;  // "Състояние на счетоводни сметки за лице"
extern const QString kSummaryTitle;  // "Състояние на финансови задължения"

// The lines over a view's printed grid: two empty lines, the title, for the documents one more
// empty line, and "Филтър: " with the window's heading.
QStringList PrintHeaderLines(const QString& title, const QString& heading, bool documents);
// The lines under it: an empty line and "Дата: " with the day.
QStringList PrintFooterLines(const QDate& today);

}  // namespace taxfreeviews
