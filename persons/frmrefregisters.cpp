/*
 * Provides the reference registers behind person data: kinds of business entity, legal bases for
 * applying, banks with their accounts, and settlements. Each register dialog shows a grid filled
 * by its rules class or by LoadSettlements, and reloads it after every add, edit or delete. Entry
 * forms are opened through free routines such as ShowAddBank. Entry forms write through their own
 * write transaction and abandon it in done(); register dialogs commit their read transaction
 * there. The bank list and the bank form pass data through the shared TBanks record rather than
 * through arguments.
 */
#include "persons/frmrefregisters.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"

namespace {

using C = RegisterCommand;

// The entry forms of these registers give every edit the same width.
constexpr int kEditWidth = 300;

}  // namespace

// ---------------------------------------------------------------- routines

void ShowEntityKinds() {
    TfrmT_RvidF f;
    ui::execDialog(f);
}

bool ShowAddEntityKind(int id) {
    TfrmAddT_rvidF f(id);
    return ui::execDialog(f) == QDialog::Accepted;
}

// Returns an empty string when cancelled; otherwise the trimmed OSN of the activated row.
QString PickApplyOsn() {
    TfrmApplyOsnF f;
    if (ui::execDialog(f) != QDialog::Accepted)
        return QString();
    return f.chosen;
}

// An empty basis opens the form for a new entry; any other value is the key of the entry to edit.
bool ShowAddApplyOsn(const QString& basis) {
    TfrmAddApplyOsnF f(basis);
    return ui::execDialog(f) == QDialog::Accepted;
}

// Accepted only when a row with a non-null ID is activated; the chosen bank is left in TBanks and
// is not returned.
bool PickBank() {
    TfrmBanksF f;
    return ui::execDialog(f) == QDialog::Accepted;
}

// The form takes its starting values from TBanks, so callers must set TBanks before calling.
bool ShowAddBank() {
    TfrmAddBankF f;
    return ui::execDialog(f) == QDialog::Accepted;
}

void ShowSettlements() {
    TfrmEk_atteF f;
    ui::execDialog(f);
}

// ---------------------------------------------------------------- kinds of business entity

TfrmT_RvidF::TfrmT_RvidF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Видове стопански субекти"));
    resize(520, 400);
    const RegisterToolBar tools = MakeRegisterToolBar(this, {C::New, C::Edit, C::Delete, C::Exit});
    actNew = tools.actNew;
    actEdit = tools.actEdit;
    actDelete = tools.actDelete;
    actExit = tools.actExit;
    DBGridEh1 = new grid::GridView(this);
    DBGridEh1->setColumns(
        {{QStringLiteral("F_INI"), QString(), {}, 80}, {QStringLiteral("NAME"), QString(), {}, 360}});
    // Both columns have empty titles, so the header is hidden.
    DBGridEh1->horizontalHeader()->hide();
    SetupRegisterGrid(DBGridEh1, QStringLiteral("ID"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools.bar);
    layout->addWidget(DBGridEh1);

    connect(actNew, &QAction::triggered, this, [this] {
        ShowAddEntityKind(0);
        Refresh();
    });
    connect(actEdit, &QAction::triggered, this, [this] {
        const int id = currentId();
        if (id <= 0)
            return;  // the form of persons who are not firms stays as it is
        ShowAddEntityKind(id);
        Refresh();
    });
    connect(actDelete, &QAction::triggered, this, [this] {
        const int id = currentId();
        if (id <= 0)
            return;
        // Remove receives the kind's NAME from the current row as well as its id.
        TEntityKindRules rules(Datam->trRead, Datam->trWrite);
        rules.Remove(id, DBGridEh1->rows().value(DBGridEh1->currentRow(), QStringLiteral("NAME")).toString());
        Refresh();
    });
    Refresh();
}

// Returns -1 when no row is current or its ID is null, which is why callers test id <= 0.
int TfrmT_RvidF::currentId() const {
    const int row = DBGridEh1->currentRow();
    const QVariant id = row < 0 ? QVariant() : DBGridEh1->rows().value(row, QStringLiteral("ID"));
    return id.isNull() ? -1 : id.toInt();
}

void TfrmT_RvidF::Refresh() {
    TEntityKindRules::LoadList(Datam->trRead, DBGridEh1->rows());
}

// Only the shared read transaction is committed; this register has no transaction of its own.
void TfrmT_RvidF::done(int result) {
    Datam->trRead.commitIfActive();
    QDialog::done(result);
}

TfrmAddT_rvidF::TfrmAddT_rvidF(int id, QWidget* parent)
    : QDialog(parent), id_(id), trWrite_(Datam->db, fb::Isolation::Snapshot) {
    // An id above 0 edits an existing kind; 0 opens an empty form titled as new.
    setWindowTitle(id > 0 ? QStringLiteral("Редакция") : QStringLiteral("Нов"));
    auto* form = new QFormLayout;
    edIni = AddLimitedEdit(form, QStringLiteral("Префикс"), this, 6, "edIni");
    edName = AddLimitedEdit(form, QStringLiteral("Наименование"), this, 40, "edName");
    for (QLineEdit* e : {edIni, edName}) e->setMinimumWidth(kEditWidth);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.row);
    InstallEnterAsTab(this);
    if (id > 0) {
        TEntityKindRules rules(Datam->trRead, trWrite_);
        if (const std::optional<TEntityKind> k = rules.Read(id)) {
            edIni->setText(k->ini);
            edName->setText(k->name);
        }
        // The shared read transaction is committed right after the single read, only when a kind
        // was read.
        Datam->trRead.commitIfActive();
    }
    // OK is enabled only while the name is non-empty; this first call covers text loaded by
    // setText above, which ran before the connection was made.
    btnOk->setEnabled(!edName->text().isEmpty());
    connect(edName, &QLineEdit::textChanged, this,
            [this](const QString& t) { btnOk->setEnabled(!t.isEmpty()); });
    // textEdited fires for user typing but not for the setText below, so the rewrite does not
    // loop; the cursor is restored because setText moves it to the end.
    connect(edIni, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString up = UpperCyr(t);
        if (up == t)
            return;
        const int pos = edIni->cursorPosition();
        edIni->setText(up);
        edIni->setCursorPosition(pos);
    });
    connect(btnOk, &QPushButton::clicked, this, [this] {
        TEntityKindRules rules(Datam->trRead, trWrite_);
        // Save's result is not checked, so pressing OK always closes the form as accepted.
        rules.Save(id_, TEntityKind{edIni->text(), edName->text()});
        accept();
    });
}

void TfrmAddT_rvidF::done(int result) {
    trWrite_.abandon();
    QDialog::done(result);
}

// ---------------------------------------------------------------- legal bases

TfrmApplyOsnF::TfrmApplyOsnF(QWidget* parent)
    : QDialog(parent),
      trRead_(Datam->db, fb::Isolation::ReadCommittedNoWait),
      trWrite_(Datam->db, fb::Isolation::ReadCommitted) {
    // Holds its own no-wait read-committed transaction for the list and a read-committed
    // transaction for removals.
    setWindowTitle(QStringLiteral("Основания за прилагане"));
    resize(560, 420);
    const RegisterToolBar tools = MakeRegisterToolBar(this, {{C::New, QStringLiteral("Добави")},
                                                             {C::Edit, QStringLiteral("Редакция")},
                                                             {C::Delete, QStringLiteral("Премахни")},
                                                             C::Exit});
    actAdd = tools.actNew;
    actEdit = tools.actEdit;
    actDelete = tools.actDelete;
    actExit = tools.actExit;
    DBGridEh1 = new grid::GridView(this);
    DBGridEh1->setColumns({{QStringLiteral("OSN"), QString(), {}, 480}});
    DBGridEh1->horizontalHeader()->hide();
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The OSN text is the grid's key column, and it is also what Edit and Delete pass on.
    SetupRegisterGrid(DBGridEh1, QStringLiteral("OSN"));
    mmNotes = new QPlainTextEdit(this);
    SetReadOnlyLook(mmNotes);
    mmNotes->setMaximumHeight(90);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools.bar);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(mmNotes);

    // The notes box follows the current row; NOTES is read from the loaded rows even though it has
    // no column.
    connect(DBGridEh1, &grid::GridView::currentRowChanged, this, [this](int row) {
        mmNotes->setPlainText(row < 0 ? QString()
                                      : DBGridEh1->rows().value(row, QStringLiteral("NOTES")).toString());
    });
    connect(DBGridEh1, &grid::GridView::rowActivated, this, [this](int row) {
        if (row < 0)
            return;
        // The basis is trimmed before PickApplyOsn returns it.
        chosen = DBGridEh1->rows().value(row, QStringLiteral("OSN")).toString().trimmed();
        accept();
    });
    // Adding has no rights gate here; Edit and Delete first ask TApplyOsnRules.
    connect(actAdd, &QAction::triggered, this, [this] {
        ShowAddApplyOsn(QString());
        Refresh();
    });
    connect(actEdit, &QAction::triggered, this, [this] {
        if (!TApplyOsnRules::MayModify())
            return;
        const int row = DBGridEh1->currentRow();
        if (row < 0)
            return;
        ShowAddApplyOsn(DBGridEh1->rows().value(row, QStringLiteral("OSN")).toString());
        Refresh();
    });
    connect(actDelete, &QAction::triggered, this, [this] {
        if (!TApplyOsnRules::MayDelete())
            return;
        const int row = DBGridEh1->currentRow();
        if (row < 0)
            return;
        TApplyOsnRules rules(trRead_, trWrite_);
        rules.Remove(DBGridEh1->rows().value(row, QStringLiteral("OSN")).toString());
        Refresh();
    });
    Refresh();
}

void TfrmApplyOsnF::Refresh() {
    // After the reload, sets the notes for the current row directly, so they match even when the
    // current index stays the same.
    TApplyOsnRules::LoadList(trRead_, DBGridEh1->rows());
    const int row = DBGridEh1->currentRow();
    mmNotes->setPlainText(row < 0 ? QString()
                                  : DBGridEh1->rows().value(row, QStringLiteral("NOTES")).toString());
}

void TfrmApplyOsnF::done(int result) {
    trRead_.commitIfActive();
    trWrite_.abandon();
    QDialog::done(result);
}

TfrmAddApplyOsnF::TfrmAddApplyOsnF(const QString& basis, QWidget* parent)
    : QDialog(parent),
      original_(basis),
      trRead_(Datam->db, fb::Isolation::ReadCommittedNoWait),
      trWrite_(Datam->db, fb::Isolation::ReadCommitted) {
    // original_ holds the basis the form was opened with, and it stays fixed even if the OSN box
    // is retyped.
    setWindowTitle(QStringLiteral("Основание за прилагане"));
    edOsn = LimitedEdit(this, 40, "edOsn");
    edOsn->setMinimumWidth(kEditWidth);
    mmNotes = new QPlainTextEdit(this);
    mmNotes->setObjectName(QStringLiteral("mmNotes"));
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Основание за прилагане"), this));
    layout->addWidget(edOsn);
    layout->addWidget(new QLabel(QStringLiteral("Описание( не е задължително за въвеждане)"), this));
    layout->addWidget(mmNotes);
    layout->addLayout(buttons.row);
    // A blank or all-space basis means a new entry, so nothing is read and the boxes stay empty.
    if (!basis.trimmed().isEmpty()) {
        TApplyOsnRules rules(trRead_, trWrite_);
        if (const std::optional<TApplyOsn> b = rules.Read(basis)) {
            edOsn->setText(b->osn);
            mmNotes->setPlainText(b->notes);
        }
        trRead_.commitIfActive();
    }
    // Save gets both the original key and the new text, so a changed OSN is saved against the
    // entry it replaces; if Save fails, the form stays open.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        TApplyOsnRules rules(trRead_, trWrite_);
        if (rules.Save(original_, TApplyOsn{edOsn->text(), mmNotes->toPlainText()}))
            accept();
    });
}

void TfrmAddApplyOsnF::done(int result) {
    trRead_.commitIfActive();
    trWrite_.abandon();
    QDialog::done(result);
}

// ---------------------------------------------------------------- banks

TfrmBanksF::TfrmBanksF(QWidget* parent)
    : QDialog(parent),
      trRead_(Datam->db, fb::Isolation::ReadCommittedNoWait),
      trWrite_(Datam->db, fb::Isolation::ReadCommitted) {
    setWindowTitle(QStringLiteral("Банки и банкови сметки"));
    resize(860, 420);
    const RegisterToolBar tools = MakeRegisterToolBar(this, {{C::New, QStringLiteral("Нова")},
                                                             {C::Edit, QStringLiteral("Редакция")},
                                                             {C::Delete, QStringLiteral("Премахни")},
                                                             C::Exit});
    actNew = tools.actNew;
    actEdit = tools.actEdit;
    actDelete = tools.actDelete;
    actExit = tools.actExit;
    DBGridEh1 = new grid::GridView(this);
    grid::GridColumn payCode{QStringLiteral("PAYCODE"), QStringLiteral("Код плащане"), {}, 90};
    // The PAYCODE header is drawn bold and blue to set it apart from the other columns.
    payCode.titleBold = true;
    payCode.titleColor = Qt::blue;
    DBGridEh1->setColumns({{QStringLiteral("BANK"), QStringLiteral("Банка"), {}, 220},
                           payCode,
                           {QStringLiteral("BIC"), QStringLiteral("BIC"), {}, 100},
                           {QStringLiteral("IBAN"), QStringLiteral("IBAN"), {}, 200},
                           {QStringLiteral("ADDR"), QStringLiteral("Адрес"), {}, 200}});
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    SetupRegisterGrid(DBGridEh1, QStringLiteral("ID"));
    auto* panel = new QWidget(this);
    auto* p = new QHBoxLayout(panel);
    lbBic = new QLabel(panel);
    lbIban = new QLabel(panel);
    p->addWidget(new QLabel(QStringLiteral("BIC:"), panel));
    p->addWidget(lbBic);
    p->addSpacing(20);
    p->addWidget(new QLabel(QStringLiteral("IBAN:"), panel));
    p->addWidget(lbIban, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools.bar);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(panel);

    // The panel under the grid repeats the current row's BIC and IBAN, trimmed, and is cleared
    // when no row is current.
    connect(DBGridEh1, &grid::GridView::currentRowChanged, this, [this](int row) {
        const grid::RowModel& m = DBGridEh1->rows();
        lbBic->setText(row < 0 ? QString() : m.value(row, QStringLiteral("BIC")).toString().trimmed());
        lbIban->setText(row < 0 ? QString() : m.value(row, QStringLiteral("IBAN")).toString().trimmed());
    });
    connect(DBGridEh1, &grid::GridView::rowActivated, this, [this](int row) {
        if (row < 0 || DBGridEh1->rows().value(row, QStringLiteral("ID")).isNull())
            return;
        // TakeRow copies the row into the shared TBanks, which is how the caller of PickBank
        // receives the bank.
        TBankRules::TakeRow(DBGridEh1->rows(), row, TBanks);
        accept();
    });
    connect(actNew, &QAction::triggered, this, [this] {
        // TBanks is reset first, so the form opens empty and with a default-constructed Id for a
        // new bank.
        TBanks = TBanksRec{};
        ShowAddBank();
        Refresh();
    });
    connect(actEdit, &QAction::triggered, this, [this] {
        if (!TBankRules::MayModify())
            return;
        const int row = DBGridEh1->currentRow();
        if (row < 0)
            return;
        // Edit hands the row to the form through TBanks before opening it.
        TBankRules::TakeRow(DBGridEh1->rows(), row, TBanks);
        ShowAddBank();
        Refresh();
    });
    connect(actDelete, &QAction::triggered, this, [this] {
        if (!TBankRules::MayDelete())
            return;
        const int row = DBGridEh1->currentRow();
        if (row < 0)
            return;
        TBankRules rules(trRead_, trWrite_);
        rules.Remove(DBGridEh1->rows().value(row, QStringLiteral("ID")).toInt());
        Refresh();
    });
    Refresh();
}

void TfrmBanksF::Refresh() {
    TBankRules::LoadList(trRead_, DBGridEh1->rows());
    const int row = DBGridEh1->currentRow();
    const grid::RowModel& m = DBGridEh1->rows();
    lbBic->setText(row < 0 ? QString() : m.value(row, QStringLiteral("BIC")).toString().trimmed());
    lbIban->setText(row < 0 ? QString() : m.value(row, QStringLiteral("IBAN")).toString().trimmed());
}

void TfrmBanksF::done(int result) {
    trRead_.commitIfActive();
    trWrite_.abandon();
    QDialog::done(result);
}

TfrmAddBankF::TfrmAddBankF(QWidget* parent) : QDialog(parent), trWrite_(Datam->db, fb::Isolation::Snapshot) {
    setWindowTitle(QStringLiteral("Банка и сметка"));
    auto* form = new QFormLayout;
    edBank = AddLimitedEdit(form, QStringLiteral("Банка"), this, 50, "edBank");
    edAddr = AddLimitedEdit(form, QStringLiteral("Адрес"), this, 50, "edAddr");
    edBic = AddLimitedEdit(form, QStringLiteral("BIC"), this, 30, "edBic");
    edIban = AddLimitedEdit(form, QStringLiteral("IBAN"), this, 30, "edIban");
    edPayCode = AddLimitedEdit(form, QStringLiteral("Код плащане"), this, 10, "edPayCode");
    for (QLineEdit* e : {edBank, edAddr, edBic, edIban, edPayCode}) e->setMinimumWidth(kEditWidth);
    // The starting values come from the shared TBanks record, which the register fills or resets
    // just before opening this form.
    edBank->setText(TBanks.Bank);
    edAddr->setText(TBanks.Address);
    edBic->setText(TBanks.Bic);
    edIban->setText(TBanks.Iban);
    edPayCode->setText(TBanks.PayCode);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.row);
    InstallEnterAsTab(this);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        TBanksRec bank;
        // The Id carried over from TBanks decides which bank is saved; a reset TBanks gives a
        // default-constructed Id.
        bank.Id = TBanks.Id;
        bank.Bank = edBank->text();
        bank.Address = edAddr->text();
        bank.Bic = edBic->text();
        bank.Iban = edIban->text();
        bank.PayCode = edPayCode->text();
        // Save's result is not checked, so pressing OK always closes the form as accepted.
        TBankRules rules(Datam->trRead, trWrite_);
        rules.Save(bank);
        accept();
    });
}

void TfrmAddBankF::done(int result) {
    trWrite_.abandon();
    QDialog::done(result);
}

// ---------------------------------------------------------------- settlements

TfrmEk_atteF::TfrmEk_atteF(QWidget* parent)
    : QDialog(parent), trRead_(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setWindowTitle(QStringLiteral("Населени места"));
    resize(560, 520);
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    btnFind = new QPushButton(QStringLiteral("Търси"), this);
    // Find starts disabled and is enabled only while the search box has text.
    btnFind->setEnabled(false);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    DBGridEh1 = new grid::GridView(this);
    DBGridEh1->setColumns({{QStringLiteral("T_V_M"), QStringLiteral("Гр./с."), {}, 60},
                           {QStringLiteral("NAME"), QStringLiteral("Населено място"), {}, 260},
                           {QStringLiteral("PKOD"), QStringLiteral("П.код"), {}, 70}});
    SetupRegisterGrid(DBGridEh1, QStringLiteral("EKATTE"));
    // Edit triggers are turned off, so the list cannot be edited in place.
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lbObl = new QLabel(this);
    lbObst = new QLabel(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Търси населено място"), this));
    top->addWidget(edFind, 1);
    top->addWidget(btnFind);
    top->addWidget(btnExit);
    auto* status = new QHBoxLayout;
    status->addWidget(new QLabel(QStringLiteral("Обл."), this));
    status->addWidget(lbObl, 1);
    status->addWidget(new QLabel(QStringLiteral("Общ."), this));
    status->addWidget(lbObst, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(status);

    connect(edFind, &QLineEdit::textChanged, this,
            [this](const QString& t) { btnFind->setEnabled(!t.isEmpty()); });
    connect(btnFind, &QPushButton::clicked, this, [this] { FindClick(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh1, &grid::GridView::currentRowChanged, this, [this](int row) { RowChanged(row); });
    // All settlements are loaded once when the dialog opens; Find only moves within these rows.
    LoadSettlements(trRead_, DBGridEh1->rows());
    // Fills the region and municipality labels for the row that is current after loading.
    RowChanged(DBGridEh1->currentRow());
}

void TfrmEk_atteF::RowChanged(int row) {
    const grid::RowModel& m = DBGridEh1->rows();
    lbObl->setText(row < 0 ? QString() : m.value(row, QStringLiteral("OBLNAME")).toString().trimmed());
    lbObst->setText(row < 0 ? QString() : m.value(row, QStringLiteral("OBSTNAME")).toString().trimmed());
}

void TfrmEk_atteF::FindClick() {
    // FindSettlement returns the index of a matching row, or a negative number; when there is no
    // match, the current row stays as it is.
    const int row = FindSettlement(DBGridEh1->rows(), edFind->text());
    if (row < 0)
        return;
    DBGridEh1->setCurrentRow(row);
    DBGridEh1->setFocus();
}

// Commits this dialog's read transaction on every close.
void TfrmEk_atteF::done(int result) {
    trRead_.commitIfActive();
    QDialog::done(result);
}
