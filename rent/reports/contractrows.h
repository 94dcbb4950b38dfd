#pragma once
// The rules every window over a list of rent contracts shares: the search of a contract in the
// rows it shows (by number, tenant, EGN or BULSTAT, and the find-next) and the accounting check
// of many contracts.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace grid {
class RowModel;
}

namespace rentmail {

// The criteria: 0 the number, 1 the tenant, 2 EGN or tax number, 3 BULSTAT.
struct Search {
    QString field;
    QString value;       // what the first search compares
    bool exact = false;  // the first search wants the whole value, not its beginning
    QString nextValue;   // what the find-next compares (always a beginning)
    QString notFound;    // the warning when the first search finds nothing
    QString nextText;    // the warning when the find-next finds nothing more
    bool empty() const { return field.isEmpty(); }
};
// The search of a criterion and a text as typed; an empty text searches nothing.
Search MakeSearch(int criterion, const QString& text);
// The first match from the top; -1 when none.
int LocateFirst(const grid::RowModel& rows, const Search& search);
// The next row after `current` whose field starts with the find-next value; -1 when none.
int LocateNext(const grid::RowModel& rows, const Search& search, int current);
// The row of a contract; -1 when the grid does not hold it.
int RowOfContract(const grid::RowModel& rows, int contractId);

// Each contract checked into its own list, the lists appended in order; `step` after each.
QStringList CheckContractsAccounts(const std::vector<int>& contracts, const std::function<void()>& step = {});

}  // namespace rentmail
