/*
 * Builds the statements of the two object reports and fills their RTF templates. StreetQuery and
 * ActivityQuery assemble SQL over Mobj joined to Dogrent. Marker adds each value as a numbered :Vn
 * parameter. The caption is built alongside. ObjectRows runs the statement, binding every value as
 * an int, and copies the rows with uppercased column names. PrintStreetObjects and
 * PrintActivityObjects hand those rows to a TemplateFiller as data set QryM. For each scanned
 * record they fill cells from prepared queries on the same transaction, while a Gauge shows
 * progress from the first scan.
 */
#include "rent/reports/objectreports.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QProgressBar>
#include <cmath>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/waitwindows.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/report/format.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"

namespace objrep {

namespace {

const QString kMoney = QStringLiteral("#,##0.00");
const QString kStamp = QStringLiteral("dd.MM.yyyy [hh:mm]");

// A null gives an empty text; any other value is trimmed of surrounding blanks.
QString Text(const fb::Value& v) {
    return v.isNull() ? QString() : v.toString().trimmed();
}

// Appends the value and returns its 1-based placeholder: with two values already stored, the third
// gets ":V3". ObjectRows binds V(i+1) to values[i], so placeholders must be made in append order.
QString Marker(TObjectsQuery& q, const QVariant& value) {
    q.values << value;
    return QStringLiteral(":V%1").arg(q.values.size());
}

// Both CR and LF are dropped, so the caption stays on one line.
QString NoLineBreaks(QString s) {
    return s.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
}

// The progress window over the first scan of the rows, closed also when the filling stops.
struct Gauge {
    // Uses the shared FGauge made by CreateFGauge, set to 0 of 100. It stays hidden until show()
    // is called on the first scan.
    Gauge() {
        CreateFGauge();
        FGauge->Bar->setMaximum(100);
        FGauge->Bar->setValue(0);
        FGauge->Step = 1;
    }
    // The gauge is a local of the print functions, so this runs on return or on an exception and
    // hides the window either way.
    ~Gauge() {
        if (FGauge)
            FGauge->hide();
    }
    void show() { FGauge->show(); }
    void step() {
        // The bar wraps at its end, as the rows may outnumber it.
        FGauge->Bar->setValue((FGauge->Bar->value() + 1) % (FGauge->Bar->maximum() + 1));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
};

}  // namespace

TObjectsQuery StreetQuery(int streetId, const QString& streetName,
                          const std::vector<finrep::TKindLine>& ticked) {
    // A missing kind is reported before a missing street; the RuleError carries the text the
    // dialog shows.
    if (ticked.empty())
        throw RuleError(kNoKindTicked);
    if (streetId <= 0)
        throw RuleError(kNoStreet);
    TObjectsQuery q;
    // The street id becomes :V1, so the kind codes start at :V2.
    q.sql = QStringLiteral(
                "Select M.*, d.n_dog, d.Cust_id, d.codenaem from Mobj m, Dogrent d where m.codeuli = ") +
            Marker(q, streetId) + QStringLiteral(" and d.obj_id = m.id");
    QStringList codes, names;
    for (const finrep::TKindLine& k : ticked) {
        // Each kind code gets its own placeholder: three ticked kinds give "in (:V2, :V3, :V4)".
        // ObjectRows binds every value with toInt, so KindCode's result must convert to a number.
        codes << Marker(q, finrep::KindCode(k.code));
        names << k.name;
    }
    q.sql += QStringLiteral(" AND d.codenaem in (") + codes.join(QStringLiteral(", ")) + QLatin1Char(')');
    q.caption = NoLineBreaks(QStringLiteral("Обекти на улица: %1 ").arg(streetName) + QStringLiteral("  ") +
                             QStringLiteral(" За: ") + names.join(QStringLiteral(", ")));
    return q;
}

TObjectsQuery ActivityQuery(const TLookupChoice& kindEstate, const TLookupChoice& activity,
                            const TLookupChoice& use) {
    TObjectsQuery q;
    // "m.id > 0" is a base condition, so each optional condition can be appended with a leading
    // AND.
    q.sql = QStringLiteral(
        "Select M.*, d.n_dog, d.Cust_id, d.codenaem, d.partidR from Mobj m, Dogrent d where m.id > 0 and "
        "d.obj_id = "
        "m.id");
    q.caption = QStringLiteral("Обекти ");
    // A choice without a key adds neither a condition nor caption text. With only the activity
    // keyed 7, the statement gains " AND m.obj_vid = :V1", values holds [7], and the caption gains
    // the text and the chosen name.
    const auto add = [&q](const TLookupChoice& c, const char* column, const QString& text) {
        if (!c.key)
            return;
        q.sql +=
            QStringLiteral(" AND m.") + QLatin1String(column) + QStringLiteral(" = ") + Marker(q, *c.key);
        q.caption += QStringLiteral("  ") + text + c.name;
    };
    add(kindEstate, "kindestate", QStringLiteral("за вид обекти: "));
    add(activity, "obj_vid", QStringLiteral("за вид дейност: "));
    add(use, "kindobjinuse", QStringLiteral("за начин на ползване: "));
    q.caption = NoLineBreaks(q.caption);
    return q;
}

rentmail::TRows ObjectRows(fb::Transaction& tr, const TObjectsQuery& oq) {
    // Starts the transaction if it is not already active.
    tr.ensureStarted();
    fb::Query q(tr, oq.sql);
    for (int i = 0; i < oq.values.size(); ++i)
        q.bind(QStringLiteral("V%1").arg(i + 1), oq.values.at(i).toInt());
    q.exec();
    rentmail::TRows rows;
    rows.fields = q.columnNames();
    // Uppercased so that lookups such as rows.value(row, "N_DOG") match whatever case the columns
    // come back in.
    for (QString& f : rows.fields) f = f.toUpper();
    while (q.next()) {
        QVariantList row;
        // Every column of each result row is copied as a QVariant, one row per contract.
        for (int c = 0; c < rows.fields.size(); ++c) row << q.value(c).toVariant();
        rows.rows.push_back(std::move(row));
    }
    return rows;
}

QString TenantText(fb::Transaction& tr, int custId) {
    // The prepared query comes from the transaction and is closed before returning, so the next
    // record can bind and run it again.
    fb::Query& q = tr.prepared(QStringLiteral("Select * from Cust_By_Id(:ncust_id)"));
    q.bind(QStringLiteral("ncust_id"), custId);
    q.exec();
    QString s;
    if (q.next()) {
        // A part adds its prefix and value only when the value is not empty; the first part has no
        // prefix. Name A with address B and nothing else gives "A, B".
        const auto part = [&](const char* column, const QString& before) {
            // An empty value is no part either.
            const QString v = Text(q.value(QString::fromLatin1(column)));
            if (!v.isEmpty())
                s += before + v;
        };
        part("RNAME", QString());
        part("RVIDNAMEINI", QStringLiteral(" "));
        part("RNASMENAME", QStringLiteral(", "));
        part("RADDR", QStringLiteral(", "));
        part("REGN", QStringLiteral(", Дан.N:[Егн] "));
        part("RBULSTAT", QStringLiteral(", Булстат "));
    }
    q.close();
    return s;
}

namespace {

// Runs Obj_by_id for the object and passes build a part function. That function appends before +
// value + after to the given string, only when the column's value is not empty. When no row comes
// back, build is not called and the result is empty.
template <typename F>
QString WithObject(fb::Transaction& tr, int objectId, F build) {
    fb::Query& q = tr.prepared(QStringLiteral("Select * from Obj_by_id(:nid)"));
    q.bind(QStringLiteral("nid"), objectId);
    q.exec();
    QString s;
    if (q.next())
        s = build([&](const char* column, QString& out, const QString& before, const QString& after) {
            const QString v = Text(q.value(QString::fromLatin1(column)));
            if (!v.isEmpty())
                out += before + v + after;
        });
    q.close();
    return s;
}

}  // namespace

QString ObjectKindText(fb::Transaction& tr, int objectId) {
    return WithObject(tr, objectId, [](auto part) {
        QString s;
        // Each kind ends in "\n", so the next part starts on a new line with its ", " prefix; the
        // zone is last and has no line end.
        part("RKINDESTATENAME", s, QStringLiteral("Вид обект: "), QStringLiteral("\n"));
        part("RMAININUSENAME", s, QStringLiteral(", за вид дейност "), QStringLiteral("\n"));
        part("RKINDOBJINUSENAME", s, QStringLiteral(", начин на ползване "), QStringLiteral("\n"));
        part("ROBJZONE", s, QStringLiteral(", Зона "), QString());
        return s;
    });
}

QString ObjectText(fb::Transaction& tr, int objectId) {
    return WithObject(tr, objectId, [](auto part) {
        QString s;
        // Every part begins with a blank, so a non-empty text starts with one. The area parts add
        // their "кв.м." suffix only when the area is present.
        part("RNAME", s, QStringLiteral(" "), QString());
        part("RNASMENAME", s, QStringLiteral(" "), QString());
        part("RSTREETALLNAME", s, QStringLiteral(" "), QString());
        part("RADDR", s, QStringLiteral(" "), QString());
        part("ROBJ_M2", s, QStringLiteral(" с обща площ "), QStringLiteral(" кв.м."));
        part("ROBJ_TM2", s, QStringLiteral(" от която търговска "), QStringLiteral(" кв.м."));
        return s;
    });
}

TPartidaSums PartidaSums(fb::Transaction& tr, int partidaId) {
    // A partida has one Party row here; the first by id is taken should there be more.
    fb::Query& q =
        tr.prepared(QStringLiteral("Select NDEBIT, NKREDIT from Party where Part_id = :id order by ID"));
    q.bind(QStringLiteral("id"), partidaId);
    q.exec();
    TPartidaSums s;
    if (q.next()) {
        s.debit = q.value(0).isNull() ? 0.0 : q.value(0).toDouble();
        s.credit = q.value(1).isNull() ? 0.0 : q.value(1).toDouble();
    }
    q.close();
    // The absolute difference loses the sign: debit 100 with credit 150 gives a balance of 50, and
    // so does debit 150 with credit 100.
    s.balance = std::abs(s.debit - s.credit);
    return s;
}

QString MissingTemplateText(const QString& templateName, const QString& folder) {
    // An empty folder means the program's folder; the path is shown with native separators.
    const QString dir = folder.isEmpty() ? sys::programFolder() : folder;
    return QStringLiteral("Липсва файл ") + QDir::toNativeSeparators(QDir(dir).filePath(templateName)) +
           QStringLiteral(" за изготвяне на справка");
}

namespace {

// Reads the row's column as an int id and passes it to the given text function.
QString ObjectField(const rentmail::TRows& rows, int row, const char* column, fb::Transaction& tr,
                    QString (*text)(fb::Transaction&, int)) {
    return text(tr, rows.value(row, QString::fromLatin1(column)).toInt());
}

// A single column of the object, with no prefix or suffix; empty when the object is not found or
// the value is empty.
QString ObjField(fb::Transaction& tr, int objectId, const char* column) {
    return WithObject(tr, objectId, [column](auto part) {
        QString s;
        part(column, s, QString(), QString());
        return s;
    });
}

}  // namespace

bool PrintStreetObjects(fb::Transaction& tr, const rentmail::TRows& rows, const QString& caption,
                        const QString& folder, bool open) {
    if (!rtf::TemplateFiller::templateExists(kStreetTemplate, folder)) {
        AppMessageBox(MissingTemplateText(kStreetTemplate, folder));
        return false;
    }
    rtf::TemplateFiller f;
    // All fields the template may use are declared empty first. Of these, only c1, c2, c4, c5 and
    // c9 are set per record below; the rest stay empty.
    for (const char* name :
         {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "n5", "n6", "n7", "n8"})
        f.addValue(QString::fromLatin1(name) + QLatin1Char('='));
    f.addValue(QStringLiteral("cOwner=") + InstitutionHeader);
    f.addValue(QStringLiteral("cfilter=") + caption);
    f.addValue(QStringLiteral("ctoday=") + sys::now().toString(kStamp));
    f.dataSet(QStringLiteral("QryM")).setRows(rows.fields, rows.rows);
    Gauge gauge;
    int record = 0, scans = 0;
    // Each scan restarts the numbering at 1; the gauge is shown on the first scan only.
    f.onScanStart = [&](const QString&, int) {
        record = 0;
        if (scans++ == 0)
            gauge.show();
    };
    f.onScanRecord = [&](const QString&, int row) {
        f.setValue(QStringLiteral("c1"), QString::number(++record));
        f.setValue(QStringLiteral("c2"), rows.value(row, QStringLiteral("N_DOG")).toString().trimmed());
        f.setValue(QStringLiteral("c4"), ObjectField(rows, row, "CUST_ID", tr, &TenantText));
        f.setValue(QStringLiteral("c5"), ObjectField(rows, row, "ID", tr, &ObjectKindText));
        // Each record runs Obj_by_id twice, once for the kinds and once here for the trade area.
        f.setValue(QStringLiteral("c9"),
                   ObjField(tr, rows.value(row, QStringLiteral("ID")).toInt(), "ROBJ_TM2"));
        gauge.step();
    };
    // The output is StreetSpr.Doc in the folder. It is opened only when open is true; otherwise it
    // is just written.
    if (open)
        return f.fillAndOpen(kStreetTemplate, QStringLiteral("StreetSpr.Doc"), folder);
    return f.fillFile(kStreetTemplate, QStringLiteral("StreetSpr.Doc"), nullptr, folder);
}

bool PrintActivityObjects(fb::Transaction& tr, const rentmail::TRows& rows, const QString& caption,
                          const QString& folder, bool open) {
    if (!rtf::TemplateFiller::templateExists(kActivityTemplate, folder)) {
        AppMessageBox(MissingTemplateText(kActivityTemplate, folder));
        return false;
    }
    rtf::TemplateFiller f;
    for (int i = 0; i <= 9; ++i) f.addValue(QStringLiteral("c%1=").arg(i));
    f.addValue(QStringLiteral("cOwner=") + InstitutionHeader);
    f.addValue(QStringLiteral("cfilter=") + caption);
    f.addValue(QStringLiteral("ctoday=") + sys::now().toString(kStamp));
    // The totals of a scan, in n6..n8 once it ends.
    for (const char* name : {"n6", "n7", "n8"}) f.addValue(QString::fromLatin1(name) + QLatin1Char('='));
    f.dataSet(QStringLiteral("QryM")).setRows(rows.fields, rows.rows);
    Gauge gauge;
    int record = 0, scans = 0;
    // The totals are reset in onScanStart, so n6..n8 hold the sums of the scan that ended last.
    double debit = 0, credit = 0, balance = 0;
    f.onScanStart = [&](const QString&, int) {
        record = 0;
        debit = credit = balance = 0;
        if (scans++ == 0)
            gauge.show();
    };
    f.onScanRecord = [&](const QString&, int row) {
        const int object = rows.value(row, QStringLiteral("ID")).toInt();
        // PARTIDR is selected by ActivityQuery but not by StreetQuery, so this report needs rows
        // from ActivityQuery.
        const TPartidaSums s = PartidaSums(tr, rows.value(row, QStringLiteral("PARTIDR")).toInt());
        debit += s.debit;
        credit += s.credit;
        // The total balance sums each row's absolute difference: rows 100/150 and 80/20 give 50 +
        // 60 = 110, while the debit and credit totals differ by only 10.
        balance += s.balance;
        f.setValue(QStringLiteral("c1"), QString::number(++record));
        f.setValue(QStringLiteral("c2"), ObjField(tr, object, "RMAININUSENAME"));
        f.setValue(QStringLiteral("c3"), ObjectField(rows, row, "CUST_ID", tr, &TenantText));
        f.setValue(QStringLiteral("c4"), ObjField(tr, object, "ROBJ_M2"));
        f.setValue(QStringLiteral("c5"), ObjectText(tr, object));
        f.setValue(QStringLiteral("c6"), report::formatNumber(s.debit, kMoney));
        f.setValue(QStringLiteral("c7"), report::formatNumber(s.credit, kMoney));
        f.setValue(QStringLiteral("c8"), report::formatNumber(s.balance, kMoney));
        gauge.step();
    };
    // Writes the scan's totals once its last record is done, in the same money format as the row
    // cells.
    f.onScanEnd = [&](const QString&) {
        f.setValue(QStringLiteral("n6"), report::formatNumber(debit, kMoney));
        f.setValue(QStringLiteral("n7"), report::formatNumber(credit, kMoney));
        f.setValue(QStringLiteral("n8"), report::formatNumber(balance, kMoney));
    };
    if (open)
        return f.fillAndOpen(kActivityTemplate, QStringLiteral("mobjspr.Doc"), folder);
    return f.fillFile(kActivityTemplate, QStringLiteral("mobjspr.Doc"), nullptr, folder);
}

}  // namespace objrep
