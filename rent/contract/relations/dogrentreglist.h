#pragma once
// The rules of the register of rent relations, without its window: the list statement from a
// filter and the grid's sort marks, the search of a contract in the list with its find-next,
// and the gate of each action on the current contract (the checks in their order and the
// warning of the first that fails).

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

#include "foundation/data/employee.h"
#include "rent/contract/relations/rentsearchdlg.h"

struct TOnr;
namespace fb {
class Transaction;
}
namespace grid {
class RowModel;
}

namespace dogreg {

// ---------------------------------------------------------------- the list

// A marked title of the grid: its field and whether it sorts down.
struct SortMark {
    QString field;
    bool descending = false;
};
// The marks after a click on a title: Ctrl adds the column (ascending, then descending, then
// off); a plain click sorts by that column alone, a second click turns it round. Every list of
// contracts sorted by its titles marks them so.
void ToggleSortMark(std::vector<SortMark>& marks, const QString& field, bool adding);

// The fields the grid may be sorted by: its columns.
const std::vector<QString>& SortableFields();
// " ORDER BY f1, f2 DESC" in marking order; empty without marks. A field outside the fixed
// list is refused with RuleError, so nothing but the grid's own names reaches the statement.
QString OrderText(const std::vector<SortMark>& marks);
// The order of a refresh while no title is marked: by the tenant's name.
QString DefaultOrder();

// The base statement (the filter's, or every contract) followed by the order text on a line
// of its own. The filter's values are bound by LoadList.
QString ListStatement(const RentFilter& filter, const QString& order);
// Runs the statement in tr (started when it is not) and loads its rows.
void LoadList(fb::Transaction& tr, grid::RowModel& rows, const RentFilter& filter, const QString& order);

// The mark of a row while expired contracts are marked: blocked (red) wins over expired (its end
// date before today); a contract without an end date never expires.
enum class Mark { None, Expired, Blocked };
Mark RowMark(const grid::RowModel& rows, int row, const QDate& today);

// ---------------------------------------------------------------- the search

// The search criteria: 0 the number, 1 the tenant, 2 EGN or tax number, 3 BULSTAT.
struct Search {
    QString field;
    QString value;
    bool caseInsensitive = false;
    QString notFound;  // the warning when the first search finds nothing
    QString nextText;  // the warning when the find-next finds nothing more
};
// The search of a criterion and a text as typed; an empty text searches nothing (cancel).
Search MakeSearch(int criterion, const QString& text);
// The first row from `from` on whose field starts with the value; -1 when none.
int Locate(const grid::RowModel& rows, const Search& search, int from);

// ---------------------------------------------------------------- the gate

enum class Action {
    Edit,           // "Редакция на договор"
    Annex,          // "Анекс на договор"
    Insurance,      // "Застраховка по договор"
    FinPlan,        // "Финансов план за договор"
    RejCosts,       // "Режийни разходи за договор-[Ръчно отчитане]"
    PriceUpdate,    // "Промяна на наемна цена в масов режим"
    FinPlanUpdate,  // "Промяна на финансови планове в масов режим"
    CurrencyPlans,  // "Промяна на финансови планове за договори във валута"
    Terminate,  // "Прекратяване на договор"
    Remove,  // "Премахване на договор от регистъра" (the balance test comes after)
    PlansRecalc,  // "Преизчисляване на финансови планове в масов режим"
    AccountingData,  // "Счетоводни данни за договор"
    AccountingOps,   // "Счетоводни операции по договор"
    Taxes,  // "Такса смет, режийни разходи и други задължения към договор"
    ServiceDelete,  // "Служебно изтриване"
    Renumber,       // "Преномериране на сметка по договор" (after its password)
    Receipts,       // "Подписани обратни разписки по договора"
    Restore,        // "Възстановяване на прекратен договор"
    RestoreHistory,  // "Покажи история на възстановяванията на договор"
    Provisions,  // "Провизии за трудносъбираеми и несъбираеми вземания от местни лица"
    Analysis,    // "Финансов анализ на договор "
    Notes,       // "Бележки за документа"
    DocEntry,    // "Въвеждане на задължение по  наемното отношение"
    DutyInvoice,  // "Издаване на фактура за начислено задължение"
    ObjectData,   // "Данни за нает обект"
    TenantData,   // "Повече данни за наемателя"
    Block,        // "Блокиране/Разблокиране на договор"
    Letters,      // "Изпратени писма по договора"
};

// What the gate reads of the current row; none when there is no current row.
struct Row {
    bool present = false;
    int id = 0;
    int kind = 0;  // RCODENAEM
    int isEnd = 0;
    int isValid = 0;
    int isRej = 0;
};
// The current row of the list (absent for -1).
Row RowOf(const grid::RowModel& rows, int row);

// The logged-in employee: the rights, the stored password and the rights on kinds.
struct Employee {
    TEmplRights rights;
    QString storedPassword;
    std::function<bool(int kind)> mayUseKind;
};
// The employee logged in at this desk.
Employee CurrentEmployee();

struct Gate {
    enum Outcome { Run, Nothing, Refused };
    Outcome outcome = Run;
    QString message;  // the warning of a refusal
    bool runs() const { return outcome == Run; }
};
// The checks of the action in their order; the first that fails gives the refusal. Without a
// current row a contract's action does nothing (the provisions warn that it is not valid).
Gate Check(Action action, const Row& row, const Employee& employee, const TOnr& config);

// Whether the register reads the list again after the action.
bool RefreshesAfter(Action action);

}  // namespace dogreg
