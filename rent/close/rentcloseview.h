#pragma once
// The rules of the monthly close window of rent contracts, without its widgets: the grid's
// statement from the filter and the sort marks, the search with its find-next, the rows a real
// close will not post, the accounting check of all contracts and the two close reports.

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "platform/fb/value.h"
#include "rent/contract/relations/dogrentreglist.h"
#include "rent/reports/contractrows.h"

namespace fb {
class Transaction;
}
namespace grid {
class RowModel;
}

namespace rentclose {

// ---------------------------------------------------------------- the grid

// The items of the filter's drop-down list, in order.
const QStringList& FilterItems();

// What the filter gives: an empty statement means every row.
struct CloseFilter {
    QString statement;
    QString caption;
    std::vector<std::pair<QString, fb::Value>> params;  // bound when the statement runs
};
// The statement and caption of a filter item (index into FilterItems); the amounts matter only
// for the item of tenants with obligations. An unknown item is refused with RuleError.
CloseFilter BuildRentCloseFilter(int item, double from, double to);

// The order line before any title is marked.
QString DefaultOrderLine();

// The marked titles of the grid and a click on a title, as every list of contracts has them.
using dogreg::SortMark;
using dogreg::ToggleSortMark;
// The fields the titles sort by.
const std::vector<QString>& SortableFields();
// " ORDER BY f1, f2 DESC" in marking order; empty without marks. A field outside the fixed list
// is refused with RuleError, so only the grid's own names reach the statement.
QString OrderText(const std::vector<SortMark>& marks);
// The same over another window's list of fields.
QString OrderText(const std::vector<SortMark>& marks, const std::vector<QString>& allowed);

// The grid's statement: the filter's (or every row) followed by the order line.
QString GridStatement(const CloseFilter& filter, const QString& orderLine);
// Runs the grid's statement in tr (started when it is not) and loads the rows.
void LoadGrid(fb::Transaction& tr, grid::RowModel& rows, const CloseFilter& filter, const QString& orderLine);

// The rows the real close will not post: running contracts with an invalid account or nothing due.
QString ErrorsStatement(const QString& orderLine);
void LoadErrors(fb::Transaction& tr, grid::RowModel& rows, const QString& orderLine);
// The order line of the errors window before any title is marked.
QString ErrorsDefaultOrderLine();

// The search over the rows of a list of contracts (rent/reports/contractrows.h).
using rentmail::LocateFirst;
using rentmail::LocateNext;
using rentmail::MakeSearch;
using rentmail::RowOfContract;
using rentmail::Search;

// ---------------------------------------------------------------- the accounting check

// The kinds of rent relation as given to the close ("1,3,5"); anything but whole numbers is
// refused with RuleError, as the kinds are written into the statement.
std::vector<int> ParseKinds(const QString& kinds);
QString KindsList(const std::vector<int>& kinds);
// The valid contracts of the kinds, in the order of their ids.
std::vector<int> ContractsOfKinds(fb::Transaction& tr, const std::vector<int>& kinds);
int CountContractsOfKinds(fb::Transaction& tr, const std::vector<int>& kinds);
using rentmail::CheckContractsAccounts;

// ---------------------------------------------------------------- the reports

inline const QString kResultTemplate = QStringLiteral("RentM.Rtf");
inline const QString kCloseReportTemplate = QStringLiteral("RentMSpr.Rtf");

// The report of a close's result: its template, the document it fills and what the title
// says was closed.
struct ResultReport {
    QString templateName;
    QString documentName;
    QString subject;
};
const ResultReport& RentResultReport();

// The report of the close result over the grid's rows (data set "QryM"); false, with the
// warning shown and nothing written, when the template is missing.
bool PrintCloseResult(const grid::RowModel& rows, const QString& title, const QString& filterCaption,
                      bool realRun, const QString& folder = QString());
bool PrintCloseResult(const ResultReport& report, const grid::RowModel& rows, const QString& title,
                      const QString& filterCaption, bool realRun, const QString& folder = QString());

// "<Неизбран>", "Януари" .. "Декември".
const QStringList& MonthItems();
// The accounting report of the N documents posted in a month of the financial year (data sets
// "QryN", the documents, and "QryO", each document's operations). Shows its own messages: no
// month, no documents, no template. True when the document was written.
bool PrintCloseReport(fb::Transaction& tr, int month, int year, const QString& folder = QString());

}  // namespace rentclose
