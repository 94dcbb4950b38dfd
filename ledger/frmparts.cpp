/*
 * Builds three modal windows for the partidas of one account: a register of the partidas with a
 * detail panel, a balances grid for the whole account or one partida, and a read-only list of
 * partida formats that can be written out as text. The register and the balances window each own a
 * read-committed, no-wait transaction. They fill their grid from it when opened and commit it, if
 * still active, in done when the dialog closes. In the register, the grid's current-row signal
 * drives RowChanged, which copies trimmed fields of the current row into read-only fields. New,
 * Edit and Delete reread the list only when their rules call returns true. The balances button
 * opens the second window for every partida or only the current one.
 */
#include "ledger/frmparts.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/grid/gridview.h"
#include "platform/report/report.h"
#include "platform/sys/system.h"
#include "platform/ui/uiservice.h"

namespace {

// Every detail field in these windows comes from here: a line edit given the read-only look and
// parented to the window, so Qt deletes it with the window.
QLineEdit* ShowField(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    SetReadOnlyLook(e);
    return e;
}

}  // namespace

// ---------------------------------------------------------------- partidas of an account

TfrmPartsF::TfrmPartsF(int codeAns, QWidget* parent)
    : QDialog(parent), trParts(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setWindowTitle(QStringLiteral("Партида "));
    resize(760, 520);
    // The rules object works on the shared Datam read and write transactions, not on this window's
    // trParts.
    TPartidaRules rules(Datam->Transaction, Datam->trWrite);
    // When ReadAccount yields no value, the window still opens on an account built from the code
    // alone, with empty texts and 0. So account_.code is always the requested code, and LoadList
    // and the balances window use that code.
    account_ = rules.ReadAccount(codeAns).value_or(TPartAccount{codeAns, QString(), QString(), 0});

    using C = RegisterCommand;
    const RegisterToolBar tools = MakeRegisterToolBar(this, {C::Exit, C::New, C::Edit, C::Delete});
    QToolBar* bar = tools.bar;
    actExit = tools.actExit;
    actNew = tools.actNew;
    actEdit = tools.actEdit;
    actDelete = tools.actDelete;
    // This register shows pictures in place of the captions (the captions stay as hints).
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QStyle* st = style();
    actExit->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
    actNew->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    actEdit->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    actDelete->setIcon(st->standardIcon(QStyle::SP_TrashIcon));
    // The button is in MenuButtonPopup mode, so a click on its face shows every partida (the same
    // as the first menu item), and its arrow offers the choice of all partidas or only the
    // selected one. The connects below wire both paths.
    btnBalances = new QToolButton(this);
    btnBalances->setIcon(st->standardIcon(QStyle::SP_FileDialogInfoView));
    btnBalances->setToolTip(QStringLiteral("Данни за обороти и салда"));
    btnBalances->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(btnBalances);
    actBalancesAll = menu->addAction(QStringLiteral("Счетоводни данни за всички партиди"));
    actBalancesOne = menu->addAction(QStringLiteral("Счетоводни данни само за избраната партида"));
    btnBalances->setMenu(menu);
    bar->addWidget(btnBalances);

    // The caption is set once from account_ and is not changed by Refresh.
    pnlTop = new QLabel(TPartidaRules::AccountCaption(account_), this);
    pnlTop->setFrameShape(QFrame::Panel);
    pnlTop->setFrameShadow(QFrame::Raised);
    pnlTop->setAlignment(Qt::AlignCenter);
    pnlTop->setMinimumHeight(28);

    DBGridEh1 = new grid::GridView(this);
    DBGridEh1->setColumns({{QStringLiteral("RONR"), QStringLiteral("N:|1"), {}, 40},
                           {QStringLiteral("RPAR"), QStringLiteral("Партида|2"), {}, 60},
                           {QStringLiteral("RCUSTNUM"), QStringLiteral("Клиент N:|3"), {}, 80},
                           {QStringLiteral("RNUM"), QStringLiteral("Подномер|4"), {}, 70},
                           {QStringLiteral("RNAME"), QStringLiteral("Наименование|5"), {}, 380}});
    // RID, the field given here, is also what DeleteClick and BalancesClick read as the id of the
    // current partida.
    SetupRegisterGrid(DBGridEh1, QStringLiteral("RID"));

    edSins = ShowField(this);
    edSubAns = ShowField(this);
    edPartName = ShowField(this);
    edCustName = ShowField(this);
    edCustEgn = ShowField(this);
    edCustBulstat = ShowField(this);
    edOnrName = ShowField(this);
    auto* details = new QGridLayout;
    SetPanelMargins(details);
    details->addWidget(new QLabel(QStringLiteral("С-ка"), this), 0, 0);
    details->addWidget(edSins, 0, 1);
    details->addWidget(new QLabel(QStringLiteral("Подсметка"), this), 0, 2);
    details->addWidget(edSubAns, 0, 3);
    details->addWidget(new QLabel(QStringLiteral("Партида"), this), 0, 4);
    details->addWidget(edPartName, 0, 5);
    details->addWidget(new QLabel(QStringLiteral("Клиент:"), this), 1, 0);
    // The customer name spans five columns, to the right edge of the six-column detail grid.
    details->addWidget(edCustName, 1, 1, 1, 5);
    details->addWidget(new QLabel(QStringLiteral("Егн/Дан.N:"), this), 2, 0);
    details->addWidget(edCustEgn, 2, 1);
    details->addWidget(new QLabel(QStringLiteral("Булстат:"), this), 2, 2);
    details->addWidget(edCustBulstat, 2, 3);
    details->addWidget(new QLabel(QStringLiteral("За:"), this), 2, 4);
    details->addWidget(edOnrName, 2, 5);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    stName = new QLabel(this);
    StatusBar1->addWidget(stName, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(bar);
    layout->addWidget(pnlTop);
    // Only the grid has a stretch factor, so extra height goes to the list and the detail panel
    // keeps its size.
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(details);
    layout->addWidget(StatusBar1);

    connect(actNew, &QAction::triggered, this, [this] { NewClick(); });
    connect(actEdit, &QAction::triggered, this, [this] { EditClick(); });
    connect(actDelete, &QAction::triggered, this, [this] { DeleteClick(); });
    connect(btnBalances, &QToolButton::clicked, this, [this] { BalancesClick(false); });
    connect(actBalancesAll, &QAction::triggered, this, [this] { BalancesClick(false); });
    connect(actBalancesOne, &QAction::triggered, this, [this] { BalancesClick(true); });
    connect(DBGridEh1, &grid::GridView::currentRowChanged, this, [this] { RowChanged(); });

    // This runs after every widget and connection exists, because RowChanged, which Refresh ends
    // with, writes to each detail field and the status label.
    Refresh();
}

TfrmPartsF::~TfrmPartsF() = default;

// Reloads the rows of account_.code into the grid through trParts. Row 0 is chosen only when
// nothing is current and rows exist, so an empty list keeps -1. RowChanged is called
// unconditionally, so the details match the grid even when no row-change signal comes.
void TfrmPartsF::Refresh() {
    TPartidaRules::LoadList(trParts, DBGridEh1->rows(), account_.code);
    if (DBGridEh1->currentRow() < 0 && DBGridEh1->rows().rowCount() > 0)
        DBGridEh1->setCurrentRow(0);
    RowChanged();
}

// Returns a null QVariant when no row is current. Callers therefore get an empty string from
// toString and 0 from toInt, and BalancesClick relies on that 0.
QVariant TfrmPartsF::currentField(const QString& field) const {
    const int row = DBGridEh1->currentRow();
    return row < 0 ? QVariant() : DBGridEh1->rows().value(row, field);
}

// Each value is trimmed. With no current row, every field and the status label are cleared to
// empty text.
void TfrmPartsF::RowChanged() {
    auto text = [this](const char* field) {
        return currentField(QString::fromLatin1(field)).toString().trimmed();
    };
    edSins->setText(text("RSINS"));
    edSubAns->setText(text("RSUBANS"));
    edPartName->setText(text("RPARTNAME"));
    edCustName->setText(text("RCUSTNAME"));
    edCustEgn->setText(text("RCUSTEGN"));
    edCustBulstat->setText(text("RCUSTBULSTAT"));
    edOnrName->setText(text("RONRNAME"));
    stName->setText(text("RNAME"));
}

void TfrmPartsF::NewClick() {
    // MayCreate gets only the account. The list is reread only when it returns true, so a refused
    // or cancelled creation leaves the grid and its current row as they were.
    if (TPartidaRules::MayCreate(account_))
        Refresh();
}

void TfrmPartsF::EditClick() {
    // Editing needs a current row, even though MayEdit is given only the account and not the row.
    if (DBGridEh1->currentRow() < 0)
        return;
    if (TPartidaRules::MayEdit(account_))
        Refresh();
}

void TfrmPartsF::DeleteClick() {
    if (DBGridEh1->currentRow() < 0)
        return;
    TPartidaRules rules(Datam->Transaction, Datam->trWrite);
    // The removal gets the same account and partida that the test was made for.
    if (rules.Remove(currentField(QStringLiteral("RCODEANS")).toInt(),
                     currentField(QStringLiteral("RID")).toInt(),
                     currentField(QStringLiteral("RNAME")).toString().trimmed()))
        Refresh();
}

void TfrmPartsF::BalancesClick(bool onlyCurrent) {
    // MayShowBalances decides from the number of listed partidas alone.
    if (!TPartidaRules::MayShowBalances(DBGridEh1->rows().rowCount()))
        return;
    // A partida id of 0 means the whole account in ShowPartidaBalances. So with onlyCurrent, a
    // missing row or an RID of 0 must stop at the next test; otherwise "only the selected partida"
    // would show all of them.
    const int partId = onlyCurrent ? currentField(QStringLiteral("RID")).toInt() : 0;
    if (onlyCurrent && partId == 0)
        return;
    ShowPartidaBalances(account_.code, partId);
}

void TfrmPartsF::done(int result) {
    // Exit, Escape and the close box all end in done, so the window's read transaction is
    // committed however the dialog is left.
    trParts.commitIfActive();
    QDialog::done(result);
}

void ShowAccountPartidas(int codeAns) {
    // The dialog lives on the stack and is run modally by ui::execDialog; it is destroyed when the
    // call returns.
    TfrmPartsF f(codeAns);
    ui::execDialog(f);
}

// ---------------------------------------------------------------- balances

TfrmProc_CF::TfrmProc_CF(int codeAns, int partId, QWidget* parent)
    : QDialog(parent), trProc(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    // Only partId decides the title; codeAns plays no part in it.
    setWindowTitle(PartidaBalancesQuery(partId).caption);
    resize(900, 480);

    DBGridEh1 = new grid::GridView(this);
    // Each money column shows two decimals and totals itself in the grid footer (footerSum).
    auto money = [](const char* field, const char* title) {
        grid::GridColumn c{QString::fromLatin1(field), QString::fromUtf8(title), QStringLiteral("##0.00"),
                           85};
        c.footerSum = true;
        return c;
    };
    DBGridEh1->setColumns({{QStringLiteral("RONR"), QStringLiteral("N:"), {}, 35},
                           {QStringLiteral("RANS"), QStringLiteral("Сметка"), {}, 80},
                           {QStringLiteral("RPAR"), QStringLiteral("Парт."), {}, 45},
                           {QStringLiteral("RCUSTNUM"), QStringLiteral("Клиент"), {}, 70},
                           {QStringLiteral("RNUM"), QStringLiteral("Под N:"), {}, 50},
                           money("RDEBIT", "Дн. ДТ"),
                           money("RKREDIT", "Дн. КТ"),
                           money("RSALDO", "Дн. Салдо"),
                           money("RNDEBIT", "Об. ДТ"),
                           money("RNKREDIT", "Об. КТ"),
                           money("RNSALDO", "Салдо")});
    DBGridEh1->rows().setKeyField(QStringLiteral("RID"));
    DBGridEh1->setDichromatic(HasDichromatic);

    using C = RegisterCommand;
    const RegisterToolBar tools = MakeRegisterToolBar(this, {C::Exit, C::Print});
    actExit = tools.actExit;
    actPrint = tools.actPrint;
    // The grid's own Sum action is renamed and put on the toolbar before Print, so the toolbar
    // button and the grid use one and the same action.
    actSum = DBGridEh1->action(grid::Sum);
    actSum->setText(QStringLiteral("Сборен ред"));
    tools.bar->insertAction(actPrint, actSum);

    edName = ShowField(this);
    edCustName = ShowField(this);
    edCustEgn = ShowField(this);
    edCustBulstat = ShowField(this);
    auto* details = new QGridLayout;
    SetPanelMargins(details);
    details->addWidget(new QLabel(QStringLiteral("Наименование:"), this), 0, 0);
    details->addWidget(edName, 0, 1, 1, 3);
    details->addWidget(new QLabel(QStringLiteral("Клиент"), this), 1, 0);
    details->addWidget(edCustName, 1, 1, 1, 3);
    details->addWidget(new QLabel(QStringLiteral("Егн/Дан.N: "), this), 2, 0);
    details->addWidget(edCustEgn, 2, 1);
    details->addWidget(new QLabel(QStringLiteral("Булстат"), this), 2, 2);
    details->addWidget(edCustBulstat, 2, 3);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools.bar);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(details);

    connect(actPrint, &QAction::triggered, this, [this] { PrintClick(); });
    connect(DBGridEh1, &grid::GridView::currentRowChanged, this, [this] { RowChanged(); });

    // The rows are read once, in the constructor. This window has no refresh, so it shows what
    // trProc saw when it opened. Row 0 becomes current only when rows exist; otherwise RowChanged
    // clears the fields.
    LoadPartidaBalances(trProc, DBGridEh1->rows(), codeAns, partId);
    if (DBGridEh1->rows().rowCount() > 0)
        DBGridEh1->setCurrentRow(0);
    RowChanged();
}

TfrmProc_CF::~TfrmProc_CF() = default;

void TfrmProc_CF::RowChanged() {
    const int row = DBGridEh1->currentRow();
    auto text = [&](const char* field) {
        return row < 0 ? QString()
                       : DBGridEh1->rows().value(row, QString::fromLatin1(field)).toString().trimmed();
    };
    edName->setText(text("RNAME"));
    edCustName->setText(text("RCUSTNAME"));
    edCustEgn->setText(text("RCUSTEGN"));
    edCustBulstat->setText(text("RCUSTBULSTAT"));
}

void TfrmProc_CF::PrintClick() {
    // The institution as the only title; the grid printout dates the page itself.
    if (DBGridEh1->rows().rowCount() == 0) {
        // With nothing listed, the grid's own print is used and no preview is built.
        DBGridEh1->print();
        return;
    }
    std::unique_ptr<report::TableReport> r =
        DBGridEh1->printout({InstitutionHeader, QString(), std::nullopt, true});
    // headerLines is assigned after printout returns, so exactly these two lines head the page,
    // whatever title lines printout made from its options.
    r->headerLines = QStringList{InstitutionHeader, QString()};
    report::preview(*r, this);
}

void TfrmProc_CF::done(int result) {
    trProc.commitIfActive();
    QDialog::done(result);
}

void ShowPartidaBalances(int codeAns, int partId) {
    TfrmProc_CF f(codeAns, partId);
    ui::execDialog(f);
}

// ---------------------------------------------------------------- formats

TfrmDescrPartF::TfrmDescrPartF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Формат на аналитични сметки"));
    resize(460, 380);
    lvFormats = new QTreeWidget(this);
    lvFormats->setColumnCount(2);
    lvFormats->setHeaderLabels({QStringLiteral("Партида"), QStringLiteral("Описание")});
    lvFormats->setRootIsDecorated(false);
    lvFormats->header()->setStretchLastSection(false);
    lvFormats->setColumnWidth(0, 135);
    lvFormats->setColumnWidth(1, 270);
    // The rows keep the order of PartidaFormats(). The selection handler below maps a row back to
    // its format by the same index, so the list must not be sorted or reordered.
    for (const TPartidaFormat& f : PartidaFormats())
        lvFormats->addTopLevelItem(new QTreeWidgetItem(QStringList{f.field, f.coding}));
    lblExplanation = new QLabel(this);
    lblExplanation->setWordWrap(true);
    lblExplanation->setFrameShape(QFrame::Panel);
    lblExplanation->setFrameShadow(QFrame::Sunken);
    lblExplanation->setMinimumHeight(80);
    lblExplanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    btnPrint = new QPushButton(QStringLiteral("Печат"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvFormats, 1);
    layout->addWidget(lblExplanation);
    layout->addLayout(buttons);

    connect(lvFormats, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // item is null when the selection is cleared. i is then -1 and the explanation is emptied.
        // PartidaFormats() is called again here, so the index must still fall within what it
        // returns.
        const int i = item ? lvFormats->indexOfTopLevelItem(item) : -1;
        lblExplanation->setText(i >= 0 ? PartidaFormats()[size_t(i)].explanation : QString());
    });
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintClick(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDescrPartF::PrintClick() {
    if (lvFormats->topLevelItemCount() == 0) {
        ShowWarning(QStringLiteral("Няма какво да Ви покажа за печат!"));
        return;
    }
    // The file goes into the process's current folder, not a folder tied to the data.
    const QString folder = QDir::currentPath();
    ListViewToText(lvFormats, QDir(folder).filePath(QStringLiteral("Report.txt")));
    // The file just written is looked up again by name without regard to case, and it is opened
    // only when a file is found.
    const QString written = sys::findFileNoCase(folder, QStringLiteral("Report.Txt"));
    if (!written.isEmpty())
        ui::openDocument(written);
}

void ShowPartidaFormats() {
    TfrmDescrPartF f;
    ui::execDialog(f);
}

// Column captions come from the header and widths from the current column widths. Each row takes
// its cells from its own column count, but never fewer than two. Missing cells are empty, since
// QTreeWidgetItem::text gives an empty string past the last column. The result is whatever
// WriteTextLines reports.
bool ListViewToText(QTreeWidget* list, const QString& fileName) {
    std::vector<TListColumn> columns;
    for (int c = 0; c < list->columnCount(); ++c)
        columns.push_back({list->headerItem()->text(c), list->columnWidth(c)});
    std::vector<QStringList> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        QStringList cells;
        for (int c = 0; c < std::max(2, item->columnCount()); ++c) cells << item->text(c);
        rows.push_back(cells);
    }
    return WriteTextLines(fileName, ListViewLines(columns, rows));
}
