/*
 * Two modal dialogs over the persons register. The correction dialog puts candidates from the
 * global mtCust into its upper grid, so mtCust must be filled before ShowMergePersons is called. A
 * double click moves one candidate into the lower grid as the person that stays. The merge button
 * then gives that person and every id still in the upper grid to TPersonMerge, on the dialog's own
 * write transaction. The operations dialog runs a statement supplied by the caller into its
 * document grid and, while its checkbox is on, loads the current document's lines into a second
 * grid.
 */
#include "persons/frmfixcustf.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "persons/personwindows.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"

// Input shared with the correction dialog: its constructor reads fields and rows from here into
// the upper grid, so whatever fills it must finish before the dialog is built.
TFoundPersons mtCust;

namespace {

const QString kCustId = QStringLiteral("CUST_ID");

// The column set both grids of the correction dialog use; each entry gives the field, the title,
// an empty format and the width.
std::vector<grid::GridColumn> personColumns() {
    return {{QStringLiteral("NAME"), QStringLiteral("Лице"), {}, 280},
            {QStringLiteral("EGN"), QStringLiteral("Егн/Дан.N:"), {}, 100},
            {QStringLiteral("BULSTAT"), QStringLiteral("Булстат"), {}, 110},
            {QStringLiteral("ADDR"), QStringLiteral("Адрес"), {}, 220}};
}

// Removes one row by copying all rows, erasing one and setting them back with the same fields. A
// row outside 0..count-1 leaves the model as it was.
void removeRow(grid::RowModel& m, int row) {
    std::vector<QVariantList> rows = m.rows();
    if (row < 0 || row >= int(rows.size()))
        return;
    rows.erase(rows.begin() + row);
    m.setRows(m.fields(), std::move(rows));
}

}  // namespace

// Runs the correction dialog modally; its result is not passed back to the caller.
void ShowMergePersons() {
    TfrmFixCustF f;
    ui::execDialog(f);
}

// The dialog runs statement with params while it is being built, so its grid is filled before it
// is shown.
void ShowPayerOperations(const QString& statement, const QString& heading, const TStatementParams& params) {
    TfrmCustOperationF f(statement, heading, params);
    ui::execDialog(f);
}

// ---------------------------------------------------------------- correction

TfrmFixCustF::TfrmFixCustF(QWidget* parent)
    : QDialog(parent),
      trRead_(Datam->db, fb::Isolation::ReadCommittedNoWait),
      trWrite_(Datam->db, fb::Isolation::ReadCommitted) {
    setWindowTitle(QStringLiteral("Корекция на данни за лице"));
    resize(820, 560);
    gridUpper = new grid::GridView(this);
    gridUpper->setObjectName(QStringLiteral("gridUpper"));
    gridUpper->setColumns(personColumns());
    // Rows are keyed on CUST_ID; MarkKept, the context actions and MergeClick all read each
    // candidate's id from that field.
    gridUpper->rows().setKeyField(kCustId);
    gridUpper->setMultiSelect(false);
    gridUpper->rows().setRows(mtCust.fields, mtCust.rows);
    gridLower = new grid::GridView(this);
    gridLower->setObjectName(QStringLiteral("gridLower"));
    gridLower->setColumns(personColumns());
    gridLower->setMultiSelect(false);

    actDropCandidate = new QAction(QStringLiteral("Премахни запис от селектираните за изтриване"), this);
    actAccounts = new QAction(QStringLiteral("Информация за участие на лице в регистри"), this);
    actOperations = new QAction(QStringLiteral("Информация за счетоводни операции за лицето"), this);
    // Empties the grid's own popup commands, so the Qt actions context menu below lists only the
    // three actions added here.
    gridUpper->setPopupCommands({});
    gridUpper->addActions({actDropCandidate, actAccounts, actOperations});
    gridUpper->setContextMenuPolicy(Qt::ActionsContextMenu);
    actDropKept =
        new QAction(QStringLiteral("Изтриване на маркиран за оставане в регистъра запис за лице"), this);
    gridLower->setPopupCommands({});
    gridLower->addAction(actDropKept);
    gridLower->setContextMenuPolicy(Qt::ActionsContextMenu);

    btnMerge = new QPushButton(QStringLiteral("Премахни дублираните варианти на избраното лице"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnMerge);
    buttons->addStretch();
    buttons->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gridUpper, 3);
    layout->addWidget(gridLower, 1);
    layout->addLayout(buttons);

    // Row activation (double click) on a candidate is the one way a person gets marked as the one
    // that stays.
    connect(gridUpper, &grid::GridView::rowActivated, this, [this](int row) { MarkKept(row); });
    connect(actDropCandidate, &QAction::triggered, this, [this] { DropCandidate(); });
    connect(actAccounts, &QAction::triggered, this, [this] {
        // The accounts and operations views act on the current upper row and do nothing when no
        // row is current.
        const int row = gridUpper->currentRow();
        if (row >= 0)
            ShowPersonAccounts(gridUpper->rows().value(row, kCustId).toInt());
    });
    connect(actOperations, &QAction::triggered, this, [this] {
        const int row = gridUpper->currentRow();
        if (row < 0)
            return;
        const grid::RowModel& m = gridUpper->rows();
        // Lists the Norders rows whose Cust_Id is the candidate's id; the heading carries the
        // candidate's NAME.
        ShowPayerOperations(QStringLiteral("Select * from Norders where Cust_Id=:id"),
                            QStringLiteral("Счетоводни операции Вносител: ") +
                                m.value(row, QStringLiteral("NAME")).toString(),
                            {{QStringLiteral("id"), m.value(row, kCustId).toInt()}});
    });
    connect(actDropKept, &QAction::triggered, this, [this] { DropKept(); });
    connect(btnMerge, &QPushButton::clicked, this, [this] { MergeClick(); });
    // Exit rejects, and reject still goes through done(), so both transactions are closed there.
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmFixCustF::~TfrmFixCustF() = default;

// Re-reads the candidate's Customers row into the lower grid and removes it from the upper grid,
// so the upper grid ends up holding only the ids the merge deletes. With one candidate there is
// nothing to merge, so it warns and changes nothing.
void TfrmFixCustF::MarkKept(int row) {
    if (row < 0)
        return;
    grid::RowModel& upper = gridUpper->rows();
    if (upper.rowCount() == 1) {
        ShowWarning(QStringLiteral(
            "Когато записът е само един този модул не е предназначен за употребата за която сте "
            "влезли тук!"));
        return;
    }
    if (!ConfirmDlg(QStringLiteral("Потвърдете маркирането на този запис, като оставащ непроменен в "
                                   "регистъра, а всички останали от тази "
                                   "таблица ще бъдат изтрити! Последствията са необратими така,че е добре да "
                                   "имате предварително изготвен "
                                   "архив!")))
        return;
    // Commits any open read and starts again, so the Customers lookup runs in a fresh
    // read-committed transaction that sees recent commits.
    trRead_.commitIfActive();
    trRead_.start();
    fb::Query q(trRead_, QStringLiteral("Select * from Customers where cust_id=:cust_id"));
    q.bind(QStringLiteral("cust_id"), upper.value(row, kCustId).toInt());
    q.exec();
    gridLower->rows().load(q);
    // Lets MergeClick tell a dialog where no person was ever kept (it then does nothing) from one
    // where the kept row was later dropped (it warns).
    lowerEverFilled_ = true;
    // Taking the row out of the upper grid keeps the kept person out of the ids MergeClick sends
    // for deletion.
    removeRow(upper, row);
}

// After confirmation, takes the current candidate out of the upper grid, so the merge neither
// keeps nor deletes it; only the grid model changes here.
void TfrmFixCustF::DropCandidate() {
    const int row = gridUpper->currentRow();
    if (row < 0)
        return;
    if (!ConfirmDlg(QStringLiteral("Потвърдете премахването на записа")))
        return;
    removeRow(gridUpper->rows(), row);
}

// Drops the current kept row after confirmation; it does not go back to the upper grid, so it
// takes no part in the merge.
void TfrmFixCustF::DropKept() {
    const int row = gridLower->currentRow();
    if (row < 0)
        return;
    if (!ConfirmDlg(QStringLiteral("Потвърдете премахването на записа")))
        return;
    removeRow(gridLower->rows(), row);
}

// Requires exactly one kept row and asks for confirmation with the number of candidates to delete,
// then merges. Example: one kept row and three upper rows send three ids; the dialog closes only
// when MergePersons returns 3, and otherwise stays open with both grids unchanged.
void TfrmFixCustF::MergeClick() {
    if (!lowerEverFilled_)
        return;
    const grid::RowModel& lower = gridLower->rows();
    if (lower.rowCount() == 0) {
        ShowWarning(QStringLiteral("Не сте избрали лице, което да остане в клиентския регистър!") +
                    QStringLiteral("\r\n") +
                    QStringLiteral(
                        "За да извършите това действие е необходимо да кликнете два пъти с мишката върху "
                        "запис от горната таблица, които запис ще остане в регистъра, а всички останали от "
                        "горната таблица ще бъдат изтрити!"));
        return;
    }
    if (lower.rowCount() > 1) {
        ShowWarning(
            QStringLiteral("Избрали сте повече от едно лице, които да останат в клиентския регистър!") +
            QStringLiteral("\r\n") +
            QStringLiteral("Можете да премахнете лице от тази таблица с десен клик на мишката върху желания "
                           "запис!"));
        return;
    }
    const grid::RowModel& upper = gridUpper->rows();
    if (!ConfirmDlg(QStringLiteral(
                        "Внимание! Добре е предварително да сте направили сигурен архив на базата данни! "
                        "След Вашето потвърждаване на тази форма лицата останали в горната част на формата "
                        "ще бъдат безвъзвратно изтрити!") +
                    QStringLiteral("\r\n") +
                    QStringLiteral(
                        "Само при наличие на сигурен архив можете да възстановите първоначалното състояние "
                        "преди изтриването!") +
                    QStringLiteral("\r\n\r\n") + QStringLiteral("Моля потвърдете изтриването на ") +
                    QString::number(upper.rowCount()) + QStringLiteral(" лица?")))
        return;
    TKeptPerson kept;
    // The kept person's id and trimmed identity fields come from the single lower row.
    kept.id = lower.value(0, kCustId).toInt();
    kept.egn = lower.value(0, QStringLiteral("EGN")).toString().trimmed();
    kept.bulstat = lower.value(0, QStringLiteral("BULSTAT")).toString().trimmed();
    kept.name = lower.value(0, QStringLiteral("NAME")).toString().trimmed();
    std::vector<int> removed;
    // Every row still in the upper grid is collected for deletion, not just the current one.
    for (int r = 0; r < upper.rowCount(); ++r) removed.push_back(upper.value(r, kCustId).toInt());
    TPersonMerge merge(trWrite_);
    if (merge.MergePersons(kept, removed) == int(removed.size()))
        accept();
}

// accept(), reject() and closing the window all reach this, so every exit commits the read
// transaction and abandons the write transaction.
void TfrmFixCustF::done(int result) {
    trRead_.commitIfActive();
    trWrite_.abandon();
    QDialog::done(result);
}

// ---------------------------------------------------------------- payer's documents

TfrmCustOperationF::TfrmCustOperationF(const QString& statement, const QString& heading,
                                       const TStatementParams& params, QWidget* parent)
    : QDialog(parent), heading_(heading) {
    setWindowTitle(QStringLiteral("Счетоводни Операции за Вносител"));
    resize(1000, 600);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The heading is shown read-only above the grid and is also passed as the print subtitle
    // below.
    mmHeading = new QPlainTextEdit(heading, this);
    SetReadOnlyLook(mmHeading);
    mmHeading->setMaximumHeight(48);

    DBGridEh1 = new grid::GridView(this);
    // Builds a money column with format ##0.00, width 90 and a footer total.
    auto amount = [](const char* field, const char* title) {
        grid::GridColumn c{QString::fromLatin1(field), QString::fromUtf8(title), QStringLiteral("##0.00"),
                           90};
        c.footerSum = true;
        return c;
    };
    DBGridEh1->setColumns(
        {{QStringLiteral("DATE_O"), QStringLiteral("Дата на Док.|1"), QStringLiteral("dd.MM.yyyy"), 80},
         {QStringLiteral("INVOICE_NUM"), QStringLiteral("Док.N:|2"), {}, 90},
         amount("AMAUNT_ITEMS", "Сума в лв|3"),
         amount("AMAUNT_DDS", "Начислен ДДС|4"),
         amount("AMAUNT_TOTAL", "Всичко  в лв|5"),
         {QStringLiteral("OSN"), QStringLiteral("Основание|6"), {}, 260},
         {QStringLiteral("EGN"), QStringLiteral("Дан.N:/Егн|7"), {}, 90},
         {QStringLiteral("REF"), QStringLiteral("Рефер.|8"), {}, 90}});
    // ORDER_ID keys the documents; RowChanged reads it to load a document's lines.
    DBGridEh1->rows().setKeyField(QStringLiteral("ORDER_ID"));
    DBGridEh1->setDichromatic(HasDichromatic);
    DBGridEh1->setPrintOptions(
        {InstitutionHeader, QStringLiteral("ХРОНОЛОГИЧЕН ОПИС НА ДОКУМЕНТИ ЗА ВНОСИТЕЛ"), heading, true});
    DBGridEh1->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs | grid::Print);

    DBGridEh2 = new grid::GridView(this);
    DBGridEh2->setColumns(
        {{QStringLiteral("RDTANS"), QStringLiteral("С-ка ДТ"), {}, 90},
         {QStringLiteral("RDTPART"), QStringLiteral("Партида ДТ"), {}, 120},
         {QStringLiteral("RKTANS"), QStringLiteral("С-ка КТ"), {}, 90},
         {QStringLiteral("RKTPART"), QStringLiteral("Партида КТ"), {}, 120},
         {QStringLiteral("RNVALUE"), QStringLiteral("Сума в лв"), QStringLiteral("##0.00"), 90},
         {QStringLiteral("ROSN"), QStringLiteral("Основание за операцията"), {}, 240},
         {QStringLiteral("RUSERNAME"), QStringLiteral("Осчетоводил операцията"), {}, 160}});
    // The lines grid stays hidden until cbLines is checked.
    DBGridEh2->hide();

    cbLines = new QCheckBox(QStringLiteral("Покажи елементите на документите"), this);
    lbOsn = new QLabel(this);
    lbOsn->setWordWrap(true);

    // The sum command is the grid's own action, placed on this toolbar.
    actSum = DBGridEh1->action(grid::Sum);
    bar->addAction(actSum);
    actPrint = bar->addAction(QStringLiteral("Печат"));
    actExit = bar->addAction(QStringLiteral("Изход"));

    auto* osnRow = new QHBoxLayout;
    osnRow->addWidget(new QLabel(QStringLiteral("Основание:"), this), 0, Qt::AlignTop);
    osnRow->addWidget(lbOsn, 1);
    auto* panel = new QVBoxLayout;
    SetPanelMargins(panel);
    panel->addLayout(osnRow);
    panel->addWidget(cbLines);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(mmHeading);
    layout->addWidget(DBGridEh1, 3);
    layout->addLayout(panel);
    layout->addWidget(DBGridEh2, 2);

    connect(actPrint, &QAction::triggered, this, [this] { PrintClick(); });
    connect(actExit, &QAction::triggered, this, &QDialog::reject);
    // Turning the box on shows the lines grid and loads it for the current document, because
    // RowChanged does not load lines while the box is off.
    connect(cbLines, &QCheckBox::toggled, this, [this](bool on) {
        DBGridEh2->setVisible(on);
        RowChanged(DBGridEh1->currentRow());
    });
    connect(DBGridEh1, &grid::GridView::currentRowChanged, this, [this](int row) { RowChanged(row); });

    // Runs the caller's statement on the shared read transaction, binding each name/value pair,
    // then fills the details for the current row.
    fb::Transaction& tr = Datam->trRead;
    tr.ensureStarted();
    fb::Query q(tr, statement);
    for (const auto& p : params) q.bind(p.first, p.second);
    q.exec();
    DBGridEh1->rows().load(q);
    RowChanged(DBGridEh1->currentRow());
}

TfrmCustOperationF::~TfrmCustOperationF() = default;

// Shows the current document's OSN and, only while cbLines is checked, reloads its lines from
// Oper_by_order_id. With no row or a null ORDER_ID the lines grid is emptied. While the box is
// off, the lines grid keeps its old rows until the box is turned on again.
void TfrmCustOperationF::RowChanged(int row) {
    const grid::RowModel& m = DBGridEh1->rows();
    lbOsn->setText(row < 0 ? QString() : m.value(row, QStringLiteral("OSN")).toString().trimmed());
    if (!cbLines->isChecked())
        return;
    const QVariant orderId = row < 0 ? QVariant() : m.value(row, QStringLiteral("ORDER_ID"));
    if (orderId.isNull()) {
        DBGridEh2->rows().clear();
        return;
    }
    fb::Transaction& tr = Datam->trRead;
    tr.ensureStarted();
    fb::Query q(tr, QStringLiteral("Select * from Oper_by_order_id(:pOrder_id)"));
    q.bind(QStringLiteral("pOrder_id"), orderId.toInt());
    q.exec();
    DBGridEh2->rows().load(q);
}

void TfrmCustOperationF::PrintClick() {
    DBGridEh1->print();
}

// Empties both grids on every way out of the dialog before closing.
void TfrmCustOperationF::done(int result) {
    DBGridEh1->rows().clear();
    DBGridEh2->rows().clear();
    QDialog::done(result);
}
