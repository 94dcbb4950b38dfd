/*
 * Shows the rent contracts of a monthly close with their money columns and runs the close's
 * commands over them. The window keeps its own transaction for the grid, together with the current
 * filter, sort marks and order text. Each filter change or title click rebuilds the order, commits
 * that transaction and reloads the rows through rentclose::LoadGrid. The test and real runs go
 * through the onTestRun and onRealRun callbacks that ShowRentClose sets. The contract count runs
 * once, after the first show, turning the counting circle on and off. The file also holds the
 * filter dialog, the window of contracts that will not be posted and the month choice for the
 * close's accounting report.
 */
#include "rent/close/frmrentmf.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/basedbtr.h"
#include "foundation/data/datam.h"
#include "foundation/shell/modules.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/close/closecount.h"
#include "rent/close/closewindow.h"
#include "rent/close/rentclosereal.h"
#include "rent/close/rentcloserun.h"
#include "rent/close/rentclosetestrun.h"
#include "rent/contract/relations/rentsearchdlg.h"
#include "rent/reports/contractwindow.h"
#include "rent/reports/rentletters.h"
#include "rent/reports/returnreceipts.h"

namespace {

// The common columns plus the object number, with DOGRENT_ID handed to SetupContractGrid as the id
// column.
grid::GridView* makeCloseGrid(QWidget* parent) {
    auto* g = new grid::GridView(parent);
    std::vector<grid::GridColumn> columns = closewin::CloseColumns(QStringLiteral("Договор N:"));
    columns.push_back({QStringLiteral("OBJ_N"), QStringLiteral("Обект N:")});
    g->setColumns(columns);
    contractwin::SetupContractGrid(g, QStringLiteral("DOGRENT_ID"));
    return g;
}

// Only fields listed in rentclose::SortableFields react to a click on their title.
bool isSortable(const QString& field) {
    const auto& f = rentclose::SortableFields();
    return std::find(f.begin(), f.end(), field) != f.end();
}

}  // namespace

// ---------------------------------------------------------------- filter dialog

TfrmMFilterF::TfrmMFilterF(QWidget* parent) : TCloseFilterDlg(rentclose::FilterItems(), parent) {}

void AskRentCloseFilter(rentclose::CloseFilter& filter) {
    TfrmMFilterF dlg;
    // A cancel hands back the default filter, not the one in use.
    if (ui::execDialog(dlg) != QDialog::Accepted) {
        filter = rentclose::CloseFilter{};
        return;
    }
    // The amounts are passed as typed, even when they are disabled for items other than the
    // second.
    filter =
        rentclose::BuildRentCloseFilter(dlg.cbItem->currentIndex(), dlg.edFrom->value(), dlg.edTo->value());
}

// ---------------------------------------------------------------- close window

TfrmRentMF::TfrmRentMF(const QString& kinds_, const QString& title_, const QDate& date, QWidget* parent)
    : QDialog(parent),
      askSearch(AskRentSearch),
      pickContract(PickDogRent),
      kinds(kinds_),
      title(title_),
      closeDate(date),
      trGrid_(std::make_unique<fb::Transaction>(Datam->db)),
      orderLine_(rentclose::DefaultOrderLine()) {
    setWindowTitle(QStringLiteral("Месечно приключване"));
    resize(1000, 600);
    letterTemplate = QStringLiteral("Wmail.rtf");

    auto* menuBar = new QMenuBar(this);
    const closewin::TCloseMenus menus = closewin::AddCloseMenus(menuBar);
    closewin::TakeCloseMenus(*this, menus);

    grid = makeCloseGrid(this);
    // Title clicks are turned into an order line for the statement by SortByTitle, so the grid's
    // own sort is off.
    grid->setSortableTitles(false);
    QAction* actPrint = contractwin::AddHelpMenu(menuBar, grid);

    QToolBar* bar = contractwin::MakeTextToolBar(this);
    bar->addAction(actExit);
    bar->addAction(actTestRun);
    bar->addAction(actRealRun);
    bar->addAction(actResult);
    actFind = bar->addAction(QStringLiteral("Търси..."));
    actExtFind = bar->addAction(QStringLiteral("Разширено търсене на договор..."));
    actFilter = bar->addAction(QStringLiteral("Филтър..."));
    actTestRun->setIconText(QStringLiteral("Тестово"));
    actRealRun->setIconText(QStringLiteral("Реално"));
    actResult->setIconText(QStringLiteral("Справка"));
    lblCounting = contractwin::AddCountingCircle(bar, this);

    lblHeader = closewin::MakeTitleBand(title, this);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    lblPeriod = new QLabel(QStringLiteral("Приключване на ") + closewin::CloseMonthText(date), this);
    // The window title names the month only for a valid date; the period label is set either way.
    if (date.isValid())
        setWindowTitle(QStringLiteral("Приключване на договори за ") + closewin::CloseMonthText(date));
    contractwin::TDetailButtons buttons(this);
    btnSums = buttons.addSums(grid, QStringLiteral("Суми"));
    btnFinPlan = buttons.add(QStringLiteral("Финансов план за договор"));
    btnAccData = buttons.add(QStringLiteral("Счетоводни данни по договор"));
    btnTenant = buttons.add(QStringLiteral("Данни за наемателя"));
    btnObject = buttons.add(QStringLiteral("Данни за обекта"));
    lblFilter = new QLabel(this);
    status->addWidget(lblPeriod);
    status->addWidget(buttons.widget);
    status->addWidget(lblFilter, 1);

    contractwin::LayOutListWindow(this, menuBar, bar, lblHeader, grid, status);

    connect(actExit, &QAction::triggered, this, &QDialog::reject);
    // A run with no callback set does nothing.
    connect(actTestRun, &QAction::triggered, this, [this] {
        if (onTestRun)
            onTestRun(*this);
    });
    connect(actRealRun, &QAction::triggered, this, [this] {
        if (onRealRun)
            onRealRun(*this);
    });
    connect(actResult, &QAction::triggered, this, &TfrmRentMF::ResultReport);
    connect(actCloseReport, &QAction::triggered, this, [] { ShowRentCloseReport(); });
    contractwin::ConnectLetterCommands(this, menus.letters, grid, letterTemplate, rentmail::RentCloseFeed,
                                       [this] { rentmail::ShowRazpiskaF(rentmail::RowsOf(grid->rows())); });
    connect(actCheck, &QAction::triggered, this, &TfrmRentMF::CheckAllContracts);
    connect(actPrint, &QAction::triggered, this, &TfrmRentMF::PrintGrid);
    connect(actFind, &QAction::triggered, this, &TfrmRentMF::FindClick);
    connect(actExtFind, &QAction::triggered, this, &TfrmRentMF::ExtendedFindClick);
    connect(actFilter, &QAction::triggered, this, &TfrmRentMF::FilterClick);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Whether Ctrl is held is passed on as the adding flag of ToggleSortMark.
        SortByTitle(column, QApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    });
    connect(btnFinPlan, &QToolButton::clicked, this,
            [this] { Detail([](int id, int) { modules::ShowRentFinPlanInfo(id); }); });
    connect(btnAccData, &QToolButton::clicked, this,
            [this] { Detail([](int id, int) { contractwin::ShowContractAccounts(id); }); });
    connect(btnTenant, &QToolButton::clicked, this, [this] {
        Detail([this](int, int row) {
            contractwin::ShowTenantData(grid->rows().value(row, QStringLiteral("CUST_ID")).toInt(), true);
        });
    });
    connect(btnObject, &QToolButton::clicked, this, [this] {
        Detail([this](int id, int) {
            // Read through trGrid_, which Detail has started; a contract without an object shows
            // object -1.
            int obj = -1;
            fb::Query q(*trGrid_, QStringLiteral("Select Obj_id from Dogrent where id=:id;"));
            q.bind(QStringLiteral("id"), id);
            const fb::Value v = q.scalar();
            if (!v.isNull())
                obj = v.toInt();
            contractwin::ShowObjectData(obj, true);
        });
    });
}

TfrmRentMF::~TfrmRentMF() = default;

void TfrmRentMF::SetRealCloseAllowed(bool allowed) {
    realCloseAllowed_ = allowed;
    // The action follows the flag, so without permission the real run cannot be chosen.
    actRealRun->setEnabled(allowed);
}

void TfrmRentMF::setCounting(bool counting) {
    lblCounting->setPixmap(contractwin::CountingCircle(counting));
}

void TfrmRentMF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shows sent by the window system, and any show after the count has been made, start nothing.
    if (event->spontaneous() || counted_)
        return;
    // The count runs once the window is painted.
    QTimer::singleShot(0, this, [this] { ContractCount(); });
}

int TfrmRentMF::ContractCount() {
    // The count is made once and then cached. Kinds that fail to parse count as 0 and are not
    // tried again. Only valid, unblocked contracts of the chosen kinds are counted.
    if (counted_)
        return contractCount_;
    QList<int> codes;
    try {
        codes = ParseCloseKinds(kinds);
    } catch (const RuleError&) {
        counted_ = true;
        return contractCount_ = 0;
    }
    QStringList parts;
    for (int code : codes) parts << QString::number(code);  // whole numbers only reach the statement
    contractCount_ =
        CountRows(QStringLiteral("Select count(*) from ViewDogRent Where rIsValid=1 and risBlocked=0 "
                                 "and rCodeNaem in (%1)")
                      .arg(parts.join(QStringLiteral(", "))));
    counted_ = true;
    return contractCount_;
}

int TfrmRentMF::CountRows(const QString& sql) {
    // The timeout is set from countTimeoutMs on every call, and the circle shows counting while
    // the count runs.
    counter_.timeoutMs = countTimeoutMs;
    return int(counter_.count(sql, [this](bool counting) { setCounting(counting); }));
}

void TfrmRentMF::Reload() {
    // Whatever the grid's transaction has open is committed before each load, so the rows are read
    // afresh rather than inside the previous load's transaction.
    trGrid_->commitIfActive();
    rentclose::LoadGrid(*trGrid_, grid->rows(), filter_, orderLine_);
}

void TfrmRentMF::Detail(const std::function<void(int contractId, int row)>& show) {
    // The transaction is started before each detail because the object's detail reads through it.
    contractwin::ShowDetail(grid, [&](int id, int row) {
        trGrid_->ensureStarted();
        show(id, row);
    });
}

void TfrmRentMF::FilterClick() {
    rentclose::CloseFilter f;
    // The answer replaces the filter even on cancel. The order and the marks go back to their
    // defaults, so the sort indicator is hidden too. The status shows the filter's caption only
    // when the filter has a statement.
    askFilter(f);
    filter_ = f;
    orderLine_ = rentclose::DefaultOrderLine();
    marks_.clear();
    grid->horizontalHeader()->setSortIndicatorShown(false);
    lblFilter->setText(filter_.statement.isEmpty() ? QString() : filter_.caption);
    Reload();
    grid->setFocus();
}

void TfrmRentMF::FindClick() {
    contractwin::AskAndFindInRows(this, grid, askSearch);
}

void TfrmRentMF::ExtendedFindClick() {
    contractwin::FindPickedContract(grid, pickContract);
}

void TfrmRentMF::SortByTitle(int column, bool adding) {
    // Clicks outside the columns, or on titles that cannot be sorted, change nothing. Otherwise
    // the marks are toggled, the order text is rebuilt from them, and the rows are reloaded before
    // the indicator is shown.
    if (column < 0 || column >= int(grid->rows().columns().size()))
        return;
    const QString field = grid->rows().column(column).field;
    if (!isSortable(field))
        return;
    rentclose::ToggleSortMark(marks_, field, adding);
    orderLine_ = rentclose::OrderText(marks_);
    Reload();
    closewin::ShowSortMarks(grid, marks_);
}

void TfrmRentMF::PrintGrid() {
    closewin::PrintCloseGrid(grid, realRun, title, lblFilter->text());
}

void TfrmRentMF::ResultReport() {
    rentclose::PrintCloseResult(grid->rows(), title, lblFilter->text(), realRun);
}

void TfrmRentMF::CheckAllContracts() {
    // The contracts are read in a read-committed transaction that is committed before the long
    // check starts. The progress total counts valid contracts of the kinds whether blocked or not,
    // unlike ContractCount, and advances on each callback of the check. It lives in its own block,
    // so it is gone before the messages are shown.
    const std::vector<int> list = rentclose::ParseKinds(kinds);
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    const std::vector<int> contracts = rentclose::ContractsOfKinds(tr, list);
    tr.commitIfActive();
    QStringList messages;
    {
        TCloseProgress progress(CountRows(
            QStringLiteral("Select count(*) from ViewDogRent Where rIsValid=1 and rCodeNaem in (%1)")
                .arg(rentclose::KindsList(list))));
        messages = rentclose::CheckContractsAccounts(contracts, [&progress] { progress.step(); });
    }
    contractwin::ShowAccountsCheck(messages, true);
}

// ---------------------------------------------------------------- errors window

namespace {

class TfrmRentErrF : public QDialog {
  public:
    // Has its own transaction and order line, starting from the errors' default order. The shared
    // read transaction is committed before the first load. Ctrl-click adds to the marks, as in the
    // close window.
    explicit TfrmRentErrF(QWidget* parent = nullptr)
        : QDialog(parent), tr_(Datam->db), order_(rentclose::ErrorsDefaultOrderLine()) {
        setWindowTitle(
            QStringLiteral("Договори, които няма да бъдат осчетоводени при месечното приключване"));
        resize(1000, 550);
        grid = makeCloseGrid(this);
        QToolBar* bar = contractwin::MakeTextToolBar(this);
        QAction* exit = bar->addAction(QStringLiteral("Изход"));
        QAction* find = bar->addAction(QStringLiteral("Търси..."));
        QAction* ext = bar->addAction(QStringLiteral("Разширено търсене на договор..."));
        QAction* print = bar->addAction(QStringLiteral("Печат на таблицата"));
        auto* header = new QLabel(
            QStringLiteral(
                "Договори , които няма да бъдат осчетововдени при счетоводното приключване на месеца"),
            this);
        header->setAlignment(Qt::AlignCenter);
        header->setMargin(6);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bar);
        layout->addWidget(header);
        layout->addWidget(grid, 1);
        connect(exit, &QAction::triggered, this, &QDialog::reject);
        connect(find, &QAction::triggered, this,
                [this] { contractwin::AskAndFindInRows(this, grid, AskRentSearch); });
        connect(ext, &QAction::triggered, this,
                [this] { contractwin::FindPickedContract(grid, PickDogRent); });
        connect(print, &QAction::triggered, this, [this] {
            grid::PrintOptions o;
            o.header = InstitutionHeader;
            o.title = QStringLiteral(
                "Договори, по които няма да бъдат осчетоводени резултати от месечно приключване.");
            contractwin::PrintGridRows(grid, o);
        });
        connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
            const QString field = grid->rows().column(column).field;
            if (!isSortable(field))
                return;
            rentclose::ToggleSortMark(marks_, field,
                                      QApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
            order_ = rentclose::OrderText(marks_);
            load();
        });
        Datam->trRead.commitIfActive();
        load();
    }
    void load() {
        // Each load commits whatever the previous one left open.
        tr_.commitIfActive();
        rentclose::LoadErrors(tr_, grid->rows(), order_);
    }
    grid::GridView* grid;

  private:
    fb::Transaction tr_;
    std::vector<rentclose::SortMark> marks_;
    QString order_;
};

// The month of the financial year whose posted N documents the report lists.
class TfrmRentMsprF : public QDialog {
  public:
    explicit TfrmRentMsprF(QWidget* parent = nullptr) : QDialog(parent), tr_(Datam->db) {
        setWindowTitle(QStringLiteral("Счетоводна справка за месечно приключване на"));
        auto* caption =
            new QLabel(QStringLiteral("Избор на месец за осчетоводени месечни приключвания"), this);
        auto* form = new QFormLayout;
        cbMonth = new QComboBox(this);
        cbMonth->addItems(rentclose::MonthItems());
        // The month list is indexed by month number, as in CloseMonthText, so today's month is
        // preselected; the year is the working year and cannot be changed.
        cbMonth->setCurrentIndex(sys::today().month());
        auto* year = new QLabel(QString::number(WorkYear), this);
        form->addRow(QStringLiteral("Месец:"), cbMonth);
        form->addRow(QStringLiteral("Финансова година:"), year);
        auto* note = new QLabel(
            QStringLiteral("        За избраният от Вас месец за финансовата година ще се включат всички "
                           "осчетоводени през месеца приключвателни операции, а не операции според "
                           "приключен месец при месечно приключване."),
            this);
        note->setWordWrap(true);
        const OkExitRow ok = MakeOkExitRow(this);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(caption);
        layout->addLayout(form);
        layout->addWidget(note);
        layout->addLayout(ok.row);
        // OK prints the report for the chosen month index and the working year, through the
        // dialog's own transaction.
        connect(ok.btnOk, &QPushButton::clicked, this,
                [this] { rentclose::PrintCloseReport(tr_, cbMonth->currentIndex(), WorkYear); });
        resize(460, 0);
        FitHeightToWidth(this);
    }
    // The report's transaction is abandoned, not committed, when the dialog is destroyed.
    ~TfrmRentMsprF() override { tr_.abandon(); }
    QComboBox* cbMonth;

  private:
    fb::Transaction tr_;
};

}  // namespace

void ShowRentClose(const QString& kinds, const QString& caption, const QDate& date, bool realClose) {
    // The permission for a real close and both run callbacks are set before the window is shown
    // modally.
    TfrmRentMF f(kinds, caption, date);
    f.SetRealCloseAllowed(realClose);
    f.onTestRun = RentTestRunClick;
    f.onRealRun = RentRealRunClick;
    ui::execDialog(f);
}

void ShowRentCloseReport() {
    TfrmRentMsprF f;
    ui::execDialog(f);
}

void ShowRentCloseErrors() {
    TfrmRentErrF f;
    ui::execDialog(f);
}
