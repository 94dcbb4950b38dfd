/*
 * Runs three dialogs over the persons register: one person's list of representatives with add,
 * edit and delete, the entry form for a single representative, and a search across persons that
 * hands back the chosen person's id. The free routines ShowRepresentatives, ShowAddRepresentative
 * and PickPersonBySearch each build a dialog on the stack, run it through ui::execDialog and
 * report whether it was accepted, or the chosen id. Reading, saving and deleting go through
 * TPersonRules. Each dialog holds its own transactions and settles them in done(), which runs
 * however the dialog closes.
 */
#include "persons/frmoregf.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/widgets/registerwidgets.h"
#include "persons/personwindows.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"

void ShowRepresentatives(int personId, const QString& heading) {
    TfrmOregF f(personId, heading);
    ui::execDialog(f);
}

// True only when the form is accepted, which happens only after SaveRepresentative succeeds; a
// representativeId of 0 opens an empty form for a new representative.
bool ShowAddRepresentative(int personId, int representativeId) {
    TfrmAddOregF f(personId, representativeId);
    return ui::execDialog(f) == QDialog::Accepted;
}

// Returns 0 when the search is cancelled; otherwise the CUST_ID that the grid's rowActivated
// handler stored in chosenId before accepting.
int PickPersonBySearch() {
    TfrmFindKliF f;
    if (ui::execDialog(f) != QDialog::Accepted)
        return 0;
    return f.chosenId;
}

// ---------------------------------------------------------------- representatives

TfrmOregF::TfrmOregF(int personId, const QString& heading, QWidget* parent)
    : QDialog(parent), personId_(personId), trWrite_(Datam->db, fb::Isolation::Snapshot) {
    setWindowTitle(QStringLiteral("Търговско представителство - Лица към търговеца"));
    resize(640, 380);
    using C = RegisterCommand;
    // Builds the toolbar with one action per listed command and hands those actions back in the
    // returned struct; only New, Edit and Delete are connected below.
    const RegisterToolBar tools = MakeRegisterToolBar(this, {C::New, C::Edit, C::Delete, C::Exit});
    actNew = tools.actNew;
    actEdit = tools.actEdit;
    actDelete = tools.actDelete;
    actExit = tools.actExit;
    lbHeading = new QLabel(heading, this);
    lbHeading->setMargin(6);
    QFont bold = lbHeading->font();
    bold.setBold(true);
    lbHeading->setFont(bold);

    DBGridEh1 = new grid::GridView(this);
    DBGridEh1->setColumns(
        {{QStringLiteral("REGN"), QStringLiteral("Егн"), {}, 100},
         {QStringLiteral("RNAME"), QStringLiteral("Трите имена"), {}, 260},
         {QStringLiteral("RPVIDNAME"), QStringLiteral("Вид на лицето към търговеца"), {}, 200}});
    // RID is the grid's key column, and it is the value that Edit and Delete read from the current
    // row.
    SetupRegisterGrid(DBGridEh1, QStringLiteral("RID"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools.bar);
    layout->addWidget(lbHeading);
    layout->addWidget(DBGridEh1, 1);

    // Unlike Edit and Delete, New has no rights check here, and the list is reloaded whether or
    // not the form was accepted.
    connect(actNew, &QAction::triggered, this, [this] {
        ShowAddRepresentative(personId_, 0);
        Refresh();
    });
    connect(actEdit, &QAction::triggered, this, [this] { EditClick(); });
    connect(actDelete, &QAction::triggered, this, [this] { DeleteClick(); });
    // Loads the list once before the dialog is shown.
    Refresh();
}

TfrmOregF::~TfrmOregF() = default;

void TfrmOregF::Refresh() {
    // Commits the shared write transaction if it is open, then reloads this person's
    // representatives into the grid through the shared read transaction.
    Datam->trWrite.commitIfActive();
    TPersonRules::LoadRepresentatives(Datam->trRead, personId_, DBGridEh1->rows());
}

void TfrmOregF::EditClick() {
    const int row = DBGridEh1->currentRow();
    // With no current row, for example in an empty grid, Edit does nothing and the rights check is
    // skipped.
    if (row < 0)
        return;
    // A CanModify value of zero blocks editing with a warning, and the entry form is not opened.
    if (EmplRights.CanModify == 0) {
        ShowWarning(persontexts::kNoModifyRight);
        return;
    }
    ShowAddRepresentative(personId_, DBGridEh1->rows().value(row, QStringLiteral("RID")).toInt());
    Refresh();
}

void TfrmOregF::DeleteClick() {
    const int row = DBGridEh1->currentRow();
    if (row < 0)
        return;
    if (EmplRights.CanDelete == 0) {
        ShowWarning(persontexts::kNoDeleteRight);
        return;
    }
    const grid::RowModel& m = DBGridEh1->rows();
    // The representative's name from the current row is shown in the question; if ConfirmUnlessNo
    // returns false, nothing is deleted.
    if (!ConfirmUnlessNo(QStringLiteral("Потвърдете премахването на: ") +
                         m.value(row, QStringLiteral("RNAME")).toString()))
        return;
    // The delete runs on this dialog's own snapshot write transaction, paired with the shared read
    // transaction.
    TPersonRules rules(Datam->trRead, trWrite_);
    rules.DeleteRepresentative(m.value(row, QStringLiteral("RID")).toInt());
    Refresh();
}

// Runs on every close: commits the shared read and write transactions, then abandons this dialog's
// own write transaction before the base class finishes closing.
void TfrmOregF::done(int result) {
    Datam->trRead.commitIfActive();
    Datam->trWrite.commitIfActive();
    trWrite_.abandon();
    QDialog::done(result);
}

TfrmAddOregF::TfrmAddOregF(int personId, int representativeId, QWidget* parent)
    : QDialog(parent),
      trRead_(Datam->db, fb::Isolation::ReadCommittedNoWait),
      trWrite_(Datam->db, fb::Isolation::Snapshot) {
    setWindowTitle(QStringLiteral("Лице за търговско представителство"));
    // AddLimitedEdit caps each box's length, for example 10 characters for Егн, 40 for the three
    // names and 100 for the street.
    auto* form = new QFormLayout;
    edEgn = AddLimitedEdit(form, QStringLiteral("Егн"), this, 10, "edEgn");
    edName = AddLimitedEdit(form, QStringLiteral("Трите имена"), this, 40, "edName");
    edNasme = AddLimitedEdit(form, QStringLiteral("Гр./с./:"), this, 30, "edNasme");
    edAddr = AddLimitedEdit(form, QStringLiteral("Ул./Бул./N:"), this, 100, "edAddr");
    edPhone = AddLimitedEdit(form, QStringLiteral("Тел."), this, 40, "edPhone");
    for (QLineEdit* e : {edEgn, edName, edNasme, edAddr, edPhone}) e->setMinimumWidth(320);
    cbPvid = new QComboBox(this);
    cbPvid->setObjectName(QStringLiteral("cbPvid"));
    form->addRow(QStringLiteral("Вид на лицето към търговеца"), cbPvid);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.row);
    InstallEnterAsTab(this);

    // The kind combo is filled before the stored representative is read, so that SelectComboCode
    // below can find the stored pvid among its items.
    FillComboFromQuery(cbPvid, trRead_, QStringLiteral("Select F_PVID, F_NAME from T_pvid order by F_NAME"),
                       {}, QStringLiteral("F_PVID"), QStringLiteral("F_NAME"));
    // custId is set even for a new representative, because OkClick starts from a copy of rep_.
    rep_.custId = personId;
    if (representativeId > 0) {
        TPersonRules rules(trRead_, trWrite_);
        if (const std::optional<TRepresentative> r = rules.ReadRepresentative(representativeId)) {
            rep_ = *r;
            // The stored record replaces rep_ as a whole, so custId is set back to the person this
            // form was opened for.
            rep_.custId = personId;
            edEgn->setText(r->egn);
            edName->setText(r->name);
            edNasme->setText(r->nasmeName);
            edAddr->setText(r->addr);
            edPhone->setText(r->phone);
            SelectComboCode(cbPvid, r->pvid);
        }
    }
    // The read transaction is committed once the combo and the record are loaded, so it is not
    // held open while the form waits for input.
    trRead_.commitIfActive();
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
}

void TfrmAddOregF::OkClick() {
    // Starting from rep_ keeps everything rep_ holds beyond the shown boxes, custId among it.
    TRepresentative r = rep_;
    r.egn = edEgn->text();
    r.name = edName->text();
    r.nasmeName = edNasme->text();
    r.addr = edAddr->text();
    r.phone = edPhone->text();
    // With no kind selected, currentIndex is -1 and pvid is set to -1; otherwise pvid is the
    // selected item's F_PVID data.
    r.pvid = cbPvid->currentIndex() < 0 ? -1 : cbPvid->currentData().toInt();
    TPersonRules rules(trRead_, trWrite_);
    // When SaveRepresentative reports failure, the dialog stays open so the boxes can be
    // corrected.
    if (rules.SaveRepresentative(r))
        accept();
}

void TfrmAddOregF::done(int result) {
    // Runs on every close: commits the lookup transaction and abandons the write transaction.
    trRead_.commitIfActive();
    trWrite_.abandon();
    QDialog::done(result);
}

// ---------------------------------------------------------------- search

TfrmFindKliF::TfrmFindKliF(QWidget* parent)
    : QDialog(parent), trFind_(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setWindowTitle(QStringLiteral("Търсене на лице от клиентски регистър"));
    resize(760, 520);
    // The validator accepts only digits and spaces, up to each box's maximum length; the Bulstat
    // box gets no validator.
    const auto digits = [](QLineEdit* e) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), e));
    };
    edEgn = new QLineEdit(this);
    edEgn->setObjectName(QStringLiteral("edEgn"));
    edEgn->setMaxLength(10);
    digits(edEgn);
    edBulstat = new QLineEdit(this);
    edBulstat->setObjectName(QStringLiteral("edBulstat"));
    edBulstat->setMaxLength(15);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(98);
    edRepEgn = new QLineEdit(this);
    edRepEgn->setObjectName(QStringLiteral("edRepEgn"));
    edRepEgn->setMaxLength(10);
    digits(edRepEgn);
    edRepName = new QLineEdit(this);
    edRepName->setObjectName(QStringLiteral("edRepName"));
    edRepName->setMaxLength(38);
    btnFind = new QPushButton(QStringLiteral("Търси"), this);
    btnAgain = new QPushButton(QStringLiteral("Отново"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    // With autoDefault off, pressing Enter in a box does not press one of these buttons, as
    // QDialog's default button would.
    for (QPushButton* b : {btnFind, btnAgain, btnExit}) b->setAutoDefault(false);

    auto* criteria = new QGroupBox(QStringLiteral("Критерии"), this);
    auto* cg = new QGridLayout(criteria);
    cg->addWidget(new QLabel(QStringLiteral("N: от НДР/Егн"), criteria), 0, 0);
    cg->addWidget(edEgn, 0, 1);
    cg->addWidget(new QLabel(QStringLiteral("Булстат"), criteria), 0, 2);
    cg->addWidget(edBulstat, 0, 3);
    cg->addWidget(new QLabel(QStringLiteral("Лице [фирма]"), criteria), 1, 0);
    cg->addWidget(edName, 1, 1, 1, 3);
    auto* reps = new QGroupBox(QStringLiteral("Представляващ стопански субект"), criteria);
    auto* rg = new QGridLayout(reps);
    rg->addWidget(new QLabel(QStringLiteral("Егн"), reps), 0, 0);
    rg->addWidget(edRepEgn, 0, 1);
    rg->addWidget(new QLabel(QStringLiteral("Част от трите имена"), reps), 0, 2);
    rg->addWidget(edRepName, 0, 3);
    cg->addWidget(reps, 2, 0, 1, 4);

    DBGridEh1 = new grid::GridView(this);
    DBGridEh1->setColumns({{QStringLiteral("NAME"), QStringLiteral("Име"), {}, 280},
                           {QStringLiteral("EGN"), QStringLiteral("Дан.N:/Егн"), {}, 100},
                           {QStringLiteral("BULSTAT"), QStringLiteral("Булстат"), {}, 110},
                           {QStringLiteral("ADDR"), QStringLiteral("Адрес"), {}, 220}});
    SetupRegisterGrid(DBGridEh1, QStringLiteral("CUST_ID"));
    actMerge =
        new QAction(QStringLiteral("Корекция на дублирани данни за фирма или лице от регистрите"), this);
    // The grid's own popup commands are cleared, so its context menu holds only the merge action.
    DBGridEh1->setPopupCommands({});
    DBGridEh1->addAction(actMerge);
    DBGridEh1->setContextMenuPolicy(Qt::ActionsContextMenu);

    pnRep = new QWidget(this);
    auto* pg = new QHBoxLayout(pnRep);
    lbRepName = new QLabel(pnRep);
    lbRepEgn = new QLabel(pnRep);
    pg->addWidget(new QLabel(QStringLiteral("Представляващ"), pnRep));
    pg->addWidget(lbRepName, 1);
    pg->addWidget(new QLabel(QStringLiteral("Егн"), pnRep));
    pg->addWidget(lbRepEgn);
    // The representative panel stays hidden until a row that has a representative becomes current.
    pnRep->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnFind);
    buttons->addWidget(btnAgain);
    buttons->addStretch();
    buttons->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(criteria);
    layout->addLayout(buttons);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(pnRep);
    InstallEnterAsTab(this);

    connect(btnFind, &QPushButton::clicked, this, [this] { FindClick(); });
    connect(btnAgain, &QPushButton::clicked, this, [this] { AgainClick(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(actMerge, &QAction::triggered, this, [this] { MergeClick(); });
    connect(DBGridEh1, &grid::GridView::currentRowChanged, this, [this](int row) { RowChanged(row); });
    // Activating a row whose CUST_ID is not null stores that id in chosenId and accepts the
    // dialog.
    connect(DBGridEh1, &grid::GridView::rowActivated, this, [this](int row) {
        const QVariant id = DBGridEh1->rows().value(row, QStringLiteral("CUST_ID"));
        if (row < 0 || id.isNull())
            return;
        chosenId = id.toInt();
        accept();
    });
}

TfrmFindKliF::~TfrmFindKliF() = default;

TPersonSearch TfrmFindKliF::Criteria() const {
    return TPersonSearch{edEgn->text(), edBulstat->text(), edName->text(), edRepEgn->text(),
                         edRepName->text()};
}

void TfrmFindKliF::FindClick() {
    // Search fills the grid from all five criteria; the panel is then refreshed for whichever row
    // is current after the reload, and focus moves to the grid.
    TPersonRules::Search(trFind_, Criteria(), DBGridEh1->rows());
    RowChanged(DBGridEh1->currentRow());
    DBGridEh1->setFocus();
}

void TfrmFindKliF::AgainClick() {
    // Returns the dialog to its opening state: an empty grid, empty criteria and a hidden
    // representative panel.
    DBGridEh1->rows().clear();
    for (QLineEdit* e : {edEgn, edBulstat, edName, edRepEgn, edRepName}) e->clear();
    pnRep->hide();
}

void TfrmFindKliF::RowChanged(int row) {
    // No current row, or a null CUST_ID, hides the panel without running a query.
    const QVariant id = row < 0 ? QVariant() : DBGridEh1->rows().value(row, QStringLiteral("CUST_ID"));
    if (id.isNull()) {
        pnRep->hide();
        return;
    }
    // Starts the search transaction if it is not already running, before the query uses it.
    trFind_.ensureStarted();
    fb::Query q(trFind_, QStringLiteral("Select * from Oreg_By_Cust(:nCust_Id)"));
    q.bind(QStringLiteral("nCust_Id"), id.toInt());
    q.exec();
    // Only the first row the procedure returns is shown; if it returns none, the panel is hidden.
    if (q.next()) {
        lbRepName->setText(q.value(QStringLiteral("RNAME")).toString().trimmed());
        lbRepEgn->setText(q.value(QStringLiteral("REGN")).toString().trimmed());
        pnRep->show();
    } else {
        pnRep->hide();
    }
}

void TfrmFindKliF::MergeClick() {
    if (DBGridEh1->currentRow() < 0)
        return;
    // Merging needs both rights; because modify is checked first, a user who lacks both sees only
    // the modify warning.
    if (EmplRights.CanModify == 0) {
        ShowWarning(QStringLiteral(
            "Нямате права да модифицирате данни! Моля обърнете се към Администратора на системата"));
        return;
    }
    if (EmplRights.CanDelete == 0) {
        ShowWarning(persontexts::kNoDeleteRight);
        return;
    }
    // The whole result set, not only the current row, is copied into the shared mtCust before the
    // merge window opens.
    mtCust.fields = DBGridEh1->rows().fields();
    mtCust.rows = DBGridEh1->rows().rows();
    ShowMergePersons();
}

void TfrmFindKliF::done(int result) {
    // The grid rows are cleared before the search transaction is committed and the dialog closes.
    DBGridEh1->rows().clear();
    trFind_.commitIfActive();
    QDialog::done(result);
}
