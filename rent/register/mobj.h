#pragma once
// The objects let for rent: reading and saving an object, its removal, the tenants
// history, and the statements of the register with their filters, searches and sorting.
// The windows are in frmmobj.h.
//
// Filters and searches never put what the user typed into the statement: they give a
// condition with placeholders and the values to bind, and sorting takes its columns from
// the fixed list of the register's columns.

#include <QString>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

#include "platform/fb/value.h"

namespace fb {
class Query;
class Transaction;
}  // namespace fb
namespace grid {
class RowModel;
}

// ---------------------------------------------------------------- the object

struct TMobjData {
    QString objN, name, codeRegion, codeNasme, raion, addr, objM2, objTM2, note, sheme, kvNum, kv, parcel,
        carNum, carModel;
    int codeUli = 0, kindEstate = 0, objVid = 0, kindObjInUse = 0, objZone = 0, isBusy = 0;
    int modifyLevel = 0;  // as read: the save checks that nobody saved the object since
};

// The eleven zones: "Централна търговска част" and the zones I to X, by their index.
extern const char* const kMobjZones[11];

// The areas take digits, the point and blanks only.
QString MobjAreaTyped(const QString& text);

class TMobjRules {
  public:
    explicit TMobjRules(fb::Transaction& write) : write_(write) {}

    // The object's columns, each trimmed; none when there is no such object.
    static std::optional<TMobjData> Read(fb::Transaction& tr, int id);
    // "Добре" of the edit form: a province and a settlement are needed (otherwise the
    // warning). A new object (id 0) takes the highest id + 1, is saved free and without a
    // catalogue number gets its id as one; an existing one is saved only while nobody else
    // saved it since it was read. The office code is the desk's. Returns the id, 0 when
    // refused.
    int Save(int id, const TMobjData& data, const QString& office);
    // "Трие": the right, the confirmation; an object that a running contract lets is kept;
    // one named by ended contracts needs a second confirmation and they lose it. True when
    // removed. A database failure gives the error "Грешка при изтриване на обект".
    bool Remove(int id, const QString& objN);
    // "Автоматична корекция": fills the tenants history from the ended contracts. The number
    // of rows added.
    int FixHistory();

  private:
    fb::Transaction& write_;
};

// ---------------------------------------------------------------- the register's statements

using MobjBinds = std::vector<std::pair<QString, fb::Value>>;

// A condition on ShowMobj with its values, and the caption shown above the register.
struct TMobjQuery {
    QString where;  // empty: every object
    MobjBinds binds;
    QString caption;
};

// The list "Филтър:": 0 every object, 1 only free ones, 2 only let ones.
TMobjQuery MobjBusyFilter(int index);

// The criteria of the search window; a text counts when it is not empty.
struct TMobjSearch {
    QString name, settlement, street, catalogue, carNum;  // settlement: EKATTE
};
// The condition of the search; none (after the warning) when no criterion is given.
std::optional<TMobjQuery> BuildMobjSearch(const TMobjSearch& s);

// The criteria of the filter window with the texts they are shown by.
struct TMobjFilter {
    QString name;
    QString settlement, settlementText;  // EKATTE
    QString district, districtText;
    QString street;
    QVariant kindEstate;  // null: not given
    QString kindEstateText;
    QVariant activityKind;
    QString activityKindText;
    int zone = -1;  // -1: not given
};
// The condition and the caption "ФИЛТЪР: ...".
TMobjQuery BuildMobjFilter(const TMobjFilter& f);

// A marked title of the register: the field and whether it sorts down.
struct TMobjSortMark {
    QString field;
    bool descending = false;
};
// The fields the register sorts by: its columns.
const std::vector<QString>& MobjSortableFields();
// " ORDER BY f1, f2 DESC" from the marks in their order; a field not in the fixed list is
// passed over. "Order by RID" without marks.
QString MobjOrderBy(const std::vector<TMobjSortMark>& marks);

// The whole statement; its values are bound by RunMobjQuery.
QString MobjStatement(const TMobjQuery& q, const QString& orderBy);
// Runs the statement in tr (started when it is not) and loads its rows.
void LoadMobjRows(fb::Transaction& tr, grid::RowModel& rows, const TMobjQuery& q, const QString& orderBy);

// ---------------------------------------------------------------- tenants

// The running contract of a let object into rows (none for a free one).
void LoadMobjTenant(fb::Transaction& own, grid::RowModel& rows, int objectId);
// The object's tenants history.
void LoadMobjTenants(fb::Transaction& own, grid::RowModel& rows, int objectId);
