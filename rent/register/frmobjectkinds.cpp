/*
 * Builds the modal dialogs for the lookup registers: streets, kinds of object, kinds of activity,
 * and activity subjects grouped by kind, plus a one-line text input box. Each Show routine builds
 * its dialog on the stack and runs it through ui::execDialog. Registers reread their grid after
 * each new, edit or delete action. Writes go through rule objects bound to Datam->trWrite, while
 * reads use Datam->Transaction, Datam->trRead or a dialog's own read-committed transaction, which
 * done() commits on close. TfrmKindRegisterF serves both kind tables, set up by the TKindTable it
 * receives.
 */
#include "rent/register/frmobjectkinds.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace {

using C = RegisterCommand;

// With no current row (row -1) this yields 0; callers treat ids of 0 or below as no selection, so
// an empty grid makes edit and delete do nothing.
int currentInt(const grid::GridView* g, const char* field) {
    const int row = g->currentRow();
    return row < 0 ? 0 : g->rows().value(row, QString::fromLatin1(field)).toInt();
}

// Gives an empty string when no row is current, matching currentInt's 0.
QString currentText(const grid::GridView* g, const char* field) {
    const int row = g->currentRow();
    return row < 0 ? QString() : g->rows().value(row, QString::fromLatin1(field)).toString();
}

// Shared by the subjects register and the subject form, so both list the kinds of activity in the
// same order, by ID.
const QString kActivityKindsSql = QStringLiteral("Select * from MobjMainInUse order by ID");

}  // namespace

// ---------------------------------------------------------------- routines

void ShowStreets() {
    // Each Show routine runs its dialog modally and returns only after it closes; rereading any
    // list afterwards is left to the caller.
    TfrmStreetsF f;
    ui::execDialog(f);
}

void ShowStreetEdit(int streetId) {
    TfrmAddStreetF f(streetId);
    ui::execDialog(f);
}

void ShowKindEstate() {
    TfrmKindEstateF f;
    ui::execDialog(f);
}

void ShowActivityKinds() {
    TfrmVidDejnostF f;
    ui::execDialog(f);
}

void ShowActivities() {
    TfrmGrf f;
    ui::execDialog(f);
}

// kindId preselects the kind in the form; a subjectId of 0 enters a new subject.
void ShowActivitySubjectEdit(int subjectId, int kindId) {
    TfrmAddEntityF f(subjectId, kindId);
    ui::execDialog(f);
}

// text is in and out: it seeds the edit field and is replaced only when the box is accepted; on
// cancel it keeps its value and false is returned.
bool AskText(const QString& caption, const QString& prompt, QString& text) {
    TfrmInputTextF f(caption, prompt, text);
    if (ui::execDialog(f) != QDialog::Accepted)
        return false;
    text = f.edText->text();
    return true;
}

// ---------------------------------------------------------------- input box

TfrmInputTextF::TfrmInputTextF(const QString& caption, const QString& prompt, const QString& text,
                               QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    lbPrompt = new QLabel(prompt, this);
    edText = new QLineEdit(text, this);
    edText->setObjectName(QStringLiteral("edText"));
    edText->setMinimumWidth(320);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    // As the default button, OK is triggered by Enter in the edit field.
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отказ"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbPrompt);
    layout->addWidget(edText);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// ---------------------------------------------------------------- streets

TfrmStreetsF::TfrmStreetsF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Регистър Улици"));
    resize(560, 440);
    // Exit, New, Edit and Delete come from the shared toolbar; Find is added to the same bar
    // afterwards, so it appears after them.
    const RegisterToolBar tools = MakeRegisterToolBar(
        this, {C::Exit, C::New, C::Edit, {C::Delete, QString(), QStringLiteral("Премахни")}});
    actNew = tools.actNew;
    actEdit = tools.actEdit;
    actDelete = tools.actDelete;
    actExit = tools.actExit;
    actFind = tools.bar->addAction(QStringLiteral("Търси"));
    DBGridEh1 = new grid::GridView(this);
    DBGridEh1->setColumns({{QStringLiteral("STREETNAME"), QStringLiteral("Ул./Бул...."), {}, 200},
                           {QStringLiteral("PREFIX"), QStringLiteral("Преф."), {}, 60},
                           {QStringLiteral("STREETALLNAME"), QStringLiteral("Наименование"), {}, 240}});
    SetupRegisterGrid(DBGridEh1, QStringLiteral("ID"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools.bar);
    layout->addWidget(DBGridEh1);

    // The list is reread after the form closes whether or not anything was saved, because
    // ShowStreetEdit does not report the outcome.
    connect(actNew, &QAction::triggered, this, [this] {
        ShowStreetEdit(0);
        Refresh();
    });
    connect(actEdit, &QAction::triggered, this, [this] {
        const int id = currentId();
        if (id <= 0)
            return;
        ShowStreetEdit(id);
        Refresh();
    });
    // Remove receives both the id and the full name shown in the row; the list is reread whatever
    // Remove did.
    connect(actDelete, &QAction::triggered, this, [this] {
        const int id = currentId();
        if (id <= 0)
            return;
        TStreetRules rules(Datam->trWrite);
        rules.Remove(id, currentText(DBGridEh1, "STREETALLNAME"));
        Refresh();
    });
    // A cancelled or empty input does nothing. The search runs over the rows already loaded in the
    // grid, not over the database, and a match only moves the current row.
    connect(actFind, &QAction::triggered, this, [this] {
        QString text;
        if (!AskText(QStringLiteral("Търси улица..."), QStringLiteral("Въведете част от името [без префикс]"),
                     text) ||
            text.isEmpty())
            return;
        const int row = TStreetRules::Find(DBGridEh1->rows(), text);
        if (row < 0)
            ShowInfo(text + QStringLiteral(" Липсва в регистъра"));
        else
            DBGridEh1->setCurrentRow(row);
    });
    Refresh();
    DBGridEh1->setFocus();
}

int TfrmStreetsF::currentId() const {
    return currentInt(DBGridEh1, "ID");
}

// Loads through Datam->Transaction and leaves it open; done() commits it when the register closes.
void TfrmStreetsF::Refresh() {
    TStreetRules::LoadList(Datam->Transaction, DBGridEh1->rows());
}

void TfrmStreetsF::done(int result) {
    Datam->Transaction.commitIfActive();
    QDialog::done(result);
}

// A streetId of 0 or below opens an empty form for a new street; any higher id reads that street
// first.
TfrmAddStreetF::TfrmAddStreetF(int streetId, QWidget* parent) : QDialog(parent), id_(streetId) {
    setWindowTitle(streetId > 0 ? QStringLiteral("Редакция") : QStringLiteral("Нов"));
    auto* group = new QGroupBox(QStringLiteral("Данни "), this);
    auto* form = new QFormLayout(group);
    edPrefix = AddLimitedEdit(form, QStringLiteral("Ул.,Бул"), group, 5, "edPrefix");
    edName = AddLimitedEdit(form, QStringLiteral("Наименование"), group, 30, "edName");
    edName->setMinimumWidth(260);
    cbQuotes = new QCheckBox(QStringLiteral("Желая автоматично да се добавят кавички в пълното име"), group);
    form->addRow(cbQuotes);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons.row);
    InstallEnterAsTab(this);
    if (streetId > 0) {
        // If the street is not found, both fields stay empty. trRead is committed in either case,
        // so no read transaction stays open while the form is shown.
        if (const std::optional<TStreet> s = TStreetRules::Read(Datam->trRead, streetId)) {
            edPrefix->setText(s->prefix);
            edName->setText(s->name);
        }
        Datam->trRead.commitIfActive();
    }
    // OK starts enabled only when a name was loaded. textChanged also fires on setText, so this
    // keeps the button in step with the field from then on.
    btnOk->setEnabled(!edName->text().isEmpty());
    connect(edName, &QLineEdit::textChanged, this,
            [this](const QString& t) { btnOk->setEnabled(!t.isEmpty()); });
    // Double quotes and apostrophes cannot be typed into a street name.
    connect(edName, &QLineEdit::textEdited, this, [this](const QString& t) {
        // textEdited fires only on user typing, not on the setText below, so this handler does not
        // call itself. For example, if "ab\"c" was typed with the cursor at 3 and one character is
        // dropped, the size difference is 1, so the cursor returns to 2; qMax keeps it from going
        // negative.
        const QString typed = StreetNameTyped(t);
        if (typed == t)
            return;
        const int pos = edName->cursorPosition() - int(t.size() - typed.size());
        edName->setText(typed);
        edName->setCursorPosition(qMax(0, pos));
    });
    // The form closes only when Save returns an id above 0; otherwise it stays open with the input
    // intact. The quotes checkbox is passed to Save as is.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        TStreetRules rules(Datam->trWrite);
        if (rules.Save(id_, TStreet{edPrefix->text(), edName->text()}, cbQuotes->isChecked()) > 0)
            accept();
    });
    edPrefix->setFocus();
}

// ---------------------------------------------------------------- kinds of object and of activity

TfrmKindRegisterF::TfrmKindRegisterF(const TKindTable& table, const QString& caption, QWidget* parent)
    : QDialog(parent), table_(table), trOwn_(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    // trOwn_ is a read-committed, no-wait transaction on Datam->db that is used only for loading
    // the list; done() commits it.
    setWindowTitle(caption);
    resize(420, 380);
    const RegisterToolBar tools = MakeRegisterToolBar(this, {{C::Exit, QStringLiteral("Изход")},
                                                             {C::New, QStringLiteral("Нов")},
                                                             {C::Edit, QStringLiteral("Редакция")},
                                                             {C::Delete, QStringLiteral("Премахни")}});
    actExit = tools.actExit;
    actNew = tools.actNew;
    actEdit = tools.actEdit;
    actDelete = tools.actDelete;
    DBGridEh1 = new grid::GridView(this);
    DBGridEh1->setColumns({{QStringLiteral("NAME"), QString(), {}, 380}});
    DBGridEh1->horizontalHeader()->hide();
    SetupRegisterGrid(DBGridEh1, QStringLiteral("ID"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools.bar);
    layout->addWidget(DBGridEh1);

    // The table's prompt is converted from UTF-8 once and serves as both caption and prompt of the
    // input box for new and renamed entries.
    const QString prompt = QString::fromUtf8(table_.prompt);
    // Nothing happens on cancel; the list is reread only when Add returns an id above 0.
    connect(actNew, &QAction::triggered, this, [this, prompt] {
        QString text;
        if (!AskText(prompt, prompt, text))
            return;
        TKindRules rules(table_, Datam->trWrite);
        if (rules.Add(text) > 0)
            Refresh();
    });
    connect(actEdit, &QAction::triggered, this, [this, prompt] {
        // Renaming needs a current row and TKindRules::MayModify(); the current name seeds the
        // input box.
        if (DBGridEh1->currentRow() < 0 || !TKindRules::MayModify())
            return;
        QString text = currentText(DBGridEh1, "NAME");
        if (!AskText(prompt, prompt, text))
            return;
        TKindRules rules(table_, Datam->trWrite);
        if (rules.Rename(currentInt(DBGridEh1, "ID"), text))
            Refresh();
    });
    connect(actDelete, &QAction::triggered, this, [this] {
        if (DBGridEh1->currentRow() < 0)
            return;
        TKindRules rules(table_, Datam->trWrite);
        if (rules.Remove(currentInt(DBGridEh1, "ID"), currentText(DBGridEh1, "NAME")))
            Refresh();
    });
    Refresh();
}

// The rule object is bound to trWrite, but the list itself is read through the dialog's own
// trOwn_.
void TfrmKindRegisterF::Refresh() {
    TKindRules rules(table_, Datam->trWrite);
    rules.LoadList(trOwn_, DBGridEh1->rows());
}

void TfrmKindRegisterF::done(int result) {
    trOwn_.commitIfActive();
    QDialog::done(result);
}

// The two kind registers differ only in the table description and the window caption they pass on.
TfrmKindEstateF::TfrmKindEstateF(QWidget* parent)
    : TfrmKindRegisterF(kKindEstateTable, QStringLiteral("Видове обекти"), parent) {}

TfrmVidDejnostF::TfrmVidDejnostF(QWidget* parent)
    : TfrmKindRegisterF(kActivityKindTable, QStringLiteral("Видове дейности"), parent) {}

// ---------------------------------------------------------------- kinds of activity with their subjects

TfrmGrf::TfrmGrf(QWidget* parent) : QDialog(parent), trOwn_(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setWindowTitle(QStringLiteral("Видове и предмети на дейност"));
    resize(560, 460);
    auto* hint =
        new QLabel(QStringLiteral("За допълнителни функции използвай десен клик на мишката в грида"), this);
    auto* kindGroup = new QGroupBox(QStringLiteral("Вид дейност"), this);
    cbKind = new QComboBox(kindGroup);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    btnNewKind = new QToolButton(kindGroup);
    btnNewKind->setText(QStringLiteral("+"));
    btnNewKind->setToolTip(QStringLiteral("Нов вид"));
    auto* kindRow = new QHBoxLayout(kindGroup);
    kindRow->addWidget(cbKind, 1);
    kindRow->addWidget(btnNewKind);
    auto* subjectGroup = new QGroupBox(QStringLiteral("Предмет на дейност"), this);
    DBGridEh1 = new grid::GridView(subjectGroup);
    DBGridEh1->setColumns({{QStringLiteral("NAME"), QStringLiteral("Наименование"), {}, 480}});
    SetupRegisterGrid(DBGridEh1, QStringLiteral("ID"));
    auto* subjectBox = new QVBoxLayout(subjectGroup);
    subjectBox->addWidget(DBGridEh1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(kindGroup);
    layout->addWidget(subjectGroup, 1);

    actNew = new QAction(QStringLiteral("Нов"), this);
    actEdit = new QAction(QStringLiteral("Редакция"), this);
    actDelete = new QAction(QStringLiteral("Премахни"), this);
    actPrint = new QAction(QStringLiteral("Печат"), this);
    actExit = new QAction(QStringLiteral("Изход"), this);
    // The actions have no toolbar; they are reachable only from the grid's context menu, as the
    // hint label tells the user.
    DBGridEh1->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (QAction* a : {actNew, actEdit, actDelete, actPrint, actExit}) DBGridEh1->addAction(a);

    // The user's choice only: filling the list must not reread the subjects in between.
    connect(cbKind, &QComboBox::activated, this, [this] { RefreshSubjects(); });
    // After a kind is added, RefreshKinds refills the list and keeps the kind that was selected
    // before.
    connect(btnNewKind, &QToolButton::clicked, this, [this] {
        QString text;
        if (!AskText(QStringLiteral("Вид дейност"), QStringLiteral("Вид Дейност"), text))
            return;
        TKindRules rules(kActivityKindTable, Datam->trWrite);
        if (rules.Add(text) > 0)
            RefreshKinds();
    });
    connect(actNew, &QAction::triggered, this, [this] {
        // ComboCodeOr gives -1 when no kind is selected, and a new subject is not entered without
        // a kind.
        const int kind = ComboCodeOr(cbKind, -1);
        if (kind < 0)
            return;
        ShowActivitySubjectEdit(0, kind);
        RefreshSubjects();
    });
    connect(actEdit, &QAction::triggered, this, [this] {
        if (DBGridEh1->currentRow() < 0)
            return;
        // The row's MAINID is passed as the kind so that the form preselects the subject's own
        // kind rather than the combo's current one.
        ShowActivitySubjectEdit(currentInt(DBGridEh1, "ID"), currentInt(DBGridEh1, "MAINID"));
        RefreshSubjects();
    });
    connect(actDelete, &QAction::triggered, this, [this] {
        if (DBGridEh1->currentRow() < 0)
            return;
        TActivitySubjectRules rules(Datam->trWrite);
        if (rules.Remove(currentInt(DBGridEh1, "ID"), currentText(DBGridEh1, "NAME")))
            RefreshSubjects();
    });
    // The printed header carries the institution header, the title, the selected kind's text and
    // today's date as dd.MM.yyyy.
    connect(actPrint, &QAction::triggered, this, [this] {
        DBGridEh1->print({InstitutionHeader, QStringLiteral("Предмети на дейност"),
                          QStringLiteral("за вид: ") + cbKind->currentText() + QStringLiteral("    Дата: ") +
                              sys::today().toString(QStringLiteral("dd.MM.yyyy")),
                          true});
    });
    // Exit rejects the dialog; done() then commits trOwn_ as on any other close.
    connect(actExit, &QAction::triggered, this, &QDialog::reject);
    RefreshKinds();
    cbKind->setFocus();
}

// The selected code is saved before refilling and restored only if there was one. Because
// activated fires only on user choices, the subjects are reread explicitly at the end.
void TfrmGrf::RefreshKinds() {
    const QVariant kept = ComboCode(cbKind);
    FillComboFromQuery(cbKind, trOwn_, kActivityKindsSql, {}, QStringLiteral("ID"), QStringLiteral("NAME"));
    if (!kept.isNull())
        SelectComboCode(cbKind, kept);
    RefreshSubjects();
}

void TfrmGrf::RefreshSubjects() {
    // With no kind selected, -1 is passed as the kind.
    TActivitySubjectRules::LoadList(trOwn_, DBGridEh1->rows(), ComboCodeOr(cbKind, -1));
}

void TfrmGrf::done(int result) {
    trOwn_.commitIfActive();
    QDialog::done(result);
}

TfrmAddEntityF::TfrmAddEntityF(int subjectId, int kindId, QWidget* parent) : QDialog(parent), id_(subjectId) {
    setWindowTitle(QStringLiteral("Предмет на дейност"));
    auto* form = new QFormLayout;
    cbKind = new QComboBox(this);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    form->addRow(QStringLiteral("Вид Дейност"), cbKind);
    edName = AddLimitedEdit(form, QStringLiteral("Предмет на дейност"), this, 80, "edName");
    edName->setMinimumWidth(360);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.row);
    InstallEnterAsTab(this);

    // The kind combo is filled first and then set to kindId. For an existing subject its name is
    // read as a single value. trRead is committed after these reads, also for a new subject.
    FillComboFromQuery(cbKind, Datam->trRead, kActivityKindsSql, {}, QStringLiteral("ID"),
                       QStringLiteral("NAME"));
    SelectComboCode(cbKind, kindId);
    if (subjectId > 0) {
        fb::Query q(Datam->trRead, QStringLiteral("Select Name from MobjInUse where Id=:pId"));
        q.bind(QStringLiteral("pId"), subjectId);
        edName->setText(q.scalar().toString());
    }
    Datam->trRead.commitIfActive();

    // A database error during Save shows a message and is rethrown, so the form is not accepted.
    // Only a saved id above 0 closes the form.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        TActivitySubjectRules rules(Datam->trWrite);
        int saved = 0;
        try {
            saved = rules.Save(id_, ComboCodeOr(cbKind, -1), edName->text());
        } catch (const fb::Error&) {
            ShowError(QStringLiteral("Грешка при добавяне/редакция на вид дейност"));
            throw;
        }
        if (saved > 0)
            accept();
    });
}
