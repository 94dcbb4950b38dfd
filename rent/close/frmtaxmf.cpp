/*
 * Dialogs and window for the monthly close of other financial relations: a filter dialog and a
 * search dialog that each give an empty result on cancel, and TfrmTaxMF, the grid window that runs
 * the test and the real close. The grid is read through its own transaction trGrid_ with filter_
 * and orderLine_; filtering, sorting and each run end in Reload, which also sets gridOpen_, and
 * the detail buttons, sorting and the result report do nothing until the grid has been loaded
 * once. The obligation count, the progress maximum, is made once, queued after the first
 * non-spontaneous show, and cached. The real run is driven through hooks that mark the lock,
 * disable the real action and feed PostingProgress.
 */
#include "rent/close/frmtaxmf.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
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
#include "foundation/data/datam.h"
#include "foundation/shell/modules.h"
#include "foundation/viewers/waitwindows.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"
#include "rent/close/closewindow.h"
#include "rent/close/frmrentmf.h"
#include "rent/close/frmrenttaxdlgf.h"
#include "rent/close/rentcloserun.h"
#include "rent/close/taxclose.h"
#include "rent/close/taxcloserealrun.h"
#include "rent/close/taxcloseview.h"
#include "rent/reports/contractwindow.h"
#include "rent/reports/rentletters.h"
#include "rent/reports/returnreceipts.h"

namespace {

// The bar over the rows of a real run's posting.
class PostingProgress {
  public:
    // Closing in the destructor removes the bar on any exit from RealRunClick, exceptions
    // included.
    ~PostingProgress() { close(); }
    void start(int rows) { progress_ = std::make_unique<TCloseProgress>(rows); }
    // Does nothing until start has created the bar, so a step hook called before progressStart is
    // ignored.
    void step() {
        if (progress_)
            progress_->step();
    }
    void close() { progress_.reset(); }

  private:
    std::unique_ptr<TCloseProgress> progress_;
};

}  // namespace

// ---------------------------------------------------------------- filter dialog

TfrmMTaxFilterF::TfrmMTaxFilterF(QWidget* parent) : TCloseFilterDlg(taxclose::FilterItems(), parent) {
    setObjectName(QStringLiteral("frmMTaxFilterF"));
    cbItem->setObjectName(QStringLiteral("cbItem"));
    edFrom->setObjectName(QStringLiteral("edFrom"));
    edTo->setObjectName(QStringLiteral("edTo"));
}

void AskTaxCloseFilter(rentclose::CloseFilter& filter) {
    TfrmMTaxFilterF dlg;
    if (ui::execDialog(dlg) != QDialog::Accepted) {
        // On cancel the filter is reset to a default CloseFilter, dropping whatever the caller
        // passed in.
        filter = rentclose::CloseFilter{};
        return;
    }
    filter =
        taxclose::BuildTaxCloseFilter(dlg.cbItem->currentIndex(), dlg.edFrom->value(), dlg.edTo->value());
}

// ---------------------------------------------------------------- search dialog

TFrmFinMTaxF::TFrmFinMTaxF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmFinMTaxF"));
    setWindowTitle(QStringLiteral("Търси договор в регистъра"));
    auto* group = new QGroupBox(QStringLiteral("Избор на критерии за търсене"), this);
    auto* groupLayout = new QVBoxLayout(group);
    lbCriteria = new QListWidget(group);
    lbCriteria->setObjectName(QStringLiteral("lbCriteria"));
    lbCriteria->addItems(taxclose::SearchItems());
    lbCriteria->setCurrentRow(0);
    // Caps the list at about three rows' height plus its frame and a small margin.
    lbCriteria->setMaximumHeight(lbCriteria->sizeHintForRow(0) * 3 + 2 * lbCriteria->frameWidth() + 4);
    groupLayout->addWidget(lbCriteria);
    edText = new QLineEdit(this);
    edText->setObjectName(QStringLiteral("edText"));
    btnFind = new QPushButton(QStringLiteral("Търси"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    // Enter in the box is the search itself; the button is not pressed by it a second time.
    btnFind->setAutoDefault(false);
    btnExit->setAutoDefault(false);
    // Disabled until the box has text; the textChanged connection below keeps it in step.
    btnFind->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnFind);
    buttons->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(edText);
    layout->addLayout(buttons);
    edText->setFocus();
    const auto find = [this] {
        if (edText->text().isEmpty())
            return;
        // With no current row currentRow gives -1, which falls back to criterion 0.
        criterion = std::max(lbCriteria->currentRow(), 0);
        text = edText->text();
        accept();
    };
    connect(edText, &QLineEdit::textChanged, this,
            [this](const QString& t) { btnFind->setEnabled(!t.isEmpty()); });
    connect(edText, &QLineEdit::returnPressed, this, find);
    connect(btnFind, &QPushButton::clicked, this, find);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void AskTaxCloseSearch(int& criterion, QString& text) {
    TFrmFinMTaxF f;
    if (ui::execDialog(f) == QDialog::Accepted) {
        criterion = f.criterion;
        text = f.text;
    } else {
        // Cancel gives criterion 0 and an empty text; FindClick then only returns the focus to the
        // grid when MakeSearch reports an empty search.
        criterion = 0;
        text.clear();
    }
}

// ---------------------------------------------------------------- close window

TfrmTaxMF::TfrmTaxMF(const QString& kinds_, const QString& title_, const QDate& date, QWidget* parent)
    : QDialog(parent),
      kinds(kinds_),
      title(title_),
      closeDate(date),
      trGrid_(std::make_unique<fb::Transaction>(Datam->db)),
      orderLine_(taxclose::DefaultOrderLine()) {
    setObjectName(QStringLiteral("frmTaxMF"));
    setWindowTitle(QStringLiteral("Месечно приключване на други финансови отношения"));
    resize(1000, 600);
    letterTemplate = QStringLiteral("Wmail.rtf");
    // Commits the shared transaction if active before the window opens its own grid transaction
    // work.
    Datam->Transaction.commitIfActive();

    auto* menuBar = new QMenuBar(this);
    const closewin::TCloseMenus menus = closewin::AddCloseMenus(menuBar);
    closewin::TakeCloseMenus(*this, menus);

    grid = new grid::GridView(this);
    grid->setColumns(closewin::CloseColumns(QStringLiteral("Док.N:")));
    contractwin::SetupContractGrid(grid, QStringLiteral("TAXID"));
    // Built-in title sorting is off; header clicks go to SortByTitle, which reloads from the
    // database with the composed order.
    grid->setSortableTitles(false);
    actPrint = contractwin::AddHelpMenu(menuBar, grid);

    QToolBar* bar = contractwin::MakeTextToolBar(this);
    bar->addAction(actExit);
    bar->addAction(actTestRun);
    bar->addAction(actRealRun);
    bar->addAction(actResult);
    actFind = bar->addAction(QStringLiteral("Търси..."));
    actFilter = bar->addAction(QStringLiteral("Филтър..."));
    actTestRun->setIconText(QStringLiteral("Тестово"));
    actTestRun->setToolTip(QStringLiteral("Тестово приключване на периода"));
    actRealRun->setIconText(QStringLiteral("Реално"));
    actRealRun->setToolTip(QStringLiteral("Реално приключване на периода"));
    actResult->setIconText(QStringLiteral("Справка"));
    lblCounting = contractwin::AddCountingCircle(bar, this);

    lblHeader = closewin::MakeTitleBand(title, this);
    lblHeader->setWordWrap(true);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    lblPeriod = new QLabel(QStringLiteral("Приключване на ") + closewin::CloseMonthText(date), this);
    if (date.isValid())
        setWindowTitle(QStringLiteral("Приключване на допълнителни финансови отношения за ") +
                       closewin::CloseMonthText(date));
    contractwin::TDetailButtons buttons(this);
    btnSums = buttons.addSums(grid, QStringLiteral("Суми"));
    btnFinPlan = buttons.add(QStringLiteral("Финансов план за договор"));
    btnTenant = buttons.add(QStringLiteral("Данни за наемателя"));
    lblFilter = new QLabel(this);
    status->addWidget(lblPeriod);
    status->addWidget(buttons.widget);
    status->addWidget(lblFilter, 1);

    contractwin::LayOutListWindow(this, menuBar, bar, lblHeader, grid, status);

    connect(actExit, &QAction::triggered, this, &QDialog::reject);
    connect(actTestRun, &QAction::triggered, this, &TfrmTaxMF::TestRunClick);
    connect(actRealRun, &QAction::triggered, this, &TfrmTaxMF::RealRunClick);
    connect(actResult, &QAction::triggered, this, &TfrmTaxMF::ResultReport);
    connect(actCloseReport, &QAction::triggered, this, [] { ShowRentCloseReport(); });
    contractwin::ConnectLetterCommands(this, menus.letters, grid, letterTemplate, rentmail::TaxCloseFeed,
                                       [this] { rentmail::ShowRazpiskaF(rentmail::RowsOf(grid->rows())); });
    connect(actCheck, &QAction::triggered, this, &TfrmTaxMF::CheckAllObligations);
    connect(actPrint, &QAction::triggered, this, &TfrmTaxMF::PrintGrid);
    connect(actFind, &QAction::triggered, this, &TfrmTaxMF::FindClick);
    connect(actFilter, &QAction::triggered, this, &TfrmTaxMF::FilterClick);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Whether Ctrl is held at the click is passed as the adding flag of SortByTitle.
        SortByTitle(column, QApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    });
    connect(btnFinPlan, &QToolButton::clicked, this, [this] {
        Detail([this](int row) {
            // A row whose DOG_ID is missing or not a number reads as 0 and opens nothing.
            const int id = grid->rows().value(row, QStringLiteral("DOG_ID")).toInt();
            if (id != 0)
                modules::ShowRentFinPlanInfo(id);
        });
    });
    connect(btnTenant, &QToolButton::clicked, this, [this] {
        Detail([this](int row) {
            contractwin::ShowTenantData(grid->rows().value(row, QStringLiteral("CUST_ID")).toInt(), true);
        });
    });
}

TfrmTaxMF::~TfrmTaxMF() {
    trGrid_->abandon();
}

void TfrmTaxMF::SetRealCloseAllowed(bool allowed) {
    realCloseAllowed_ = allowed;
}

void TfrmTaxMF::setCounting(bool counting) {
    lblCounting->setPixmap(contractwin::CountingCircle(counting));
}

void TfrmTaxMF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // System-sent show events and every show after the count skip it; singleShot(0) lets the
    // window appear before the count runs.
    if (event->spontaneous() || counted_)
        return;
    QTimer::singleShot(0, this, [this] { ObligationCount(); });
}

int TfrmTaxMF::ObligationCount() {
    if (counted_)
        return obligationCount_;
    // Set before counting, so a failed count is not tried again and later calls get the cached
    // value.
    counted_ = true;
    try {
        obligationCount_ = CountRows(TaxCloseCountStatement(ParseCloseKinds(kinds)));
    } catch (const RuleError&) {
        // A rule error leaves the count at 0, which then becomes the progress maximum of the runs.
        obligationCount_ = 0;
    }
    return obligationCount_;
}

int TfrmTaxMF::CountRows(const QString& sql) {
    // Copied on every call, so a change of countTimeoutMs takes effect on the next count; the
    // callback switches the counting circle.
    counter_.timeoutMs = countTimeoutMs;
    return int(counter_.count(sql, [this](bool counting) { setCounting(counting); }));
}

void TfrmTaxMF::Reload() {
    // Ending the previous read lets the grid see the current state, such as the result of the run
    // just made.
    trGrid_->commitIfActive();
    taxclose::LoadGrid(*trGrid_, grid->rows(), filter_, orderLine_);
    gridOpen_ = true;
}

void TfrmTaxMF::Detail(const std::function<void(int row)>& show) {
    const int row = grid->currentRow();
    // Nothing happens before the first load or without a current row; the current row is set back
    // after the detail call.
    if (!gridOpen_ || row < 0)
        return;
    show(row);
    grid->setCurrentRow(row);
}

void TfrmTaxMF::TestRunClick() {
    if (!ConfirmYesNo(QStringLiteral("Моля потвърдете тестовото ") + lblPeriod->text()))
        return;
    try {
        const QList<int> codes = ParseCloseKinds(kinds);
        // Uses the cached count, or counts now if the queued count has not run yet.
        TCloseProgress progress(ObligationCount());
        RunTaxTestClose(codes, closeDate, [&progress] { progress.step(); });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    } catch (const fb::Error& e) {
        // Rolled back whole and the lock released: the previous result stands.
        ShowError(e.message());
        Reload();
        return;
    }
    // Only a successful test run resets realRun; a failed one keeps the flag of the previous run.
    realRun = false;
    Reload();
}

void TfrmTaxMF::RealRunClick() {
    QList<int> codes;
    try {
        codes = ParseCloseKinds(kinds);
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    }
    // Declared before the hooks that capture it by reference, so it outlives the whole run.
    PostingProgress progress;
    // Becomes true only once the run has taken the lock; only then are realRun set and the grid
    // reloaded, so a run declined at confirmation leaves the window as it was.
    bool locked = false;
    TTaxRealCloseHooks hooks;
    hooks.confirmStart = [this] { return ConfirmDlg(taxclose::ConfirmRealStartText(lblPeriod->text())); };
    hooks.lockTaken = [&] {
        locked = true;
        // One real run per window; a test run stays possible.
        actRealRun->setEnabled(false);
    };
    hooks.progressStart = [&progress](int rows) { progress.start(rows); };
    hooks.step = [&progress] { progress.step(); };

    // The second callback closes the bar; the close after it is again harmless, since resetting an
    // empty pointer does nothing.
    const TRentRealCloseOutcome out =
        closewin::RunRealClose([&] { return RunTaxRealClose(codes, closeDate, realCloseAllowed_, hooks); },
                               [&progress] { progress.close(); });
    progress.close();
    if (locked) {
        realRun = true;
        Reload();
    }
    // The done message appears only for a completed run, with the count of obligations already
    // posted placed into %1.
    if (out.completed)
        closewin::ShowRealCloseDone(
            out.alreadyPosted,
            QStringLiteral("Задължения, осчетоводени при предишно прекъснато приключване: %1"));
}

void TfrmTaxMF::FilterClick() {
    rentclose::CloseFilter f;
    // A cancelled filter dialog yields an empty filter, so Cancel clears the filter in force.
    askFilter(f);
    filter_ = f;
    // A new filter also drops the sort marks and returns to the default order.
    orderLine_ = taxclose::DefaultOrderLine();
    marks_.clear();
    grid->horizontalHeader()->setSortIndicatorShown(false);
    lblFilter->setText(filter_.statement.isEmpty() ? QString() : filter_.caption);
    // Before any run the grid is not read; the filter waits for the next Reload.
    if (gridOpen_)
        Reload();
    grid->setFocus();
}

void TfrmTaxMF::FindClick() {
    int criterion = 0;
    QString text;
    askSearch(criterion, text);
    const rentclose::Search search = taxclose::MakeSearch(criterion, text);
    if (search.empty()) {
        grid->setFocus();
        return;
    }
    contractwin::FindInRows(this, grid, search);
}

void TfrmTaxMF::SortByTitle(int column, bool adding) {
    // Clicks before the first load, outside the columns, or on a field missing from SortableFields
    // are ignored.
    if (!gridOpen_ || column < 0 || column >= int(grid->rows().columns().size()))
        return;
    const QString field = grid->rows().column(column).field;
    const auto& fields = taxclose::SortableFields();
    if (std::find(fields.begin(), fields.end(), field) == fields.end())
        return;
    rentclose::ToggleSortMark(marks_, field, adding);
    orderLine_ = taxclose::OrderText(marks_);
    // When toggling removes the last mark, the empty order text falls back to the default order.
    if (orderLine_.isEmpty())
        orderLine_ = taxclose::DefaultOrderLine();
    Reload();
    closewin::ShowSortMarks(grid, marks_);
}

void TfrmTaxMF::PrintGrid() {
    closewin::PrintCloseGrid(grid, realRun, title, lblFilter->text());
}

void TfrmTaxMF::ResultReport() {
    if (!gridOpen_)
        return;  // no run has filled the result yet
    rentclose::PrintCloseResult(taxclose::ResultReport(), grid->rows(), title, lblFilter->text(), realRun);
}

void TfrmTaxMF::CheckAllObligations() {
    std::vector<taxclose::CheckedObligation> list;
    {
        // The list is read in its own read-committed transaction, committed before the account
        // check starts.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        list = taxclose::ObligationsOfKinds(tr, kinds);
        guard.commit();
    }
    QStringList messages;
    {
        // The bar lives only in this block, so it is closed before the messages are shown.
        TCloseProgress progress(int(list.size()));
        messages = taxclose::CheckObligationsAccounts(list, [&progress] { progress.step(); });
    }
    contractwin::ShowAccountsCheck(messages, true);
}

void ShowTaxClose(const QString& kinds, const QString& title, const QDate& date) {
    TfrmTaxMF f(kinds, title, date);
    // The real run is allowed according to the last choice made in AskTaxCloseKinds.
    f.SetRealCloseAllowed(TaxRealCloseAllowed());
    ui::execDialog(f);
}
