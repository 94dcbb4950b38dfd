/*
 * Shows the obliged persons' views: a period dialog, a per-person documents window with the ledger
 * operations of the current document, and two balance views, one for a single person and one for
 * the whole office. TTaxFreeViewF holds the shared pieces: a read-committed transaction, a heading
 * memo, the main grid with a switchable footer of column sums, and printing of that grid with
 * header and footer lines from taxfreeviews. Each Show routine builds its window, calls Load to
 * fill the heading and grid through ledger::LoadReportQuery, and then runs it modally. Closing
 * through done commits the transaction if it is still active.
 */
#include "obligations/frmtaxfreeviews.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/ledgerreports.h"
#include "obligations/taxfreeviews.h"
#include "platform/grid/gridview.h"
#include "platform/report/report.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/register/rentbase.h"

namespace {

const QString kMoney = QStringLiteral("##0.00");
const QString kMoneyLv = QStringLiteral("##0.00 лв.");
const QString kDay = QStringLiteral("dd.MM.yyyy");

// Builds a column whose footer totals the field once the footer is switched on with "Суми". The
// field name is read as Latin-1 and the title as UTF-8, so Cyrillic text belongs only in the
// title.
grid::GridColumn Sum(const char* field, const char* title, const QString& format) {
    grid::GridColumn c{QString::fromLatin1(field), QString::fromUtf8(title), format};
    c.footerSum = true;
    return c;
}

}  // namespace

// ---------------------------------------------------------------- the period

TfrmRDatesF::TfrmRDatesF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Избор на хронологичен период"));
    dFrom = DayEdit(this, "dFrom");
    // By default the period runs from the first day of the work year to today.
    dFrom->setDate(WorkYearFirstDay);
    dTo = DayEdit(this, "dTo");
    dTo->setDate(sys::today());
    auto* label = new QLabel(QStringLiteral("Покажи всички плащания на наемателя "), this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("От дата"), dFrom);
    form->addRow(QStringLiteral("До дата"), dTo);
    const OkExitRow ok = MakeOkExitRow(this);
    btnOk = ok.btnOk;
    btnCancel = ok.btnExit;
    btnCancel->setText(QStringLiteral("Отказ"));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(form);
    layout->addLayout(ok.row);
    InstallEnterAsTab(this);
    dFrom->setFocus();
}

QDate TfrmRDatesF::from() const {
    return dFrom->date();
}

QDate TfrmRDatesF::to() const {
    return dTo->date();
}

// Checks the period only on Accepted. When PeriodRefusal returns text, it is shown and the base
// done is skipped, so the dialog stays open for correction. Cancel and close pass through
// unchecked.
void TfrmRDatesF::done(int result) {
    if (result == QDialog::Accepted) {
        const QString refusal = taxfreeviews::PeriodRefusal(from(), to());
        if (!refusal.isEmpty()) {
            AppMessageBox(refusal);
            return;
        }
    }
    QDialog::done(result);
}

bool AskTaxFreePeriod(QDate& from, QDate& to) {
    TfrmRDatesF f(QApplication::activeWindow());
    // Any result other than Accepted, such as Escape or closing the window, counts as a refusal.
    if (ui::execDialog(f) != QDialog::Accepted) {
        from = to = QDate();
        return false;
    }
    from = f.from();
    to = f.to();
    return true;
}

// ---------------------------------------------------------------- the frame of the views

TTaxFreeViewF::TTaxFreeViewF(const QString& caption, const QString& printTitle, bool documents,
                             QWidget* parent)
    : QDialog(parent),
      tr_(Datam->db, fb::Isolation::ReadCommitted),
      printTitle_(printTitle),
      documents_(documents) {
    setWindowTitle(caption);
    memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("memo"));
    memo->setFocusPolicy(Qt::NoFocus);
    SetReadOnlyLook(memo);
    // The memo holds the heading, and Printout copies its plain text into the print header, so
    // whatever Load writes here is also printed.
    memo->setMaximumHeight(52);
    grid = new grid::GridView(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setDichromatic(HasDichromatic);
    btnSum = new QPushButton(QStringLiteral("Суми"), this);
    btnSum->setObjectName(QStringLiteral("btnSum"));
    // The button is checkable so its pressed state can mirror the footer. SumClick sets the check
    // from the grid's actual state.
    btnSum->setCheckable(true);
    btnSum->setAutoDefault(false);
    connect(btnSum, &QPushButton::clicked, this, [this] { SumClick(); });
}

std::unique_ptr<report::TableReport> TTaxFreeViewF::Printout() {
    // An empty grid goes to grid->print, which reports that there is nothing to print. No report
    // is built, so PrintClick opens no preview.
    if (grid->rows().rowCount() == 0) {
        grid->print();  // says that there is nothing to print
        return nullptr;
    }
    std::unique_ptr<report::TableReport> r = grid->printout({QString(), printTitle_, std::nullopt, true});
    // The header lines combine the print title and the memo's heading. documents_ is true only for
    // the documents window, and PrintHeaderLines decides what that flag changes.
    r->headerLines = taxfreeviews::PrintHeaderLines(printTitle_, memo->toPlainText(), documents_);
    // The footer carries today's date, not the period's end.
    r->footerLines = taxfreeviews::PrintFooterLines(sys::today());
    r->pageLayout.setMargins(QMarginsF(2, 2, 2, 2));
    return r;
}

void TTaxFreeViewF::PrintClick() {
    if (std::unique_ptr<report::TableReport> r = Printout())
        report::preview(*r, this);
}

void TTaxFreeViewF::SumClick() {
    // Toggles from the grid's own state, then forces the check to match. This keeps button and
    // footer in step even though the checkable button has already flipped itself on click.
    grid->setFooterVisible(!grid->footerVisible());
    btnSum->setChecked(grid->footerVisible());
}

void TTaxFreeViewF::done(int result) {
    // Runs on every way the dialog ends (accept, reject, Escape), so an open read is committed
    // before the dialog closes.
    tr_.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- the documents of a person

TfrmTaxFreePayF::TfrmTaxFreePayF(int custId, const QDate& from, const QDate& to, QWidget* parent)
    : TTaxFreeViewF(QStringLiteral("Счетоводни операции за задължено лице"), taxfreeviews::kDocumentsTitle,
                    true, parent),
      custId_(custId),
      from_(from),
      to_(to) {
    bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actExit = bar->addAction(QStringLiteral("Изход"));
    connect(actExit, &QAction::triggered, this, &QDialog::reject);
    btnActions = new QToolButton(bar);
    btnActions->setObjectName(QStringLiteral("btnActions"));
    btnActions->setText(QStringLiteral("Действия"));
    // InstantPopup opens the "Действия" menu on any press of the button; the button has no
    // separate default action.
    btnActions->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(btnActions);
    actCopy = menu->addAction(QStringLiteral("Копирай"));
    actSelect = menu->addAction(QStringLiteral("Селектирай"));
    actSaveAs = menu->addAction(QStringLiteral("Запази като ...."));
    actPrint = menu->addAction(QStringLiteral("Печат"));
    btnActions->setMenu(menu);
    bar->addWidget(btnActions);

    grid->setObjectName(QStringLiteral("gridDocuments"));
    grid->setColumns({
        {QStringLiteral("DATE_O"), QStringLiteral("Дата на Док.|1"), kDay},
        {QStringLiteral("INVOICE_NUM"), QStringLiteral("Док.N:|2")},
        Sum("AMAUNT_ITEMS", "Сума в лв|3", kMoney),
        Sum("AMAUNT_DDS", "Начислен ДДС|4", kMoney),
        Sum("AMAUNT_TOTAL", "Всичко  в лв|5", kMoney),
        {QStringLiteral("OSN"), QStringLiteral("Основание|6"), {}, 240},
        {QStringLiteral("EGN"), QStringLiteral("Дан.N:/Егн|7")},
        {QStringLiteral("CUSTNAME"), QStringLiteral("Платец|8"), {}, 200},
        {QStringLiteral("BULSTAT"), QStringLiteral("Булстат|9")},
    });
    // Rows are keyed by ORDER_ID, the same value DocumentChanged passes to OperationsQuery for the
    // current row.
    grid->rows().setKeyField(QStringLiteral("ORDER_ID"));
    grid->setMultiSelect(true);

    lblRef = new QLabel(this);
    lblRef->setObjectName(QStringLiteral("lblRef"));
    lblOsn = new QLabel(this);
    lblOsn->setObjectName(QStringLiteral("lblOsn"));
    // Both labels are selectable by mouse, so the reference and basis can be copied out.
    for (QLabel* l : {lblRef, lblOsn}) l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* info = new QGridLayout;
    SetPanelMargins(info);
    info->addWidget(new QLabel(QStringLiteral("Реф."), this), 0, 0);
    info->addWidget(lblRef, 0, 1);
    info->addWidget(new QLabel(QStringLiteral("Основание:"), this), 1, 0);
    info->addWidget(lblOsn, 1, 1);
    info->setColumnStretch(1, 1);

    gridOper = new grid::GridView(this);
    gridOper->setObjectName(QStringLiteral("gridOper"));
    gridOper->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridOper->setColumns({
        {QStringLiteral("RDTANS"), QStringLiteral("С-ка ДТ")},
        {QStringLiteral("RDTPART"), QStringLiteral("Партида ДТ")},
        {QStringLiteral("RKTANS"), QStringLiteral("С-ка КТ")},
        {QStringLiteral("RKTPART"), QStringLiteral("Партида КТ")},
        {QStringLiteral("RNVALUE"), QStringLiteral("Сума в лв"), kMoney},
        {QStringLiteral("ROSN"), QStringLiteral("Основание за операцията"), {}, 240},
        {QStringLiteral("RUSERNAME"), QStringLiteral("Осчетоводил операцията")},
    });

    auto* status = new QHBoxLayout;
    SetPanelMargins(status);
    status->addWidget(btnSum);
    status->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(memo);
    // The documents grid and the operations grid share the height in a 3:2 ratio.
    layout->addWidget(grid, 3);
    layout->addLayout(info);
    layout->addWidget(gridOper, 2);
    layout->addLayout(status);
    resize(1100, 600);

    // Copy, select, save and print-menu actions act on whichever grid in this window has focus,
    // through FocusedOrMain.
    connect(actCopy, &QAction::triggered, this, [this] { FocusedOrMain()->copySelection(); });
    connect(actSelect, &QAction::triggered, this, [this] { FocusedOrMain()->selectAllCells(); });
    connect(actSaveAs, &QAction::triggered, this,
            [this] { FocusedOrMain()->action(grid::SaveAs)->trigger(); });
    connect(actPrint, &QAction::triggered, this, [this] { PrintClick(); });
    // Every move of the current document row reloads the labels and the operations grid.
    connect(grid, &grid::GridView::currentRowChanged, this, [this] { DocumentChanged(); });
}

grid::GridView* TfrmTaxFreePayF::FocusedOrMain() const {
    grid::GridView* g = grid::GridView::focusedGrid();
    // focusedGrid may belong to another window. Only a grid inside this dialog is used; otherwise
    // the documents grid is the target.
    return g && g->window() == this ? g : grid;
}

void TfrmTaxFreePayF::Load() {
    memo->setPlainText(taxfreeviews::DocumentsHeading(CustLineText(custId_), from_, to_));
    // Ends any earlier work in tr_ before the query reuses the transaction.
    tr_.commitIfActive();
    ledger::LoadReportQuery(tr_, taxfreeviews::DocumentsQuery(custId_, from_, to_), grid->rows());
    // Makes the first document current when there is one, so its operations show at once.
    if (grid->rows().rowCount() > 0)
        grid->setCurrentRow(0);
    // Also called directly, so the labels and operations are refreshed when the grid stays empty
    // and no row change is signalled.
    DocumentChanged();
    grid->setFocus();
}

void TfrmTaxFreePayF::DocumentChanged() {
    const int row = grid->currentRow();
    const grid::RowModel& m = grid->rows();
    // With no current row both labels are cleared.
    lblRef->setText(row < 0 ? QString() : m.value(row, QStringLiteral("REF")).toString().trimmed());
    lblOsn->setText(row < 0 ? QString() : m.value(row, QStringLiteral("OSN")).toString().trimmed());
    // With no current row the order id is 0. The operations grid is then loaded from
    // OperationsQuery(0) rather than left holding the previous document's rows.
    const int orderId = row < 0 ? 0 : m.value(row, QStringLiteral("ORDER_ID")).toInt();
    ledger::LoadReportQuery(tr_, taxfreeviews::OperationsQuery(orderId), gridOper->rows());
}

// ---------------------------------------------------------------- the states

TfrmTaxFreeStateF::TfrmTaxFreeStateF(const QString& caption, const QString& printTitle, QWidget* parent)
    : TTaxFreeViewF(caption, printTitle, false, parent) {
    btnPrint = new QPushButton(QStringLiteral("Печат"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    // With autoDefault off, Enter inside the dialog does not fire Print or Exit.
    for (QPushButton* b : {btnPrint, btnExit}) b->setAutoDefault(false);
    auto* status = new QHBoxLayout;
    SetPanelMargins(status);
    status->addWidget(btnSum);
    status->addWidget(btnPrint);
    status->addStretch(1);
    status->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memo);
    layout->addWidget(grid, 1);
    layout->addLayout(status);
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintClick(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmTaxFreeByCustInfoF::TfrmTaxFreeByCustInfoF(int custId, QWidget* parent)
    : TfrmTaxFreeStateF(QStringLiteral("Състояние на финансови задължения за лице"),
                        taxfreeviews::kByPersonTitle, parent),
      custId_(custId) {
    grid->setColumns({{QStringLiteral("RVIDNAME"), QStringLiteral("Вид вземане "), {}, 240},
                      Sum("RR_DT", "Дължими", kMoneyLv),
                      Sum("RR_KT", "Платени", kMoneyLv),
                      Sum("RR_SD", "Остатък", kMoneyLv),
                      Sum("RL_DT", "Дължими лихви", kMoneyLv),
                      Sum("RL_KT", "Платени лихви", kMoneyLv),
                      Sum("RL_SD", "Остатък лихви", kMoneyLv)});
    // Balance rows are keyed by RID.
    grid->rows().setKeyField(QStringLiteral("RID"));
    resize(1000, 460);
}

void TfrmTaxFreeByCustInfoF::Load() {
    // The heading is just the person's line; there is no period here.
    memo->setPlainText(CustLineText(custId_));
    tr_.commitIfActive();
    // The query is narrowed to the institution's RRemoteLocationId as well as the person.
    ledger::LoadReportQuery(tr_, taxfreeviews::ByPersonQuery(custId_, InstitutionConfig.RRemoteLocationId),
                            grid->rows());
    // Commits straight after the query, so no transaction stays open while the user reads the
    // window.
    tr_.commitIfActive();
    if (grid->rows().rowCount() > 0)
        grid->setCurrentRow(0);
    grid->setFocus();
}

TfrmTaxFreeInfoF::TfrmTaxFreeInfoF(QWidget* parent)
    : TfrmTaxFreeStateF(QStringLiteral("Обща справка за финансови задължения"), taxfreeviews::kSummaryTitle,
                        parent) {
    grid->setColumns({{QStringLiteral("RCUSTNAME"), QStringLiteral("Лице"), {}, 220},
                      {QStringLiteral("RCUSTEGN"), QStringLiteral("Дан.N:/Егн:")},
                      {QStringLiteral("RVIDNAME"), QStringLiteral("Вид вземане "), {}, 200},
                      Sum("RR_DT", "Дължими", kMoneyLv),
                      Sum("RR_KT", "Платени", kMoneyLv),
                      Sum("RR_SD", "Остатък", kMoneyLv),
                      Sum("RL_DT", "Дължими лихви", kMoneyLv),
                      Sum("RL_KT", "Платени лихви", kMoneyLv),
                      Sum("RL_SD", "Остатък лихви", kMoneyLv),
                      Sum("RRL_SD", "Общ остатък", kMoneyLv)});
    grid->rows().setKeyField(QStringLiteral("RID"));
    resize(1300, 560);
}

void TfrmTaxFreeInfoF::Load() {
    // Same sequence as the per-person view. No heading is written to the memo, so the print header
    // gets empty memo text.
    tr_.commitIfActive();
    ledger::LoadReportQuery(tr_, taxfreeviews::SummaryQuery(InstitutionConfig.RRemoteLocationId),
                            grid->rows());
    tr_.commitIfActive();
    if (grid->rows().rowCount() > 0)
        grid->setCurrentRow(0);
    grid->setFocus();
}

// ---------------------------------------------------------------- the routines

void ShowTaxFreeOperations(int custId, const QDate& from, const QDate& to) {
    // Load runs before execDialog, so the window opens already filled and its first document's
    // operations are shown.
    TfrmTaxFreePayF f(custId, from, to, QApplication::activeWindow());
    f.Load();
    ui::execDialog(f);
}

void ShowTaxFreeByPerson(int custId) {
    TfrmTaxFreeByCustInfoF f(custId, QApplication::activeWindow());
    f.Load();
    ui::execDialog(f);
}

void ShowTaxFreeSummary() {
    TfrmTaxFreeInfoF f(QApplication::activeWindow());
    f.Load();
    ui::execDialog(f);
}
