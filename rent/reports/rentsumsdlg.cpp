/*
 * Collects a period and one of three report choices, then runs the rent-sums report in its own
 * read-committed transaction. The result goes to showText or to showChart. The kinds are loaded
 * once in the constructor and reused by every MakeReport. The progress bar restarts at each pass
 * and advances per account, with pending events handled between steps.
 */
#include "rent/reports/rentsumsdlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/widgets/longdate.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/reports/rentsumschart.h"

TfrmRentDetailnoF::TfrmRentDetailnoF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Справки"));
    // showText and showChart are members, set here to the text viewer and to ShowRentChart.
    showText = [](QStringList& lines) { ShowTextViewer2(lines, QStringLiteral("Справка"), true, true); };
    showChart = &ShowRentChart;

    edFrom = DayEdit(this, "edFrom");
    edTo = DayEdit(this, "edTo");
    ShowDateLong(edFrom, LongDate::WithoutWeekday);
    ShowDateLong(edTo, LongDate::WithoutWeekday);
    auto* dates = new QGroupBox(QStringLiteral("Условие за хронология"), this);
    auto* df = new QFormLayout(dates);
    df->addRow(QStringLiteral("Начална дата"), edFrom);
    df->addRow(QStringLiteral("Крайна дата"), edTo);

    auto* reports = new QGroupBox(QStringLiteral("Условие за типови операции"), this);
    auto* rl = new QVBoxLayout(reports);
    rgReport = new QButtonGroup(this);
    const QStringList names{QStringLiteral("Наемни отношения - детайлно по видове"),
                            QStringLiteral("Суми по наемни отношения-обобщено"),
                            QStringLiteral("Графично представяне на обобщени данни")};
    for (int i = 0; i < names.size(); ++i) {
        auto* b = new QRadioButton(names[i], reports);
        rgReport->addButton(b, i);
        rl->addWidget(b);
    }
    rgReport->button(0)->setChecked(true);
    cbLines = new QComboBox(this);
    cbLines->setObjectName(QStringLiteral("cbLines"));
    cbLines->addItems(rentsums::LineChoices());
    rl->addWidget(cbLines);
    bar = new QProgressBar(this);
    // The range is 0..10 while the steps count accounts. The step stops at the maximum, so a pass
    // with more than ten accounts keeps the bar full.
    bar->setRange(0, 10);
    bar->setValue(0);

    btnMake = new QPushButton(QStringLiteral("Направи справка"), this);
    btnMake->setDefault(true);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    btnExit->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnMake);
    buttons->addWidget(btnExit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dates);
    layout->addWidget(reports);
    layout->addWidget(bar);
    layout->addLayout(buttons);
    connect(btnMake, &QPushButton::clicked, this, &TfrmRentDetailnoF::MakeReport);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    // Commits the shared read transaction before reading in a separate one, and the destructor
    // does the same. The kinds are read once, so they stay fixed while the dialog is open.
    Datam->trRead.commitIfActive();
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    kinds = rentsums::LoadKindAccounts(tr);
    guard.commit();
}

TfrmRentDetailnoF::~TfrmRentDetailnoF() {
    Datam->trRead.commitIfActive();
}

void TfrmRentDetailnoF::MakeReport() {
    rentsums::Period p;
    p.from = edFrom->date();
    p.to = edTo->date();
    p.now = sys::now();
    p.institution = InstitutionHeader;
    const int report = rgReport->checkedId();
    // Without kinds, the chart choice shows only the first warning, and the text reports add the
    // no-data warning too.
    if (kinds.empty()) {
        ShowWarning(rentsums::kNoKinds);
        if (report != 2)
            ShowWarning(rentsums::kNoData);
        return;
    }
    rentsums::Progress progress;
    progress.restart = [this] { bar->setValue(0); };
    progress.step = [this] {
        bar->setValue(std::min(bar->maximum(), bar->value() + 1));
        // Handles pending events, except user input, so the bar repaints during a long report
        // without clicks reaching the dialog.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    if (report == 2) {
        const std::vector<rentsums::ChartRow> rows = rentsums::ChartRows(tr, kinds, p, progress);
        // Committed before the chart opens, so the transaction is not held while the modal chart
        // is shown.
        guard.commit();
        bar->setValue(0);
        showChart(rows, rentsums::ChartTitle(p));
        return;
    }
    // The line choice applies only to the detailed report.
    QStringList lines = report == 0
                            ? rentsums::DetailedReport(tr, kinds, p, cbLines->currentIndex(), progress)
                            : rentsums::SummaryReport(tr, kinds, p, progress);
    guard.commit();
    bar->setValue(0);
    if (lines.isEmpty()) {
        ShowWarning(rentsums::kNoData);
        return;
    }
    showText(lines);
}

// The dialog lives on the stack and is shown modally until it closes.
void ShowRentSums() {
    TfrmRentDetailnoF f;
    ui::execDialog(f);
}
