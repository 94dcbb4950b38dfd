#pragma once
// The small dialogs that choose rent contracts: the search criterion of a list, the search of a
// contract by its tenant, and the filter of the register of rent relations. They change nothing.

#include <QString>
#include <QVariantList>
#include <functional>
#include <vector>

namespace fb {
class Query;
class Transaction;
}  // namespace fb
namespace grid {
class GridView;
}
class QWidget;

// A filter of ViewDogRent: a condition with placeholders, the values it binds, and the caption
// the register shows above its list. An empty filter lists every contract.
struct RentFilter {
    QString condition;    // e.g. "(RISEND=:FLT1) AND rcodeNaem in (:FLT2,:FLT3)"; empty: no condition
    QVariantList values;  // the values of :FLT1, :FLT2, ... in order
    QString caption;
    bool empty() const { return condition.isEmpty() && caption.isEmpty(); }
    // "Select * from ViewDogRent Where rID>0" and the condition, or the plain select when empty.
    QString statement() const;
    // Binds the values to a statement that holds the condition.
    void bind(fb::Query& q) const;
    // Adds a condition joined by AND; each "?" of the piece takes the next value.
    void add(const QString& piece, const QVariantList& pieceValues = {});
};

// "Търси договор в регистъра": criterion 0 number, 1 tenant, 2 EGN, 3 BULSTAT; the text as
// typed. Cancelled: criterion 0 and an empty text.
void AskRentSearch(int& criterion, QString& text);

// "Търсене на лице от клиентски регистър": the chosen contract's id, 0 when cancelled.
void PickDogRent(int& contractId);

// "Филтър на регистър - Договори": the filter on "Добре", an empty one when cancelled.
void AskRentFilter(RentFilter& filter);

// ---------------------------------------------------------------- a contract in a window's rows

// A search in the rows a window shows; each list of contracts has its own columns and matching.
struct TRowsSearch {
    std::function<int()> first;            // the first match; -1 when none
    std::function<int(int current)> next;  // the next match after the current row; -1 when none
    QString notFound;                      // the warning when the first search finds nothing
    QString nextText;                      // the warning when the find-next finds nothing more
};
// The first match, then the find-next prompt until it is closed or nothing more is found; the
// grid keeps the focus.
void FindInContractRows(QWidget* parent, grid::GridView* grid, const TRowsSearch& search);
// The row of the contract picked (`rowOf` the picked contract's row, -1 when the rows do not
// hold it, asked only when `picked`); the warning when it is not there. The grid keeps the focus.
void GoToPickedContract(grid::GridView* grid, bool picked, const std::function<int()>& rowOf);

// ---------------------------------------------------------------- the rules of the dialogs

// The lines of the search criterion, in the order of their numbers.
QStringList RentSearchCriteria();

// A kind of rent relation as the filter offers it.
struct RentKindChoice {
    int code = 0;
    QString name;
};
// The kinds of rent relation, in the order the database gives them.
std::vector<RentKindChoice> LoadRentKinds(fb::Transaction& tr);

// The status lines of the filter: 0 running, 1 ended, 2 all.
QStringList RentFilterStatusLines();
// The register's filter from the filter dialog's choices.
RentFilter BuildRentFilter(int statusLine, bool withProvisions,
                           const std::vector<RentKindChoice>& tickedKinds);

// The contracts of a tenant: the boxes that are not empty (name part, EGN or tax number,
// BULSTAT) all hold. No condition when all three are empty.
RentFilter DogRentPickFilter(const QString& egn, const QString& bulstat, const QString& name);
