/*
 * Reads, saves and removes the rows of the small registers an object refers to by id: streets,
 * kinds of object, kinds of activity and the subjects under each kind of activity. Lists are
 * filled through reopen, which commits the list's own transaction before reading, so rows written
 * meanwhile show. Every write runs on write_ under a TransactionGuard that is committed as the
 * last step. Each removal first asks, in that same transaction, whether a Mobj row still names the
 * id, and rolls back with a warning when one does. TKindRules serves both kind tables, building
 * its statements from whichever TKindTable it holds.
 */
#include "rent/register/objectkinds.h"

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/employee.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"

namespace {

// Commits whatever the own transaction held and starts it anew, so the rows loaded see what write_
// or another desk committed since the last reading; the binds are applied before exec.
void reopen(fb::Transaction& own, grid::RowModel& rows, const QString& sql,
            std::initializer_list<std::pair<QString, fb::Value>> binds = {}) {
    own.commitIfActive();
    own.start();
    fb::Query q(own, sql);
    for (const auto& b : binds) q.bind(b.first, b.second);
    q.exec();
    rows.load(q);
}

// True when the statement finds a row for the id, read in the deleting transaction.
bool isReferred(fb::Transaction& tr, const QString& sql, int id) {
    // The statement must name its parameter :pid; only whether a first row exists matters, not its
    // columns.
    fb::Query q(tr, sql);
    q.bind(QStringLiteral("pid"), id);
    q.exec();
    return q.next();
}

const QString kNoModify =
    QStringLiteral("Нямате права да коригирате данни! Моля обърнете се към Администратора на системата");
const QString kNoDelete =
    QStringLiteral("Нямате права да премахвате данни! Моля обърнете се към Администратора на системата");

// The longest full name a street may have (the register shows 35 characters).
constexpr int kStreetFullNameMax = 35;

}  // namespace

// ---------------------------------------------------------------- streets

QString StreetFullName(const QString& prefix, const QString& name, bool quoted) {
    // Example: prefix " ул. " and name "X " quoted give ул. "X"; with an empty prefix the leading
    // blank is trimmed away, so an unquoted name stands alone.
    const QString n = name.trimmed();
    return (prefix.trimmed() + QLatin1Char(' ') + (quoted ? QLatin1Char('"') + n + QLatin1Char('"') : n))
        .trimmed();
}

QString StreetNameTyped(const QString& text) {
    // Removes every occurrence, not only those at the ends: a"b'c becomes abc.
    QString s = text;
    s.remove(QLatin1Char('"'));
    s.remove(QLatin1Char('\''));
    return s;
}

void TStreetRules::LoadList(fb::Transaction& own, grid::RowModel& rows) {
    reopen(own, rows, QStringLiteral("Select * from Streets order by STREETNAME, ID"));
}

std::optional<TStreet> TStreetRules::Read(fb::Transaction& tr, int id) {
    tr.ensureStarted();
    fb::Query q(tr, QStringLiteral("Select * from Streets where Id=:pId"));
    q.bind(QStringLiteral("pId"), id);
    q.exec();
    if (!q.next())
        return std::nullopt;
    return TStreet{q.value(QStringLiteral("PREFIX")).toString(),
                   q.value(QStringLiteral("STREETNAME")).toString()};
}

int TStreetRules::Save(int id, const TStreet& street, bool quoted) {
    // Only emptiness is checked here, so a prefix of blanks passes. The name is stripped of quotes
    // before the full name is built, so quoted adds only its own pair.
    if (street.prefix.isEmpty() || street.name.isEmpty())
        return 0;
    const QString name = StreetNameTyped(street.name);
    const QString full = StreetFullName(street.prefix, name, quoted);
    // The limit counts the full name with its blank and quotes: prefix ул. (3), a blank and a
    // 30-character name in quotes (32) make 36, which is refused.
    if (full.size() > kStreetFullNameMax) {
        ShowWarning(QStringLiteral("Името на улица надхвърля допустимия брой от 30 символа"));
        return 0;
    }
    fb::TransactionGuard guard(write_);
    // Any id of 0 or below is a new street; the id comes back from the insert's RETURNING, and the
    // query is closed before the commit.
    if (id <= 0) {
        fb::Query ins(write_, QStringLiteral("Insert into Streets(Prefix, StreetName, StreetAllName) "
                                             "values (:prefix, :name, :full) returning ID"));
        ins.bind(QStringLiteral("prefix"), street.prefix)
            .bind(QStringLiteral("name"), name)
            .bind(QStringLiteral("full"), full);
        ins.exec();
        id = ins.value(QStringLiteral("ID")).toInt();
        ins.close();
    } else {
        fb::Query upd(write_, QStringLiteral("Update Streets set Prefix=:prefix, StreetName=:name, "
                                             "StreetAllName=:full where Id=:id"));
        upd.bind(QStringLiteral("prefix"), street.prefix)
            .bind(QStringLiteral("name"), name)
            .bind(QStringLiteral("full"), full)
            .bind(QStringLiteral("id"), id);
        upd.exec();
    }
    guard.commit();
    return id;
}

bool TStreetRules::Remove(int id, const QString& fullName) {
    // The confirmation comes before the transaction is opened, so declining touches nothing.
    if (!ConfirmYesNo(QStringLiteral("Потвърдете изтриването на ") + fullName.trimmed()))
        return false;
    fb::TransactionGuard guard(write_);
    // Objects name their street by id only: removing it would leave them without an address.
    if (isReferred(write_, QStringLiteral("Select first 1 Id from Mobj where CodeUli=:pid"), id)) {
        guard.rollback();
        ShowWarning(QStringLiteral("Премахването невъзможно! В регистър обекти имате обекти на тази улица!"));
        return false;
    }
    fb::Query del(write_, QStringLiteral("Delete from Streets Where Id=:pid"));
    del.bind(QStringLiteral("pid"), id);
    del.exec();
    guard.commit();
    return true;
}

int TStreetRules::Find(const grid::RowModel& rows, const QString& text) {
    // An empty text matches no row rather than the first one. The upper-cased text is compared
    // with the stored name as it stands; the scan follows the model's row order, so after LoadList
    // the alphabetically first match wins.
    const QString wanted = UpperCyr(text);
    if (wanted.isEmpty())
        return -1;
    for (int row = 0; row < rows.rowCount(); ++row)
        if (rows.value(row, QStringLiteral("STREETNAME")).toString().startsWith(wanted))
            return row;
    return -1;
}

// ---------------------------------------------------------------- kinds of object and of activity

const TKindTable kKindEstateTable{
    "KindEstate",
    "Select * from KindEstate order by ID",
    "Вид обект",
    40,
    "Select first 1 Id from Mobj where KindEstate=:pid",
    "Премахването невъзможно! В регистър обекти имате обекти от този вид!",
};

// Objects refer to kinds of activity by Obj_Vid; names are cut to 60 characters, against 40 for
// kinds of object.
const TKindTable kActivityKindTable{
    "MobjMainInUse",
    "Select * from MobjMainInUse order by NAME, ID",
    "Вид дейност",
    60,
    "Select first 1 Id from Mobj where Obj_Vid=:pid",
    "Премахването невъзможно! В регистър обекти имате обекти с този вид дейност!",
};

void TKindRules::LoadList(fb::Transaction& own, grid::RowModel& rows) const {
    reopen(own, rows, QString::fromUtf8(t_.listSql));
}

int TKindRules::Add(const QString& text) {
    // Emptiness is judged before the cut, so a text of blanks is written; a 70-character text in
    // the activity kinds keeps its first 60.
    if (text.isEmpty())
        return 0;
    fb::TransactionGuard guard(write_);
    // The table name is one of the two constants above.
    fb::Query ins(write_, QStringLiteral("Insert into %1(Name) values (:name) returning ID")
                              .arg(QString::fromLatin1(t_.table)));
    ins.bind(QStringLiteral("name"), text.left(t_.nameLength));
    ins.exec();
    const int id = ins.value(QStringLiteral("ID")).toInt();
    ins.close();
    guard.commit();
    return id;
}

bool TKindRules::Rename(int id, const QString& text) {
    if (text.isEmpty())
        return false;
    fb::TransactionGuard guard(write_);
    fb::Query upd(write_,
                  QStringLiteral("Update %1 set Name=:name where Id=:id").arg(QString::fromLatin1(t_.table)));
    upd.bind(QStringLiteral("name"), text.left(t_.nameLength)).bind(QStringLiteral("id"), id);
    // Returns true once the update has run, also when no row has that id.
    upd.exec();
    guard.commit();
    return true;
}

bool TKindRules::MayModify() {
    // Any nonzero CanModify grants the right; the warning is shown only on refusal.
    if (EmplRights.CanModify != 0)
        return true;
    ShowWarning(kNoModify);
    return false;
}

bool TKindRules::Remove(int id, const QString& name) {
    // The checks run in this order: service row, right, references, then confirmation, so the user
    // is asked only about a row that could be removed.
    if (id == 0) {
        ShowWarning(QStringLiteral("Този запис е служебен и не се разрешава изтриването му"));
        return false;
    }
    if (EmplRights.CanDelete == 0) {
        ShowWarning(kNoDelete);
        return false;
    }
    fb::TransactionGuard guard(write_);
    if (isReferred(write_, QString::fromUtf8(t_.usedSql), id)) {
        guard.rollback();
        ShowWarning(QString::fromUtf8(t_.usedRefusal));
        return false;
    }
    if (!ConfirmYesNo(QStringLiteral("Моля потвърдете премахването на %1 от регистъра").arg(name.trimmed())))
        return false;
    fb::Query del(write_, QStringLiteral("Delete from %1 where Id=:pid").arg(QString::fromLatin1(t_.table)));
    del.bind(QStringLiteral("pid"), id);
    del.exec();
    guard.commit();
    return true;
}

// ---------------------------------------------------------------- subjects of activity

void TActivitySubjectRules::LoadList(fb::Transaction& own, grid::RowModel& rows, int kindId) {
    // The kind is bound as MainId; the subjects come ordered by name, then by id.
    reopen(own, rows, QStringLiteral("Select * from MobjInUse where MainId=:MainId order by Name, Id"),
           {{QStringLiteral("MainId"), kindId}});
}

int TActivitySubjectRules::Save(int id, int kindId, const QString& name) {
    // Only a negative kind is refused; kind 0 is accepted. An id of 0 or below inserts, otherwise
    // both MainId and Name are overwritten.
    if (kindId < 0) {
        ShowWarning(QStringLiteral("Без Вид дейност няма да стане! Изберете вид дейност!"));
        return 0;
    }
    if (name.isEmpty()) {
        ShowWarning(QStringLiteral("Не сте въвели Предмет на дейност!"));
        return 0;
    }
    fb::TransactionGuard guard(write_);
    if (id <= 0) {
        fb::Query ins(
            write_, QStringLiteral("Insert into MobjInUse(MainId, Name) values (:main, :name) returning ID"));
        ins.bind(QStringLiteral("main"), kindId).bind(QStringLiteral("name"), name);
        ins.exec();
        id = ins.value(QStringLiteral("ID")).toInt();
        ins.close();
    } else {
        fb::Query upd(write_, QStringLiteral("Update MobjInUse set MainId=:main, Name=:name where Id=:id"));
        upd.bind(QStringLiteral("main"), kindId)
            .bind(QStringLiteral("name"), name)
            .bind(QStringLiteral("id"), id);
        upd.exec();
    }
    guard.commit();
    return id;
}

bool TActivitySubjectRules::Remove(int id, const QString& name) {
    // Here the confirmation precedes the reference check, unlike kinds, where it follows it.
    if (!ConfirmYesNo(QStringLiteral("Потвърдете премахването на: ") + name.trimmed()))
        return false;
    fb::TransactionGuard guard(write_);
    // The objects would keep the id of a subject that no longer exists.
    if (isReferred(write_, QStringLiteral("Select first 1 Id from Mobj where KindObjInUse=:pid"), id)) {
        guard.rollback();
        ShowWarning(QStringLiteral(
            "Премахването невъзможно! В регистър обекти имате обекти с този предмет на дейност!"));
        return false;
    }
    fb::Query del(write_, QStringLiteral("Delete from MObjInUse where id=:pId"));
    del.bind(QStringLiteral("pId"), id);
    del.exec();
    guard.commit();
    return true;
}
