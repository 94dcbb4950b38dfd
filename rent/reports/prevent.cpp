/*
 * Supports the preventive-control windows by loading the contracts of a selection into the grid
 * and producing the report over them. LoadContracts runs the selection's statement with the order
 * line appended and binds its parameters. PrintReport looks for the window's template in the
 * current folder and then the program's. It fills data set QryR with the rows and, for each QryR
 * record, writes the object, tenant, representative and balance texts from prepared queries on the
 * transaction. ReportNames gives each Window its template, output name, warning and date format.
 */
#include "rent/reports/prevent.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <optional>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/waitwindows.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"
#include "platform/report/format.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "platform/ui/uiservice.h"

namespace prevent {

namespace {

// No thousands grouping here; RRENT in the report uses the same format.
const QString kMoney = QStringLiteral("##0.00");

// A null or invalid id becomes a null value, so the procedures receive NULL rather than 0.
fb::Value Key(const QVariant& v) {
    if (v.isNull() || !v.isValid())
        return fb::Value();
    return fb::Value(v.toInt());
}

// A text column trimmed; null stays null (empty QString with isNull).
std::optional<QString> Text(const fb::Query& q, const char* column) {
    const fb::Value v = q.value(QString::fromLatin1(column));
    // Only NULL gives nullopt; an empty but non-null text still counts as a value and is appended
    // by the callers.
    if (v.isNull())
        return std::nullopt;
    return v.toString().trimmed();
}

// The bar of the report: one step per contract, running to 100 and starting again.
class TWrappingGauge {
  public:
    // The gauge shows as soon as it is made; PrintReport makes it at the start of the first QryR
    // scan.
    TWrappingGauge() {
        CreateFGauge();
        FGauge->Bar->setMaximum(100);
        FGauge->Bar->setValue(0);
        FGauge->Step = 1;
        FGauge->show();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ~TWrappingGauge() {
        if (FGauge)
            FGauge->hide();
    }
    TWrappingGauge(const TWrappingGauge&) = delete;
    TWrappingGauge& operator=(const TWrappingGauge&) = delete;
    void step() {
        QProgressBar* bar = FGauge->Bar;
        // With the maximum at 100: 99 steps to 100, and 100 goes back to 0.
        bar->setValue(bar->value() + 1 > bar->maximum() ? 0 : bar->value() + 1);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
};

QString Money(const fb::Value& v) {
    // A null amount gives "0.00" without the " лв." that any other amount gets.
    if (v.isNull())
        return QStringLiteral("0.00");
    return report::formatNumber(v.toDouble(), kMoney) + QStringLiteral(" лв.");
}

}  // namespace

QString DefaultOrderLine(Window w) {
    // Detailed windows get "Order by rid"; every other window gets the same words with a blank on
    // each side.
    return w == Window::Detailed ? QStringLiteral("Order by rid") : QStringLiteral(" Order by rid ");
}

QString Statement(const TSelection& s, const QString& orderLine) {
    return s.statement + QLatin1Char('\n') + orderLine;
}

void LoadContracts(fb::Transaction& tr, grid::RowModel& rows, const TSelection& s, const QString& orderLine) {
    // An empty selection clears the grid without running any query.
    if (s.empty()) {
        rows.clear();
        return;
    }
    tr.ensureStarted();
    fb::Query q(tr, Statement(s, orderLine));
    // Each parameter of the selection is bound by its name.
    for (const auto& [name, value] : s.params) q.bind(name, value);
    q.exec();
    rows.load(q);
}

QString ObjectText(fb::Transaction& tr, const QVariant& objectId) {
    fb::Query& q = tr.prepared(QStringLiteral("Select * from Obj_by_id(:nId);"));
    q.bind(QStringLiteral("nId"), Key(objectId));
    q.exec();
    QString out;
    if (q.next()) {
        // Each present column adds a blank and its value, so the text starts with a blank. The
        // total area then wraps it as "<text> с обща площ 120 кв.м.", and the trade area is
        // appended after that.
        for (const char* column : {"RNASMENAME", "RSTREETALLNAME", "RADDR", "RNAME"})
            if (const auto v = Text(q, column))
                out += QLatin1Char(' ') + *v;
        if (const auto m2 = Text(q, "ROBJ_M2"))
            out = QStringLiteral("%1 с обща площ %2 кв.м.").arg(out, *m2);
        if (const auto tm2 = Text(q, "ROBJ_TM2"))
            out = QStringLiteral("%1 от която търговска %2 кв.м.").arg(out, *tm2);
    }
    q.close();
    return out;
}

QString TenantText(fb::Transaction& tr, const QVariant& personId) {
    fb::Query& q = tr.prepared(QStringLiteral("Select * from Cust_By_Id(:ncust_id);"));
    q.bind(QStringLiteral("ncust_id"), Key(personId));
    q.exec();
    QString out;
    if (q.next()) {
        // A null name starts from an empty text. Each pattern takes the text so far as %1 and the
        // value as %2, so name A with seat B gives "A седалище B". The multi-argument arg does not
        // rescan substituted text, so a "%" in a value stays as it is.
        out = Text(q, "RNAME").value_or(QString());
        const std::pair<const char*, const char*> parts[] = {
            {"RVIDNAMEINI", "%1 %2"},
            {"RNASMENAME", "%1 седалище %2"},
            {"RADDR", "%1 , адрес на управление %2"},
            {"REGN", "%1 Дан.N:[Егн] %2"},
            {"RBULSTAT", "%1 Булстат %2"},
        };
        for (const auto& [column, pattern] : parts)
            if (const auto v = Text(q, column))
                out = QString::fromUtf8(pattern).arg(out, *v);
    }
    q.close();
    return out;
}

QString RepresentativeText(fb::Transaction& tr, const QVariant& personId) {
    fb::Query& q = tr.prepared(QStringLiteral("Select * from Oreg_By_Cust(:ncust_id);"));
    q.bind(QStringLiteral("ncust_id"), Key(personId));
    q.exec();
    QString out;
    if (q.next()) {  // the first representative only
        out = Text(q, "RNAME").value_or(QString());
        const std::pair<const char*, const char*> parts[] = {
            {"RPVIDNAME", "%1 %2"}, {"RNASMENAME", "%1 , %2"}, {"RADDR", "%1 , %2"},
            {"REGN", "%1 Егн %2"},  {"RPHONE", "%1 тел. %2"},
        };
        for (const auto& [column, pattern] : parts)
            if (const auto v = Text(q, column))
                out = QString::fromUtf8(pattern).arg(out, *v);
    }
    q.close();
    return out;
}

TBalances Balances(fb::Transaction& tr, const QVariant& contractId) {
    fb::Query& q = tr.prepared(QStringLiteral("Select RR_SD, RL_SD from viewDogrentAcc(:nId);"));
    q.bind(QStringLiteral("nId"), Key(contractId));
    q.exec();
    // Both amounts stay null when the account view returns no row, and Money then gives "0.00" for
    // each.
    fb::Value principal, interest;
    if (q.next()) {
        principal = q.value(QStringLiteral("RR_SD"));
        interest = q.value(QStringLiteral("RL_SD"));
    }
    q.close();
    // The total is the sum of both amounts, always with " лв.".
    return {
        Money(principal), Money(interest),
        report::formatNumber(principal.toDouble() + interest.toDouble(), kMoney) + QStringLiteral(" лв.")};
}

const TReportNames& ReportNames(Window w) {
    // Built once on first use; any window other than Detailed gets the days names.
    static const TReportNames days{QStringLiteral("RentAfterDate_Do.rtf"),
                                   QStringLiteral("RentafterDate_do.Doc"),
                                   QStringLiteral("Липсва файл RentAfterDate_do.Rtf за изготвяне на справка"),
                                   QStringLiteral("dd.MM.yyyy [hh:mm ч.]")};
    static const TReportNames detailed{
        QStringLiteral("RentAfterDate_DoEx.rtf"), QStringLiteral("RentafterDate_doEx.Doc"),
        QStringLiteral("Липсва файл RentAfterDate_doEx.Rtf за изготвяне на справка"),
        QStringLiteral("dd.MM.yyyy [hh:mm]")};
    return w == Window::Detailed ? detailed : days;
}

bool PrintReport(fb::Transaction& tr, Window w, const rentmail::TRows& rows, const QString& caption,
                 bool open) {
    const TReportNames& names = ReportNames(w);
    const QString path =
        rentmail::ResolveTemplate(names.templateName, QDir::currentPath(), sys::programFolder());
    // An empty path means the template was found in neither folder.
    if (path.isEmpty()) {
        ShowWarning(names.missingText);
        return false;
    }
    rtf::TemplateFiller f;
    f.addValue(QStringLiteral("Owner=") + InstitutionHeader);
    f.addValue(QStringLiteral("cTitle=Справка"));
    f.addValue(QStringLiteral("cFilter=") + caption);
    f.addValue(QStringLiteral("cToday=") + sys::now().toString(names.stampFormat));
    // cTo and cdo are declared empty and never set here.
    f.addValue(QStringLiteral("cTo="));
    f.addValue(QStringLiteral("cdo="));
    rtf::DataSet& set = f.dataSet(QStringLiteral("QryR"));
    set.setRows(rows.fields, rows.rows);
    // Formats for the two date columns and the rent of QryR.
    set.setFormat(QStringLiteral("RDATE_OK"), QStringLiteral("dd.MM.yyyy"));
    set.setFormat(QStringLiteral("RDATE_DO"), QStringLiteral("dd.MM.yyyy"));
    set.setFormat(QStringLiteral("RRENT"), kMoney);

    // The gauge exists only during the first QryR scan: made at its start and dropped at its end.
    // Later QryR scans run without it. If the fill stops mid-scan, the optional's destructor hides
    // the gauge on return.
    std::optional<TWrappingGauge> gauge;
    bool firstScanSeen = false, inFirstScan = false;
    const auto isMain = [](const QString& name) {
        return name.compare(QStringLiteral("QryR"), Qt::CaseInsensitive) == 0;
    };
    f.onScanStart = [&](const QString& name, int) {
        if (!isMain(name) || firstScanSeen)
            return;
        firstScanSeen = inFirstScan = true;
        gauge.emplace();
    };
    f.onScanEnd = [&](const QString& name) {
        if (isMain(name) && inFirstScan) {
            inFirstScan = false;
            gauge.reset();
        }
    };
    // Records of other data sets are skipped. For QryR, cells c1..c6 are set on every scan, but
    // the bar advances only in the first.
    f.onScanRecord = [&](const QString& name, int row) {
        if (!isMain(name))
            return;
        f.setValue(QStringLiteral("c1"), ObjectText(tr, rows.value(row, QStringLiteral("ROBJ_ID"))));
        const QVariant person = rows.value(row, QStringLiteral("RCUST_ID"));
        f.setValue(QStringLiteral("c2"), TenantText(tr, person));
        f.setValue(QStringLiteral("c3"), RepresentativeText(tr, person));
        const TBalances b = Balances(tr, rows.value(row, QStringLiteral("RID")));
        f.setValue(QStringLiteral("c4"), b.principal);
        f.setValue(QStringLiteral("c5"), b.interest);
        f.setValue(QStringLiteral("c6"), b.total);
        if (gauge && inFirstScan)
            gauge->step();
    };
    QString target;
    // The output is written beside the template. A failure here is reported with the same
    // missing-template text.
    if (!f.fillFile(path, names.outputName, &target, QFileInfo(path).absolutePath())) {
        ShowWarning(names.missingText);
        return false;
    }
    // Only a successful fill reaches this point, and it opens the path that fillFile wrote.
    if (open)
        ui::openDocument(target);
    return true;
}

bool OpenSymbolsHelp() {
    // The help file is looked up the same way as the templates: the current folder first, then the
    // program's.
    const QString path = rentmail::ResolveTemplate(kHelpFile, QDir::currentPath(), sys::programFolder());
    if (path.isEmpty()) {
        ShowWarning(QStringLiteral("Липсва файл: ") + kHelpFile);
        return false;
    }
    ui::openDocument(path);
    return true;
}

}  // namespace prevent
