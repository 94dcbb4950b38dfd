/*
 * Holds the rules and statements of the register of objects (Mobj). TMobjRules reads one object
 * into TMobjData and saves it in its write_ transaction, with a MODIFYLEVEL check on update. It
 * also removes an object after checking its contracts. The register side builds a TMobjQuery
 * (where clause, named binds, caption) from a busy switch, a search or a filter. MobjOrderBy adds
 * a whitelisted ORDER BY, and MobjStatement joins both over ShowMobj for LoadMobjRows. Tenant
 * lists are loaded in a transaction of their own, which is restarted on each load.
 */
#include "rent/register/mobj.h"

#include <QStringList>
#include <algorithm>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/employee.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"

// The index is the OBJZONE value. BuildMobjFilter binds it as ROBJZONE and shows the trimmed text
// in its caption.
const char* const kMobjZones[11] = {
    "Централна търговска част",
    "I   -   Зона",
    "II  -  Зона",
    "III -  Зона",
    "IV -  Зона",
    "V  -   Зона",
    "VI-   Зона",
    "VII-  Зона ",
    "VIII- Зона",
    "IX -  Зона",
    "X  -  Зона",
};

namespace {

// Returns the raw text; callers decide whether to trim.
QString text(const fb::Query& q, const char* column) {
    return q.value(QString::fromLatin1(column)).toString();
}

// A LIKE value must fit the column it is compared with, or the server refuses the statement.
QString containsPattern(const QString& typed, int columnWidth) {
    // The text is trimmed, passed through UpperCyr and cut to width minus 2, so the two % signs
    // keep it within the width. A width of 80 allows at most 78 typed characters.
    return QStringLiteral("%") + UpperCyr(typed.trimmed()).left(columnWidth - 2) + QStringLiteral("%");
}

void bindAll(fb::Query& q, const MobjBinds& binds) {
    for (const auto& b : binds) q.bind(b.first, b.second);
}

}  // namespace

// Keeps only digits, dots and spaces. For example, "12,5 m2" becomes "125 2".
QString MobjAreaTyped(const QString& text) {
    QString out;
    for (const QChar c : text)
        if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(' '))
            out.append(c);
    return out;
}

// ---------------------------------------------------------------- the object

std::optional<TMobjData> TMobjRules::Read(fb::Transaction& tr, int id) {
    // Returns nullopt when no row has the id. NOTE is kept untrimmed and every other text column
    // is trimmed. MODIFYLEVEL is read so Save can detect a concurrent save.
    tr.ensureStarted();
    fb::Query q(tr, QStringLiteral("Select * from Mobj where Id=:Id"));
    q.bind(QStringLiteral("Id"), id);
    q.exec();
    if (!q.next())
        return std::nullopt;
    TMobjData d;
    d.objN = text(q, "OBJ_N").trimmed();
    d.name = text(q, "NAME").trimmed();
    d.codeRegion = text(q, "CODEREGION").trimmed();
    d.codeNasme = text(q, "CODENASME").trimmed();
    d.raion = text(q, "RAION").trimmed();
    d.addr = text(q, "ADDR").trimmed();
    d.objM2 = text(q, "OBJ_M2").trimmed();
    d.objTM2 = text(q, "OBJ_TM2").trimmed();
    d.note = text(q, "NOTE");
    d.sheme = text(q, "SHEME").trimmed();
    d.kvNum = text(q, "KVNUM").trimmed();
    d.kv = text(q, "KV").trimmed();
    d.parcel = text(q, "PARCEL").trimmed();
    d.carNum = text(q, "CARNUM").trimmed();
    d.carModel = text(q, "CARMODEL").trimmed();
    d.codeUli = q.value(QStringLiteral("CODEULI")).toInt();
    d.kindEstate = q.value(QStringLiteral("KINDESTATE")).toInt();
    d.objVid = q.value(QStringLiteral("OBJ_VID")).toInt();
    d.kindObjInUse = q.value(QStringLiteral("KINDOBJINUSE")).toInt();
    d.objZone = q.value(QStringLiteral("OBJZONE")).toInt();
    d.isBusy = q.value(QStringLiteral("ISBUSY")).toInt();
    d.modifyLevel = q.value(QStringLiteral("MODIFYLEVEL")).toInt();
    return d;
}

// Returns the saved object's id, or 0 after a warning. Region and settlement are checked before
// the transaction is opened.
int TMobjRules::Save(int id, const TMobjData& d, const QString& office) {
    if (d.codeRegion.isEmpty()) {
        ShowWarning(QStringLiteral("Изберете Област за обекта"));
        return 0;
    }
    if (d.codeNasme.isEmpty()) {
        ShowWarning(QStringLiteral("Изберете населено място за обекта"));
        return 0;
    }
    fb::TransactionGuard guard(write_);
    // Any id of 0 or below inserts a new object.
    const bool isNew = id <= 0;
    QString objN = d.objN.trimmed();
    if (isNew) {
        fb::Query max(write_, QStringLiteral("Select Max(Id) nMax from Mobj"));
        id = max.scalar().toInt() + 1;  // 1 for the first object
        // An empty catalogue number becomes the new id; for example, id 42 gets OBJ_N "42".
        if (objN.isEmpty())
            objN = QString::number(id);
    }
    // This column list serves the update; the insert lists the same columns plus ID.
    const QString columns = QStringLiteral(
        "OBJ_N=:OBJ_N, NAME=:NAME, CODEREGION=:CODEREGION, CODENASME=:CODENASME, RAION=:RAION, "
        "CODEULI=:CODEULI, ADDR=:ADDR, KINDESTATE=:KINDESTATE, OBJ_VID=:OBJ_VID, KINDOBJINUSE=:KINDOBJINUSE, "
        "OBJZONE=:OBJZONE, OBJ_M2=:OBJ_M2, OBJ_TM2=:OBJ_TM2, NOTE=:NOTE, ISBUSY=:ISBUSY, SHEME=:SHEME, "
        "KVNUM=:KVNUM, KV=:KV, PARCEL=:PARCEL, CARNUM=:CARNUM, CARMODEL=:CARMODEL, ONR=:ONR");
    fb::Query q(
        write_,
        isNew ? QStringLiteral(
                    "Insert into Mobj (ID, OBJ_N, NAME, CODEREGION, CODENASME, RAION, CODEULI, ADDR, "
                    "KINDESTATE, OBJ_VID, KINDOBJINUSE, OBJZONE, OBJ_M2, OBJ_TM2, NOTE, ISBUSY, SHEME, "
                    "KVNUM, KV, PARCEL, CARNUM, CARMODEL, ONR) values (:ID, :OBJ_N, :NAME, :CODEREGION, "
                    ":CODENASME, :RAION, :CODEULI, :ADDR, :KINDESTATE, :OBJ_VID, :KINDOBJINUSE, :OBJZONE, "
                    ":OBJ_M2, :OBJ_TM2, :NOTE, :ISBUSY, :SHEME, :KVNUM, :KV, :PARCEL, :CARNUM, "
                    ":CARMODEL, :ONR)")
              : QStringLiteral("Update Mobj set ") + columns +
                    QStringLiteral(", MODIFYLEVEL=:NEWLEVEL where ID=:ID and MODIFYLEVEL=:OLDLEVEL"));
    q.bind(QStringLiteral("ID"), id)
        .bind(QStringLiteral("OBJ_N"), objN)
        .bind(QStringLiteral("NAME"), d.name)
        .bind(QStringLiteral("CODEREGION"), d.codeRegion)
        .bind(QStringLiteral("CODENASME"), d.codeNasme)
        .bind(QStringLiteral("RAION"), d.raion)
        .bind(QStringLiteral("CODEULI"), d.codeUli)
        .bind(QStringLiteral("ADDR"), d.addr)
        .bind(QStringLiteral("KINDESTATE"), d.kindEstate)
        .bind(QStringLiteral("OBJ_VID"), d.objVid)
        .bind(QStringLiteral("KINDOBJINUSE"), d.kindObjInUse)
        .bind(QStringLiteral("OBJZONE"), d.objZone)
        .bind(QStringLiteral("OBJ_M2"), d.objM2)
        .bind(QStringLiteral("OBJ_TM2"), d.objTM2)
        .bind(QStringLiteral("NOTE"), d.note)
        .bind(QStringLiteral("ISBUSY"), isNew ? 0 : d.isBusy)
        .bind(QStringLiteral("SHEME"), d.sheme.trimmed())
        .bind(QStringLiteral("KVNUM"), d.kvNum.trimmed())
        .bind(QStringLiteral("KV"), d.kv.trimmed())
        .bind(QStringLiteral("PARCEL"), d.parcel.trimmed())
        .bind(QStringLiteral("CARNUM"), UpperCyr(d.carNum.trimmed()))
        .bind(QStringLiteral("CARMODEL"), d.carModel.trimmed())
        .bind(QStringLiteral("ONR"), office);
    // The update matches only the level the form read and raises it by one. For example, a form
    // that read level 3 writes 4. If another desk has already written 4, no row matches.
    if (!isNew)
        q.bind(QStringLiteral("NEWLEVEL"), d.modifyLevel + 1).bind(QStringLiteral("OLDLEVEL"), d.modifyLevel);
    q.exec();
    if (!isNew && q.rowsAffected() == 0) {
        // Saved or removed at another desk since the form read it: the form's values would
        // overwrite what that desk wrote.
        guard.rollback();
        ShowWarning(
            QStringLiteral("Обектът е променен или премахнат от друг потребител! "
                           "Затворете формата и отворете обекта отново."));
        return 0;
    }
    guard.commit();
    return id;
}

// Requires the CanDelete right and the user's confirmation. The later steps then run in one
// transaction: a running contract refuses, and any other contract asks again. Contracts keep their
// rows with Obj_id 0 before the object row is deleted. A database error surfaces as RuleError.
bool TMobjRules::Remove(int id, const QString& objN) {
    if (EmplRights.CanDelete == 0) {
        ShowWarning(QStringLiteral(
            "Нямате права да премахвате данни! Моля обърнете се към Администратора на системата"));
        return false;
    }
    if (!ConfirmYesNo(QStringLiteral("Потвърдете премахването на обект N: ") + objN.trimmed()))
        return false;
    auto remove = [&]() -> bool {
        fb::TransactionGuard guard(write_);
        fb::Query running(write_,
                          QStringLiteral("Select first 1 Id from Dogrent where obj_id=:Obj_Id and IsEnd=0"));
        running.bind(QStringLiteral("Obj_Id"), id);
        running.exec();
        const bool let = running.next();
        running.close();
        if (let) {
            // The running contract's payments, closes and prints describe the object.
            guard.rollback();
            ShowWarning(QStringLiteral("Премахването невъзможно! Обектът е отдаден по действащ договор!"));
            return false;
        }
        fb::Query any(write_, QStringLiteral("Select first 1 Id from Dogrent where obj_id=:Obj_Id"));
        any.bind(QStringLiteral("Obj_Id"), id);
        any.exec();
        const bool named = any.next();
        any.close();
        if (named && !ConfirmDlg(QStringLiteral("Обектът който желаете да премахнете е асоцииран с договор. "
                                                "Желаете ли въпреки това да го премахнете.")))
            return false;
        // Running contracts have already refused, so this unlinks only contracts with IsEnd other
        // than 0.
        fb::Query unlink(write_, QStringLiteral("Update Dogrent set Obj_id=0 where obj_id=:obj_id"));
        unlink.bind(QStringLiteral("obj_id"), id);
        unlink.exec();
        fb::Query del(write_, QStringLiteral("Delete from Mobj where Id=:Id"));
        del.bind(QStringLiteral("Id"), id);
        del.exec();
        guard.commit();
        return true;
    };
    try {
        return remove();
    } catch (const fb::Error&) {
        throw RuleError(QStringLiteral("Грешка при изтриване на обект"));
    }
}

// Runs FIX_MOBJH once and returns its RADDED count.
int TMobjRules::FixHistory() {
    fb::TransactionGuard guard(write_);
    fb::Query q(write_, QStringLiteral("Execute procedure FIX_MOBJH"));
    q.exec();
    const int added = q.value(QStringLiteral("RADDED")).toInt();
    q.close();
    guard.commit();
    return added;
}

// ---------------------------------------------------------------- the register's statements

TMobjQuery MobjBusyFilter(int index) {
    // Index 1 keeps free objects and index 2 busy ones. Any other index leaves the where clause
    // empty, so every object is listed.
    TMobjQuery q;
    if (index == 1)
        q.where = QStringLiteral("RIsBusy=0");
    else if (index == 2)
        q.where = QStringLiteral("RIsBusy=1");
    return q;
}

std::optional<TMobjQuery> BuildMobjSearch(const TMobjSearch& s) {
    // Every search starts from RID>0. Each non-empty field adds an AND condition and its bind;
    // when no field is given, the user is warned and nothing is returned.
    TMobjQuery q;
    q.where = QStringLiteral("RID>0");
    bool given = false;
    auto add = [&](const QString& value, const char* condition, const char* param, const QString& bound) {
        if (value.isEmpty())
            return;
        given = true;
        q.where += QStringLiteral(" AND ") + QString::fromLatin1(condition);
        q.binds.emplace_back(QString::fromLatin1(param), bound);
    };
    add(s.name, "(upper(RNAME COLLATE PXW_CYRL) like :sName)", "sName", containsPattern(s.name, 80));
    add(s.settlement, "(RCODENASME=:sNasme)", "sNasme", s.settlement);
    add(s.street, "(upper(RSTREETALLNAME COLLATE PXW_CYRL) like :sStreet)", "sStreet",
        containsPattern(s.street, 40));
    add(s.catalogue, "(upper(ROBJ_N COLLATE PXW_CYRL) like :sObjN)", "sObjN",
        UpperCyr(s.catalogue.trimmed()).left(14) + QStringLiteral("%"));
    add(s.carNum, "(upper(RCARNUM COLLATE PXW_CYRL) like :sCarNum)", "sCarNum",
        containsPattern(s.carNum, 20));
    if (!given) {
        ShowWarning(QStringLiteral("Първо укажете критерия си за търсене на обект от регистъра"));
        return std::nullopt;
    }
    return q;
}

TMobjQuery BuildMobjFilter(const TMobjFilter& f) {
    TMobjQuery q;
    // Each condition also extends the caption with its label and the shown text. For example, a
    // name and zone 2 give "ФИЛТЪР: име/част на обект: ... за Зона: II  -  Зона".
    q.where = QStringLiteral("RID>0");
    q.caption = QStringLiteral("ФИЛТЪР:");
    auto add = [&](const char* condition, const char* param, const fb::Value& bound, const char* part,
                   const QString& shown) {
        q.where += QStringLiteral(" AND ") + QString::fromLatin1(condition);
        q.binds.emplace_back(QString::fromLatin1(param), bound);
        q.caption += QString::fromUtf8(part) + shown;
    };
    if (!f.name.isEmpty())
        add("(upper(RNAME COLLATE PXW_CYRL) like :fName)", "fName", containsPattern(f.name, 80),
            " име/част на обект: ", f.name.trimmed());
    if (!f.settlement.isEmpty())
        add("(RCODENASME=:fNasme)", "fNasme", f.settlement, " за Гр./с.: ", f.settlementText);
    if (!f.district.isEmpty())
        add("(RRAION=:fRaion)", "fRaion", f.district, " за район: ", f.districtText);
    // The street is compared as typed, without upper-casing or the collation, cut to 38 characters
    // between the % signs.
    if (!f.street.isEmpty())
        add("(RSTREETALLNAME like :fStreet)", "fStreet",
            QStringLiteral("%") + f.street.trimmed().left(38) + QStringLiteral("%"),
            " за Ул./Бл...: ", f.street);
    if (!f.kindEstate.isNull())
        add("(RKindEstate=:fKind)", "fKind", f.kindEstate.toInt(), " за вид обекти: ", f.kindEstateText);
    if (!f.activityKind.isNull())
        add("(ROBJ_VID=:fVid)", "fVid", f.activityKind.toInt(), " за вид дейност: ", f.activityKindText);
    // A zone outside 0..10, such as a negative value, adds no condition.
    if (f.zone >= 0 && f.zone < 11)
        add("(ROBJZONE=:fZone)", "fZone", f.zone,
            " за Зона: ", QString::fromUtf8(kMobjZones[f.zone]).trimmed());
    return q;
}

// Only these fields may reach ORDER BY, since the text is pasted into the statement.
const std::vector<QString>& MobjSortableFields() {
    static const std::vector<QString> fields = {
        QStringLiteral("RISBUSY"), QStringLiteral("ROBJ_N"),         QStringLiteral("RKINDESTATENAME"),
        QStringLiteral("RNAME"),   QStringLiteral("RSTREETALLNAME"), QStringLiteral("RADDR"),
        QStringLiteral("ROBJ_M2"), QStringLiteral("ROBJ_TM2"),       QStringLiteral("RCARMODEL"),
        QStringLiteral("RCARNUM"),
    };
    return fields;
}

QString MobjOrderBy(const std::vector<TMobjSortMark>& marks) {
    QStringList parts;
    for (const TMobjSortMark& m : marks) {
        // Field names are upper-cased before the whitelist check, and unknown fields are skipped.
        // For example, marks {rname descending, foo} give " ORDER BY RNAME DESC, RID".
        const QString field = m.field.toUpper();
        const auto& fixed = MobjSortableFields();
        if (std::find(fixed.begin(), fixed.end(), field) == fixed.end())
            continue;
        parts << (m.descending ? field + QStringLiteral(" DESC") : field);
    }
    if (parts.isEmpty())
        return QStringLiteral("Order by RID");
    // The id last, so that equal values keep one order from one reading to the next.
    return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", ")) + QStringLiteral(", RID");
}

QString MobjStatement(const TMobjQuery& q, const QString& orderBy) {
    QString sql = QStringLiteral("Select * from ShowMobj");
    if (!q.where.isEmpty())
        sql += QStringLiteral(" Where ") + q.where;
    // The newline keeps the order clause apart from the where clause.
    return sql + QLatin1Char('\n') + orderBy;
}

void LoadMobjRows(fb::Transaction& tr, grid::RowModel& rows, const TMobjQuery& q, const QString& orderBy) {
    // The register's rows are read in the caller's transaction, started if needed; binds come from
    // the TMobjQuery.
    tr.ensureStarted();
    fb::Query query(tr, MobjStatement(q, orderBy));
    bindAll(query, q.binds);
    query.exec();
    rows.load(query);
}

// ---------------------------------------------------------------- tenants

void LoadMobjTenant(fb::Transaction& own, grid::RowModel& rows, int objectId) {
    // The previous reading in own is committed and a new one started before the object's running
    // contracts (RISEND=0) are loaded.
    own.commitIfActive();
    own.start();
    fb::Query q(own, QStringLiteral("Select * from ViewDogRent where ROBJ_ID=:ID and RISEND=0"));
    q.bind(QStringLiteral("ID"), objectId);
    q.exec();
    rows.load(q);
}

void LoadMobjTenants(fb::Transaction& own, grid::RowModel& rows, int objectId) {
    // Like LoadMobjTenant, this restarts own, then loads the object's rows from ViewMobjh by its
    // id.
    own.commitIfActive();
    own.start();
    fb::Query q(own, QStringLiteral("Select * from ViewMobjh(:nmobj_id)"));
    q.bind(QStringLiteral("nmobj_id"), objectId);
    q.exec();
    rows.load(q);
}
