/*
 * Holds the close window's rules apart from its widgets. A filter item becomes a statement over
 * Mtest with bound parameters and a caption, and the sort marks become an ORDER BY checked against
 * a fixed field list. LoadGrid and LoadErrors run these in the caller's transaction into a row
 * model. Two reports fill RTF templates: the close result from the grid's rows, and the accounting
 * report of a month's N documents, whose operations are read again for each document as the
 * template is scanned.
 */
#include "rent/close/rentcloseview.h"

#include <QDate>
#include <algorithm>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "rent/register/rentacc.h"

namespace rentclose {

namespace {

// Rows with DogRent_id 0 or below are left out of every filtered view. The unfiltered view of item
// 0 reads Mtest without this condition.
const QString kBase = QStringLiteral("Select * from Mtest where DogRent_id>0");

// An amount as the filter's caption writes it: a plain number with "." as the separator.
QString plainNumber(double v) {
    // Gives up to 15 significant digits and no fixed decimals, so 100.0 gives "100" and 12.5 gives
    // "12.5".
    return QString::number(v, 'g', 15);
}

}  // namespace

// ---------------------------------------------------------------- the grid

const QStringList& FilterItems() {
    // An item's index is the number BuildRentCloseFilter switches on.
    static const QStringList items{
        QStringLiteral("Всички наематели "),
        QStringLiteral("Само наематели със задължения"),
        QStringLiteral("Само наематели без задължения"),
        QStringLiteral("Само наематели с действащи договори"),
        QStringLiteral("Само наематели с прекратени договори"),
    };
    return items;
}

CloseFilter BuildRentCloseFilter(int item, double from, double to) {
    CloseFilter f;
    switch (item) {
        // Item 0 leaves the statement and params empty, which GridStatement reads as every row of
        // Mtest.
        case 0:
            f.caption = FilterItems()[0];
            break;
        case 1:
            // Both bounds are inclusive: with from 10 and to 50, rows with AllDuty 10 and 50 are
            // both shown.
            f.statement = kBase + QStringLiteral(" AND (AllDuty >= :PFROM) and (AllDuty <= :PTO) ");
            f.params = {{QStringLiteral("PFROM"), from}, {QStringLiteral("PTO"), to}};
            f.caption = QStringLiteral("Наематели със задължения по големи от %1 лева и по малки от %2 лева")
                            .arg(plainNumber(from), plainNumber(to));
            break;
        case 2:
            f.statement = kBase + QStringLiteral(" AND AllDuty = :PVALUE");
            f.params = {{QStringLiteral("PVALUE"), 0}};
            f.caption = QStringLiteral("Наематели без задължения ");
            break;
        case 3:
        case 4:
            f.statement = kBase + QStringLiteral(" AND isend = :PVALUE");
            // Item 3 binds 0 for running contracts; item 4 binds 1 for ended ones.
            f.params = {{QStringLiteral("PVALUE"), item == 3 ? 0 : 1}};
            f.caption =
                item == 3 ? QStringLiteral("Действащи договори") : QStringLiteral("Прекратени договори");
            break;
        default:
            throw RuleError(QStringLiteral("Невалиден филтър: %1").arg(item));
    }
    return f;
}

QString DefaultOrderLine() {
    return QStringLiteral("Order by DogRent_id");
}
QString ErrorsDefaultOrderLine() {
    return QStringLiteral("order by dogrent_id");
}

const std::vector<QString>& SortableFields() {
    static const std::vector<QString> fields{
        QStringLiteral("N_DOG"),    QStringLiteral("DATE_OK"),  QStringLiteral("DATE_DO"),
        QStringLiteral("DEPTSUMA"), QStringLiteral("PAIDSUMA"), QStringLiteral("LSALDO"),
        QStringLiteral("ALLDUTY"),
    };
    return fields;
}

QString OrderText(const std::vector<SortMark>& marks) {
    return OrderText(marks, SortableFields());
}

// Each mark's field is trimmed and upper-cased before the check. The marks "n_dog " ascending and
// then "lsaldo" descending give " ORDER BY N_DOG, LSALDO DESC". A refusal names the field as it
// was marked.
QString OrderText(const std::vector<SortMark>& marks, const std::vector<QString>& allowed) {
    QStringList parts;
    for (const SortMark& m : marks) {
        const QString field = m.field.trimmed().toUpper();
        if (std::find(allowed.begin(), allowed.end(), field) == allowed.end())
            throw RuleError(QStringLiteral("Не може да се подрежда по %1").arg(m.field));
        parts << (m.descending ? field + QStringLiteral(" DESC") : field);
    }
    if (parts.isEmpty())
        return QString();
    return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

QString GridStatement(const CloseFilter& filter, const QString& orderLine) {
    const QString statement =
        filter.statement.isEmpty() ? QStringLiteral("select * from Mtest") : filter.statement;
    // The order line follows a line break. With item 0 and the default order this gives "select *
    // from Mtest", a newline, then "Order by DogRent_id".
    return statement + QLatin1Char('\n') + orderLine;
}

void LoadGrid(fb::Transaction& tr, grid::RowModel& rows, const CloseFilter& filter,
              const QString& orderLine) {
    // Starts tr only when it is not running, so the grid reads in a transaction the window already
    // has open.
    tr.ensureStarted();
    fb::Query q(tr, GridStatement(filter, orderLine));
    // Parameters are bound by name; filters without params bind nothing.
    for (const auto& [name, value] : filter.params) q.bind(name, value);
    q.exec();
    rows.load(q);
}

QString ErrorsStatement(const QString& orderLine) {
    // Ended contracts are never listed. A running contract is listed when its accounts are not
    // marked valid or its DeptSuma is 0 or below.
    return QStringLiteral("Select *  from Mtest where isend=0 and  ((IsAccValid<>1) or (DeptSuma<=0))\n") +
           orderLine;
}

void LoadErrors(fb::Transaction& tr, grid::RowModel& rows, const QString& orderLine) {
    tr.ensureStarted();
    fb::Query q(tr, ErrorsStatement(orderLine));
    q.exec();
    rows.load(q);
}

// ---------------------------------------------------------------- the accounting check

std::vector<int> ParseKinds(const QString& kinds) {
    // Only parts that are not whole numbers are refused; unlike ParseCloseKinds, zero and negative
    // numbers pass.
    std::vector<int> out;
    for (const QString& part : kinds.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        if (!ok)
            throw RuleError(QStringLiteral("Невалиден вид наемно отношение: %1").arg(part.trimmed()));
        out.push_back(v);
    }
    if (out.empty())
        throw RuleError(QStringLiteral("Не е избран вид наемно отношение"));
    return out;
}

// Joins with "," and no space, so {1, 3, 5} gives "1,3,5", the IN list of the two statements
// below.
QString KindsList(const std::vector<int>& kinds) {
    QStringList parts;
    for (int k : kinds) parts << QString::number(k);
    return parts.join(QLatin1Char(','));
}

std::vector<int> ContractsOfKinds(fb::Transaction& tr, const std::vector<int>& kinds) {
    tr.ensureStarted();
    fb::Query q(
        tr, QStringLiteral("Select rId from ViewDogRent Where rIsValid=1 and rCodeNaem in (%1) order by rId")
                .arg(KindsList(kinds)));
    q.exec();
    std::vector<int> ids;
    while (q.next()) ids.push_back(q.value(0).toInt());
    return ids;
}

int CountContractsOfKinds(fb::Transaction& tr, const std::vector<int>& kinds) {
    tr.ensureStarted();
    fb::Query q(tr, QStringLiteral("Select count(*) from ViewDogRent Where rIsValid=1 and rCodeNaem in (%1)")
                        .arg(KindsList(kinds)));
    // count(*) yields one value, read without a row loop.
    return q.scalar().toInt();
}

// ---------------------------------------------------------------- the reports

const ResultReport& RentResultReport() {
    // Built on first use and shared by every call that prints the rent result.
    static const ResultReport report{kResultTemplate, QStringLiteral("RentM.Doc"),
                                     QStringLiteral("месечно приключване на наеми")};
    return report;
}

bool PrintCloseResult(const grid::RowModel& rows, const QString& title, const QString& filterCaption,
                      bool realRun, const QString& folder) {
    return PrintCloseResult(RentResultReport(), rows, title, filterCaption, realRun, folder);
}

bool PrintCloseResult(const ResultReport& report, const grid::RowModel& rows, const QString& title,
                      const QString& filterCaption, bool realRun, const QString& folder) {
    // Checked before anything is filled, so a missing template ends with the warning and no
    // document.
    if (!rtf::TemplateFiller::templateExists(report.templateName, folder)) {
        ShowWarning(QStringLiteral("Липсва файл %1 за изготвяне на справка").arg(report.templateName));
        return false;
    }
    rtf::TemplateFiller f;
    f.addValue(QStringLiteral("Owner=") + InstitutionHeader);
    // The title names the run that produced the rows. With realRun false and the rent report it
    // reads "Справка за тестово месечно приключване на наеми".
    f.addValue(QStringLiteral("cTitle=Справка за ") +
               (realRun ? QStringLiteral("реално") : QStringLiteral("тестово")) + QLatin1Char(' ') +
               report.subject);
    f.addValue(QStringLiteral("cFilter=") + title + QLatin1Char(' ') + filterCaption);
    // The grid's rows, as currently filtered and sorted, become data set QryM.
    rows.copyTo(f.dataSet(QStringLiteral("QryM")));
    return f.fillAndOpen(report.templateName, report.documentName, folder);
}

const QStringList& MonthItems() {
    // Index 0 is the placeholder, so a month number indexes its name directly: 3 gives "Март".
    static const QStringList items{
        QStringLiteral("<Неизбран>"), QStringLiteral("Януари"),   QStringLiteral("Февруари"),
        QStringLiteral("Март"),       QStringLiteral("Април"),    QStringLiteral("Май"),
        QStringLiteral("Юни"),        QStringLiteral("Юли"),      QStringLiteral("Август"),
        QStringLiteral("Септември"),  QStringLiteral("Октомври"), QStringLiteral("Ноември"),
        QStringLiteral("Декември"),
    };
    return items;
}

bool PrintCloseReport(fb::Transaction& tr, int month, int year, const QString& folder) {
    // Checked before any transaction work, so a refused month leaves tr as it was.
    if (month < 1 || month > 12) {
        ShowWarning(QStringLiteral("Изберете валиден месец"));
        return false;
    }
    // The report reads in a transaction started here, after anything pending in tr is committed.
    tr.commitIfActive();
    tr.start();
    rtf::TemplateFiller f;
    rtf::DataSet& docs = f.dataSet(QStringLiteral("QryN"));
    {
        // Selects only documents whose Ref starts with N and that were posted in the given year
        // and month.
        fb::Query q(tr, QStringLiteral("Select * from Norders where Ref like :PREF and ny=:PNY and nm=:PNM"));
        q.bind(QStringLiteral("PREF"), QStringLiteral("N%"))
            .bind(QStringLiteral("PNY"), year)
            .bind(QStringLiteral("PNM"), month);
        q.exec();
        docs.load(q);
    }
    const QString monthName = MonthItems()[month];
    // An empty month is reported before the template is looked for.
    if (docs.rowCount() == 0) {
        ShowInfo(QStringLiteral(
                     "Липсват счетоводни данни за месечни приключвания осчетоводени през месец: %1/%2 г.")
                     .arg(monthName)
                     .arg(year));
        return false;
    }
    if (!rtf::TemplateFiller::templateExists(kCloseReportTemplate, folder)) {
        ShowWarning(QStringLiteral("Липсва файл RentMSpr.Rtf за изготвяне на справка"));
        return false;
    }
    f.addValue(QStringLiteral("Owner=") + InstitutionHeader);
    f.addValue(QStringLiteral("cTitle=Счетоводна справка за месечно приключване на наеми"));
    f.addValue(QStringLiteral("cFilter=Условие:Месечни приключвания осчетоводени през месец: %1/%2 г.")
                   .arg(monthName)
                   .arg(year));
    f.addValue(QStringLiteral("cToday=") + sys::today().toString(QStringLiteral("dd.MM.yyyy")));
    rtf::DataSet& ops = f.dataSet(QStringLiteral("QryO"));
    // The operations are read again for each document the template lists.
    f.onScanRecord = [&](const QString& set, int row) {
        if (set.compare(docs.name(), Qt::CaseInsensitive) != 0)
            return;
        fb::Query q(tr, QStringLiteral("Select * from Oper_By_Order_id(:pOrder_ID)\nOrder by  Rid"));
        q.bind(QStringLiteral("pOrder_ID"), docs.value(row, QStringLiteral("ORDER_ID")).toInt());
        q.exec();
        ops.clear();
        ops.load(q);
    };
    return f.fillAndOpen(kCloseReportTemplate, QStringLiteral("RentMSpr.Doc"), folder);
}

}  // namespace rentclose
