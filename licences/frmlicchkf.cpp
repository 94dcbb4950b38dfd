/*
 * Shows the ChangedFee records passed in as a multi-select grid and prints them through the
 * LicChk.rtf template. rowsOf turns each record into a row whose values follow the order of
 * kFields, and setRows pairs names and values by position. The grid shows ten of the twenty
 * fields. printList copies the grid rows into the QryLic data set together with the title values.
 */
#include "licences/frmlicchkf.h"

#include <QAction>
#include <QDateTime>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/grid/gridview.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"

// Looked up in the folder that is passed to printList.
const QString kLicChkTemplate = QStringLiteral("LicChk.rtf");

namespace {

// Order matters: setRows matches these names to the rowsOf values by position, so a field added
// here needs its value at the same place in rowsOf.
const QStringList kFields = {
    QStringLiteral("DUTIES_ID"),    QStringLiteral("DOCID"),       QStringLiteral("NY"),
    QStringLiteral("KINDDOC"),      QStringLiteral("KINDDOCNAME"), QStringLiteral("CUSTLIC_ID"),
    QStringLiteral("CUST_ID"),      QStringLiteral("SUMATOPAY"),   QStringLiteral("PAYABLETODATE"),
    QStringLiteral("LASTOLIXDATE"), QStringLiteral("SUMALIX"),     QStringLiteral("DOCNUM"),
    QStringLiteral("DOCDATE"),      QStringLiteral("NK"),          QStringLiteral("NS"),
    QStringLiteral("NLK"),          QStringLiteral("NLS"),         QStringLiteral("NAME"),
    QStringLiteral("EGN"),          QStringLiteral("BULSTAT"),
};

// One row per record, in the order received; the result is empty when there are none.
std::vector<QVariantList> rowsOf(const std::vector<lic::ChangedFee>& changed) {
    std::vector<QVariantList> rows;
    for (const lic::ChangedFee& c : changed) {
        rows.push_back(
            {c.dutiesId,  c.docId,         c.ny,           c.kindDoc, c.kindDocName, c.custLicId, c.custId,
             c.sumaToPay, c.payableToDate, c.lastOlixDate, c.sumaLix, c.docNum,      c.docDate,   c.nk,
             c.ns,        c.nlk,           c.nls,          c.name,    c.egn,         c.bulstat});
    }
    return rows;
}

}  // namespace

TfrmLicChkF::TfrmLicChkF(const std::vector<lic::ChangedFee>& changed, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLicChkF"));
    setWindowTitle(QStringLiteral("Не прехвърлени корекции по годишни такси по лицензии и др."));
    auto* layout = new QVBoxLayout(this);
    SetPanelMargins(layout);
    const RegisterToolBar tools = MakeRegisterToolBar(
        this, {RegisterTool(RegisterCommand::Exit), RegisterTool(RegisterCommand::Print)});
    layout->addWidget(tools.bar);
    grid_ = new grid::GridView(this);
    grid_->setObjectName(QStringLiteral("grdLicChk"));
    grid_->setColumns({
        {QStringLiteral("NY"), QStringLiteral("За год.")},
        {QStringLiteral("SUMATOPAY"), QStringLiteral("Дълж.сума"), QStringLiteral("##0.00")},
        {QStringLiteral("PAYABLETODATE"), QStringLiteral("Платима до"), QStringLiteral("dd.MM.yyyy")},
        {QStringLiteral("SUMALIX"), QStringLiteral("Дължими лихви"), QStringLiteral("##0.00")},
        {QStringLiteral("DOCNUM"), QStringLiteral("Док.N:")},
        {QStringLiteral("DOCDATE"), QStringLiteral("От дата")},
        {QStringLiteral("KINDDOCNAME"), QStringLiteral("Вид")},
        {QStringLiteral("EGN"), QStringLiteral("Дан.N:[Егн]")},
        {QStringLiteral("NAME"), QStringLiteral("Лице")},
        {QStringLiteral("BULSTAT"), QStringLiteral("Булстат")},
    });
    // DUTIES_ID keys the rows although it is not a shown column.
    grid_->rows().setKeyField(QStringLiteral("DUTIES_ID"));
    grid_->setMultiSelect(true);
    grid_->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs | grid::Print);
    grid_->setPrintOptions(
        {InstitutionHeader,
         QStringLiteral("Коригирани записи за дължими годишни такси без да са актуализирани във "
                        "финансовата база данни"),
         QString(), true});
    grid_->rows().setRows(kFields, rowsOf(changed));
    layout->addWidget(grid_);
    // The toolbar print calls printList without a folder.
    connect(tools.actPrint, &QAction::triggered, this, [this] { printList(); });
    resize(1000, 480);
}

bool TfrmLicChkF::printList(const QString& folder) {
    // An empty list or a missing template each stop with a message and return false before any
    // document is made.
    if (grid_->rows().rowCount() == 0) {
        ShowInfo(QStringLiteral("Няма записи за печат"));
        return false;
    }
    if (!rtf::TemplateFiller::templateExists(kLicChkTemplate, folder)) {
        ShowWarning(QStringLiteral("Липсва файл LicChk.Rtf за изготвяне на справка"));
        return false;
    }
    rtf::TemplateFiller f;
    // Each value is a name=text pair for the template; cToday carries the date and time of
    // printing.
    f.addValue(QStringLiteral("Owner=") + InstitutionHeader);
    f.addValue(QStringLiteral("cTitle=Коригирани записи по дължими годишни суми"));
    f.addValue(QStringLiteral("cFilter=/Тези данни не са прехвърлени автоматично във финансовата програма/"));
    f.addValue(QStringLiteral("cToday=") + sys::now().toString(QStringLiteral("dd.MM.yyyy [hh:mm]")));
    grid_->rows().copyTo(f.dataSet(QStringLiteral("QryLic")));
    // The result of the fill is returned, and the same folder goes to the template check and to
    // the fill.
    return f.fillAndOpen(kLicChkTemplate, QStringLiteral("LicChk.Doc"), folder);
}
