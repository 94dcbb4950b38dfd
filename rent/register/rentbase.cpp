/*
 * Builds the text descriptions of persons and objects, and fills the four contract print records.
 * Each read goes through a small Row helper that copies one result row into a hash keyed by
 * upper-case column name, so the callers look columns up by name and test them for null. The
 * one-line texts and the sheets share one reading transaction. The sheets come from custSheet and
 * objSheet, which the public Lines and Block wrappers copy or prefix. LoadDogRentBase reads in a
 * fixed order on the print transaction: the contract, then its tenant, then the tenant's first
 * representative, then the object. Each read takes its id from the record filled before it.
 */
#include "rent/register/rentbase.h"

#include <QHash>
#include <initializer_list>
#include <vector>

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace {

// Storage for the four print records. Only LoadDogRentBase writes them; other modules reach them
// through the const pointers further down.
TBaseDogRent baseDogRent;
TBaseCust baseCust;
TBaseOreg baseOreg;
TBaseObj baseObj;

// One row read by column name, keeping which columns were null.
class Row {
  public:
    // False for a default-constructed Row, which is what readFirst returns when the query yields
    // no row. Its lookups then return default-constructed values.
    bool found = false;

    static Row from(const fb::Query& q) {
        Row r;
        r.found = true;
        // Keys are upper-cased here but value() looks them up as given, so callers must pass
        // upper-case names such as "RCUST_ID". If two columns share a name, the later one replaces
        // the earlier.
        for (int i = 0; i < q.columnCount(); ++i) r.values_.insert(q.columnName(i).toUpper(), q.value(i));
        return r;
    }
    fb::Value value(const char* column) const { return values_.value(QString::fromLatin1(column)); }
    bool isNull(const char* column) const { return value(column).isNull(); }
    // Trimmed; empty when null.
    QString text(const char* column) const { return value(column).toString().trimmed(); }
    QString raw(const char* column) const { return value(column).toString(); }
    // The caller picks the value for null: LoadDogRentBase uses -1 for contract ids and 0 for
    // object fields.
    int integer(const char* column, int whenNull) const {
        const fb::Value v = value(column);
        return v.isNull() ? whenNull : v.toInt();
    }
    // Day and month with leading zeros, then a four-digit year; a null column gives an empty
    // string.
    QString date(const char* column) const {
        const fb::Value v = value(column);
        return v.isNull() ? QString() : v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    }

  private:
    QHash<QString, fb::Value> values_;
};

// Every SQL text given here must declare a parameter named id, because it is always bound. With
// firstOnly set, reading stops after the first row.
std::vector<Row> readRows(fb::Transaction& tr, const QString& sql, int id, bool firstOnly = false) {
    tr.ensureStarted();
    fb::Query q(tr, sql);
    q.bind(QStringLiteral("id"), id);
    q.exec();
    std::vector<Row> rows;
    while (q.next()) {
        rows.push_back(Row::from(q));
        if (firstOnly)
            break;
    }
    return rows;
}

// Returns a Row with found false when there is no row, so callers test found before trusting any
// value.
Row readFirst(fb::Transaction& tr, const QString& sql, int id) {
    std::vector<Row> rows = readRows(tr, sql, id, true);
    return rows.empty() ? Row() : rows.front();
}

// The reading transaction of the shared rent routines (read committed: always fresh).
fb::Transaction& readTr() {
    return Datam->Transaction;
}

// Each "%s" of the pattern takes the next value; values are not scanned again.
QString Fmt(const QString& pattern, std::initializer_list<QString> values) {
    QString out;
    auto it = values.begin();
    for (int i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u's') {
            if (it != values.end())
                out += *it++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

const QString kCustById = QStringLiteral("Select * from Cust_By_Id(:id)");
const QString kOregByCust = QStringLiteral("Select * from Oreg_By_Cust(:id)");
// The object with its resolved names; RID and RISBUSY as the object register has them.
const QString kObjById = QStringLiteral("Select * from ShowMobj where RID=:id");

QString dashLine() {
    return RepeatChar(u'-', 60);
}

void addPrefixed(QStringList& lines, const QStringList& source, const QString& prefix) {
    // Empty lines stay empty without the prefix. This keeps the blank line after each
    // representative blank.
    for (const QString& l : source) lines << (l.isEmpty() ? l : prefix + l);
}

// The lines of a person's sheet.
QStringList custSheet(int personId) {
    QStringList lines;
    const Row c = readFirst(readTr(), kCustById, personId);
    // Returns no lines when the person is missing, or when the procedure returns a row whose
    // RCUST_ID is null.
    if (!c.found || c.isNull("RCUST_ID"))
        return lines;
    // Built once for both layouts. The citizen layout uses livesLine for the address, while the
    // firm layout words the same columns as seat and management address.
    const QString phoneLine = Fmt(QStringLiteral("Тел за връзка %s ,Клиентски номер в регистъра %s"),
                                  {c.text("RPHONE"), c.text("RCUSTNUM")});
    const QString livesLine =
        Fmt(QStringLiteral("Живущ %s , Ул.N: %s"), {c.text("RNASMENAME"), c.text("RADDR")});
    // RCUSTTYPE 1 selects the firm layout. Any other value, and null (read as 0), selects the
    // citizen layout.
    if (c.integer("RCUSTTYPE", 0) == 1) {
        if (!c.isNull("RNAME"))
            lines << Fmt(QStringLiteral("Фирма: %s %s"), {c.text("RNAME"), c.text("RVIDNAMEINI")});
        if (!c.isNull("REGN"))
            lines << Fmt(QStringLiteral("Данъчен номер: %s Булстат: %s"),
                         {c.text("REGN"), c.text("RBULSTAT")});
        if (!c.isNull("RNASMENAME"))
            lines << Fmt(QStringLiteral("Седалище %s , адрес на управление %s"),
                         {c.text("RNASMENAME"), c.text("RADDR")});
        if (!c.isNull("RFDELO"))
            lines << Fmt(QStringLiteral("Фирмено дело %s , Регистрирано от окр. съд %s"),
                         {c.text("RFDELO"), c.text("RCOURTNAME")});
        if (!c.isNull("RPHONE"))
            lines << phoneLine;
        // A firm always gets this heading between separators, even with no representatives. The
        // closing separator is added only when at least one representative exists.
        lines << dashLine() << QStringLiteral("Представляващи търговеца") << dashLine();
        const std::vector<Row> reps = readRows(readTr(), kOregByCust, personId);
        for (const Row& r : reps) {
            if (!r.isNull("RNAME"))
                lines << Fmt(QStringLiteral("%s %s"), {r.text("RNAME"), r.text("RPVIDNAME")});
            if (!r.isNull("REGN"))
                lines << Fmt(QStringLiteral("Егн: %s "), {r.text("REGN")});
            if (!r.isNull("RNASMENAME"))
                lines << Fmt(QStringLiteral("Живущ %s , Ул.N: %s"), {r.text("RNASMENAME"), r.text("RADDR")});
            if (!r.isNull("RPHONE"))
                lines << Fmt(QStringLiteral("Телефон: %s "), {r.text("RPHONE")});
            lines << QString();
        }
        if (!reps.empty())
            lines << dashLine();
    } else {
        if (!c.isNull("RNAME"))
            lines << c.text("RNAME");
        if (!c.isNull("REGN"))
            lines << Fmt(QStringLiteral("Егн: %s "), {c.text("REGN")});
        if (!c.isNull("RNASMENAME"))
            lines << livesLine;
        if (!c.isNull("RPHONE"))
            lines << phoneLine;
    }
    // These lines follow both layouts. MOL is tested for null, but the authorised person's name
    // and EGN are tested for an empty trimmed value, so a blank non-null name gives no line.
    if (!c.isNull("RMOL"))
        lines << Fmt(QStringLiteral("МОЛ: %s "), {c.text("RMOL")});
    if (!c.text("RUNAME").isEmpty())
        lines << Fmt(QStringLiteral("Упълн. лице: %s "), {c.text("RUNAME")});
    if (!c.text("RUEGN").isEmpty())
        lines << Fmt(QStringLiteral("Егн на упълн. лице: %s "), {c.text("RUEGN")});
    return lines;
}

// The lines of an object's sheet; the contract sheet words the vehicle model differently.
QStringList objSheet(int objectId, bool forContract) {
    QStringList lines;
    // The note comes from a separate query on MObj by the same id.
    const QString note = ObjNoteText(objectId);
    const Row o = readFirst(readTr(), kObjById, objectId);
    // A missing object, or one with RID not above 0, gives no lines.
    if (!o.found || o.integer("RID", 0) <= 0)
        return lines;
    if (!o.isNull("ROBJ_N"))
        lines << QStringLiteral("Каталожен номер на обекта: ") + o.text("ROBJ_N");
    if (!o.isNull("RNAME"))
        lines << Fmt(QStringLiteral("Обект: %s"), {o.text("RNAME")});
    if (!o.isNull("RNASMENAME"))
        lines << Fmt(QStringLiteral("Находящ се в %s"), {o.text("RNASMENAME")});
    if (!o.isNull("RADDR"))
        lines << Fmt(QStringLiteral("Ул.N: %s"),
                     {o.text("RSTREETALLNAME") + QStringLiteral(" ") + o.text("RADDR")});
    if (!o.isNull("RKINDESTATENAME"))
        lines << Fmt(QStringLiteral("Вид обект: %s"), {o.text("RKINDESTATENAME")});
    // The "e" of "дeйност" is the Latin e, as the printed forms have it.
    if (!o.isNull("RMAININUSENAME"))
        lines << Fmt(QStringLiteral("Вид дeйност: %s"), {o.text("RMAININUSENAME")});
    if (!o.isNull("RKINDOBJINUSENAME"))
        lines << Fmt(QStringLiteral("Начин на ползване: %s"), {o.text("RKINDOBJINUSENAME")});
    if (!o.isNull("ROBJZONE"))
        lines << Fmt(QStringLiteral("Зона: %s"), {QString::number(o.integer("ROBJZONE", 0))});
    if (!note.isEmpty())
        lines << Fmt(QStringLiteral("Бележки: %s"), {note});
    // When RISBUSY is null the sheet ends after the note. The area, plan, quarter, parcel and
    // vehicle lines are then left out even when their columns have values.
    if (o.isNull("RISBUSY"))
        return lines;
    // RISBUSY 1 means let out; any other non-null value means free to let.
    lines << (o.integer("RISBUSY", 0) == 1 ? QStringLiteral("Обектът е отдаден под наем")
                                           : QStringLiteral("Обектът е свободен за отдаване под наем"));
    if (!o.isNull("ROBJ_M2"))
        lines << Fmt(QStringLiteral("Обща площ: %s кв.м., Търговска площ: %s кв.м."),
                     {o.text("ROBJ_M2"), o.text("ROBJ_TM2")});
    if (!o.isNull("RSHEME"))
        lines << Fmt(QStringLiteral("Одобрена схема N: %s"), {o.text("RSHEME")});
    if (!o.isNull("RKVNUM"))
        lines << Fmt(QStringLiteral("Кв.N: %s"), {o.text("RKVNUM")});
    if (!o.isNull("RKV"))
        lines << Fmt(QStringLiteral("Квартал: %s"), {o.text("RKV")});
    if (!o.isNull("RPARCEL"))
        lines << Fmt(QStringLiteral("Парцел: %s"), {o.text("RPARCEL")});
    if (!o.isNull("RCARNUM"))
        lines << Fmt(QStringLiteral("МПС Рег.N: %s"), {o.text("RCARNUM")});
    if (!o.isNull("RCARMODEL"))
        lines << Fmt(forContract ? QStringLiteral("МПС Модел,Марка  %s") : QStringLiteral("МПС Модел: %s"),
                     {o.text("RCARMODEL")});
    return lines;
}

}  // namespace

// Constant pointers: callers may change the fields but cannot repoint the records.
TBaseDogRent* const BaseDogRent = &baseDogRent;
TBaseCust* const BaseCust = &baseCust;
TBaseOreg* const BaseOreg = &baseOreg;
TBaseObj* const BaseObj = &baseObj;

// Example: number 7, width 3, fill "0" gives "007". A sign counts in the width, so -5 at width 4
// gives "00-5". A longer fill may overshoot: fill "ab" at width 4 turns "7" into "abab7". An empty
// fill returns the bare number; without that check the loop would never end.
QString PadNumberLeft(int number, int width, const QString& fill) {
    QString text = QString::number(number).trimmed();
    if (fill.isEmpty())
        return text;
    while (text.size() < width) text = fill + text;
    return text;
}

QString CustLineText(int personId) {
    const Row c = readFirst(readTr(), kCustById, personId);
    if (!c.found || c.isNull("RCUST_ID"))
        return QString();
    QString text = c.text("RNAME");
    // Same split as the sheet: RCUSTTYPE 1 gets the firm wording, anything else the citizen
    // wording.
    if (c.integer("RCUSTTYPE", 0) == 1)
        text = Fmt(QStringLiteral(
                       "%s Дан.N: %s Булстат %s Вид стопански субект %s Седалище %s Адрес на управление %s"),
                   {text, c.text("REGN"), c.text("RBULSTAT"), c.text("RVIDNAMEINI"), c.text("RNASMENAME"),
                    c.text("RADDR")});
    else
        text = Fmt(QStringLiteral("%s Егн: %s  Живущ в %s Адрес %s"),
                   {text, c.text("REGN"), c.text("RNASMENAME"), c.text("RADDR")});
    if (!c.isNull("RMOL"))
        text = Fmt(QStringLiteral("%s МОЛ: %s "), {text, c.text("RMOL")});
    if (!c.text("RUNAME").isEmpty())
        text = Fmt(QStringLiteral("%s Упълн. лице: %s "), {text, c.text("RUNAME")});
    if (!c.text("RUEGN").isEmpty())
        text = Fmt(QStringLiteral("%s Егн: %s "), {text, c.text("RUEGN")});
    return text;
}

void CustSheetLines(int personId, QStringList& lines) {
    lines.clear();
    lines = custSheet(personId);
}

void CustSheetBlock(int personId, QStringList& lines, const QString& prefix) {
    lines.clear();
    addPrefixed(lines, custSheet(personId), prefix);
}

// Each part is appended with a separating space. When ROBJ_N is null, the text therefore starts
// with a space: a name alone gives " Обект: <name>".
QString ObjLineText(int objectId) {
    const Row o = readFirst(readTr(), kObjById, objectId);
    if (!o.found || o.integer("RID", 0) <= 0)
        return QString();
    QString text;
    if (!o.isNull("ROBJ_N"))
        text = QStringLiteral("Каталожен номер на обекта: ") + o.text("ROBJ_N");
    if (!o.isNull("RNAME"))
        text = Fmt(QStringLiteral("%s Обект: %s"), {text, o.text("RNAME")});
    if (!o.isNull("RNASMENAME"))
        text = Fmt(QStringLiteral("%s Гр./с. %s"), {text, o.text("RNASMENAME")});
    if (!o.isNull("RADDR"))
        text = Fmt(QStringLiteral("%s Ул.N: %s"),
                   {text, o.text("RSTREETALLNAME") + QStringLiteral(" ") + o.text("RADDR")});
    // The three kind names are printed together, keyed on the RKINDESTATE code, so a name may come
    // out empty. Likewise the zone part below carries both areas.
    if (!o.isNull("RKINDESTATE"))
        text = Fmt(QStringLiteral("%s Вид обект: %s Вид Дейност: %s Начин на ползване: %s"),
                   {text, o.text("RKINDESTATENAME"), o.text("RMAININUSENAME"), o.text("RKINDOBJINUSENAME")});
    if (!o.isNull("ROBJZONE"))
        text = Fmt(QStringLiteral("%s Зона: %s Обща площ: %s кв.м. Търговска площ: %s кв.м."),
                   {text, QString::number(o.integer("ROBJZONE", 0)), o.text("ROBJ_M2"), o.text("ROBJ_TM2")});
    if (!o.isNull("RCARNUM"))
        text = Fmt(QStringLiteral(" %s МПС Рег.N: %s"), {text, o.text("RCARNUM")});
    if (!o.isNull("RCARMODEL"))
        text = Fmt(QStringLiteral(" %s МПС Модел: %s"), {text, o.text("RCARMODEL")});
    return text;
}

QString ObjNoteText(int objectId) {
    // Row upper-cases the column name, so the note is looked up as "NOTE". It is returned
    // untrimmed.
    const Row r = readFirst(readTr(), QStringLiteral("Select note from MObj where id=:id"), objectId);
    return r.found ? r.raw("NOTE") : QString();
}

void ObjSheetLines(int objectId, QStringList& lines) {
    lines.clear();
    // The plain sheet uses the register wording for the vehicle model.
    lines = objSheet(objectId, false);
}

void ObjSheetBlock(int objectId, QStringList& lines, const QString& prefix) {
    lines.clear();
    // The prefixed block always uses the contract wording for the vehicle model.
    addPrefixed(lines, objSheet(objectId, true), prefix);
}

void LoadDogRentBase(int contractId) {
    fb::Transaction& tr = Datam->trToPrn;
    // Any open transaction is committed first, so the reads below start a new one through
    // ensureStarted.
    tr.commitIfActive();

    const Row d = readFirst(tr, QStringLiteral("Select * from DogRent Where id=:id"), contractId);
    TBaseDogRent& k = baseDogRent;
    k.N_Dog = d.text("N_DOG");
    k.Date_ok = d.date("DATE_OK");
    k.Date_do = d.date("DATE_DO");
    k.Date_zak = d.date("DATE_ZAK");
    k.Date_aneks = d.date("DATE_ANEKS");
    k.DocNum1 = d.raw("DOCNUM1");
    k.DocNum2 = d.raw("DOCNUM2");
    // When the contract is missing, the ids stay -1, and the reads below run with id -1.
    k.Id = d.integer("ID", -1);
    k.CodeNaem = d.integer("CODENAEM", -1);
    k.Cust_Id = d.integer("CUST_ID", -1);
    k.Obj_Id = d.integer("OBJ_ID", -1);
    k.Rent = d.value("RENT").toDouble();

    // The tenant is read by the contract's CUST_ID, so this must follow the contract read.
    const Row c = readFirst(tr, kCustById, k.Cust_Id);
    TBaseCust& p = baseCust;
    p.Cust_Id = c.integer("RCUST_ID", -1);
    p.Egn = c.text("REGN");
    p.Bulstat = c.text("RBULSTAT");
    p.Name = c.text("RNAME");
    p.VidNameIni = c.text("RVIDNAMEINI");
    p.NasmeName = c.text("RNASMENAME");
    p.Addr = c.text("RADDR");
    p.Fdelo = c.raw("RFDELO");
    p.CourtName = c.text("RCOURTNAME");

    // The representative is keyed on the id that the tenant row returned, not the contract's
    // CUST_ID. Only the first row is kept.
    const Row r = readFirst(tr, kOregByCust, p.Cust_Id);
    TBaseOreg& o = baseOreg;
    o.Egn = r.text("REGN");
    o.Name = r.text("RNAME");
    o.PVidName = r.text("RPVIDNAME");
    o.NasmeName = r.text("RNASMENAME");
    o.Addr = r.text("RADDR");
    o.Phone = r.text("RPHONE");

    const Row m = readFirst(tr, kObjById, k.Obj_Id);
    TBaseObj& b = baseObj;
    // Object fields that are missing or null read as 0, unlike the -1 used for the contract ids.
    b.Id = m.integer("RID", 0);
    b.ObjZone = m.integer("ROBJZONE", 0);
    b.Obj_n = m.text("ROBJ_N");
    b.Name = m.text("RNAME");
    b.NasmeName = m.text("RNASMENAME");
    b.Addr = m.text("RADDR");
    b.StreetAllName = m.text("RSTREETALLNAME");
    b.Obj_m2 = m.text("ROBJ_M2");
    b.Obj_tm2 = m.text("ROBJ_TM2");
    b.KindObjInUseName = m.text("RKINDOBJINUSENAME");
    b.MainInUseName = m.text("RMAININUSENAME");
    b.KindEstateName = m.text("RKINDESTATENAME");
    b.Sheme = m.text("RSHEME");
    b.KvNum = m.text("RKVNUM");
    b.Kv = m.text("RKV");
    b.Parcel = m.text("RPARCEL");
    b.CarNum = m.text("RCARNUM");
    b.CarModel = m.text("RCARMODEL");

    // Committed again so that no transaction stays open on trToPrn after the load.
    tr.commitIfActive();
}
