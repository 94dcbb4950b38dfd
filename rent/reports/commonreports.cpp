/*
 * Builds the SQL selections over ViewDogRent for the common rent reports and turns the first two
 * into documents. PrintExpired and PrintEnded end any open transaction, read the selection's rows
 * through ReadRows, and give up with an information message when none come back. Otherwise Fill
 * resolves the RTF template, sets the header values, loads the rows into the template's data set
 * with date and amount formats, writes the document and can open it. The selection builders only
 * compose the statement text, its named parameters and a caption. LoadKinds and LastClosedDay read
 * the lookup tables the dialog needs.
 */
#include "rent/reports/commonreports.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "platform/ui/uiservice.h"

namespace commonrep {

namespace {

// kDate is used both for dates inside captions and for the four date fields of the document;
// kStamp is used for the print time, with the hour and minute in brackets.
const QString kDate = QStringLiteral("dd.MM.yyyy");
const QString kStamp = QStringLiteral("dd.MM.yyyy [hh:mm]");
// The name of the data set in the template that receives the rows, so every template used here
// must declare a data set under this name.
const QString kSet = QStringLiteral("QryR");

// The contracts of a selection as the templates get them.
rentmail::TRows ReadRows(fb::Transaction& tr, const prevent::TSelection& s) {
    // Starts the transaction when it is not running, because callers such as PrintExpired commit
    // it just before calling.
    tr.ensureStarted();
    fb::Query q(tr, s.statement);
    // Binds each parameter of the selection by its name, for example D1 and KIND from
    // ExpiredSelection; a selection without parameters, like EndedSelection, binds nothing.
    for (const auto& [name, value] : s.params) q.bind(name, value);
    q.exec();
    rtf::DataSet set;
    set.load(q);
    return rentmail::TRows{set.fields(), set.rows(), true};
}

struct TDocument {
    QString templateName, outputName, missingText, title;
};

// Returns false and shows the missing-template warning in two cases: when no template path
// resolves, and when writing the document fails.
bool Fill(const TDocument& d, const rentmail::TRows& rows, bool open) {
    const QString path = rentmail::ResolveTemplate(d.templateName, QDir::currentPath(), sys::programFolder());
    if (path.isEmpty()) {
        ShowWarning(d.missingText);
        return false;
    }
    rtf::TemplateFiller f;
    f.addValue(QStringLiteral("Owner=") + InstitutionHeader);
    f.addValue(QStringLiteral("cTitle=") + d.title);
    // cFilter is always set to an empty value, so templates that print the filter line show
    // nothing there.
    f.addValue(QStringLiteral("cFilter="));
    f.addValue(QStringLiteral("cToday=") + sys::now().toString(kStamp));
    rtf::DataSet& set = f.dataSet(kSet);
    set.setRows(rows.fields, rows.rows);
    // The four contract dates print as dd.MM.yyyy and RRENT prints with two decimals; the
    // remaining fields keep the data set's default form.
    for (const char* field : {"RDATE_OK", "RDATE_DO", "RDATE_ANEKS", "RDATE_ZAK"})
        set.setFormat(QString::fromLatin1(field), kDate);
    set.setFormat(QStringLiteral("RRENT"), QStringLiteral("##0.00"));
    QString target;
    // fillFile reports the path it wrote through target, and that path is what gets opened; the
    // template's own folder is passed as the last argument.
    if (!f.fillFile(path, d.outputName, &target, QFileInfo(path).absolutePath())) {
        ShowWarning(d.missingText);
        return false;
    }
    if (open)
        ui::openDocument(target);
    return true;
}

QString DateText(const QDate& d) {
    return d.toString(kDate);
}

}  // namespace

std::vector<TKind> LoadKinds(fb::Transaction& tr) {
    tr.ensureStarted();
    fb::Query q(tr, QStringLiteral("Select CODE, NAME from Vidna order by CODE"));
    q.exec();
    std::vector<TKind> kinds;
    // Rows with a null CODE are skipped, so the list holds only kinds that have a code.
    while (q.next())
        if (!q.value(0).isNull())
            kinds.push_back({q.value(0).toInt(), q.value(1).toString()});
    return kinds;
}

prevent::TSelection ExpiredSelection(const QDate& today, const std::optional<TKind>& kind) {
    prevent::TSelection s;
    // Expired means an end date on or before D1 while the contract is not marked ended; a chosen
    // kind appends one more condition on rcodenaem.
    s.statement = QStringLiteral("Select * from ViewDogRent where Rdate_do<=:D1 and RIsEnd=0");
    s.params.emplace_back(QStringLiteral("D1"), fb::Value(today));
    if (kind) {
        s.statement += QStringLiteral(" and rcodenaem=:KIND");
        s.params.emplace_back(QStringLiteral("KIND"), fb::Value(kind->code));
    }
    return s;
}

prevent::TSelection EndedSelection() {
    prevent::TSelection s;
    s.statement = QStringLiteral("Select * from ViewDogRent where RIsEnd=1");
    return s;
}

prevent::TSelection PreventSelection(const QDate& from, const QDate& to, bool period, int days,
                                     const std::optional<TKind>& kind) {
    prevent::TSelection s;
    // Both ends of the range are inclusive. The trailing space lets the kind condition be appended
    // directly after it. `days` only feeds the caption, because the filter always uses the two
    // dates.
    s.statement =
        QStringLiteral("Select * from ViewDogRent where ((Rdate_do>=:D1)and(Rdate_do<=:D2)) and RIsEnd=0 ");
    s.params.emplace_back(QStringLiteral("D1"), fb::Value(from));
    s.params.emplace_back(QStringLiteral("D2"), fb::Value(to));
    if (kind) {
        s.statement += QStringLiteral("and (rcodenaem=:KIND) ");
        s.params.emplace_back(QStringLiteral("KIND"), fb::Value(kind->code));
        s.caption = period
                        ? QStringLiteral("Справка за договори за наем изтичащи от %1 до %2  за договори %3")
                              .arg(DateText(from), DateText(to), kind->name.trimmed())
                        : QStringLiteral("Справка за договори за наем изтичащи след %1 дни за договори %2")
                              .arg(days)
                              .arg(kind->name.trimmed());
    } else {
        s.caption = period ? QStringLiteral(
                                 "Справка за договори за наем изтичащи от %1 до %2 за всички видове "
                                 "договори")
                                 .arg(DateText(from), DateText(to))
                           : QStringLiteral(
                                 "Справка за договори за наем изтичащи след %1 дни за всички видове "
                                 "договори")
                                 .arg(days);
    }
    return s;
}

prevent::TSelection DetailedSelection(const QDate& date, const std::optional<TKind>& kind) {
    // Same filter and parameters as ExpiredSelection at the given date; only the caption is added.
    prevent::TSelection s = ExpiredSelection(date, kind);
    s.caption = kind ? QStringLiteral("Справка за договори за наем изтичащи към %1 за вид договори %2")
                           .arg(DateText(date), kind->name.trimmed())
                     : QStringLiteral("Справка за договори за наем изтичащи към %1 за всички видове договори")
                           .arg(DateText(date));
    return s;
}

QDate LastClosedDay(fb::Transaction& tr, const QDate& today) {
    tr.ensureStarted();
    // Only the first row of DayWorking is read. With no row, or a null LWD, the result is `today`.
    fb::Query q(tr, QStringLiteral("Select * from DayWorking;"));
    q.exec();
    if (q.next()) {
        const fb::Value v = q.value(QStringLiteral("LWD"));
        if (!v.isNull())
            return v.toDate();
    }
    return today;
}

bool PrintExpired(fb::Transaction& tr, const QDate& today, const std::optional<TKind>& kind, bool open) {
    // Commits any open transaction, so ReadRows starts a new one for this read.
    tr.commitIfActive();
    const rentmail::TRows rows = ReadRows(tr, ExpiredSelection(today, kind));
    // With no rows the template is never resolved and nothing is written; the caller gets false.
    if (rows.count() == 0) {
        ShowInfo(QStringLiteral("Няма договори с изтекли срокове към :") + DateText(today));
        return false;
    }
    QString title = QStringLiteral("Справка за действащи договори с изтекли срокове на валидност");
    if (kind)
        title += QStringLiteral(" за  вид ") + kind->name;
    // The fields follow TDocument's order: template name, output name, text of the
    // missing-template warning, then title.
    return Fill({QStringLiteral("RentAfterDate_Do.rtf"), QStringLiteral("RentafterDate_do.Doc"),
                 QStringLiteral("Липсва файл RentAfterDate_do.Rtf за изготвяне на справка"), title},
                rows, open);
}

bool PrintEnded(fb::Transaction& tr, const QDate& today, bool open) {
    tr.commitIfActive();
    const rentmail::TRows rows = ReadRows(tr, EndedSelection());
    if (rows.count() == 0) {
        ShowInfo(QStringLiteral("Няма прекратени договори към :") + DateText(today));
        return false;
    }
    return Fill({QStringLiteral("RentEnded.rtf"), QStringLiteral("RentEnded.Doc"),
                 QStringLiteral("Липсва файл RentEnded.Rtf за изготвяне на справка"),
                 QStringLiteral("Справка за прекратени договори")},
                rows, open);
}

}  // namespace commonrep
