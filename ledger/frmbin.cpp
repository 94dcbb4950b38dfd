/*
 * The BIN register lists BINs through TBinRules::LoadList in its own read-committed transaction.
 * It opens the BIN dialog for new and existing entries and removes entries through TBinRules on
 * the data module's read and write transactions, re-reading the list after each action. A
 * double-click stores the row in chosen and closes with OK, which PickBin hands back to its
 * caller. The BIN dialog fills its fields from TBinRules::Read, locks the number and paragraph of
 * an existing BIN, fills the paragraph while the number is typed, and saves through
 * TBinRules::Save. Both windows end their transactions in done, whichever way they close.
 */
#include "ledger/frmbin.h"

#include <QAction>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"

// ---------------------------------------------------------------- register

TfrmBinF::TfrmBinF(QWidget* parent) : QDialog(parent), trBin(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setWindowTitle(QStringLiteral("Регистър БИН"));
    resize(640, 460);
    using C = RegisterCommand;
    const RegisterToolBar tools = MakeRegisterToolBar(this, {C::Exit,
                                                             {C::New, {}, QStringLiteral("Нова")},
                                                             {C::Edit, {}, QStringLiteral("Редакция")},
                                                             {C::Delete, {}, QStringLiteral("Премахни")},
                                                             C::Print});
    actExit = tools.actExit;
    actNew = tools.actNew;
    actEdit = tools.actEdit;
    actDelete = tools.actDelete;
    actPrint = tools.actPrint;

    DBGridEh1 = new grid::GridView(this);
    DBGridEh1->setColumns({{QStringLiteral("BIN"), QStringLiteral("БИН"), {}, 110},
                           {QStringLiteral("PARBIN"), QStringLiteral("§"), {}, 40},
                           {QStringLiteral("PAR"), QStringLiteral("Пар."), {}, 70},
                           {QStringLiteral("NAME"), QStringLiteral("Наименование"), {}, 380}});
    SetupRegisterGrid(DBGridEh1, QStringLiteral("BIN"));
    DBGridEh1->setPrintOptions({InstitutionHeader, QStringLiteral("Регистър - БИН"), std::nullopt, false});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools.bar);
    layout->addWidget(DBGridEh1);

    connect(actNew, &QAction::triggered, this, [this] { NewClick(); });
    connect(actEdit, &QAction::triggered, this, [this] { EditClick(); });
    connect(actDelete, &QAction::triggered, this, [this] { DeleteClick(); });
    connect(actPrint, &QAction::triggered, this, [this] { PrintClick(); });
    connect(DBGridEh1, &grid::GridView::rowActivated, this, [this](int row) { GridDblClick(row); });

    // The list is read once at construction, so the window opens filled.
    Refresh();
}

TfrmBinF::~TfrmBinF() = default;

void TfrmBinF::Refresh() {
    TBinRules::LoadList(trBin, DBGridEh1->rows());
}

QString TfrmBinF::currentField(const QString& field) const {
    const int row = DBGridEh1->currentRow();
    // With no current row this gives an empty string, which the callers take as no BIN.
    return row < 0 ? QString() : DBGridEh1->rows().value(row, field).toString();
}

void TfrmBinF::NewClick() {
    ShowBinItem(QString());
    // ShowBinItem's result is ignored: the list is re-read whether or not anything was saved.
    Refresh();
}

void TfrmBinF::EditClick() {
    // When TBinRules refuses modification, the dialog is never opened.
    if (!TBinRules::MayModify())
        return;
    const QString bin = currentField(QStringLiteral("BIN"));
    // An empty register has no BIN to edit (an empty argument would mean a new one).
    if (bin.isEmpty())
        return;
    ShowBinItem(bin);
    Refresh();
}

void TfrmBinF::DeleteClick() {
    if (DBGridEh1->currentRow() < 0)
        return;
    // The rules object is built per click on the data module's transactions and gets both the BIN
    // and the name of the current row. The list is re-read only when the removal went through.
    TBinRules rules(Datam->trRead, Datam->trWrite);
    const bool removed =
        rules.Remove(currentField(QStringLiteral("BIN")), currentField(QStringLiteral("NAME")));
    if (removed)
        Refresh();
}

void TfrmBinF::PrintClick() {
    DBGridEh1->print();
}

void TfrmBinF::GridDblClick(int row) {
    // A negative row (activation outside any row) neither chooses nor closes.
    if (row < 0)
        return;
    const grid::RowModel& m = DBGridEh1->rows();
    // chosen is filled before accept, so PickBin can read it after the modal run ends; PAR is
    // stored too, though PickBin gives out only the other three.
    chosen.BIN = m.value(row, QStringLiteral("BIN")).toString();
    chosen.PARBIN = m.value(row, QStringLiteral("PARBIN")).toString();
    chosen.NAME = m.value(row, QStringLiteral("NAME")).toString();
    chosen.PAR = m.value(row, QStringLiteral("PAR")).toString();
    accept();
}

// done is the common exit of every close path (double-click, Exit, Esc), so the register's
// transaction is committed however the window closes.
void TfrmBinF::done(int result) {
    trBin.commitIfActive();
    QDialog::done(result);
}

bool PickBin(QString& bin, QString& paragraph, QString& name) {
    // When the register is not accepted, the three outputs keep the caller's values.
    TfrmBinF f;
    if (ui::execDialog(f) != QDialog::Accepted)
        return false;
    bin = f.chosen.BIN;
    paragraph = f.chosen.PARBIN;
    name = f.chosen.NAME;
    return true;
}

// ---------------------------------------------------------------- BIN dialog

TfrmAddBinF::TfrmAddBinF(const QString& bin, QWidget* parent)
    : QDialog(parent), isNew_(bin.isEmpty()), bin_(bin) {
    setWindowTitle(QStringLiteral("Нов"));
    auto* form = new QFormLayout;
    // At most 10 characters; the validator below also keeps pasted text to digits and blanks.
    edBin = AddLimitedEdit(form, QStringLiteral("БИН"), this, 10, "edBin");
    edBin->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), edBin));
    // The filter installed here handles Enter and typed keys in edBin, see eventFilter.
    edBin->installEventFilter(this);
    edParBin = AddLimitedEdit(form, QStringLiteral("§"), this, 2, "edParBin");
    edName = AddLimitedEdit(form, QStringLiteral("Име:"), this, 80, "edName");
    edPar = AddLimitedEdit(form, QStringLiteral("Параграф"), this, 6, "edPar");
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.row);
    edName->setMinimumWidth(420);

    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });

    // An existing BIN opens with its number and paragraph disabled.
    edBin->setEnabled(isNew_);
    // The number and its paragraph are never changed once saved.
    edParBin->setEnabled(isNew_);
    if (!isNew_) {
        TBinRules rules(Datam->trRead, Datam->trWrite);
        // The number is shown before reading, so the field still holds it when Read finds no row.
        edBin->setText(bin);
        if (const std::optional<TBinRow> r = rules.Read(bin)) {
            edBin->setText(r->BIN);
            edParBin->setText(r->PARBIN);
            edName->setText(r->NAME);
            edPar->setText(r->PAR);
        }
    }
}

bool TfrmAddBinF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edBin && event->type() == QEvent::KeyPress) {
        // Any key that carries text, or Enter, first lets BinParagraphOnKey derive the paragraph
        // from the number as it stands before this key; the paragraph field is changed only when a
        // value comes back.
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!key->text().isEmpty() || enter) {
            // Taken from the text before the key is added.
            if (const std::optional<QString> par = BinParagraphOnKey(edBin->text()))
                edParBin->setText(*par);
        }
        if (enter) {
            // Enter moves to the next field and is consumed, so it never reaches the line edit or
            // the dialog's default button.
            focusNextChild();
            return true;
        }
        // Only digits, blank and Backspace are typed (editing and clipboard keys still work;
        // the validator keeps pasted text to digits and blanks).
        const QString t = key->text();
        // Printable text other than one digit or a blank is consumed. Example: "а" is dropped, "5"
        // and " " pass; Backspace carries a control character, which is not printable, so it
        // passes.
        if (!t.isEmpty() && t[0].isPrint() && !(t.size() == 1 && (t[0].isDigit() || t[0] == u' ')))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAddBinF::OkClick() {
    TBinRules rules(Datam->trRead, Datam->trWrite);
    // For an existing BIN, the number given at opening is saved rather than the field's text.
    const TBinRow row{isNew_ ? edBin->text() : bin_, edParBin->text(), edName->text(), edPar->text()};
    // The dialog closes only when Save reports success; otherwise it stays open with the input
    // kept.
    if (rules.Save(row, isNew_))
        accept();
}

void TfrmAddBinF::done(int result) {
    // On every close, OK or not, the read transaction is committed and abandon is called on the
    // write transaction, so neither is left to the next user of the data module.
    Datam->trRead.commitIfActive();
    Datam->trWrite.abandon();
    QDialog::done(result);
}

bool ShowBinItem(const QString& bin) {
    // True only when OkClick accepted, which happens only after a successful save.
    TfrmAddBinF f(bin);
    return ui::execDialog(f) == QDialog::Accepted;
}
