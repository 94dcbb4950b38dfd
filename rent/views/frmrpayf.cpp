/*
 * Shows what the ledger holds for one rent contract through a chain of modal windows. A dialog
 * picks a period and a condition, then opens the contract's documents with their operations, its
 * internal operations, its payments or its monthly invoices. TContractViewF is the frame that the
 * three ledger views share: a snapshot transaction, a toolbar for copy, select, save and print, a
 * heading label and a main grid, which each subclass lays out together with its own grids. Each
 * ledger view's FormShow reads the contract and fills the partida texts before the queries that
 * use them, and its entry point runs the window only when FormShow succeeds. Detail grids are
 * reloaded from the current row of the main grid.
 */
#include "rent/views/frmrpayf.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/shell/modules.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/viewers/waitwindows.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/deed/dogrentsheet.h"

using namespace rentviews;

namespace {

// The day format used by the date edits, the date columns and the "%[Today]" text in prints.
const QString kDay = QStringLiteral("dd.MM.yyyy");

// Builds a date edit that shows the day format with a calendar popup. The name given becomes its
// object name.
QDateEdit* dateEdit(QWidget* parent, const char* name) {
    auto* e = new QDateEdit(parent);
    TakeDatesTypedWhole(e);
    e->setObjectName(QString::fromLatin1(name));
    e->setDisplayFormat(kDay);
    e->setCalendarPopup(true);
    return e;
}

// A blue, bold, word-wrapped label above a view's grid. It holds the heading built from the
// contract and the filter, and N5Click also prints its text.
QLabel* headingLabel(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("lblHeading"));
    l->setWordWrap(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    l->setPalette(pal);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setContentsMargins(kPanelMargin, 4, kPanelMargin, 4);
    return l;
}

}  // namespace

// ---------------------------------------------------------------- the dialog

TfrmRDatesRpayF::TfrmRDatesRpayF(int contractId, int custId, QWidget* parent)
    : QDialog(parent), contractId_(contractId), custId_(custId) {
    // Two tabs: "Основни" picks the documents of a period by condition, and "Допълнителни" opens
    // the payments of its own period. "Изход", below both tabs, is the only button that closes the
    // dialog.
    setWindowTitle(QStringLiteral("Избор на хронологичен период и условие"));
    tabs = new QTabWidget(this);

    auto* main = new QWidget(tabs);
    dFrom = dateEdit(main, "dFrom");
    dTo = dateEdit(main, "dTo");
    ComboBox1 = new QComboBox(main);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("Избран вид операции"), QStringLiteral("Всички операции")});
    // The three condition boxes act as one choice: ticking one unticks the others through
    // CheckOnly. The ticked one can still be unticked, which leaves none ticked.
    cbF = new QCheckBox(QStringLiteral("Платени суми по договора ( или друг документ)"), main);
    cbF->setObjectName(QStringLiteral("cbF"));
    cbN = new QCheckBox(QStringLiteral("Удържани суми по договора( или друг документ)"), main);
    cbN->setObjectName(QStringLiteral("cbN"));
    cbL = new QCheckBox(QStringLiteral("Начислени лихви за неплатени суми по договора( или друг документ)"),
                        main);
    cbL->setObjectName(QStringLiteral("cbL"));
    SpeedButton1 = new QPushButton(QStringLiteral("Неплатени месечни фактури след приключвания"), main);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    // Not an auto-default button, so pressing Enter in the dialog does not open the monthly
    // invoices.
    SpeedButton1->setAutoDefault(false);
    BitBtn1 = new QPushButton(QStringLiteral("Добре"), main);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    auto* mainForm = new QFormLayout;
    mainForm->addRow(QStringLiteral("От дата"), dFrom);
    mainForm->addRow(QStringLiteral("До дата"), dTo);
    mainForm->addRow(QStringLiteral("Условие"), ComboBox1);
    auto* mainLayout = new QVBoxLayout(main);
    mainLayout->addLayout(mainForm);
    mainLayout->addWidget(cbF);
    mainLayout->addWidget(cbN);
    mainLayout->addWidget(cbL);
    mainLayout->addStretch(1);
    auto* mainButtons = new QHBoxLayout;
    mainButtons->addWidget(SpeedButton1);
    mainButtons->addStretch(1);
    mainButtons->addWidget(BitBtn1);
    mainLayout->addLayout(mainButtons);
    tabs->addTab(main, QStringLiteral("Основни"));

    auto* extra = new QWidget(tabs);
    dFrom2 = dateEdit(extra, "dFrom2");
    dTo2 = dateEdit(extra, "dTo2");
    ComboBox2 = new QComboBox(extra);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItem(QStringLiteral("Платен чист наем"));
    BitBtn3 = new QPushButton(QStringLiteral("Добре"), extra);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    auto* extraForm = new QFormLayout;
    extraForm->addRow(QStringLiteral("От дата"), dFrom2);
    extraForm->addRow(QStringLiteral("До дата"), dTo2);
    extraForm->addRow(QStringLiteral("Условие"), ComboBox2);
    auto* extraLayout = new QVBoxLayout(extra);
    extraLayout->addLayout(extraForm);
    extraLayout->addStretch(1);
    auto* extraButtons = new QHBoxLayout;
    extraButtons->addStretch(1);
    extraButtons->addWidget(BitBtn3);
    extraLayout->addLayout(extraButtons);
    tabs->addTab(extra, QStringLiteral("Допълнителни"));

    BitBtn2 = new QPushButton(QStringLiteral("Изход"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    auto* exitRow = new QHBoxLayout;
    exitRow->addStretch(1);
    exitRow->addWidget(BitBtn2);
    layout->addLayout(exitRow);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Both combos call ComboBox1Change, which reads only ComboBox1.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    for (QCheckBox* box : {cbF, cbN, cbL})
        connect(box, &QCheckBox::clicked, this, [this, box] { CheckOnly(box); });
    FormShow();
}

void TfrmRDatesRpayF::FormShow() {
    // The period starts on the work year's first day, or on 1 January of this year when
    // WorkYearFirstDay is invalid, and ends today. For example, with no work year and today in
    // May, the period runs from 1 January to today.
    const QDate first = WorkYearFirstDay.isValid() ? WorkYearFirstDay : QDate(sys::today().year(), 1, 1);
    for (QDateEdit* e : {dFrom, dFrom2}) e->setDate(first);
    for (QDateEdit* e : {dTo, dTo2}) e->setDate(sys::today());
    ComboBox1->setCurrentIndex(0);
    ComboBox2->setCurrentIndex(0);
    cbF->setChecked(true);
    CheckOnly(cbF);
    // Called by hand, because the combo is already at index 0 after addItems, so
    // setCurrentIndex(0) emits no change.
    ComboBox1Change();
}

void TfrmRDatesRpayF::CheckOnly(QCheckBox* box) {
    // Unticking a box changes nothing, so all three can end up clear. BitBtn1Click turns that into
    // Condition::None.
    if (!box->isChecked())
        return;
    for (QCheckBox* other : {cbF, cbN, cbL})
        if (other != box)
            other->setChecked(false);
}

void TfrmRDatesRpayF::ComboBox1Change() {
    // The boxes show only for "Избран вид операции" (index 0). With "Всички операции" they are
    // hidden but keep their ticks, and selectedKinds is false.
    const bool selected = ComboBox1->currentIndex() == 0;
    for (QCheckBox* box : {cbF, cbN, cbL}) box->setVisible(selected);
}

void TfrmRDatesRpayF::BitBtn1Click() {
    OperationsChoice choice;
    choice.contractId = contractId_;
    choice.custId = custId_;
    choice.from = dFrom->date();
    choice.to = dTo->date();
    choice.selectedKinds = ComboBox1->currentIndex() == 0;
    // The boxes are tested in the order F, N, L, and at most one is ticked. None ticked gives
    // Condition::None, which BuildOperationsQuery refuses when a kind of operations is wanted.
    choice.condition = cbF->isChecked()   ? Condition::Paid
                       : cbN->isChecked() ? Condition::Withheld
                       : cbL->isChecked() ? Condition::Interest
                                          : Condition::None;
    // An end date before the start is refused here with a plain message box, before any query is
    // built.
    if (choice.to < choice.from) {
        AppMessageBox(kEndBeforeStartText);
        return;
    }
    ledger::ReportQuery query;
    try {
        // A refused choice throws RuleError, which is shown as a warning, and the dialog stays as
        // it was.
        query = BuildOperationsQuery(choice);
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    }
    // The operations window opens over this dialog, which stays open, so another period or
    // condition can be tried after it closes.
    modules::ShowRentOperations(contractId_, query.sql, query.params, query.caption, choice.from, choice.to);
}

void TfrmRDatesRpayF::BitBtn3Click() {
    // The payments period is passed on as it is, without checking which date comes first.
    modules::ShowRentPayments(contractId_, dFrom2->date(), dTo2->date());
}

void TfrmRDatesRpayF::SpeedButton1Click() {
    // The monthly invoices depend only on the contract, not on either tab's dates.
    modules::ShowInvProInfo(contractId_);
}

// ---------------------------------------------------------------- the frame of the views

TContractViewF::TContractViewF(const QString& caption, const QString& printTitle, QWidget* parent)
    : QDialog(parent), tr_(Datam->db, fb::Isolation::Snapshot), printTitle_(printTitle) {
    // The frame sets no layout; each subclass puts bar, lblHeading and grid into its own layout.
    // tr_ is a snapshot transaction shared by the view's reads until done commits it.
    setWindowTitle(caption);
    resize(1000, 600);
    bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolButton1 = bar->addAction(QStringLiteral("Изход"));
    connect(ToolButton1, &QAction::triggered, this, &QDialog::reject);
    btnActions = new QToolButton(bar);
    btnActions->setText(QStringLiteral("Действия"));
    btnActions->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(btnActions);
    N1 = menu->addAction(QStringLiteral("Копирай"));
    N2 = menu->addAction(QStringLiteral("Селектирай"));
    N3 = menu->addAction(QStringLiteral("Запази като ...."));
    N5 = menu->addAction(QStringLiteral("Печат"));
    btnActions->setMenu(menu);
    bar->addWidget(btnActions);
    ToolButton7 = bar->addAction(QStringLiteral("Сума"));
    ToolButton7->setCheckable(true);
    lblHeading = headingLabel(this);
    grid = new grid::GridView(this);
    grid->setObjectName(QStringLiteral("grid"));
    // Rows can be multi-selected for copying. The same four actions sit on the grid's context menu
    // and in the "Действия" menu.
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setMultiSelect(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    grid->addActions({N1, N2, N3, N5});
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    connect(N2, &QAction::triggered, this, [this] { N2Click(); });
    connect(N3, &QAction::triggered, this, [this] { N3Click(); });
    connect(N5, &QAction::triggered, this, [this] { N5Click(); });
    connect(ToolButton7, &QAction::triggered, this, [this] { ToolButton7Click(); });
}

grid::GridView* TContractViewF::focusedOrMain() const {
    // A grid in another window can hold the focus, so the focused grid is used only when its
    // window is this one; otherwise the main grid is used.
    grid::GridView* g = grid::GridView::focusedGrid();
    return g && g->window() == this ? g : grid;
}

void TContractViewF::N1Click() {
    focusedOrMain()->copySelection();
}

void TContractViewF::N2Click() {
    focusedOrMain()->selectAllCells();
}

void TContractViewF::N3Click() {
    focusedOrMain()->action(grid::SaveAs)->trigger();
}

void TContractViewF::N5Click() {
    // Prints only the main grid, even when a detail grid has the focus.
    if (grid->rows().rowCount() == 0) {
        grid->print();  // says that there is nothing to print
        return;
    }
    std::unique_ptr<report::TableReport> r =
        grid->printout({InstitutionHeader, printTitle_, std::nullopt, true});
    // The printout's header lines are replaced by two empty lines, the title, the contract and the
    // heading label's text.
    r->headerLines = PrintHeaderLines(printTitle_, contract_, lblHeading->text());
    // In this file only TfrmRPayF sets replaceToday_. Any "%[Today]" in those lines then becomes
    // today's date in dd.MM.yyyy form.
    if (replaceToday_) {
        const QString today = sys::today().toString(kDay);
        for (QString& line : r->headerLines) line.replace(QStringLiteral("%[Today]"), today);
    }
    report::preview(*r, this);
}

void TContractViewF::ToolButton7Click() {
    grid->setFooterVisible(!grid->footerVisible());
    // Keeps the button's checked state in step with the footer it toggles.
    ToolButton7->setChecked(grid->footerVisible());
}

bool TContractViewF::readContract(int contractId) {
    // Commits whatever the view read before, so ReadContract starts tr_ afresh and the snapshot
    // sees what is committed now.
    tr_.commitIfActive();
    std::optional<ContractHead> c = ReadContract(tr_, contractId);
    if (!c) {
        // On failure the caller's FormShow returns false, and the entry point does not show the
        // window.
        AppMessageBox(kContractLoadFailedText);
        return false;
    }
    contract_ = *c;
    return true;
}

void TContractViewF::done(int result) {
    // The snapshot is committed however the window closes, whether accepted or rejected.
    tr_.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- the documents and their operations

TfrmRPayF::TfrmRPayF(int contractId, const ledger::ReportQuery& query, const QDate& from, const QDate& to,
                     QWidget* parent)
    : TContractViewF(QStringLiteral("Счетоводни операции по договор за наем"),
                     QStringLiteral("Счетоводни операции за договора"), parent),
      contractId_(contractId),
      query_(query),
      from_(from),
      to_(to) {
    replaceToday_ = true;
    ToolButton5 = bar->addAction(QStringLiteral("Справка"));
    ToolButton9 = bar->addAction(QStringLiteral("Вътр. опр."));
    // N7 is added only to the "Действия" menu. When checked, it shows the ledger lines of the
    // current document below the documents.
    N7 = btnActions->menu()->addAction(QStringLiteral("Показвай счетоводни с-ки по документа"));
    N7->setCheckable(true);
    grid->setObjectName(QStringLiteral("gridDocuments"));
    grid->setDichromatic(HasDichromatic);
    const QColor navy(0, 0, 128);
    grid->setColumns({
        {QStringLiteral("DATE_O"), QStringLiteral("Дата на Док.|1"), kDay},
        {QStringLiteral("INVOICE_NUM"), QStringLiteral("Док.N:|2")},
        {QStringLiteral("AMAUNT_ITEMS"),
         QStringLiteral("Сума в лв|3"),
         QStringLiteral("##0.00"),
         0,
         {},
         navy,
         true},
        {QStringLiteral("AMAUNT_DDS"),
         QStringLiteral("Начислен ДДС|4"),
         QStringLiteral("##0.00"),
         0,
         {},
         navy,
         true},
        {QStringLiteral("AMAUNT_TOTAL"),
         QStringLiteral("Всичко  в лв|5"),
         QStringLiteral("##0.00"),
         0,
         {},
         navy,
         true},
        {QStringLiteral("OSN"), QStringLiteral("Основание|6"), {}, 240},
        {QStringLiteral("EGN"), QStringLiteral("Дан.N:/Егн|7")},
        {QStringLiteral("CUSTNAME"), QStringLiteral("Платец|8"), {}, 200},
        {QStringLiteral("BULSTAT"), QStringLiteral("Булстат|9")},
    });
    // ORDER_ID identifies a document row, and dsQryNDataChange reads it to load that document's
    // operations.
    grid->rows().setKeyField(QStringLiteral("ORDER_ID"));

    gridOper = new grid::GridView(this);
    gridOper->setObjectName(QStringLiteral("gridOper"));
    gridOper->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridOper->setColumns({
        {QStringLiteral("RDTANS"), QStringLiteral("С-ка ДТ")},
        {QStringLiteral("RDTPART"), QStringLiteral("Партида ДТ")},
        {QStringLiteral("RKTANS"), QStringLiteral("С-ка КТ")},
        {QStringLiteral("RKTPART"), QStringLiteral("Партида КТ")},
        {QStringLiteral("RNVALUE"), QStringLiteral("Сума в лв"), QStringLiteral("##0.00")},
        {QStringLiteral("ROSN"), QStringLiteral("Основание за операцията"), {}, 240},
        {QStringLiteral("RUSERNAME"), QStringLiteral("Осчетоводил операцията")},
        {QStringLiteral("RDATE_R"), QStringLiteral("Рег.дата"), kDay},
        {QStringLiteral("RDATE_D"), QStringLiteral("Дата на док."), kDay},
    });
    // Hidden until N7 is checked. While the grid is hidden and N7 is clear, no operations are read
    // on row changes.
    gridOper->setVisible(false);

    lblRef = new QLabel(this);
    lblRef->setObjectName(QStringLiteral("lblRef"));
    lblOsn = new QLabel(this);
    lblOsn->setObjectName(QStringLiteral("lblOsn"));
    auto* info = new QGridLayout;
    SetPanelMargins(info);
    info->addWidget(new QLabel(QStringLiteral("Реф."), this), 0, 0);
    info->addWidget(lblRef, 0, 1);
    info->addWidget(new QLabel(QStringLiteral("Основание:"), this), 1, 0);
    info->addWidget(lblOsn, 1, 1);
    info->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(lblHeading);
    layout->addWidget(grid, 3);
    layout->addLayout(info);
    // The documents and operations grids share the height in the ratio 3 to 2.
    layout->addWidget(gridOper, 2);

    connect(ToolButton5, &QAction::triggered, this, [this] { ToolButton5Click(); });
    connect(ToolButton9, &QAction::triggered, this, [this] { ToolButton9Click(); });
    connect(N7, &QAction::triggered, this, [this] { N7Click(); });
    // Every move of the current row refreshes the two labels and, when shown, the operations.
    connect(grid, &grid::GridView::currentRowChanged, this, [this] { dsQryNDataChange(); });
}

bool TfrmRPayF::FormShow() {
    if (!readContract(contractId_))
        return false;
    // Fills the global PartRl records with this contract's partidas, since they hold those of
    // whichever contract's view opened last.
    FillPartidaTexts(tr_, contract_);
    LoadDocuments(tr_, query_, grid->rows());
    lblHeading->setText(OperationsHeading(contract_, query_.caption));
    if (grid->rows().rowCount() > 0)
        grid->setCurrentRow(0);
    // Called directly, so the labels are set even when no row change is emitted, as with an empty
    // list.
    dsQryNDataChange();
    grid->setFocus();
    return true;
}

void TfrmRPayF::dsQryNDataChange() {
    const int row = grid->currentRow();
    const grid::RowModel& m = grid->rows();
    // With no current row (-1), both labels are left empty.
    lblRef->setText(row < 0 ? QString() : m.value(row, QStringLiteral("REF")).toString().trimmed());
    lblOsn->setText(row < 0 ? QString() : m.value(row, QStringLiteral("OSN")).toString().trimmed());
    if (!gridOper->isVisible() && !N7->isChecked())
        return;
    // With no current row, the operations query is built for order id 0.
    const int orderId = row < 0 ? 0 : m.value(row, QStringLiteral("ORDER_ID")).toInt();
    ledger::LoadReportQuery(tr_, DocumentOperationsQuery(orderId), gridOper->rows());
}

void TfrmRPayF::N7Click() {
    gridOper->setVisible(N7->isChecked());
    // Reloaded at once, because the grid was not kept in step while it was hidden.
    dsQryNDataChange();
}

void TfrmRPayF::ToolButton5Click() {
    // A missing template gives a warning before anything is read or prepared.
    if (!rtf::TemplateFiller::templateExists(kRentExTemplate)) {
        ShowWarning(kRentExMissingText);
        return;
    }
    QStringList sheet;
    DogRentSheetLines(contractId_, sheet);
    rtf::TemplateFiller f;
    PrepareRentEx(f, tr_, grid->rows(), lblHeading->text(), sheet, sys::now());
    // The handler set by PrepareRentEx is copied before it is replaced, so the new handler can
    // call it. Copying after the assignment would make the handler call itself.
    const auto scanRecord = f.onScanRecord;
    const QString documents = QStringLiteral("QryN");
    // Data set names are matched to QryN ignoring case.
    auto isDocuments = [documents](const QString& set) {
        return set.compare(documents, Qt::CaseInsensitive) == 0;
    };
    f.onScanStart = [isDocuments](const QString& set, int count) {
        // Only QryN drives the gauge, and only when the shared gauge window exists. QryO, read
        // again for each document, leaves the gauge alone.
        if (!isDocuments(set) || !FGauge)
            return;
        // A maximum of at least 1 keeps the range from being 0..0, which QProgressBar shows as a
        // busy bar. With 40 documents the bar runs from 0 to 40.
        FGauge->Bar->setMaximum(std::max(count, 1));
        FGauge->Bar->setValue(0);
        FGauge->Step = 1;
        FGauge->show();
    };
    f.onScanRecord = [scanRecord, isDocuments](const QString& set, int row) {
        if (isDocuments(set) && FGauge) {
            FGauge->StepIt();
            // User input is kept out while the bar repaints, so no clicks reach the window in the
            // middle of filling.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        // The earlier handler still runs for every data set, QryN and QryO alike, after the gauge
        // step.
        scanRecord(set, row);
    };
    f.onScanEnd = [isDocuments](const QString& set) {
        if (isDocuments(set) && FGauge)
            FGauge->hide();
    };
    f.fillAndOpen(kRentExTemplate, kRentExOutput);
}

void TfrmRPayF::ToolButton9Click() {
    // The internal operations open for the same contract and the same period that this window was
    // given.
    modules::ShowInternalOperations(contractId_, from_, to_);
}

// ---------------------------------------------------------------- internal operations

TfrmIpayF::TfrmIpayF(int contractId, const QDate& from, const QDate& to, QWidget* parent)
    : TContractViewF(QStringLiteral("Вътрешни операции по договор"),
                     QStringLiteral("Вътрешни операции за договора"), parent),
      contractId_(contractId),
      from_(from),
      to_(to) {
    grid->setColumns({
        {QStringLiteral("DATE_D"), QStringLiteral("Дата на опр."), kDay},
        {QStringLiteral("DTANS"), QStringLiteral("С-ка ДТ")},
        {QStringLiteral("DTPART"), QStringLiteral("Партида ДТ")},
        {QStringLiteral("KTANS"), QStringLiteral("С-ка КТ")},
        {QStringLiteral("KTPART"), QStringLiteral("Партида КТ")},
        {QStringLiteral("NVALUE"), QStringLiteral("Сума в лв"), QStringLiteral("##0.00"), 0, {}, {}, true},
        {QStringLiteral("OSN"), QStringLiteral("Основание за операцията"), {}, 240},
    });
    gridDoc = new grid::GridView(this);
    gridDoc->setObjectName(QStringLiteral("gridDoc"));
    gridDoc->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridDoc->setColumns({
        {QStringLiteral("INVOICE_NUM"), QStringLiteral("Док.N:")},
        {QStringLiteral("DATE_O"), QStringLiteral("От дата"), kDay},
        {QStringLiteral("REF"), QStringLiteral("Реф.")},
        {QStringLiteral("EGN"), QStringLiteral("Егн")},
        {QStringLiteral("DNOM"), QStringLiteral("Дан.номер")},
        {QStringLiteral("OSN"), QStringLiteral("Основание"), {}, 240},
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(lblHeading);
    layout->addWidget(grid, 3);
    // The operations are above and the document of the current one below, in the ratio 3 to 1.
    layout->addWidget(gridDoc, 1);
    connect(grid, &grid::GridView::currentRowChanged, this, [this] { dsQryODataChange(); });
}

bool TfrmIpayF::FormShow() {
    if (!readContract(contractId_))
        return false;
    // The partida texts are this contract's, whichever window opened this one.
    FillPartidaTexts(tr_, contract_);
    // RentPartidaTexts and InterestPartidaTexts read PartRl back, so this call must come after
    // FillPartidaTexts.
    ledger::LoadReportQuery(
        tr_, InternalOperationsQuery(from_, to_, RentPartidaTexts(), InterestPartidaTexts()), grid->rows());
    lblHeading->setText(InternalOperationsHeading(contract_, from_, to_));
    if (grid->rows().rowCount() > 0)
        grid->setCurrentRow(0);
    dsQryODataChange();
    grid->setFocus();
    return true;
}

void TfrmIpayF::dsQryODataChange() {
    const int row = grid->currentRow();
    // With no current row, order id 0 is used.
    const int orderId = row < 0 ? 0 : grid->rows().value(row, QStringLiteral("ORDER_ID")).toInt();
    // The document grid is reloaded on every row change; unlike TfrmRPayF's operations grid, it is
    // never hidden.
    ledger::LoadReportQuery(tr_, InternalDocumentQuery(orderId), gridDoc->rows());
}

// ---------------------------------------------------------------- payments

TfrmRentpayF::TfrmRentpayF(int contractId, const QDate& from, const QDate& to, QWidget* parent)
    : TContractViewF(QStringLiteral("Плащания "), QStringLiteral("Платени суми по наемно отношение"), parent),
      contractId_(contractId),
      from_(from),
      to_(to) {
    grid->setColumns({
        {QStringLiteral("DATE_O"), QStringLiteral("Дата на опр."), kDay},
        {QStringLiteral("INVOICE_NUM"), QStringLiteral("Док.N:")},
        {QStringLiteral("CUSTNAME"), QStringLiteral("Вносител"), {}, 200},
        {QStringLiteral("DNOM"), QStringLiteral("Дан.N:")},
        {QStringLiteral("BULSTAT"), QStringLiteral("Булстат")},
        {QStringLiteral("NVALUE"), QStringLiteral("Сума в лв"), QStringLiteral("##0.00"), 0, {}, {}, true},
        {QStringLiteral("OSN"), QStringLiteral("Основание за операцията"), {}, 240},
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(lblHeading);
    layout->addWidget(grid, 1);
}

bool TfrmRentpayF::FormShow() {
    if (!readContract(contractId_))
        return false;
    FillPartidaTexts(tr_, contract_);
    // Built from the partida texts that were just filled, with the rent partida credited and the
    // interest partida when the contract has one.
    const ledger::ReportQuery q = PaymentsQuery(from_, to_, RentPartidaTexts(), InterestPartidaTexts());
    // The statement and each of its values are saved to the file sys::programFile gives for
    // QryO.Txt before the rows are loaded.
    SaveTextLines(sys::programFile(kStatementFile), StatementRecord(q));
    ledger::LoadReportQuery(tr_, q, grid->rows());
    lblHeading->setText(PaymentsHeading(contract_, from_, to_));
    if (grid->rows().rowCount() > 0)
        grid->setCurrentRow(0);
    grid->setFocus();
    return true;
}

// ---------------------------------------------------------------- monthly invoices

TfrmInvProInfoF::TfrmInvProInfoF(int contractId, QWidget* parent)
    : QDialog(parent), contractId_(contractId), tr_(Datam->db, fb::Isolation::Snapshot) {
    // Keeps its own snapshot transaction, started in FormShow and committed in done.
    setWindowTitle(QStringLiteral("Месечно издадени фактури"));
    resize(820, 520);
    auto* frame = new QGroupBox(QStringLiteral("Данни за договор и наемател"), this);
    auto readOnly = [frame](const char* name) {
        auto* e = new QLineEdit(frame);
        e->setObjectName(QString::fromLatin1(name));
        SetReadOnlyLook(e);
        return e;
    };
    // The contract and tenant fields are read-only and are filled once, in FormShow.
    edNDog = readOnly("edNDog");
    edDateOk = readOnly("edDateOk");
    edCust = readOnly("edCust");
    edEgn = readOnly("edEgn");
    edBulstat = readOnly("edBulstat");
    auto* fg = new QGridLayout(frame);
    fg->addWidget(new QLabel(QStringLiteral("Дог.N:"), frame), 0, 0);
    fg->addWidget(edNDog, 0, 1);
    fg->addWidget(new QLabel(QStringLiteral("От дата"), frame), 0, 2);
    fg->addWidget(edDateOk, 0, 3);
    fg->addWidget(new QLabel(QStringLiteral("Наемател"), frame), 1, 0);
    fg->addWidget(edCust, 1, 1, 1, 3);
    fg->addWidget(new QLabel(QStringLiteral("Дан.N:"), frame), 2, 0);
    fg->addWidget(edEgn, 2, 1);
    fg->addWidget(new QLabel(QStringLiteral("Булстат"), frame), 2, 2);
    fg->addWidget(edBulstat, 2, 3);

    auto* cond = new QGroupBox(QStringLiteral("Условия за издадени месечни фактури по договора"), this);
    ComboBox1 = new QComboBox(cond);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The items follow InvoiceState in order: 0 Unpaid, 1 Paid, 2 Both.
    ComboBox1->addItems({QStringLiteral("Неплатени фактури"), QStringLiteral("Платени фактури"),
                         QStringLiteral("Неплатени и платени")});
    cb1 = new QCheckBox(QStringLiteral("Хронология на издаване"), cond);
    cb1->setObjectName(QStringLiteral("cb1"));
    d1 = dateEdit(cond, "d1");
    d2 = dateEdit(cond, "d2");
    // Both dates start at today, so ticking cb1 straight away lists only the invoices issued
    // today.
    d1->setDate(sys::today());
    d2->setDate(sys::today());
    auto* cg = new QGridLayout(cond);
    cg->addWidget(new QLabel(QStringLiteral("Условие"), cond), 0, 0);
    cg->addWidget(ComboBox1, 0, 1, 1, 3);
    cg->addWidget(cb1, 1, 0, 1, 4);
    cg->addWidget(new QLabel(QStringLiteral("Издадени от"), cond), 2, 0);
    cg->addWidget(d1, 2, 1);
    cg->addWidget(new QLabel(QStringLiteral("Издадени до"), cond), 2, 2);
    cg->addWidget(d2, 2, 3);
    cg->setColumnStretch(4, 1);

    grid = new grid::GridView(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid::GridColumn paid{QStringLiteral("ISPAID"), QStringLiteral("Платена")};
    // ISPAID 1 shows "ДА"; any other value shows "НЕ".
    paid.text = [](const QVariant& v) {
        return v.toInt() == 1 ? QStringLiteral("ДА") : QStringLiteral("НЕ");
    };
    grid->setColumns({
        paid,
        {QStringLiteral("INVNUM"), QStringLiteral("Фактура N:")},
        {QStringLiteral("INVDATE"), QStringLiteral("Издадена на"), kDay},
        {QStringLiteral("OSN"), QStringLiteral("Основание"), {}, 260},
        {QStringLiteral("AMAUNT_ITEMS"), QStringLiteral("Сума за плащане"), QStringLiteral("#,##0.00")},
    });
    SpeedButton1 = new QPushButton(QStringLiteral("Изход"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(cond);
    layout->addWidget(grid, 1);
    auto* exitRow = new QHBoxLayout;
    exitRow->addStretch(1);
    exitRow->addWidget(SpeedButton1);
    layout->addLayout(exitRow);

    connect(SpeedButton1, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the dates are set, so the constructor triggers no Reload before FormShow
    // starts tr_. After that, any change of condition, box or date reads the list again.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { Reload(); });
    connect(cb1, &QCheckBox::toggled, this, [this] { Reload(); });
    connect(d1, &QDateEdit::dateChanged, this, [this] { Reload(); });
    connect(d2, &QDateEdit::dateChanged, this, [this] { Reload(); });
}

void TfrmInvProInfoF::FormShow() {
    // Committed and then started, so that a second FormShow begins a fresh snapshot.
    tr_.commitIfActive();
    tr_.start();
    {
        fb::Query q(tr_, QStringLiteral("Select * from VIEWDOGRENTacc(:Id)"));
        q.bind(QStringLiteral("Id"), contractId_).exec();
        // With no row, the contract number and date stay empty.
        if (q.next()) {
            edNDog->setText(q.value(QStringLiteral("RN_DOG")).toString().trimmed());
            edDateOk->setText(q.value(QStringLiteral("RDATE_OK")).toDate().toString(kDay));
        }
    }
    {
        fb::Query q(tr_, QStringLiteral("Select * from VIEWDOGRENT_BY_ID(:id)"));
        q.bind(QStringLiteral("id"), contractId_).exec();
        // With no row, the tenant's name, tax number and Bulstat stay empty.
        if (q.next()) {
            edCust->setText(q.value(QStringLiteral("RCUSTNAME")).toString().trimmed());
            edEgn->setText(q.value(QStringLiteral("RCUSTEGN")).toString().trimmed());
            edBulstat->setText(q.value(QStringLiteral("RCUSTBULSTAT")).toString().trimmed());
        }
    }
    Reload();
}

void TfrmInvProInfoF::Reload() {
    const bool byDate = cb1->isChecked();
    // Disabled dates take the button face's colour.
    d1->setEnabled(byDate);
    d2->setEnabled(byDate);
    std::optional<std::pair<QDate, QDate>> issued;
    // The issue period is passed only when cb1 is ticked; otherwise invoices of any issue date are
    // listed.
    if (byDate)
        issued = std::make_pair(d1->date(), d2->date());
    // The index is clamped to 0..2, so -1 (nothing chosen) becomes Unpaid.
    const auto state = static_cast<InvoiceState>(std::clamp(ComboBox1->currentIndex(), 0, 2));
    ledger::LoadReportQuery(tr_, InvProQuery(contractId_, state, issued), grid->rows());
    if (grid->rows().rowCount() > 0)
        grid->setCurrentRow(0);
}

void TfrmInvProInfoF::done(int result) {
    // Commits the snapshot however the window closes.
    tr_.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- entry points

void AskRentOperationsPeriod(int contractId, int custId) {
    TfrmRDatesRpayF f(contractId, custId);
    // This dialog stays open while the views it opens come and go; only "Изход" or closing the
    // window ends it.
    ui::execDialog(f);
}

void ShowRentOperations(int contractId, const ledger::ReportQuery& query, const QDate& from,
                        const QDate& to) {
    TfrmRPayF f(contractId, query, from, to);
    // Shown only when the contract was read; otherwise the failure message has already been shown.
    if (f.FormShow())
        ui::execDialog(f);
}

void ShowInternalOperations(int contractId, const QDate& from, const QDate& to) {
    TfrmIpayF f(contractId, from, to);
    // Shown only when the contract was read, with the contract's own partida texts filled in
    // FormShow.
    if (f.FormShow())
        ui::execDialog(f);
}

void ShowRentPayments(int contractId, const QDate& from, const QDate& to) {
    TfrmRentpayF f(contractId, from, to);
    // Shown only when the contract was read; FormShow also writes the statement file before
    // loading.
    if (f.FormShow())
        ui::execDialog(f);
}

void ShowInvProInfo(int contractId) {
    TfrmInvProInfoF f(contractId);
    // This window always opens, with empty contract fields when its queries return no row.
    f.FormShow();
    ui::execDialog(f);
}
