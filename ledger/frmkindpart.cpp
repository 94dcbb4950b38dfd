/*
 * Maintains the list of kinds shown in the window "Партиди по счетоводни сметки", through a
 * register window and a dialog for one kind. The register loads the list with
 * TKindPartRules::LoadList through its own read transaction. It opens the dialog through
 * ShowKindPartItem, for a new kind or the current one, refreshes afterwards, and deletes through
 * TKindPartRules::Remove. The dialog reads an existing kind by id, locks its number, and saves
 * through TKindPartRules::Save, closing only when the save succeeds.
 */
#include "ledger/frmkindpart.h"

#include <QAction>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/partidarules.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"

// ---------------------------------------------------------------- register

TfrmKindPartF::TfrmKindPartF(QWidget* parent)
    : QDialog(parent), trKind(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setWindowTitle(QStringLiteral("Партиди по счетоводни сметки"));
    resize(560, 420);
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
    DBGridEh1->setColumns({{QStringLiteral("NUM"), QStringLiteral("N:"), {}, 50},
                           {QStringLiteral("NAME"), QStringLiteral("Наименование"), {}, 420}});
    // Rows are keyed by ID, which Edit and Delete read from the current row.
    SetupRegisterGrid(DBGridEh1, QStringLiteral("ID"));
    DBGridEh1->setPrintOptions(
        {InstitutionHeader, QStringLiteral("Партиди по счетоводни сметки"), std::nullopt, false});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools.bar);
    layout->addWidget(DBGridEh1);

    connect(actNew, &QAction::triggered, this, [this] { NewClick(); });
    connect(actEdit, &QAction::triggered, this, [this] { EditClick(); });
    connect(actDelete, &QAction::triggered, this, [this] { DeleteClick(); });
    connect(actPrint, &QAction::triggered, this, [this] { DBGridEh1->print(); });

    Refresh();
}

TfrmKindPartF::~TfrmKindPartF() = default;

void TfrmKindPartF::Refresh() {
    TKindPartRules::LoadList(trKind, DBGridEh1->rows());
}

QVariant TfrmKindPartF::currentField(const QString& field) const {
    // Returns an invalid QVariant when no row is current, which is why the callers check the row
    // first.
    const int row = DBGridEh1->currentRow();
    return row < 0 ? QVariant() : DBGridEh1->rows().value(row, field);
}

void TfrmKindPartF::NewClick() {
    // Id 0 opens the dialog for a new kind, and the list is refreshed whether or not anything was
    // saved.
    ShowKindPartItem(0);
    Refresh();
}

void TfrmKindPartF::EditClick() {
    if (DBGridEh1->currentRow() < 0)
        return;
    // TKindPartRules decides from the number whether the kind may be edited; when it refuses, no
    // dialog opens.
    if (!TKindPartRules::MayEdit(currentField(QStringLiteral("NUM")).toString()))
        return;
    ShowKindPartItem(currentField(QStringLiteral("ID")).toInt());
    Refresh();
}

void TfrmKindPartF::DeleteClick() {
    if (DBGridEh1->currentRow() < 0)
        return;
    // Remove receives the whole current row and works through the shared data-module transactions,
    // and the list is refreshed only when it reports success.
    TKindPartRules rules(Datam->Transaction, Datam->trWrite);
    const TKindPart kind{currentField(QStringLiteral("ID")).toInt(),
                         currentField(QStringLiteral("NUM")).toString(),
                         currentField(QStringLiteral("NAME")).toString()};
    if (rules.Remove(kind))
        Refresh();
}

void TfrmKindPartF::done(int result) {
    // Commits the list's read transaction however the window is closed.
    trKind.commitIfActive();
    QDialog::done(result);
}

void ShowKindPartRegister() {
    TfrmKindPartF f;
    ui::execDialog(f);
}

// ---------------------------------------------------------------- kind dialog

TfrmAddKindPartF::TfrmAddKindPartF(int id, QWidget* parent) : QDialog(parent), id_(id) {
    setWindowTitle(QStringLiteral("Нов"));
    auto* form = new QFormLayout;
    // The number accepts only digits and blanks, and eventFilter filters key presses on it as
    // well.
    edNum = AddLimitedEdit(form, QStringLiteral("N:"), this, 2, "edNum");
    edNum->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), edNum));
    edNum->installEventFilter(this);
    edName = AddLimitedEdit(form, QStringLiteral("Наименование:"), this, 80, "edName");
    edName->setMinimumWidth(420);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.row);
    InstallEnterAsTab(this);

    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });

    // The number of a saved kind never changes.
    edNum->setEnabled(id_ == 0);
    // An existing kind is read by its id; if no kind has that id, the fields stay empty.
    if (id_ != 0) {
        TKindPartRules rules(Datam->Transaction, Datam->trWrite);
        if (const std::optional<TKindPart> k = rules.Read(id_)) {
            edNum->setText(k->num);
            edName->setText(k->name);
        }
    }
}

bool TfrmAddKindPartF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edNum && event->type() == QEvent::KeyPress) {
        // Digits, blank and Backspace only.
        const QString t = static_cast<QKeyEvent*>(event)->text();
        // Printable keys are swallowed unless they type a single digit or a blank, so "7" and " "
        // pass while "a" is dropped. Keys that carry no printable text, such as the arrows, reach
        // the box.
        if (!t.isEmpty() && t[0].isPrint() && !(t.size() == 1 && (t[0].isDigit() || t[0] == u' ')))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAddKindPartF::OkClick() {
    TKindPartRules rules(Datam->Transaction, Datam->trWrite);
    // The dialog closes only when Save returns true; otherwise it stays open for correction.
    if (rules.Save(id_, edNum->text(), edName->text()))
        accept();
}

bool ShowKindPartItem(int id) {
    // Opens the dialog for the given id, or for a new kind when the id is 0, and reports whether
    // it was accepted.
    TfrmAddKindPartF f(id);
    return ui::execDialog(f) == QDialog::Accepted;
}
