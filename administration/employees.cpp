/*
 * Edits employees, their positions and their menu access over the tables Empl, AccessLv, Menus and
 * Norders. Menu rows become items marked by the desk's own grant test. The marked codes are joined
 * back into the stored access string, and items granted only because marked codes contain them are
 * listed for the user. EmployeeRules validates a record with Check, and Save repeats that check
 * before updating or inserting in trWrite; CheckRemovable warns early over the reading
 * transaction, and Remove repeats the test under its own write. PositionRules adds, renames and
 * removes positions, each in a guarded transaction.
 */
#include "administration/employees.h"

#include "administration/admindatam.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/employee.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace admin {

// ---------------------------------------------------------------- menu access

bool IsMenuIdGranted(const QString& menuId, const QString& access) {
    // The desk's own test, so that the editor shows what the desk will enable.
    return MenuAccessGrants(menuId, access);
}

// Returns one item per Menus row in Id order, each marked granted when access grants its code; the
// transaction is started if needed and left open for the caller.
std::vector<MenuItemAccess> LoadMenuItems(fb::Transaction& tr, const QString& access) {
    tr.ensureStarted();
    fb::Query q(tr, QStringLiteral("Select * from Menus\nOrder by Id;"));
    q.exec();
    std::vector<MenuItemAccess> items;
    while (q.next()) {
        MenuItemAccess item;
        const fb::Value code = q.value(QStringLiteral("MenuId"));
        // A null MenuId becomes "?" and a null Name a placeholder text, so every row still yields
        // an item; codes are trimmed so surrounding spaces do not reach the grant test.
        item.code = code.isNull() ? QStringLiteral("?") : code.toString().trimmed();
        const fb::Value name = q.value(QStringLiteral("Name"));
        item.name =
            name.isNull() ? QStringLiteral("Невъведена функция за поделяне на права") : name.toString();
        item.granted = IsMenuIdGranted(item.code, access);
        items.push_back(item);
    }
    return items;
}

// Joins the trimmed codes of the marked items in list order with no separator: codes "A1", "B2"
// and "C3" with the first and third marked give "A1C3". No marked item gives an empty string.
QString ComposeMenuAccess(const std::vector<MenuItemAccess>& items) {
    QString access;
    for (const MenuItemAccess& item : items)
        if (item.granted)
            access += item.code.trimmed();
    return access;
}

// Lists the items left unmarked that access, such as the string ComposeMenuAccess built, still
// grants through the desk's test, so the employee would reach them anyway.
std::vector<MenuItemAccess> OverGrantedItems(const std::vector<MenuItemAccess>& items,
                                             const QString& access) {
    std::vector<MenuItemAccess> extra;
    for (const MenuItemAccess& item : items)
        if (!item.granted && IsMenuIdGranted(item.code, access))
            extra.push_back(item);
    return extra;
}

// Empty when nothing is over-granted; otherwise the warning heading, then one CRLF-separated line
// "code - name" for each such item in list order.
QString OverGrantNotice(const std::vector<MenuItemAccess>& items, const QString& access) {
    const std::vector<MenuItemAccess> extra = OverGrantedItems(items, access);
    if (extra.empty())
        return QString();
    QString text = QStringLiteral(
        "Кодовете на маркираните функции съдържат кодовете и на следните функции и лицето ще има достъп и до "
        "тях:");
    for (const MenuItemAccess& item : extra)
        text += QStringLiteral("\r\n") + item.code + QStringLiteral(" - ") + item.name;
    return text;
}

// ---------------------------------------------------------------- employees

std::optional<EmployeeRecord> EmployeeRules::Load(fb::Transaction& tr, int id) {
    tr.ensureStarted();
    fb::Query q(tr, QStringLiteral("Select * from Empl where id=:pid;"));
    q.bind(QStringLiteral("pid"), id);
    q.exec();
    // No row for id gives nullopt, so a caller can tell a missing employee from an empty one.
    if (!q.next())
        return std::nullopt;
    EmployeeRecord r;
    r.id = q.value(QStringLiteral("ID")).toInt();
    r.name = q.value(QStringLiteral("NAME")).toString();
    r.egn = q.value(QStringLiteral("EGN")).toString();
    const fb::Value level = q.value(QStringLiteral("ACCESSLV"));
    // A null level leaves accessLv unset, which Check then refuses as a missing position.
    if (!level.isNull())
        r.accessLv = level.toInt();
    r.notes = q.value(QStringLiteral("NOTES")).toString();
    r.password = q.value(QStringLiteral("PASSW")).toString();
    r.shortName = q.value(QStringLiteral("SHORTUNAME")).toString();
    r.menuAccess = q.value(QStringLiteral("MENUACCESS")).toString();
    r.canDelete = q.value(QStringLiteral("CANDELETE")).toInt();
    r.canModify = q.value(QStringLiteral("CANMODIFY")).toInt();
    r.canRestore = q.value(QStringLiteral("CANRESTORE")).toInt();
    r.canDoDtDoc = q.value(QStringLiteral("CANDODTDOC")).toInt();
    return r;
}

void EmployeeRules::Check(const EmployeeRecord& r) {
    using namespace employee_text;
    // The checks run in this order and the first failure throws, so a record with several faults
    // reports only the first.
    if (!r.accessLv)
        throw RuleError(NoPosition);
    // Not trimmed: a blank passes, as it always has.
    if (r.name.isEmpty())
        throw RuleError(NoName);
    if (r.shortName.isEmpty())
        throw RuleError(NoLogin);
    if (r.password.isEmpty())
        throw RuleError(NoPassword);
    // The EGN may be left out; one given is checked as a person's is.
    if (!r.egn.trimmed().isEmpty() && !CheckEGN(r.egn.trimmed()))
        throw RuleError(BadEgn);
    // What the form cannot take, the save does not either: the column would refuse it with the
    // engine's own text.
    const struct {
        // These are references into r, so the table copies no text and is valid only within this
        // call.
        const QString& text;
        const QString& caption;
        int limit;
    } fields[] = {
        {r.egn, EgnCaption, employee_limit::Egn},
        {r.name, NameCaption, employee_limit::Name},
        {r.notes, NotesCaption, employee_limit::Notes},
        {r.shortName, ShortNameCaption, employee_limit::ShortName},
        {r.password, PasswordCaption, employee_limit::Password},
    };
    // Length is counted in QString units before any trimming. If a limit were 40, a 41-character
    // name would throw TooLong with the trimmed caption and 40.
    for (const auto& f : fields)
        if (f.text.size() > f.limit)
            throw RuleError(TooLong.arg(f.caption.trimmed()).arg(f.limit));
}

int EmployeeRules::Save(const EmployeeRecord& r) {
    using namespace employee_text;
    // Check runs first, so an invalid record never opens the write transaction; the guard then
    // rolls trWrite back on any throw below unless commit is reached.
    Check(r);
    fb::TransactionGuard guard(d_.trWrite);
    fb::Transaction& tr = d_.trWrite;
    // The pair is checked for a new employee, and for an existing one whose login name or
    // password differs from the stored row (read again here: another administrator may
    // have changed it).
    bool checkPair = true;
    if (r.id > 0) {
        // When the stored row is gone, checkPair stays true and the pair is checked as for a new
        // employee. An unchanged pair is skipped because the query would find the employee's own
        // row.
        if (const std::optional<EmployeeRecord> stored = Load(tr, r.id))
            checkPair = stored->shortName != r.shortName || stored->password != r.password;
    }
    if (checkPair) {
        // Only the pair must be unique: two employees may share a login name when their passwords
        // differ.
        fb::Query q(tr, QStringLiteral("Select Id from empl Where ShortUNAme=:ShortUName and Passw=:Passw"));
        q.bind(QStringLiteral("ShortUName"), r.shortName);
        q.bind(QStringLiteral("Passw"), r.password);
        q.exec();
        if (q.next())
            throw RuleError(PairTaken);
    }
    int id = r.id;
    try {
        if (r.id > 0) {
            fb::Query q(tr, QStringLiteral(
                                "Update Empl set \nONR=:Onr,\nNAME=:Name,\nEGN=:Egn,\nACCESSLV=:AccessLv,"
                                "\nPASSCODE=:PassCode,\nNOTES=:Notes,\nPASSW=:Passw,\nSHORTUNAME=:ShortUname,"
                                "\nMENUACCESS=:Menuaccess,\nCANDELETE=:CanDelete,\nCANMODIFY=:CanModify,"
                                "\nCanRestore=:CanRestore,\nCanDoDtDoc=:CanDoDtDoc\n Where Id=:Pid;"));
            q.bind(QStringLiteral("Pid"), r.id);
            // ONR takes the remote location id of the configuration row last loaded, which is
            // empty when no row was read.
            q.bind(QStringLiteral("Onr"), d_.InstitutionConfig.RRemoteLocationId);
            q.bind(QStringLiteral("Name"), r.name);
            q.bind(QStringLiteral("Egn"), r.egn);
            q.bind(QStringLiteral("AccessLv"), *r.accessLv);
            q.bind(QStringLiteral("PassCode"), 0);
            q.bind(QStringLiteral("Notes"), r.notes);
            q.bind(QStringLiteral("Passw"), r.password);
            q.bind(QStringLiteral("ShortUname"), r.shortName);
            q.bind(QStringLiteral("Menuaccess"), r.menuAccess);
            q.bind(QStringLiteral("CanDelete"), r.canDelete);
            q.bind(QStringLiteral("CanModify"), r.canModify);
            q.bind(QStringLiteral("CanRestore"), r.canRestore);
            q.bind(QStringLiteral("CanDoDtDoc"), r.canDoDtDoc);
            q.exec();
        } else {
            fb::Query q(tr,
                        QStringLiteral(
                            "Insert Into Empl(ONR,NAME,EGN,ACCESSLV,PASSCODE,\nNOTES,PASSW,SHORTUNAME,"
                            "MENUACCESS,\nCANDELETE,CANMODIFY,canRestore,canDoDtDoc)\nvalues(:ONR,:NAME,"
                            ":EGN,:ACCESSLV,:PASSCODE,\n:NOTES,:PASSW,:SHORTUNAME,:MENUACCESS,\n:CANDELETE,"
                            ":CANMODIFY,:canRestore,:CanDoDtDoc)\nreturning ID;"));
            q.bind(QStringLiteral("ONR"), d_.InstitutionConfig.RRemoteLocationId);
            q.bind(QStringLiteral("NAME"), r.name);
            q.bind(QStringLiteral("EGN"), r.egn);
            q.bind(QStringLiteral("ACCESSLV"), *r.accessLv);
            q.bind(QStringLiteral("PASSCODE"), 0);
            q.bind(QStringLiteral("NOTES"), r.notes);
            q.bind(QStringLiteral("PASSW"), r.password);
            q.bind(QStringLiteral("SHORTUNAME"), r.shortName);
            q.bind(QStringLiteral("MENUACCESS"), r.menuAccess);
            q.bind(QStringLiteral("CANDELETE"), r.canDelete);
            q.bind(QStringLiteral("CANMODIFY"), r.canModify);
            q.bind(QStringLiteral("canRestore"), r.canRestore);
            q.bind(QStringLiteral("CanDoDtDoc"), r.canDoDtDoc);
            q.exec();
            id = q.value(QStringLiteral("ID")).toInt();
        }
    } catch (const fb::Error& e) {
        // Another administrator saved the same pair after the check above: the key refuses it.
        if (e.isUniqueViolation())
            throw RuleError(PairTaken);
        // Any other engine error passes through unchanged, and the guard rolls the write back as
        // it unwinds.
        throw;
    }
    try {
        // A failing commit is reported as SaveFailed instead of the engine's text.
        guard.commit();
    } catch (const fb::Error&) {
        throw RuleError(SaveFailed);
    }
    // This is the given id for an update and the generated one for an insert.
    return id;
}

namespace {

// True when at least one Norders row has this employee's UCode; "first 1" stops at the first
// match.
bool employeeHasDocuments(fb::Transaction& tr, int id) {
    tr.ensureStarted();
    fb::Query q(tr, QStringLiteral("Select first 1 Order_Id from Norders where UCode=:pId"));
    q.bind(QStringLiteral("pId"), id);
    q.exec();
    return q.next();
}

// True when any employee holds this position code as AccessLv.
bool positionHeld(fb::Transaction& tr, int code) {
    tr.ensureStarted();
    fb::Query q(tr, QStringLiteral("Select Id from Empl where AccessLv=:paccessLv;"));
    q.bind(QStringLiteral("paccessLv"), code);
    q.exec();
    return q.next();
}

}  // namespace

void EmployeeRules::CheckRemovable(int id) {
    // Committing before gives a fresh view that sees documents added since the transaction began,
    // and committing after leaves no reading transaction open; the result is acted on only then.
    d_.Transaction.commitIfActive();
    const bool has = employeeHasDocuments(d_.Transaction, id);
    d_.Transaction.commitIfActive();
    if (has)
        throw RuleError(employee_text::HasDocuments);
}

// Repeats the document test inside the write transaction, since documents may have been added
// after CheckRemovable; a throw there leaves nothing deleted.
void EmployeeRules::Remove(int id) {
    fb::TransactionGuard guard(d_.trWrite);
    if (employeeHasDocuments(d_.trWrite, id))
        throw RuleError(employee_text::HasDocuments);
    fb::Query q(d_.trWrite, QStringLiteral("Delete from Empl where Id=:pId;"));
    q.bind(QStringLiteral("pId"), id);
    q.exec();
    guard.commit();
}

// ---------------------------------------------------------------- positions

int PositionRules::Add(const QString& name) {
    // An empty name stores nothing and returns 0, while a name of spaces is stored as given.
    if (name.isEmpty())
        return 0;
    try {
        fb::TransactionGuard guard(tr_);
        fb::Query q(tr_, QStringLiteral("Insert into AccessLv(Name) values(:Name)\nreturning Code;"));
        // Names are cut to 50 characters, so a 60-character name stores only its first 50.
        q.bind(QStringLiteral("Name"), name.left(50));
        q.exec();
        const int code = q.value(QStringLiteral("CODE")).toInt();
        guard.commit();
        return code;
    } catch (const fb::Error&) {
        // Every engine error, including one from the commit, becomes SaveFailed after the guard's
        // rollback.
        throw RuleError(position_text::SaveFailed);
    }
}

// An empty name returns false without touching the database; otherwise the result is true once the
// update commits.
bool PositionRules::Rename(int code, const QString& name) {
    if (name.isEmpty())
        return false;
    try {
        fb::TransactionGuard guard(tr_);
        fb::Query q(tr_, QStringLiteral("Update AccessLv Set Name=:Name where code=:pCode;"));
        q.bind(QStringLiteral("Name"), name.left(50));
        q.bind(QStringLiteral("pCode"), code);
        q.exec();
        guard.commit();
        return true;
    } catch (const fb::Error&) {
        throw RuleError(position_text::SaveFailed);
    }
}

void PositionRules::CheckRemovable(int code) {
    bool held = false;
    {
        // The read runs in its own guarded transaction and is committed before the answer is used,
        // so nothing stays open when InUse is thrown.
        fb::TransactionGuard guard(tr_);
        held = positionHeld(tr_, code);
        guard.commit();
    }
    if (held)
        throw RuleError(position_text::InUse);
}

void PositionRules::Remove(int code) {
    fb::TransactionGuard guard(tr_);
    // An employee may have been given the position since the question.
    if (positionHeld(tr_, code))
        throw RuleError(position_text::InUse);
    fb::Query q(tr_, QStringLiteral("Delete from AccessLv Where Code=:pCode;"));
    q.bind(QStringLiteral("pCode"), code);
    q.exec();
    guard.commit();
}

}  // namespace admin
