/*
 * Asks for the conditions of the financial analysis of rent contracts and shows the contracts they
 * select in a grid with accrued, paid and remaining rent. TfrmRentAnalizeDlgF turns the status
 * line and the ticked kinds into conditions, which AskRentAnalysisConditions returns.
 * TfrmRentAnalizeExF builds its rows once after it is first shown, counting the contracts first to
 * size the progress gauge. Printing, searching and the detail windows then work from the grid's
 * rows. The window owns a read-committed, no-wait transaction that it commits before building,
 * after printing the report and when it is destroyed.
 */
#include "rent/reports/frmanalysis.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/relations/rentsearchdlg.h"
#include "rent/reports/analysis.h"
#include "rent/reports/contractrows.h"
#include "rent/reports/contractwindow.h"

namespace {

// The contract number column has a count in its footer, the two dates use dd.MM.yyyy, and the
// three money columns (accrued, paid, remainder) have summed footers.
std::vector<grid::GridColumn> analysisColumns() {
    const QString m = QStringLiteral("##0.00");
    const QString d = QStringLiteral("dd.MM.yyyy");
    std::vector<grid::GridColumn> c;
    grid::GridColumn number{QStringLiteral("N_DOG"), QStringLiteral("Договор N:|1")};
    number.footerText = QStringLiteral("Брой");
    c.push_back(number);
    c.push_back({QStringLiteral("DATE_OK"), QStringLiteral("От дата|2"), d});
    c.push_back({QStringLiteral("DATE_DO"), QStringLiteral("До дата|3"), d});
    for (const auto& [field, caption] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("DT"), QStringLiteral("Начислени от кол.2 до кол.3|4")},
             {QStringLiteral("KT"), QStringLiteral("Платени от кол.2 до днес|5")},
             {QStringLiteral("SD"), QStringLiteral("Остатък (кол.4-кол.5) |6")}}) {
        grid::GridColumn col{field, caption, m};
        col.footerSum = true;
        c.push_back(col);
    }
    c.push_back({QStringLiteral("CUSTNAME"), QStringLiteral("Наемател|7")});
    c.push_back({QStringLiteral("CUSTEGN"), QStringLiteral("Дан.N: / Егн|8")});
    c.push_back({QStringLiteral("CUSTBULSTAT"), QStringLiteral("Булстат|9")});
    return c;
}

}  // namespace

// ---------------------------------------------------------------- the conditions

TfrmRentAnalizeDlgF::TfrmRentAnalizeDlgF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Условия за генериране на справка "));
    resize(515, 460);
    cbStatus = new QComboBox(this);
    cbStatus->setObjectName(QStringLiteral("cbStatus"));
    cbStatus->addItems(finrep::StatusLines());
    lvKinds = contractwin::MakeReportKinds(this);
    chkAll = new QCheckBox(QStringLiteral("Маркирай всички"), this);
    chkAll->setObjectName(QStringLiteral("chkAll"));

    auto* status = new QGroupBox(QStringLiteral("Условие за актуалност на договори"), this);
    auto* sl = new QVBoxLayout(status);
    auto* statusText =
        new QLabel(QStringLiteral("Желая в справката да учествуват само договори със статус:"), status);
    statusText->setWordWrap(true);
    sl->addWidget(statusText);
    sl->addWidget(cbStatus);
    auto* kinds = new QGroupBox(QStringLiteral("Избрани видове договори за наем за справка"), this);
    auto* kl = new QVBoxLayout(kinds);
    kl->addWidget(chkAll);
    kl->addWidget(lvKinds, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status);
    layout->addWidget(kinds, 1);
    const OkExitRow ok = MakeOkExitRow(this);
    layout->addLayout(ok.row);

    connect(ok.btnOk, &QPushButton::clicked, this, &TfrmRentAnalizeDlgF::OkClick);
    contractwin::ConnectMarkAll(chkAll, lvKinds);

    contractwin::LoadReportKinds(lvKinds);
    cbStatus->setCurrentIndex(0);
}

// Each ticked kind's code is checked against the current user's rights through Datam. A RuleError
// shows its message and returns without accept, so the dialog stays open with the choices kept.
void TfrmRentAnalizeDlgF::OkClick() {
    const std::vector<finrep::TKindLine> ticked = contractwin::TickedKindLines(lvKinds);
    try {
        conditions = analysis::BuildConditions(cbStatus->currentIndex(), ticked, [](int code) {
            return Datam->UserMayUseVidNa(code, CurUserId);
        });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    }
    accept();
}

// On cancel this returns default conditions, whose empty selectSql makes TfrmRentAnalizeExF::Build
// do nothing.
finrep::TRentReportConditions AskRentAnalysisConditions() {
    TfrmRentAnalizeDlgF dlg;
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return {};
    return dlg.conditions;
}

// ---------------------------------------------------------------- the analysis window

TfrmRentAnalizeExF::TfrmRentAnalizeExF(const finrep::TRentReportConditions& c, QWidget* parent)
    : QDialog(parent),
      askSearch(AskRentSearch),
      pickContract(PickDogRent),
      conditions(c),
      tr_(std::make_unique<fb::Transaction>(Datam->db, fb::Isolation::ReadCommittedNoWait)),
      counter_(this) {
    setWindowTitle(QStringLiteral("Справка за финансов анализ  на договори"));
    resize(1100, 620);

    auto* menuBar = new QMenuBar(this);
    QMenu* mReports = menuBar->addMenu(QStringLiteral("Справки"));
    actReport = mReports->addAction(QStringLiteral("Справка за финансово състояние на договори"));

    grid = contractwin::MakeReportGrid(this, analysisColumns());
    // AddHelpMenu returns the action that prints the grid as shown, which is separate from the
    // financial-state report.
    actPrintGrid = contractwin::AddHelpMenu(menuBar, grid);

    QToolBar* bar = contractwin::MakeTextToolBar(this);
    actExit = bar->addAction(QStringLiteral("Изход"));
    const contractwin::TReportBarActions barActions = contractwin::AddReportBarActions(bar);
    actPrint = barActions.print;
    actFind = barActions.find;
    actExtFind = barActions.extFind;
    lblCounting = contractwin::AddCountingCircle(bar, this);

    // The description is read-only, and the cursor at 0 keeps the start of a long description in
    // view.
    edFilter = new QLineEdit(conditions.description, this);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    SetReadOnlyLook(edFilter);
    edFilter->setCursorPosition(0);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    contractwin::TDetailButtons buttons(this);
    btnSums = buttons.addSums(grid, QString());
    btnAccData = buttons.add(QStringLiteral("Счетоводни данни по договор"));
    btnTenant = buttons.add(QStringLiteral("Данни за наемателя"));
    btnObject = buttons.add(QStringLiteral("Данни за обекта"));
    status->addWidget(buttons.widget);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(bar);
    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(6, 4, 6, 4);
    filterRow->addWidget(edFilter);
    layout->addLayout(filterRow);
    layout->addWidget(grid, 1);
    layout->addWidget(status);

    connect(actExit, &QAction::triggered, this, &QDialog::reject);
    connect(actPrint, &QAction::triggered, this, &TfrmRentAnalizeExF::PrintReport);
    // The toolbar's print and the Справки menu item both print the same report.
    connect(actReport, &QAction::triggered, this, &TfrmRentAnalizeExF::PrintReport);
    connect(actPrintGrid, &QAction::triggered, this, &TfrmRentAnalizeExF::PrintGrid);
    connect(actFind, &QAction::triggered, this, &TfrmRentAnalizeExF::FindClick);
    connect(actExtFind, &QAction::triggered, this, &TfrmRentAnalizeExF::ExtendedFindClick);
    // Accounting data needs only the contract id, while tenant and object read CUST_ID and OBJID
    // from the row that ShowDetail passes.
    connect(btnAccData, &QToolButton::clicked, this,
            [this] { Detail([](int id, int) { contractwin::ShowContractAccounts(id); }); });
    connect(btnTenant, &QToolButton::clicked, this, [this] {
        Detail([this](int, int row) {
            contractwin::ShowTenantData(grid->rows().value(row, QStringLiteral("CUST_ID")).toInt(), false);
        });
    });
    connect(btnObject, &QToolButton::clicked, this, [this] {
        Detail([this](int, int row) {
            contractwin::ShowObjectData(grid->rows().value(row, QStringLiteral("OBJID")).toInt(), false);
        });
    });
}

TfrmRentAnalizeExF::~TfrmRentAnalizeExF() {
    tr_->commitIfActive();
}

void TfrmRentAnalizeExF::setCounting(bool counting) {
    lblCounting->setPixmap(contractwin::CountingCircle(counting));
}

// Only a show caused by the program, not a spontaneous one from the window system, starts the
// build, and only before the first build. The zero timer queues it, so the window is painted
// before the long query runs.
void TfrmRentAnalizeExF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (!built_)
        QTimer::singleShot(0, this, [this] { Build(); });
}

// The callback turns the toolbar's counting circle on while the count runs and off when it ends.
qint64 TfrmRentAnalizeExF::CountContracts() {
    return counter_.count(conditions, countTimeoutMs, [this](bool counting) { setCounting(counting); });
}

// built_ is set before the work, so a second call returns at once. Committing first makes the
// count and the rows read current data. The gauge is sized by the count, stepped once per
// contract, and closed at the end of its block before the rows are shown.
void TfrmRentAnalizeExF::Build() {
    if (built_ || conditions.selectSql.isEmpty())
        return;
    built_ = true;
    tr_->commitIfActive();
    const qint64 count = CountContracts();
    const QDate today = sys::today();
    grid->rows().clear();
    std::vector<QVariantList> rows;
    {
        contractwin::TFillGauge gauge(count);
        tr_->ensureStarted();
        rows = analysis::BuildAnalysisRows(*tr_, conditions, today, Datam->settings.diffDays,
                                           [&gauge] { gauge.step(); });
    }
    contractwin::ShowComputedRows(grid, analysis::AnalysisFields(), std::move(rows));
}

rentmail::TRows TfrmRentAnalizeExF::Rows() const {
    return rentmail::RowsOf(grid->rows());
}

void TfrmRentAnalizeExF::Detail(const std::function<void(int contractId, int row)>& show) {
    contractwin::ShowDetail(grid, show);
}

// Nothing is printed before the build. tr_ is started if needed and committed afterwards, and the
// filter line's text goes into the report.
void TfrmRentAnalizeExF::PrintReport() {
    if (!built_)
        return;
    tr_->ensureStarted();
    analysis::PrintAnalysisReport(*tr_, Rows(), edFilter->text());
    tr_->commitIfActive();
}

// An empty grid gives a message instead of an empty printout.
void TfrmRentAnalizeExF::PrintGrid() {
    if (grid->rows().rowCount() == 0) {
        AppMessageBox(QStringLiteral("Няма записи за печат"));
        return;
    }
    grid->print(contractwin::ReportPrintOptions(QStringLiteral("Справка-финансов анализ на договори"),
                                                conditions.description));
}

// askSearch fills the criterion and the text, and an empty search ends here. Otherwise the first
// matching row becomes current or the not-found warning is shown, and focus returns to the grid
// either way.
void TfrmRentAnalizeExF::FindClick() {
    int criterion = 0;
    QString text;
    askSearch(criterion, text);
    const rentmail::Search search = rentmail::MakeSearch(criterion, text);
    if (search.empty())
        return;
    const int row = rentmail::LocateFirst(grid->rows(), search);
    if (row < 0)
        ShowWarning(search.notFound);
    else
        grid->setCurrentRow(row);
    grid->setFocus();
}

void TfrmRentAnalizeExF::ExtendedFindClick() {
    contractwin::FindPickedContract(grid, pickContract);
}

void ShowRentAnalysis(const finrep::TRentReportConditions& conditions) {
    TfrmRentAnalizeExF f(conditions);
    ui::execDialog(f);
}
