/*
 * Two dialogs make up the rent-contract financial report. TfrmRentReportDlgF reads its widgets
 * into a finrep::TReportChoice and, on OK, turns that choice into the conditions that
 * AskRentReportConditions returns. TfrmRentReportExF takes those conditions and schedules Build on
 * its first programmatic show; Build counts the matching contracts, fills the grid from
 * finrep::BuildReportRows, and the print, letter, address, receipt, envelope and check commands
 * all work from those grid rows. The window owns one read-committed transaction that each command
 * starts on demand and commits afterwards. The search, pick and outgoing-number prompts are
 * std::function members, so they can be replaced before the window is used.
 */
#include "rent/reports/frmfinreport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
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
#include "foundation/shell/modules.h"
#include "foundation/viewers/waitwindows.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/relations/rentsearchdlg.h"
#include "rent/reports/contractrows.h"
#include "rent/reports/contractwindow.h"
#include "rent/reports/envelope.h"
#include "rent/reports/progressdlg.h"
#include "rent/reports/returnreceipts.h"

namespace {

// The accounts' mark: red for invalid accounts, green for valid ones.
QIcon accountMark(bool valid) {
    // The two icons are built once, on the first call. Index 0 is the red dot and index 1 the
    // green one, so a valid account gets 1.
    static const QIcon icons[2] = {QIcon(contractwin::RimmedDot(QColor(220, 0, 0), 12)),
                                   QIcon(contractwin::RimmedDot(QColor(0, 150, 0), 12))};
    return icons[valid ? 1 : 0];
}

// The column set for the report grid. Each caption ends in "|n", numbering the columns from 1 to
// 18 in the order they are pushed.
std::vector<grid::GridColumn> reportColumns() {
    const QString m = QStringLiteral("##0.00");
    const QString d = QStringLiteral("dd.MM.yyyy");
    // The first column is the account mark; contractwin::AccountMarkColumn is given accountMark to
    // produce its icons.
    std::vector<grid::GridColumn> c{contractwin::AccountMarkColumn(accountMark)};
    grid::GridColumn number{QStringLiteral("N_DOG"), QStringLiteral("Договор N:|1")};
    number.color = Qt::blue;
    // This footer only labels the count; the amount columns below put sums in their footers.
    number.footerText = QStringLiteral("Брой");
    c.push_back(number);
    grid::GridColumn from{QStringLiteral("DATE_OK"), QStringLiteral("От дата|2"), d};
    c.push_back(from);
    c.push_back({QStringLiteral("DATE_DO"), QStringLiteral("До дата|3"), d});
    c.push_back({QStringLiteral("MDATE"), QStringLiteral("Текуща дата|4"), d});
    // The nine amount columns take the numbers 5 to 13, so n ends at 14, which is where the fixed
    // captions after the loop continue.
    int n = 5;
    for (const auto& [field, caption] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("DEPTSUMA"), QStringLiteral("Размер на месечен наем")},
             {QStringLiteral("OLD_DT_SUMA"), QStringLiteral("Дължими до днес")},
             {QStringLiteral("OLD_KT_SUMA"), QStringLiteral("Платени до днес")},
             {QStringLiteral("OLD_SD_SUMA"), QStringLiteral("Остатък за плащане")},
             {QStringLiteral("NEW_DT_SUMA"), QStringLiteral("Начислени лихви до днес")},
             {QStringLiteral("NEW_KT_SUMA"), QStringLiteral("Платени лихви до днес")},
             {QStringLiteral("NEW_SD_SUMA"), QStringLiteral("Остатък лихви за плащане")},
             {QStringLiteral("ALLDUTY"), QStringLiteral("Общо дължими суми за плащане")},
             {QStringLiteral("PAIDSUMA"), QStringLiteral("Остатък по с-ка на договора")}}) {
        // For example, the first pair becomes "DEPTSUMA" with caption suffix "|5", and the ninth,
        // "PAIDSUMA", gets "|13". Every amount uses the "##0.00" format.
        grid::GridColumn col{field, caption + QStringLiteral("|%1").arg(n++), m};
        col.footerSum = true;
        c.push_back(col);
    }
    c.push_back({QStringLiteral("CUSTNAME"), QStringLiteral("Наемател|14")});
    c.push_back({QStringLiteral("CUSTEGN"), QStringLiteral("Дан.N: / Егн|15")});
    c.push_back({QStringLiteral("CUSTBULSTAT"), QStringLiteral("Булстат|16")});
    c.push_back({QStringLiteral("OBJ_N"), QStringLiteral("Обект N:|17")});
    c.push_back({QStringLiteral("NUMRAZP"), QStringLiteral("Подп.Разп.|18")});
    return c;
}

// Runs a text prompt through ui::execDialog. Only on acceptance does it write the entered text and
// return true; on a cancel it returns false and leaves text as it was.
bool askOutgoingNumber(QString& text) {
    QInputDialog box;
    box.setObjectName(QStringLiteral("OutgoingBox"));
    box.setWindowTitle(QStringLiteral("Общ изх.номер/дата"));
    box.setLabelText(QStringLiteral("Общ изх.номер/дата"));
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("Отказ"));
    if (ui::execDialog(box) != QDialog::Accepted)
        return false;
    text = box.textValue();
    return true;
}

}  // namespace

// ---------------------------------------------------------------- the conditions

TfrmRentReportDlgF::TfrmRentReportDlgF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Условия за генериране на справка "));
    resize(515, 530);
    auto* banner = new QLabel(
        QStringLiteral("        В генерираната справка според избраните от Вас критерии ще участват "
                       "само договори с валидни счетоводни сметки и финансови планове"),
        this);
    banner->setWordWrap(true);
    // The status combo's index goes straight into TReportChoice::status, so the order of
    // finrep::StatusLines defines what each index means.
    cbStatus = new QComboBox(this);
    cbStatus->setObjectName(QStringLiteral("cbStatus"));
    cbStatus->addItems(finrep::StatusLines());
    lvKinds = contractwin::MakeReportKinds(this);
    chkAll = new QCheckBox(QStringLiteral("Маркирай всички"), this);
    chkAll->setObjectName(QStringLiteral("chkAll"));
    chkReceipts = new QCheckBox(QStringLiteral("Брой подписани обратни разписки повече от:"), this);
    edReceipts = new QSpinBox(this);
    // The receipts threshold runs from 0 to 999 and stays disabled until chkReceipts is checked
    // (see the toggled connection and the initial state below).
    edReceipts->setRange(0, 999);
    cbDebt = new QComboBox(this);
    cbDebt->setObjectName(QStringLiteral("cbDebt"));
    cbDebt->addItems(finrep::DebtLines());
    edFrom = new QDoubleSpinBox(this);
    edFrom->setObjectName(QStringLiteral("edFrom"));
    // Both debt limits accept 0 to 999999999 with two decimals. DebtChanged enables them only for
    // debt kind 1.
    edFrom->setRange(0, 999999999);
    edFrom->setDecimals(2);
    edTo = new QDoubleSpinBox(this);
    edTo->setObjectName(QStringLiteral("edTo"));
    edTo->setRange(0, 999999999);
    edTo->setDecimals(2);
    chkTimes = new QCheckBox(this);
    chkTimes->setObjectName(QStringLiteral("chkTimes"));
    edTimes = new QSpinBox(this);
    edTimes->setObjectName(QStringLiteral("edTimes"));
    // The multiple of the monthly rent runs from 1 to 24, and DebtChanged resets it to 1 each time
    // the debt kind changes.
    edTimes->setRange(1, 24);
    edTimes->setValue(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addWidget(
        new QLabel(QStringLiteral("Желая в справката да учествуват само договори със статус:"), this));
    layout->addWidget(cbStatus);
    layout->addWidget(lvKinds, 1);
    layout->addWidget(chkAll);
    auto* receipts = new QHBoxLayout;
    receipts->addWidget(chkReceipts);
    receipts->addWidget(edReceipts);
    receipts->addStretch(1);
    layout->addLayout(receipts);
    layout->addWidget(cbDebt);
    auto* amounts = new QFormLayout;
    amounts->addRow(QStringLiteral("Задължение >="), edFrom);
    amounts->addRow(QStringLiteral("Задължение <="), edTo);
    layout->addLayout(amounts);
    // The long caption wraps in a label of its own, the box beside it.
    auto* timesText =
        new QLabel(QStringLiteral("Само наематели чиито задължения  надхвърлят избран брой пъти "
                                  "месечната наемна цена /без ДДС и други такси/"),
                   this);
    timesText->setWordWrap(true);
    timesText->setBuddy(chkTimes);
    auto* times = new QHBoxLayout;
    times->addWidget(chkTimes, 0, Qt::AlignTop);
    times->addWidget(timesText, 1);
    layout->addLayout(times);
    auto* timesRow = new QHBoxLayout;
    timesRow->addWidget(edTimes);
    timesRow->addWidget(new QLabel(QStringLiteral("пъти мес.наем."), this));
    timesRow->addStretch(1);
    layout->addLayout(timesRow);
    const OkExitRow ok = MakeOkExitRow(this);
    layout->addLayout(ok.row);

    // OK does not accept the dialog directly. OkClick accepts only when the conditions build
    // without a RuleError.
    connect(ok.btnOk, &QPushButton::clicked, this, &TfrmRentReportDlgF::OkClick);
    connect(cbDebt, qOverload<int>(&QComboBox::currentIndexChanged), this, &TfrmRentReportDlgF::DebtChanged);
    // The times box is enabled only while chkTimes is both checked and enabled, so if a debt kind
    // leaves chkTimes disabled, edTimes stays off too.
    connect(chkTimes, &QCheckBox::toggled, this,
            [this](bool on) { edTimes->setEnabled(on && chkTimes->isEnabled()); });
    connect(chkReceipts, &QCheckBox::toggled, edReceipts, &QWidget::setEnabled);
    contractwin::ConnectMarkAll(chkAll, lvKinds);

    // The kinds, unchecked.
    contractwin::LoadReportKinds(lvKinds);
    // The debt combo was filled before its signal was connected, so its index is already 0. For a
    // non-empty list, setCurrentIndex(0) therefore emits nothing, which is why DebtChanged(0) is
    // called explicitly to set the starting state.
    cbStatus->setCurrentIndex(0);
    edReceipts->setEnabled(false);
    cbDebt->setCurrentIndex(0);
    DebtChanged(0);
}

// Every change of debt kind resets the limits, the times check and the multiple, so values entered
// under one kind never carry over to another. Only item 1 enables the amount range and the times
// check box. A disabled spin box is given the dialog's Button colour as its Base, so it reads as
// inactive. edTimes is always disabled here and comes back only through the chkTimes toggle.
void TfrmRentReportDlgF::DebtChanged(int item) {
    edFrom->setValue(0);
    edTo->setValue(0);
    chkTimes->setChecked(false);
    edTimes->setValue(1);
    const bool on = item == 1;
    for (QDoubleSpinBox* e : {edFrom, edTo}) {
        e->setEnabled(on);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, on ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
        e->setPalette(p);
    }
    chkTimes->setEnabled(on);
    edTimes->setEnabled(false);
}

// Reads every widget, whether or not it is enabled. Because DebtChanged resets the disabled ones,
// debt kind 0, for example, yields debtFrom and debtTo of 0, chkTimes unchecked and times 1.
finrep::TReportChoice TfrmRentReportDlgF::Choice() const {
    finrep::TReportChoice c;
    c.status = cbStatus->currentIndex();
    c.ticked = contractwin::TickedKindLines(lvKinds);
    c.receipts = chkReceipts->isChecked();
    c.receiptsAbove = edReceipts->value();
    c.debtKind = cbDebt->currentIndex();
    c.withTimes = chkTimes->isChecked();
    c.times = edTimes->value();
    c.debtFrom = edFrom->value();
    c.debtTo = edTo->value();
    return c;
}

// BuildConditions gets a predicate telling whether the current user may use each kind code.
// conditions is assigned only after a successful return. A RuleError shows its message and keeps
// the dialog open, leaving conditions unchanged.
void TfrmRentReportDlgF::OkClick() {
    try {
        conditions = finrep::BuildConditions(
            Choice(), [](int code) { return Datam->UserMayUseVidNa(code, CurUserId); });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    }
    accept();
}

// A cancel returns default-constructed conditions. Build later does nothing for these, because
// their selectSql is empty.
finrep::TRentReportConditions AskRentReportConditions() {
    TfrmRentReportDlgF dlg;
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return {};
    return dlg.conditions;
}

// ---------------------------------------------------------------- the report window

TfrmRentReportExF::TfrmRentReportExF(const finrep::TRentReportConditions& c, QWidget* parent)
    : QDialog(parent),
      askSearch(AskRentSearch),
      pickContract(PickDogRent),
      askOutgoing(askOutgoingNumber),
      conditions(c),
      tr_(std::make_unique<fb::Transaction>(Datam->db, fb::Isolation::ReadCommitted)),
      counter_(this) {
    // Builds the menus, toolbar, filter band, grid and detail buttons, then wires them. No data is
    // read here; Build runs from showEvent or is called directly.
    setWindowTitle(QStringLiteral("Справка за финансово състояние на договори"));
    resize(1100, 620);
    // The default letter template. Choosing another through the letters menu replaces this value.
    letterTemplate = QStringLiteral("Wmail.rtf");

    auto* menuBar = new QMenuBar(this);
    QMenu* mFile = menuBar->addMenu(QStringLiteral("Справка"));
    actReport = mFile->addAction(QStringLiteral("Справка за финансово състояние на договори"));
    actReportObj = mFile->addAction(QStringLiteral("Справка за финансово състояние на договори - по обекти"));
    actAddresses = mFile->addAction(QStringLiteral("Адресни данни за наематели"));
    mFile->addSeparator();
    actExit = mFile->addAction(QStringLiteral("Изход"));
    QMenu* mLetters = menuBar->addMenu(QStringLiteral("Писма"));
    const contractwin::TLetterCommands letters = contractwin::AddLetterCommands(mLetters, mLetters);
    actLetterTemplate = letters.letterTemplate;
    actLetters = letters.letters;
    actLabels = letters.labels;
    actReceipts = letters.receipts;
    QMenu* mAnalysis = menuBar->addMenu(QStringLiteral("Анализ"));
    actCheck = mAnalysis->addAction(QStringLiteral("Анализ на счетоводни сметки и партиди по договори"));

    // The grid is created with the report columns, and AddHelpMenu returns the action that prints
    // it.
    grid = contractwin::MakeReportGrid(this, reportColumns());
    actPrintGrid = contractwin::AddHelpMenu(menuBar, grid);

    QToolBar* bar = contractwin::MakeTextToolBar(this);
    bar->addAction(actExit);
    const contractwin::TReportBarActions barActions = contractwin::AddReportBarActions(bar);
    actPrint = barActions.print;
    actFind = barActions.find;
    actExtFind = barActions.extFind;
    lblCounting = contractwin::AddCountingCircle(bar, this);

    // The band shows the conditions' description and debt text joined by a space. filterText()
    // reads this text back as the filter line for prints.
    lblFilter = new QLabel(conditions.description + QLatin1Char(' ') + conditions.debtText, this);
    lblFilter->setObjectName(QStringLiteral("lblFilter"));
    lblFilter->setWordWrap(true);
    contractwin::SetBandLook(lblFilter);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    contractwin::TDetailButtons buttons(this);
    btnSums = buttons.addSums(grid, QString());
    btnFinPlan = buttons.add(QStringLiteral("Финансов план за договор"));
    btnAccData = buttons.add(QStringLiteral("Счетоводни данни по договор"));
    btnEnvelope = buttons.add(QStringLiteral("Печат на плик за писмо"));
    btnTenant = buttons.add(QStringLiteral("Данни за наемателя"));
    btnObject = buttons.add(QStringLiteral("Данни за обекта"));
    status->addWidget(buttons.widget);

    contractwin::LayOutListWindow(this, menuBar, bar, lblFilter, grid, status);

    connect(actExit, &QAction::triggered, this, &QDialog::reject);
    // The toolbar print button and the first report menu entry both print the contracts-state
    // report; the second menu entry prints the by-object report.
    connect(actPrint, &QAction::triggered, this, [this] { PrintReport(finrep::ContractsStateReport()); });
    connect(actReport, &QAction::triggered, this, [this] { PrintReport(finrep::ContractsStateReport()); });
    connect(actReportObj, &QAction::triggered, this, [this] { PrintReport(finrep::ObjectsStateReport()); });
    connect(actAddresses, &QAction::triggered, this, &TfrmRentReportExF::AddressList);
    contractwin::ConnectLetterCommands(this, letters, grid, letterTemplate, rentmail::ReportFeed,
                                       [this] { Receipts(); });
    connect(actCheck, &QAction::triggered, this, &TfrmRentReportExF::CheckAccounts);
    connect(actPrintGrid, &QAction::triggered, this, &TfrmRentReportExF::PrintGrid);
    connect(actFind, &QAction::triggered, this, &TfrmRentReportExF::FindClick);
    connect(actExtFind, &QAction::triggered, this, &TfrmRentReportExF::ExtendedFindClick);
    // Every detail button goes through Detail, which passes the contract id and grid row to the
    // callback. The tenant and object buttons read CUST_ID and OBJID from that row.
    connect(btnFinPlan, &QToolButton::clicked, this,
            [this] { Detail([](int id, int) { modules::ShowRentFinPlanInfo(id); }); });
    connect(btnAccData, &QToolButton::clicked, this,
            [this] { Detail([](int id, int) { contractwin::ShowContractAccounts(id); }); });
    connect(btnEnvelope, &QToolButton::clicked, this, &TfrmRentReportExF::Envelope);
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

// Ends the window's transaction and the shared read transaction, if either is still active.
TfrmRentReportExF::~TfrmRentReportExF() {
    tr_->commitIfActive();
    Datam->trRead.commitIfActive();
}

void TfrmRentReportExF::setCounting(bool counting) {
    // Switches the toolbar's counting indicator between its busy and idle pictures; CountContracts
    // drives it while counting.
    lblCounting->setPixmap(contractwin::CountingCircle(counting));
}

// Spontaneous show events come from the window system, for example a restore after minimising, so
// they do nothing here. A programmatic show resets the shared post record. A zero-delay timer then
// runs Build after the show returns, so the window appears before the long load starts.
void TfrmRentReportExF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    rentmail::Tpost = rentmail::TPostRecord{};
    if (!built_)
        QTimer::singleShot(0, this, [this] { Build(); });
}

// The count goes through counter_, bounded by countTimeoutMs, and the callback toggles the
// counting indicator while it runs.
qint64 TfrmRentReportExF::CountContracts() {
    return counter_.count(conditions, countTimeoutMs, [this](bool counting) { setCounting(counting); });
}

// built_ is set before any work, so a second call does nothing, even after an early return for the
// work year. The shared read transaction is committed before counting.
void TfrmRentReportExF::Build() {
    if (built_ || conditions.selectSql.isEmpty())
        return;
    built_ = true;
    Datam->trRead.commitIfActive();
    const qint64 count = CountContracts();
    const QDate today = sys::today();
    grid->rows().clear();
    // Outside the work year the window shows a warning and an empty grid that still has the report
    // fields, so the later commands see a valid empty table.
    if (!finrep::TodayInWorkYear(today)) {
        ShowWarning(finrep::OutsideWorkYearText());
        grid->rows().setRows(finrep::ReportFields(), {});
        return;
    }
    std::vector<QVariantList> rows;
    {
        // The gauge lives only inside this block and is destroyed before the rows are shown. tr_
        // is committed and restarted so the rows are read in a new transaction, and each computed
        // row advances the gauge by one step out of the counted total.
        contractwin::TFillGauge gauge(count);
        tr_->commitIfActive();
        tr_->ensureStarted();
        rows = finrep::BuildReportRows(*tr_, conditions, today, [&gauge] { gauge.step(); });
    }
    contractwin::ShowComputedRows(grid, finrep::ReportFields(), std::move(rows));
}

// Every command that works from the report uses these rows, taken from the grid's current content.
rentmail::TRows TfrmRentReportExF::Rows() const {
    return rentmail::RowsOf(grid->rows());
}

QString TfrmRentReportExF::filterText() const {
    return lblFilter->text();
}

// Hands the grid and the callback to contractwin::ShowDetail, which decides the row and contract
// id passed to it.
void TfrmRentReportExF::Detail(const std::function<void(int contractId, int row)>& show) {
    contractwin::ShowDetail(grid, show);
}

// Starts the transaction only for the print and commits it right after, so no read stays open
// between commands.
void TfrmRentReportExF::PrintReport(const finrep::TStateReport& report) {
    tr_->ensureStarted();
    finrep::PrintStateReport(*tr_, report, Rows(), filterText());
    tr_->commitIfActive();
}

// A progress window shows each name as the addresses load. processEvents repaints it while keeping
// user input out of the window during the load. The progress window is destroyed before the
// transaction is committed and the list is printed.
void TfrmRentReportExF::AddressList() {
    rentmail::TRows persons;
    {
        TProgressDlg progress;
        progress.setText1(QStringLiteral("Моля изчакайте..."));
        progress.setText2(QStringLiteral("Зареждане на данни..."));
        progress.Show();
        tr_->ensureStarted();
        persons = finrep::AddressRows(*tr_, Rows(), [&progress](const QString& name) {
            progress.setText2(name);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        progress.Hide();
    }
    tr_->commitIfActive();
    finrep::PrintAddressList(persons, filterText());
}

void TfrmRentReportExF::Receipts() {
    QString outgoing;
    askOutgoing(outgoing);  // a cancel leaves it empty
    // The receipts window opens in either case, with whatever askOutgoing left in outgoing.
    rentmail::ShowRazpiskaSprF(Rows(), outgoing);
}

// The contract ids are read in a short transaction of their own, separate from tr_, and committed
// before the check starts.
void TfrmRentReportExF::CheckAccounts() {
    std::vector<int> contracts;
    {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        contracts = finrep::ContractsOfConditions(tr, conditions);
        guard.commit();
    }
    const qint64 count = CountContracts();
    QStringList messages;
    {
        CreateFGauge();
        // The maximum is at least 1, so a count of 0 still gives a determinate bar. Each step is
        // clamped to the maximum because the id list can be longer than the count; with a count of
        // 0, for example, the bar stays at 1 from the first step on.
        FGauge->Bar->setMaximum(int(std::max<qint64>(1, count)));
        FGauge->Bar->setValue(0);
        FGauge->show();
        // The Hide guard hides the gauge when the block ends, including by an exception from the
        // check.
        struct Hide {
            ~Hide() {
                if (FGauge)
                    FGauge->hide();
            }
        } hide;
        int done = 0;
        messages = rentmail::CheckContractsAccounts(contracts, [&] {
            FGauge->Bar->setValue(std::min(++done, FGauge->Bar->maximum()));
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    }
    contractwin::ShowAccountsCheck(messages, false);
}

void TfrmRentReportExF::PrintGrid() {
    // Prints the grid with the report's title and conditions description, on 2-unit margins.
    grid::PrintOptions o = contractwin::ReportPrintOptions(
        QStringLiteral("Справка-финансово състояние на договори"), conditions.description);
    o.margins = QMarginsF(2, 2, 2, 2);
    contractwin::PrintGridRows(grid, o);
}

void TfrmRentReportExF::FindClick() {
    // Prompts through askSearch, so a test can replace the search dialog.
    contractwin::AskAndFindInRows(this, grid, askSearch);
}

void TfrmRentReportExF::ExtendedFindClick() {
    // Picks through pickContract and lets contractwin find the picked contract in the grid.
    contractwin::FindPickedContract(grid, pickContract);
}

// Fills the envelope recipient from the row's CUST_ID in a short use of tr_, which is committed
// before any envelope window opens. The envelope is shown only when a recipient was found.
void TfrmRentReportExF::Envelope() {
    Detail([this](int, int row) {
        tr_->ensureStarted();
        const bool found =
            finrep::FillEnvelopeRecipient(*tr_, grid->rows().value(row, QStringLiteral("CUST_ID")).toInt());
        tr_->commitIfActive();
        if (found)
            rentmail::ShowEnvelope();
    });
}

// Runs the report window modally; it loads itself when it is first shown.
void ShowRentReport(const finrep::TRentReportConditions& conditions) {
    TfrmRentReportExF f(conditions);
    ui::execDialog(f);
}
