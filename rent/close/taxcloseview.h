#pragma once
// The rules of the close window of contract obligations, without its widgets, on the rules of
// the rent close's window (rentcloseview.h): the grid's statement from the filter and the sort
// marks, the search, the report "TaxM.Rtf" and the accounting check of the obligations.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "rent/close/rentcloseview.h"

namespace fb {
class Transaction;
}
namespace grid {
class RowModel;
}

namespace taxclose {

// "Всички лица ", "Само лица със задължения", "Само лица без задължения".
const QStringList& FilterItems();
// The statement and caption of a filter item; the amounts bound. The first item gives an
// empty statement (every row); an unknown item is refused with RuleError.
rentclose::CloseFilter BuildTaxCloseFilter(int item, double from, double to);

QString DefaultOrderLine();
const std::vector<QString>& SortableFields();
QString OrderText(const std::vector<rentclose::SortMark>& marks);

// The grid's statement and its loading, every row of MTaxtest when the filter has none.
QString GridStatement(const rentclose::CloseFilter& filter, const QString& orderLine);
void LoadGrid(fb::Transaction& tr, grid::RowModel& rows, const rentclose::CloseFilter& filter,
              const QString& orderLine);

// The criteria: 0 the person's name (a beginning), 1 EGN or tax number, 2 BULSTAT (whole).
rentclose::Search MakeSearch(int criterion, const QString& text);
const QStringList& SearchItems();

const rentclose::ResultReport& ResultReport();

// An obligation the accounting check goes through, with its contract's number and date.
struct CheckedObligation {
    int id = 0;
    QString nDog;
    QDate dateOk;
};
// The valid obligations of the kinds ("1, 3", whole numbers only), in id order.
std::vector<CheckedObligation> ObligationsOfKinds(fb::Transaction& tr, const QString& kinds);
// Each obligation checked on its accounts, its lines closed by the line naming its contract.
QStringList CheckObligationsAccounts(const std::vector<CheckedObligation>& list,
                                     const std::function<void()>& step = {});

}  // namespace taxclose
