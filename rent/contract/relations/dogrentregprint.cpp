/*
 * Fills the RTF register template from the grid's rows and opens the result.
 * PrepareDogRentRegister sets the fixed values, copies the rows into the scanned data set and
 * installs three scan callbacks. Its record callback reads each row's tenant and object in the
 * given transaction and rewrites c1..c3 before that row is printed. PrintDogRentRegister drives it
 * with the read transaction and a progress window.
 */
#include "rent/contract/relations/dogrentregprint.h"

#include <QProgressBar>
#include <memory>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/waitwindows.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/grid/rowmodel.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"

const char* const kDogRentRegisterTemplate = "dogrentspr.rtf";
const char* const kDogRentRegisterSet = "ViewDogRent";

namespace {

// The texts that are there, trimmed and joined by a blank.
QString Joined(std::initializer_list<fb::Value> values) {
    // Null values are left out, so a tenant without an address gives the name alone.
    QStringList parts;
    for (const fb::Value& v : values)
        if (!v.isNull())
            parts << v.toString().trimmed();
    return parts.join(u' ');
}

}  // namespace

void PrepareDogRentRegister(rtf::TemplateFiller& filler, fb::Transaction& tr, const grid::RowModel& rows,
                            const QString& filterCaption, const QDateTime& now,
                            const std::function<void(int)>& progress) {
    const QString set = QString::fromLatin1(kDogRentRegisterSet);
    filler.addValue(QStringLiteral("cToday=") + now.toString(QStringLiteral("dd.MM.yyyy [hh:mm]")));
    // c1..c3 start empty; the record callback rewrites them for each row.
    filler.addValue(QStringLiteral("c1="));
    filler.addValue(QStringLiteral("c2="));
    filler.addValue(QStringLiteral("c3="));
    filler.addValue(QStringLiteral("cFilter=") + filterCaption);
    rows.copyTo(filler.dataSet(set));
    tr.ensureStarted();
    // Prepared once and shared with the callbacks, so the queries outlive this function for as
    // long as the filler keeps those callbacks; tr must live as long.
    auto cust =
        std::make_shared<fb::Query>(tr, QStringLiteral("select RNASMENAME, RADDR from Cust_by_id(:id)"));
    auto obj = std::make_shared<fb::Query>(
        tr,
        QStringLiteral("select ROBJ_N, RKINDESTATENAME, RNAME, RSTREETALLNAME, RADDR from Obj_by_id(:id)"));
    // Only the register's data set reports progress; its name is compared without regard to case.
    filler.onScanStart = [set, progress](const QString& name, int count) {
        if (progress && name.compare(set, Qt::CaseInsensitive) == 0)
            progress(count);
    };
    filler.onScanEnd = [set, progress](const QString& name) {
        if (progress && name.compare(set, Qt::CaseInsensitive) == 0)
            progress(-1);
    };
    rtf::TemplateFiller* f = &filler;
    filler.onScanRecord = [f, set, cust, obj, progress](const QString& name, int row) {
        if (name.compare(set, Qt::CaseInsensitive) != 0)
            return;
        const rtf::DataSet& data = *f->findDataSet(set);
        // Reset for each row, so a tenant or object that is not found prints blank instead of the
        // previous row's text.
        QString c1, c2, c3;
        // The same statement is reused for every row, so each query is closed before it is bound
        // again and after its single row is read.
        cust->close();
        cust->bind(QStringLiteral("id"), data.value(row, QStringLiteral("RCUST_ID")).toInt());
        cust->exec();
        if (cust->next())
            c1 = Joined({cust->value(QStringLiteral("RNASMENAME")), cust->value(QStringLiteral("RADDR"))});
        cust->close();
        obj->close();
        obj->bind(QStringLiteral("id"), data.value(row, QStringLiteral("ROBJ_ID")).toInt());
        obj->exec();
        if (obj->next()) {
            c2 = QStringLiteral("Идентификатор: ") + Joined({obj->value(QStringLiteral("ROBJ_N")),
                                                             obj->value(QStringLiteral("RKINDESTATENAME"))});
            c3 = Joined({obj->value(QStringLiteral("RNAME")), obj->value(QStringLiteral("RSTREETALLNAME")),
                         obj->value(QStringLiteral("RADDR"))});
        }
        obj->close();
        f->setValue(QStringLiteral("c1"), c1);
        f->setValue(QStringLiteral("c2"), c2);
        f->setValue(QStringLiteral("c3"), c3);
        if (progress)
            progress(row);
    };
}

void PrintDogRentRegister(const grid::RowModel& rows, const QString& filterCaption) {
    const QString templ = QString::fromLatin1(kDogRentRegisterTemplate);
    if (!rtf::TemplateFiller::templateExists(templ)) {
        ShowWarning(QStringLiteral("Не намирам файл dogrentspr.rtf за създаване на справка"));
        return;
    }
    std::unique_ptr<TFGauge> gauge;
    rtf::TemplateFiller filler;
    // The first call (the scan's start, with the count) opens the window, each later call steps
    // it, and -1 closes it. The bar's range stays 0..1000 whatever the count.
    PrepareDogRentRegister(filler, Datam->trRead, rows, filterCaption, sys::now(), [&gauge](int step) {
        if (step == -1) {
            gauge.reset();
        } else if (!gauge) {
            gauge = std::make_unique<TFGauge>();
            gauge->Bar->setRange(0, 1000);
            gauge->Bar->setValue(0);
            gauge->show();
        } else {
            gauge->StepIt();
        }
    });
    // Only rtf::Error becomes a warning; any other exception leaves the function, and the gauge
    // closes as it goes out of scope.
    try {
        filler.fillAndOpen(templ);
    } catch (const rtf::Error& e) {
        ShowWarning(e.text());
    }
}

grid::PrintOptions DogRentGridPrintOptions(const QString& institutionHeader, const QString& filterCaption) {
    // The caption panel shows the filter's caption itself, so it is written once.
    return {institutionHeader, QStringLiteral("Регистър-наемни отношения"),
            QStringLiteral("Филтър: ") + filterCaption, false};
}
