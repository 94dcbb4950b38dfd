#pragma once
// The accountant's closing reports over the history and the catalogue: the turnover sheet
// from the start of a year to the end of a month out of the month-end history, and the
// operations posted from one catalogue item in a period. Each report is a plain function of
// its rows; the readers take the rows in the caller's transaction (one snapshot, so that the
// totals agree while desks post) and bind every value.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace fb {
class Transaction;
}

namespace closerep {

// ---------------------------------------------------------------- chronological turnover sheet

// One account of the history: the opening balances and the month's running turnovers, each
// rounded to the cent when read (an empty value counts as 0).
struct HistRow {
    QString ans, name;
    double dts = 0, kts = 0, debit = 0, kredit = 0;
};

struct Period {
    QDate from, to;
};

// 1 January of the year to the last calendar day of the month (1..12).
Period ChronologicalPeriod(int year, int month);

// The history rows of the year with the month's columns, ordered by account. A month outside
// 1..12 is refused (the column name is the one piece of the statement composed).
std::vector<HistRow> ReadAnsHist(fb::Transaction& tr, int year, int month);

// The sheet; every line but the empty ones begins with three blanks. progress(done, total)
// after each account.
QStringList ChronologicalSheetLines(const QString& institution, const Period& period,
                                    const std::vector<HistRow>& rows, const QDateTime& now,
                                    const std::function<void(int, int)>& progress = {});

// ---------------------------------------------------------------- operations by template

// An operation posted from a catalogue item, with the numbers of its document.
struct TemplateOperation {
    QString dtAns, ktAns;
    QDate date;
    double amount = 0, price = 0;
    QString osn, invoiceNum, pkoNum;
};

// The operations of the item registered (DATE_R) in the period, both days whole, in the
// order the server returns them. Operations without a document are not listed.
std::vector<TemplateOperation> ReadTemplateOperations(fb::Transaction& tr, int templateId, const QDate& from,
                                                      const QDate& to);

// The report: heading, a line and a rule per operation, the count and the sums of the
// quantities and of the prices, and the foot. progress(done, total) after each operation.
QStringList TemplateReportLines(const QString& institution, const QString& templateName, const QDate& from,
                                const QDate& to, const std::vector<TemplateOperation>& operations,
                                const QDateTime& now, const std::function<void(int, int)>& progress = {});

// A text right-aligned in the width; a longer one is never cut.
QString FitLeft(const QString& text, int width);

}  // namespace closerep
