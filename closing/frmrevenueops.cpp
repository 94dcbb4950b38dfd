/*
 * Collects a period, one of revops' reports, a fee filter and a rent condition, and turns them
 * into a revops::RevenueChoice when "Направи справка" is pressed. MakeReport builds the report
 * inside one snapshot transaction while the progress bar shows a busy state. RunClick then shows
 * the lines in the text viewer, or a warning when there are none. The rent condition combo is
 * enabled only while the report combo points at revops::RentOperationsDetail.
 * ShowRevenueOperations runs the dialog modally.
 */
#include "closing/frmrevenueops.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "closing/revenueops.h"
#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace {}  // namespace

TfrmDetailnoF::TfrmDetailnoF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Операции - детайлно"));
    deFrom = DayEdit(this, "deFrom");
    deTo = DayEdit(this, "deTo");
    cbReport = new QComboBox(this);
    cbReport->setObjectName(QStringLiteral("cbReport"));
    cbReport->addItems(revops::ReportTitles());
    cbFeeFilter = new QComboBox(this);
    cbFeeFilter->setObjectName(QStringLiteral("cbFeeFilter"));
    cbFeeFilter->addItems(
        {QStringLiteral("Показвай в справката всички такси и услуги"),
         QStringLiteral("Показвай в справката само редове с ненулеви стойности за такси и услуги")});
    cbRentCondition = new QComboBox(this);
    cbRentCondition->setObjectName(QStringLiteral("cbRentCondition"));
    cbRentCondition->addItems({QStringLiteral("Само платени суми"), QStringLiteral("Само удържани суми"),
                               QStringLiteral("Платени + удържани суми")});
    // Starts disabled; the currentIndexChanged connection below enables it only while the chosen
    // report index equals revops::RentOperationsDetail.
    cbRentCondition->setEnabled(false);
    pb = new QProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setValue(0);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Операции от дата"), deFrom);
    form->addRow(QStringLiteral("Операции до дата"), deTo);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Условие за типови операции"), this));
    layout->addWidget(cbReport);
    layout->addWidget(new QLabel(QStringLiteral("Допълнително условие само за такси и услуги"), this));
    layout->addWidget(cbFeeFilter);
    layout->addWidget(new QLabel(QStringLiteral("Условие за операции по наемни отношения-детайлно"), this));
    layout->addWidget(cbRentCondition);
    layout->addWidget(pb);
    const OkExitRow ok = MakeOkExitRow(this);
    btnRun = ok.btnOk;
    btnRun->setText(QStringLiteral("Направи справка"));
    btnExit = ok.btnExit;
    layout->addLayout(ok.row);

    connect(cbReport, &QComboBox::currentIndexChanged, this,
            [this](int i) { cbRentCondition->setEnabled(i == revops::RentOperationsDetail); });
    connect(btnRun, &QPushButton::clicked, this, [this] { RunClick(); });
    InstallEnterAsTab(this);
    FitHeightToWidth(this);
}

QStringList TfrmDetailnoF::MakeReport() {
    revops::RevenueChoice choice;
    // The combo index goes straight into the choice as the report number, which is the same number
    // the constructor compares with revops::RentOperationsDetail.
    choice.report = cbReport->currentIndex();
    // Index 1 is the second filter text, which keeps only rows with non-zero fees and services.
    choice.nonZeroFeesOnly = cbFeeFilter->currentIndex() == 1;
    // The combo order (paid, withheld, paid + withheld) is cast by position onto RentCondition. It
    // is read even while the combo is disabled.
    choice.rentCondition = static_cast<revops::RentCondition>(cbRentCondition->currentIndex());
    choice.from = deFrom->date();
    choice.to = deTo->date();
    // A 0..0 range puts the bar into its busy indicator while the report is built. The two lines
    // after the build restore a 0..100 range at value 0.
    pb->setRange(0, 0);
    // One snapshot for the whole report, so its totals agree while desks post.
    fb::Transaction tr(Datam->db, fb::Isolation::Snapshot);
    QStringList lines = revops::BuildRevenueReport(tr, choice, InstitutionHeader, sys::now());
    // Ends the read snapshot once every line is built, before the lines go back to the caller.
    tr.commitIfActive();
    pb->setRange(0, 100);
    pb->setValue(0);
    return lines;
}

void TfrmDetailnoF::RunClick() {
    QStringList lines = MakeReport();
    // An empty list means the chosen report had nothing to show, so a warning is shown instead of
    // an empty viewer.
    if (lines.isEmpty()) {
        ShowWarning(revops::kNoDataText);
        return;
    }
    ShowTextViewer2(lines, QStringLiteral("Справка"), true, true);
}

// Modal; the dialog lives only for the duration of the call.
void ShowRevenueOperations() {
    TfrmDetailnoF dlg;
    ui::execDialog(dlg);
}
