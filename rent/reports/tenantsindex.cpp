/*
 * Gathers the data for the alphabetical index of tenants and fills its RTF document.
 * TenantsOfStatus picks the person ids of contracts of a status. LoadCitizens or LoadEntities then
 * read each of those persons through Cust_By_Id, keep those of the wanted customer type, report
 * progress and sort by name. LoadEntities also reads the first row of Oreg_By_Cust for each
 * entity. PrintIndex puts the tenants into data set mtF and, for entities, the representatives
 * into mtO linked on RCUST_ID. It then fills ABC_0 or ABC_1 next to the template and opens the
 * result.
 */
#include "rent/reports/tenantsindex.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "platform/ui/uiservice.h"

namespace abcidx {

namespace {

const QString kWait = QStringLiteral("Моля изчакайте...");
const QString kLoading = QStringLiteral("Зареждане на данни...");

// Progress callbacks are optional; an empty one is skipped.
void Tell(const std::function<void(const QString&)>& f, const QString& text) {
    if (f)
        f(text);
}

// Copies the current row in the procedure's column order, the same order that columnNames gives
// for the fields.
QVariantList RowOf(const fb::Query& q) {
    QVariantList row;
    for (int i = 0; i < q.columnCount(); ++i) row << q.value(i).toVariant();
    return row;
}

// The persons of one kind among those given, in the order given.
rentmail::TRows ReadTenants(fb::Transaction& tr, const std::vector<int>& persons,
                            const std::function<bool(int kind)>& ofKind, const TProgress& progress) {
    // Starts the transaction only if the caller has not, so a running transaction can be shared by
    // the steps.
    tr.ensureStarted();
    Tell(progress.text1, kWait);
    Tell(progress.text2, kLoading);
    rentmail::TRows out;
    fb::Query& q = tr.prepared(QStringLiteral("Select * from Cust_By_Id(:n);"));
    // Every person is read, even one later filtered out. Its name, or an empty text when not
    // found, goes to the second progress line either way.
    for (int person : persons) {
        q.bind(QStringLiteral("n"), person);
        q.exec();
        QString name;
        if (q.next()) {
            // The field names come from the first person found, of whatever kind.
            if (out.fields.isEmpty())
                out.fields = q.columnNames();
            const fb::Value kind = q.value(QStringLiteral("RCUSTTYPE"));
            // A person with a null RCUSTTYPE is left out of every index.
            if (!kind.isNull() && ofKind(kind.toInt()))
                out.rows.push_back(RowOf(q));
            const fb::Value v = q.value(QStringLiteral("RNAME"));
            if (!v.isNull())
                name = v.toString();
        }
        q.close();
        Tell(progress.text2, name);
    }
    if (out.fields.isEmpty()) {
        // No person read: the fields still come from the procedure, so the template finds them.
        q.bindNull(QStringLiteral("n"));
        q.exec();
        out.fields = q.columnNames();
        q.close();
    }
    return out;
}

void SortByName(rentmail::TRows& rows) {
    // Without an RNAME column the rows keep their read order.
    const int col = rows.fields.indexOf(QStringLiteral("RNAME"));
    if (col < 0)
        return;
    // A stable sort keeps the read order among names that differ only in case, such as "ИВАН" and
    // "иван".
    std::stable_sort(rows.rows.begin(), rows.rows.end(), [col](const QVariantList& a, const QVariantList& b) {
        return QString::compare(a[col].toString(), b[col].toString(), Qt::CaseInsensitive) < 0;
    });
}

}  // namespace

const QStringList& KindLines() {
    static const QStringList lines{QStringLiteral("Физически лица"), QStringLiteral("Стопански субекти")};
    return lines;
}

const QStringList& StatusLines() {
    static const QStringList lines{QStringLiteral("За всички договори"),
                                   QStringLiteral("Само действащи договори"),
                                   QStringLiteral("Само прекратени договори")};
    return lines;
}

// Status 1 keeps contracts with isend=0, status 2 those with isend=1, and any other status takes
// all. DISTINCT makes each person appear once, and null ids are dropped below.
std::vector<int> TenantsOfStatus(fb::Transaction& tr, int status) {
    QString sql = QStringLiteral("Select distinct Cust_id from DogRent");
    if (status == 1)
        sql = QStringLiteral("Select Distinct Cust_id from DogRent where isend=0");
    else if (status == 2)
        sql = QStringLiteral("Select Distinct Cust_id from DogRent where isend=1");
    tr.ensureStarted();
    fb::Query q(tr, sql);
    q.exec();
    std::vector<int> persons;
    while (q.next())
        if (!q.value(0).isNull())
            persons.push_back(q.value(0).toInt());
    return persons;
}

TIndex LoadCitizens(fb::Transaction& tr, const std::vector<int>& persons, const TProgress& progress) {
    TIndex index;
    index.tenants = ReadTenants(
        tr, persons, [](int kind) { return kind == 0 || kind == 3; }, progress);
    SortByName(index.tenants);
    return index;
}

TIndex LoadEntities(fb::Transaction& tr, const std::vector<int>& persons, const TProgress& progress) {
    TIndex index;
    index.tenants = ReadTenants(
        tr, persons, [](int kind) { return kind == 1; }, progress);
    Tell(progress.text1, QStringLiteral("Моля изчакайте зареждам представляващи..."));
    Tell(progress.text2, kLoading);
    fb::Query& q = tr.prepared(QStringLiteral("Select * from Oreg_By_Cust(:n);"));
    // Representatives are read in tenant read order, before the sort. Their order does not matter,
    // because the template links each one to its entity by RCUST_ID.
    for (int r = 0; r < index.tenants.count(); ++r) {
        const QVariant person = index.tenants.value(r, QStringLiteral("RCUST_ID"));
        // A tenant without an id gets no representative lookup.
        if (person.isNull())
            continue;
        q.bind(QStringLiteral("n"), person.toInt());
        q.exec();
        // The columns are taken from the first executed lookup, even one that returns no row.
        if (index.representatives.fields.isEmpty())
            index.representatives.fields = q.columnNames();
        QString name;
        // One representative per entity: the first.
        if (q.next() && !q.value(QStringLiteral("RCUST_ID")).isNull()) {
            index.representatives.rows.push_back(RowOf(q));
            const fb::Value v = q.value(QStringLiteral("RNAME"));
            if (!v.isNull())
                name = v.toString();
        }
        q.close();
        // Each entity reports its representative's name, or an empty text when it has none.
        Tell(progress.text2, name);
    }
    // With no tenants, one lookup with a null parameter still supplies the columns, so the
    // template finds the mtO fields.
    if (index.representatives.fields.isEmpty()) {
        q.bindNull(QStringLiteral("n"));
        q.exec();
        index.representatives.fields = q.columnNames();
        q.close();
    }
    SortByName(index.tenants);
    return index;
}

bool PrintIndex(int kind, const TIndex& index, const QString& statusText, bool open) {
    const bool entities = kind == 1;
    // Any kind other than 1 is printed as citizens.
    const QString name = entities ? QStringLiteral("ABC_1.rtf") : QStringLiteral("ABC_0.rtf");
    const QString missing = entities ? QStringLiteral("Липсва файл ABC_1.Rtf за изготвяне на справка")
                                     : QStringLiteral("Липсва файл ABC_0.Rtf за изготвяне на справка");
    // An empty path means the template was found in neither the current folder nor the program's.
    const QString path = rentmail::ResolveTemplate(name, QDir::currentPath(), sys::programFolder());
    if (path.isEmpty()) {
        ShowWarning(missing);
        return false;
    }
    rtf::TemplateFiller f;
    // Plain values are passed as "name=value" texts.
    f.addValue(QStringLiteral("cOwner=") + InstitutionHeader);
    f.addValue(QStringLiteral("cToday=") + sys::now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    f.addValue(QStringLiteral("cFilter=") + statusText);
    f.dataSet(QStringLiteral("mtF")).setRows(index.tenants.fields, index.tenants.rows);
    if (entities) {
        rtf::DataSet& reps = f.dataSet(QStringLiteral("mtO"));
        reps.setRows(index.representatives.fields, index.representatives.rows);
        // Inside each entity its representative only.
        reps.linkTo(QStringLiteral("mtF"), QStringLiteral("RCUST_ID"), QStringLiteral("RCUST_ID"));
    }
    QString target;
    // The document is written beside its template. A failed fill shows the same missing-file
    // warning and returns false.
    if (!f.fillFile(path, entities ? QStringLiteral("ABC_1.Doc") : QStringLiteral("ABC_0.Doc"), &target,
                    QFileInfo(path).absolutePath())) {
        ShowWarning(missing);
        return false;
    }
    // open=false fills the document without opening it.
    if (open)
        ui::openDocument(target);
    return true;
}

}  // namespace abcidx
