/*
 * The persons register and the dialogs that edit one person. TfrmKlif loads the register through
 * TPersonRules on its own read transaction and shows the current row's details under the grid. It
 * hands back a chosen person through its chosen* fields when a row that has a client number is
 * double clicked. TfrmAddKliF creates or edits one person: it fills its lookup boxes, keeps the
 * global TCust in step, fits the form to the person kind, can pull an existing person's data by
 * EGN or Bulstat, and saves through TPersonRules on a snapshot write transaction. TfrmCustMoreF
 * edits the extra fields of that same TCust, and TfrmCustInfoAccF lists a person's accounts.
 */
#include "persons/frmklif.h"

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
#include <algorithm>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/widgets/registerwidgets.h"
#include "persons/personwindows.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/report/format.h"
#include "platform/ui/uiservice.h"

namespace {

const QString F_CUST_ID = QStringLiteral("CUST_ID");

// A value label for the details panel whose text the user can select with the mouse.
QLabel* valueLabel(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumWidth(120);
    return l;
}

}  // namespace

// ---------------------------------------------------------------- routines

int PickPerson() {
    // Returns the chosen person's CUST_ID, or 0 when the register closes without a choice; in the
    // shown code only GridDblClick accepts the register.
    TfrmKlif f;
    if (ui::execDialog(f) != QDialog::Accepted)
        return 0;
    return f.chosenId;
}

void ShowPersonsRegister(QString& custNum, QString& name) {
    // Both outputs are cleared first, so a cancelled register leaves them empty.
    custNum.clear();
    name.clear();
    TfrmKlif f;
    if (ui::execDialog(f) != QDialog::Accepted)
        return;
    custNum = f.chosenCustNum;
    name = f.chosenName;
}

int ShowAddPerson(int personId, const QString& identifier, const QString& /*bulstatText*/) {
    // Opens the person form for personId with identifier placed into it; returns 0 when the form
    // was accepted and 1 otherwise.
    TfrmAddKliF f(personId, identifier);
    return ui::execDialog(f) == QDialog::Accepted ? 0 : 1;
}

int EditPerson(int personId) {
    // personId 0 opens an empty form for a new person. The result is the form's resultId, which
    // OkClick sets to the saved id or to -1 when the save fails.
    TfrmAddKliF f(personId, QString());
    ui::execDialog(f);
    return f.resultId;
}

void ShowPersonExtraData() {
    // The extra-data form reads from and writes to the global TCust, so it applies to whichever
    // person TCust holds at that moment.
    TfrmCustMoreF f;
    ui::execDialog(f);
}

bool IsPersonDeletable(int personId) {
    // Uses Datam's shared read and write transactions, not a dialog's own.
    TPersonRules rules(Datam->trRead, Datam->trWrite);
    return rules.IsPersonDeletable(personId);
}

void ShowPersonAccounts(int personId) {
    TfrmCustInfoAccF f(personId);
    ui::execDialog(f);
}

// ---------------------------------------------------------------- register

TfrmKlif::TfrmKlif(QWidget* parent) : QDialog(parent), trKli(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setWindowTitle(QStringLiteral("Регистър - клиенти"));
    resize(900, 560);
    using C = RegisterCommand;
    const RegisterToolBar tools = MakeRegisterToolBar(this, {C::New, C::Edit, C::Delete, C::Print, C::Exit});
    actNew = tools.actNew;
    actEdit = tools.actEdit;
    actDelete = tools.actDelete;
    actPrint = tools.actPrint;
    actExit = tools.actExit;
    // The register's own commands: "Търси" before "Печат", "Предст." before "Изход".
    actFind = new QAction(QStringLiteral("Търси"), tools.bar);
    // Placed before Print on the shared toolbar.
    tools.bar->insertAction(actPrint, actFind);
    actReps = new QAction(QStringLiteral("Предст."), tools.bar);
    actReps->setToolTip(QStringLiteral("Търговско представителство"));
    // Placed just before Exit.
    tools.bar->insertAction(actExit, actReps);

    DBGridEh1 = new grid::GridView(this);
    DBGridEh1->setColumns({{QStringLiteral("NAME"), QStringLiteral("Наименование"), {}, 300},
                           {QStringLiteral("F_INI"), QStringLiteral("Вид"), {}, 60},
                           {QStringLiteral("EGN"), QStringLiteral("Егн"), {}, 95},
                           {QStringLiteral("BULSTAT"), QStringLiteral("Булстат"), {}, 110},
                           {QStringLiteral("VATN"), QStringLiteral("Идент.N:ДДС"), {}, 110},
                           {QStringLiteral("NASMENAME"), QStringLiteral("Гр./с."), {}, 150}});
    // CUST_ID keys the rows; Refresh, NewClick and FindClick all locate persons through findKey on
    // it.
    DBGridEh1->rows().setKeyField(F_CUST_ID);
    DBGridEh1->setMultiSelect(false);
    DBGridEh1->setFixedFirstColumn(true);
    DBGridEh1->setSortableTitles(true);
    DBGridEh1->setDichromatic(HasDichromatic);
    DBGridEh1->setPrintOptions(
        {InstitutionHeader, QStringLiteral("Клиентска картотека"), std::nullopt, true});

    // Details panel: four rows of caption and value pairs, where value columns 1 and 3 take the
    // extra width.
    auto* panel = new QWidget(this);
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(6, 4, 6, 4);
    lbNasme = valueLabel(panel);
    lbCustNum = valueLabel(panel);
    lbAddr = valueLabel(panel);
    lbPhone = valueLabel(panel);
    lbMol = valueLabel(panel);
    lbUName = valueLabel(panel);
    lbUEgn = valueLabel(panel);
    lbFdelo = valueLabel(panel);
    g->addWidget(new QLabel(QStringLiteral("Населено място:"), panel), 0, 0);
    g->addWidget(lbNasme, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Кл.N:"), panel), 0, 2);
    g->addWidget(lbCustNum, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Ул./N:"), panel), 1, 0);
    g->addWidget(lbAddr, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Тел."), panel), 1, 2);
    g->addWidget(lbPhone, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Мол:"), panel), 2, 0);
    g->addWidget(lbMol, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Ф.дело:"), panel), 2, 2);
    g->addWidget(lbFdelo, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("Упълн."), panel), 3, 0);
    g->addWidget(lbUName, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("Егн:"), panel), 3, 2);
    g->addWidget(lbUEgn, 3, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools.bar);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(panel);

    connect(actNew, &QAction::triggered, this, [this] { NewClick(); });
    connect(actEdit, &QAction::triggered, this, [this] { EditClick(); });
    connect(actDelete, &QAction::triggered, this, [this] { DeleteClick(); });
    connect(actFind, &QAction::triggered, this, [this] { FindClick(); });
    connect(actPrint, &QAction::triggered, this, [this] { PrintClick(); });
    connect(actReps, &QAction::triggered, this, [this] { RepsClick(); });
    // A double click chooses a person and closes the register; moving the current row only
    // refreshes the details panel.
    connect(DBGridEh1, &grid::GridView::rowActivated, this, [this](int row) { GridDblClick(row); });
    connect(DBGridEh1, &grid::GridView::currentRowChanged, this, [this](int row) { ShowDetails(row); });

    // The register is loaded here, before the dialog is shown.
    Refresh();
}

TfrmKlif::~TfrmKlif() = default;

// Reloads the register and tries to keep the same person current. Example: person 42 was current
// at row 7; after the reload findKey finds 42 wherever it now sits. If 42 is gone and 5 rows
// remain, row 7 is clamped to 4, and with no earlier current row (-1) the first row is chosen.
void TfrmKlif::Refresh() {
    const QVariant key = current(F_CUST_ID);
    const int oldRow = DBGridEh1->currentRow();
    TPersonRules::LoadRegister(trKli, DBGridEh1->rows());
    // The fixed first column's view drops the grid's current row on a reload: find it again.
    const int n = DBGridEh1->rows().rowCount();
    if (DBGridEh1->currentRow() < 0 && n > 0) {
        int row = DBGridEh1->rows().findKey(key);
        if (row < 0)
            row = std::clamp(oldRow, 0, n - 1);
        DBGridEh1->setCurrentRow(row);
    }
    // Called directly so the labels follow the reloaded data even when the current row index stays
    // the same, and are emptied when the register is empty.
    ShowDetails(DBGridEh1->currentRow());
    DBGridEh1->setFocus();
}

// Value of field in the current row, or a null QVariant when no row is current; callers test
// isNull() to detect that case.
QVariant TfrmKlif::current(const QString& field) const {
    const int row = DBGridEh1->currentRow();
    return row < 0 ? QVariant() : DBGridEh1->rows().value(row, field);
}

// Every label is emptied when row is negative; other values are shown trimmed.
void TfrmKlif::ShowDetails(int row) {
    const grid::RowModel& m = DBGridEh1->rows();
    auto text = [&](const char* field) {
        return row < 0 ? QString() : m.value(row, QString::fromLatin1(field)).toString().trimmed();
    };
    lbNasme->setText(text("NASMENAME"));
    lbCustNum->setText(text("CUSTNUM"));
    lbAddr->setText(text("ADDR"));
    lbPhone->setText(text("PHONE"));
    lbMol->setText(text("MOL"));
    lbUName->setText(text("UNAME"));
    lbUEgn->setText(text("UEGN"));
    lbFdelo->setText(text("FDELO"));
}

void TfrmKlif::NewClick() {
    // Creates a person, reloads, and moves to the new id when the form returned one; otherwise the
    // row Refresh chose stays current.
    const int id = EditPerson(0);
    Refresh();
    if (id > 0) {
        const int row = DBGridEh1->rows().findKey(id);
        if (row >= 0)
            DBGridEh1->setCurrentRow(row);
    }
}

// Needs a current row and the CanModify right; the register is reloaded whatever the form's
// outcome, and the returned id is not used.
void TfrmKlif::EditClick() {
    const QVariant id = current(F_CUST_ID);
    if (id.isNull())
        return;
    if (EmplRights.CanModify == 0) {
        ShowWarning(persontexts::kNoModifyRight);
        return;
    }
    EditPerson(id.toInt());
    Refresh();
}

// The right and the confirmation come first. Whether the person may be deleted is checked right
// before deleting, so a person still found in the maintained registers is kept and a warning is
// shown.
void TfrmKlif::DeleteClick() {
    const QVariant id = current(F_CUST_ID);
    if (id.isNull())
        return;
    if (EmplRights.CanDelete == 0) {
        ShowWarning(persontexts::kNoDeleteRight);
        return;
    }
    if (!ConfirmUnlessNo(QStringLiteral("Потвърдете премахването на лице ") +
                         current(QStringLiteral("NAME")).toString()))
        return;
    TPersonRules rules(Datam->trRead, Datam->trWrite);
    if (!rules.IsPersonDeletable(id.toInt())) {
        ShowWarning(QStringLiteral(
            "Намирам данни за лицето в подържаните регистри! Изтриването не е позволено в този случай"));
        return;
    }
    rules.DeletePerson(id.toInt());
    Refresh();
}

// Does nothing on an empty register. Otherwise it searches through PickPersonBySearch and moves to
// the found id; an id that is not among the loaded rows gives a warning, and 0 or less means no
// choice was made.
void TfrmKlif::FindClick() {
    if (DBGridEh1->rows().rowCount() == 0)
        return;
    const int id = PickPersonBySearch();
    if (id > 0) {
        const int row = DBGridEh1->rows().findKey(id);
        if (row < 0)
            ShowWarning(QStringLiteral("Няма такъв клиент"));
        else
            DBGridEh1->setCurrentRow(row);
    }
    DBGridEh1->setFocus();
}

// Representatives can be recorded only for a firm, that is, a row whose CUSTTYPE equals kCustFirm.
void TfrmKlif::RepsClick() {
    const QVariant id = current(F_CUST_ID);
    if (id.isNull())
        return;
    // A null CUSTTYPE converts to 0 through toInt(), so it is rejected by its own test whatever
    // value kCustFirm has.
    if (current(QStringLiteral("CUSTTYPE")).toInt() != kCustFirm ||
        current(QStringLiteral("CUSTTYPE")).isNull()) {
        ShowWarning(
            QStringLiteral("Търговско представителство можете да отразявате само за стопански субекти!"));
        return;
    }
    ShowRepresentatives(id.toInt(), QStringLiteral("Фирма: ") + current(QStringLiteral("NAME")).toString());
    // Reloads after the representatives dialog, since it may have changed the register.
    Refresh();
}

// With rows present, the report is built from the grid's own print options with margins of 2 on
// every side and opened in a preview owned by this dialog.
void TfrmKlif::PrintClick() {
    if (DBGridEh1->rows().rowCount() == 0) {
        DBGridEh1->print();  // the grid's "Няма записи за печат"
        return;
    }
    std::unique_ptr<report::TableReport> r = DBGridEh1->printout(DBGridEh1->printOptions());
    r->pageLayout.setMargins(QMarginsF(2, 2, 2, 2));
    report::preview(*r, this);
}

// Fills chosenCustNum, chosenName, chosenEgn and chosenId from the row and accepts the dialog;
// PickPerson and ShowPersonsRegister read these after it closes.
void TfrmKlif::GridDblClick(int row) {
    if (row < 0)
        return;
    const grid::RowModel& m = DBGridEh1->rows();
    // A person without a client number cannot be chosen.
    if (m.value(row, QStringLiteral("CUSTNUM")).isNull())
        return;
    chosenCustNum = m.value(row, QStringLiteral("CUSTNUM")).toString();
    chosenName = m.value(row, QStringLiteral("NAME")).toString();
    chosenEgn = m.value(row, QStringLiteral("EGN")).toString();
    chosenId = m.value(row, F_CUST_ID).toInt();
    accept();
}

// Commits the register's read transaction on every way out of the dialog.
void TfrmKlif::done(int result) {
    trKli.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- person form

TfrmAddKliF::TfrmAddKliF(int personId, const QString& identifier, QWidget* parent)
    : QDialog(parent),
      personId_(personId),
      trWrite_(Datam->db, fb::Isolation::Snapshot),
      trLookup_(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setWindowTitle(QStringLiteral("Лице"));
    cbKind = new QComboBox(this);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    lbEgn = new QLabel(QStringLiteral("ЕГН[ЛНЧ]:"), this);
    // EGN box: at most 10 characters, digits and spaces only.
    edEgn = LimitedEdit(this, 10, "edEgn");
    edEgn->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), edEgn));
    edBulstat = LimitedEdit(this, 15, "edBulstat");
    // The Bulstat rule follows the institution setting: 1 allows digits only, 0 also allows Latin
    // and Cyrillic capitals, and any other value sets no validator.
    if (InstitutionConfig.RIsbulonlydigit == 1)
        edBulstat->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edBulstat));
    else if (InstitutionConfig.RIsbulonlydigit == 0)
        edBulstat->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-ZА-Я]*")), edBulstat));
    edVatn = LimitedEdit(this, 15, "edVatn");
    lbName = new QLabel(QStringLiteral("Трите имена"), this);
    edName = LimitedEdit(this, 100, "edName");
    edName->setMinimumWidth(420);
    cbRegion = new QComboBox(this);
    cbRegion->setObjectName(QStringLiteral("cbRegion"));
    cbNasme = new QComboBox(this);
    cbNasme->setObjectName(QStringLiteral("cbNasme"));
    edAddr = LimitedEdit(this, 100, "edAddr");
    edMol = LimitedEdit(this, 40, "edMol");
    cbRvid = new QComboBox(this);
    cbRvid->setObjectName(QStringLiteral("cbRvid"));
    btnMore = new QPushButton(QStringLiteral("Допълнителни данни"), this);
    btnMore->setAutoDefault(false);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("Вид на лицето:"), this), 0, 0);
    form->addWidget(cbKind, 0, 1);
    form->addWidget(lbEgn, 1, 0);
    form->addWidget(edEgn, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("Булстат:"), this), 1, 2);
    form->addWidget(edBulstat, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("Идент.N:ДДС:"), this), 2, 2);
    form->addWidget(edVatn, 2, 3);
    form->addWidget(lbName, 3, 0);
    form->addWidget(edName, 3, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("Област:"), this), 4, 0);
    form->addWidget(cbRegion, 4, 1);
    form->addWidget(new QLabel(QStringLiteral("Населено място:"), this), 4, 2);
    form->addWidget(cbNasme, 4, 3);
    form->addWidget(new QLabel(QStringLiteral("Ул./N:"), this), 5, 0);
    form->addWidget(edAddr, 5, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("МОЛ:"), this), 6, 0);
    form->addWidget(edMol, 6, 1);
    form->addWidget(new QLabel(QStringLiteral("Вид на фирмата:"), this), 6, 2);
    form->addWidget(cbRvid, 6, 3);
    buttons.row->insertWidget(0, btnMore);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.row);

    InstallEnterAsTab(this);

    // 1-2. Empty boxes; the kinds, the first one chosen.
    FillComboFromQuery(cbKind, trLookup_, QStringLiteral("Select ID, NAME from CustType order by ID"), {},
                       QStringLiteral("ID"), QStringLiteral("NAME"));
    // The kind box starts on its first entry when the lookup returned any rows.
    if (cbKind->count() > 0)
        cbKind->setCurrentIndex(0);
    // 3. The identifier a document form did not find.
    if (const std::optional<TIdentifierPlace> place = PlaceIdentifier(identifier)) {
        edEgn->setText(place->egn);
        edBulstat->setText(place->bulstat);
        SelectComboCode(cbKind, place->custType);
    }
    // 4. Regions; the institution's region and settlement.
    FillComboFromQuery(cbRegion, trLookup_,
                       QStringLiteral("Select OLDREGIONCODE, NAME from Ek_Obl order by NAME"), {},
                       QStringLiteral("OLDREGIONCODE"), QStringLiteral("NAME"));
    // The institution's region and settlement are the defaults; for an existing person its own
    // region and settlement replace them below.
    SelectRegion(InstitutionConfig.RREgionCode.trimmed());
    SelectSettlement(InstitutionConfig.RNasmeCode.trimmed());
    // 5. Legal forms.
    FillComboFromQuery(
        cbRvid, trLookup_,
        QStringLiteral("Select ID, Coalesce(Trim(F_INI), '') || '  ' || Coalesce(Trim(NAME), '') "
                       "as SHOWN from T_rvid order by ID"),
        {}, QStringLiteral("ID"), QStringLiteral("SHOWN"));
    // 6. The person edited.
    ClearCust();
    // For an existing person TCust is loaded by id and copied into the boxes; the legal form is
    // selected only when the person is a firm.
    if (personId_ > 0) {
        LoadCustById(personId_);
        edEgn->setText(TCust.REGN.trimmed());
        edBulstat->setText(TCust.RBULSTAT.trimmed());
        edName->setText(TCust.RNAME.trimmed());
        edAddr->setText(TCust.RAddr.trimmed());
        edMol->setText(TCust.RMOL.trimmed());
        edVatn->setText(TCust.RVATN.trimmed());
        SelectComboCode(cbKind, TCust.Rcusttype);
        SelectRegion(TCust.RregionCode.trimmed());
        SelectSettlement(TCust.RNasmeCode.trimmed());
        if (TCust.Rcusttype == kCustFirm)
            SelectComboCode(cbRvid, TCust.RRVid);
    }
    // All lookups are done, so the lookup transaction is committed before the user starts editing.
    trLookup_.commitIfActive();
    // 7.
    ApplyPersonKind();

    // The handlers are connected only after the initial fill, so the filling above runs neither
    // KindChanged nor RegionChanged; those steps are called directly instead.
    connect(cbKind, &QComboBox::currentIndexChanged, this, [this] { KindChanged(); });
    connect(cbRegion, &QComboBox::currentIndexChanged, this, [this] { RegionChanged(); });
    // Turns the name to upper case as the user types and puts the cursor back where it was;
    // textEdited fires only for user edits, so the setText call here does not trigger it again.
    connect(edName, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString up = UpperCyr(t);
        if (up != t) {
            const int pos = edName->cursorPosition();
            edName->setText(up);
            edName->setCursorPosition(pos);
        }
    });
    // Leaving a non-empty EGN or Bulstat box looks for an existing person with that identifier.
    connect(edEgn, &QLineEdit::editingFinished, this, [this] {
        if (!edEgn->text().trimmed().isEmpty())
            FillFromExistingPerson();
    });
    connect(edBulstat, &QLineEdit::editingFinished, this, [this] {
        if (!edBulstat->text().trimmed().isEmpty())
            FillFromExistingPerson();
    });
    connect(btnMore, &QPushButton::clicked, this, [this] { MoreClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
    cbKind->setFocus();
}

TfrmAddKliF::~TfrmAddKliF() = default;

// An empty code keeps the current region; the settlements are reloaded either way, so they always
// match the region shown.
void TfrmAddKliF::SelectRegion(const QString& regionCode) {
    if (!regionCode.isEmpty())
        SelectComboCode(cbRegion, regionCode);
    RegionChanged();
}

void TfrmAddKliF::SelectSettlement(const QString& nasmeCode) {
    if (!nasmeCode.isEmpty())
        SelectComboCode(cbNasme, nasmeCode);
}

// Refills the settlements for the chosen region from Ek_atte, each shown as its name followed by
// T_V_M; with no region the box stays empty.
void TfrmAddKliF::RegionChanged() {
    const QString region = ComboCode(cbRegion).toString();
    cbNasme->clear();
    if (region.isEmpty())
        return;
    FillComboFromQuery(
        cbNasme, trLookup_,
        QStringLiteral("Select EKATTE, Coalesce(Trim(NAME), '') || '  ' || Coalesce(Trim(T_V_M), '') "
                       "as SHOWN from Ek_atte where OLDREGIONCODE=:r order by NAME"),
        {{QStringLiteral("r"), region}}, QStringLiteral("EKATTE"), QStringLiteral("SHOWN"));
}

// Keeps TCust's kind in step with the box (0 when nothing is chosen), then fits the form to it.
void TfrmAddKliF::KindChanged() {
    TCust.Rcusttype = ComboCodeOr(cbKind, 0);
    ApplyPersonKind();
}

// Citizens and foreigners get the EGN box and lose the legal form and VAT number; firms get the
// reverse, with the tax-number caption. Any other kind, or no selection, leaves the form
// unchanged. Disabled boxes are greyed through a style sheet.
void TfrmAddKliF::ApplyPersonKind() {
    if (cbKind->currentIndex() < 0)
        return;
    const int kind = ComboCodeOr(cbKind, -1);
    const QString grey = QStringLiteral("background-color: #d4d0c8;");
    if (kind == kCustCitizen || kind == kCustForeigner) {
        lbEgn->setText(QStringLiteral("ЕГН[ЛНЧ]:"));
        lbName->setText(QStringLiteral("Трите имена"));
        cbRvid->setCurrentIndex(-1);
        cbRvid->setEnabled(false);
        cbRvid->setStyleSheet(grey);
        edEgn->setEnabled(true);
        edEgn->setStyleSheet(QString());
        edVatn->setEnabled(false);
        edVatn->setStyleSheet(grey);
    } else if (kind == kCustFirm) {
        lbEgn->setText(QStringLiteral("Дан.N:"));
        lbName->setText(QStringLiteral("Фирма"));
        cbRvid->setEnabled(true);
        cbRvid->setStyleSheet(QString());
        edEgn->setEnabled(false);
        edEgn->setStyleSheet(grey);
        edVatn->setEnabled(true);
        edVatn->setStyleSheet(QString());
    }
}

// Collects the boxes for saving. Kind and legal form are -1 when not chosen, and the legal form is
// also -1 whenever its box is disabled, as it is for citizens.
TPersonInput TfrmAddKliF::Input() const {
    TPersonInput in;
    in.custType = ComboCodeOr(cbKind, -1);
    in.egn = edEgn->text();
    in.bulstat = edBulstat->text();
    in.vatn = edVatn->text();
    in.name = edName->text();
    in.addr = edAddr->text();
    in.mol = edMol->text();
    in.regionCode = ComboCode(cbRegion).toString();
    in.nasmeCode = ComboCode(cbNasme).toString();
    in.rvid = cbRvid->isEnabled() ? ComboCodeOr(cbRvid, -1) : -1;
    return in;
}

void TfrmAddKliF::FillFromExistingPerson() {
    // While a person is edited the boxes stay that person's: taking another person's data
    // here would overwrite the edited person on save.
    if (personId_ > 0)
        return;
    // Looks up a person by the typed EGN and Bulstat and, when one is found (id > 0), loads it
    // into TCust and copies its data into the boxes.
    TPersonRules rules(trLookup_, trWrite_);
    const int id = rules.FindByIdentifiers(edEgn->text(), edBulstat->text());
    if (id <= 0)
        return;
    LoadCustById(id);
    // Blocks cbKind's signals until the function returns, so choosing the kind does not run
    // KindChanged; ApplyPersonKind is called once the boxes are filled.
    const QSignalBlocker block(cbKind);
    edEgn->setText(TCust.REGN.trimmed());
    edBulstat->setText(TCust.RBULSTAT.trimmed());
    edName->setText(TCust.RNAME.trimmed());
    edAddr->setText(TCust.RAddr.trimmed());
    edMol->setText(TCust.RMOL.trimmed());
    SelectComboCode(cbKind, TCust.Rcusttype);
    {
        // Region signals are blocked only inside this scope, so RegionChanged runs once,
        // explicitly, before the settlement is picked from the refilled list.
        const QSignalBlocker blockRegion(cbRegion);
        SelectComboCode(cbRegion, TCust.RregionCode.trimmed());
    }
    RegionChanged();
    SelectSettlement(TCust.RNasmeCode.trimmed());
    ApplyPersonKind();
    if (TCust.Rcusttype == kCustFirm)
        SelectComboCode(cbRvid, TCust.RRVid);
    // The lookup transaction is committed again once the found person has been read.
    trLookup_.commitIfActive();
}

void TfrmAddKliF::MoreClick() {
    // The extra-data form enables its firm group from TCust.Rcusttype, so the kind currently in
    // the box is stored there first.
    TCust.Rcusttype = ComboCodeOr(cbKind, 0);
    ShowPersonExtraData();
}

void TfrmAddKliF::OkClick() {
    // resultId stays -1 unless the save succeeds, and a failed save keeps the form open. For a new
    // firm the user can go on to its representatives before the form closes.
    resultId = -1;
    // TCust carries the current kind, together with the extra data, into SavePerson alongside the
    // typed input.
    TCust.Rcusttype = ComboCodeOr(cbKind, 0);
    TPersonRules rules(trLookup_, trWrite_);
    const int id = rules.SavePerson(personId_, Input(), TCust);
    if (id <= 0)
        return;
    resultId = id;
    if (personId_ <= 0 && ComboCodeOr(cbKind, -1) == kCustFirm &&
        ConfirmDlg(persontexts::kRepresentativesQuestion))
        ShowRepresentatives(id, QStringLiteral("Фирма: ") + edName->text().trimmed());
    accept();
}

// Every exit commits the lookup transaction and abandons the write transaction.
void TfrmAddKliF::done(int result) {
    trLookup_.commitIfActive();
    trWrite_.abandon();
    QDialog::done(result);
}

// ---------------------------------------------------------------- extra data

TfrmCustMoreF::TfrmCustMoreF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Допълнителни данни за лицето"));
    // Each box is limited to its length and starts from the matching TCust value.
    auto edit = [this](const char* name, int length, const QString& value) {
        QLineEdit* e = LimitedEdit(this, length, name);
        e->setText(value);
        e->setMinimumWidth(300);
        return e;
    };
    edFdelo = edit("edFdelo", 15, TCust.RFDELO);
    edCourt = edit("edCourt", 40, TCust.RCOURTNAME);
    edPasp = edit("edPasp", 40, TCust.RPASP);
    edPhone = edit("edPhone", 40, TCust.RPHONE);
    edUEgn = edit("edUEgn", 10, TCust.RUEGN);
    edUName = edit("edUName", 40, TCust.RUNAME);

    gbFirm = new QGroupBox(QStringLiteral("Данни за стопански субект"), this);
    auto* f1 = new QFormLayout(gbFirm);
    f1->addRow(QStringLiteral("Фирмено дело:"), edFdelo);
    f1->addRow(QStringLiteral("Окр.Съд:"), edCourt);
    // The firm group can be edited only when TCust holds the firm kind.
    gbFirm->setEnabled(TCust.Rcusttype == kCustFirm);
    auto* gbPerson = new QGroupBox(QStringLiteral("Допълнителни данни за лицето"), this);
    auto* f2 = new QFormLayout(gbPerson);
    f2->addRow(QStringLiteral("Паспортни данни"), edPasp);
    f2->addRow(QStringLiteral("Тел./Факс/ Е-mail"), edPhone);
    auto* gbAuth = new QGroupBox(
        QStringLiteral("Данни за упълномощено лице за извършване на плащания за титуляра"), this);
    auto* f3 = new QFormLayout(gbAuth);
    f3->addRow(QStringLiteral("Егн"), edUEgn);
    f3->addRow(QStringLiteral("Трите имена"), edUName);

    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbFirm);
    layout->addWidget(gbPerson);
    layout->addWidget(gbAuth);
    layout->addLayout(buttons.row);
    InstallEnterAsTab(this);
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
}

// Only OK copies the boxes back into TCust; the person form's OkClick then passes that TCust to
// SavePerson.
void TfrmCustMoreF::OkClick() {
    TCust.RFDELO = edFdelo->text();
    TCust.RCOURTNAME = edCourt->text();
    TCust.RPASP = edPasp->text();
    TCust.RPHONE = edPhone->text();
    TCust.RUEGN = edUEgn->text();
    TCust.RUNAME = edUName->text();
    accept();
}

// ---------------------------------------------------------------- accounts view

TfrmCustInfoAccF::TfrmCustInfoAccF(int personId, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Информация  за лице "));
    resize(1000, 460);
    using C = RegisterCommand;
    const RegisterToolBar tools = MakeRegisterToolBar(this, {C::Print, C::Exit});
    actPrint = tools.actPrint;
    actExit = tools.actExit;
    lbHeading = new QLabel(this);
    lbHeading->setWordWrap(true);
    // The heading comes from PersonLineTextRoutine when that routine is set, and is empty
    // otherwise.
    lbHeading->setText(PersonLineTextRoutine ? PersonLineTextRoutine(personId) : QString());

    DBGridEh1 = new grid::GridView(this);
    // Cell text for money: empty for NULL, otherwise the ##0.00 form followed by the currency
    // suffix.
    const auto money = [](const QVariant& v) {
        return v.isNull()
                   ? QString()
                   : report::formatNumber(v.toDouble(), QStringLiteral("##0.00")) + QStringLiteral(" лв.");
    };
    // A money column with width 95, a footer total and the money text above.
    auto amount = [&](const char* field, const char* title) {
        grid::GridColumn c{QString::fromLatin1(field), QString::fromUtf8(title), QStringLiteral("##0.00"),
                           95};
        c.footerSum = true;
        c.text = money;
        return c;
    };
    DBGridEh1->setColumns(
        {{QStringLiteral("RVIDNAME"), QStringLiteral("Вид договор или други финансови задължения"), {}, 260},
         {QStringLiteral("RN_DOG"), QStringLiteral("Дог.N:"), {}, 80},
         {QStringLiteral("RDATE_OK"), QStringLiteral("От дата"), QStringLiteral("dd.MM.yyyy"), 80},
         amount("RR_DT", "Дължими"),
         amount("RR_KT", "Платени"),
         amount("RR_SD", "Остатък"),
         amount("RL_DT", "Дължими лихви"),
         amount("RL_KT", "Платени лихви"),
         amount("RL_SD", "Остатък лихви"),
         amount("RRL_SD", "Общ остатък")});
    DBGridEh1->setMultiSelect(false);
    DBGridEh1->setDichromatic(HasDichromatic);

    actSum = DBGridEh1->action(grid::Sum);
    // The grid's sum command is placed before Print.
    tools.bar->insertAction(actPrint, actSum);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools.bar);
    layout->addWidget(lbHeading);
    layout->addWidget(DBGridEh1, 1);

    connect(actPrint, &QAction::triggered, this, [this] { PrintClick(); });

    // Loads the person's accounts for the configured remote location, using the shared read
    // transaction.
    fb::Transaction& tr = Datam->trRead;
    tr.ensureStarted();
    fb::Query q(tr, QStringLiteral("Select * from  VIEWALLACCBYCUST_ID(:NCUST_ID,:CONR)"));
    q.bind(QStringLiteral("NCUST_ID"), personId)
        .bind(QStringLiteral("CONR"), InstitutionConfig.RRemoteLocationId);
    q.exec();
    DBGridEh1->rows().load(q);
}

void TfrmCustInfoAccF::PrintClick() {
    if (DBGridEh1->rows().rowCount() == 0) {
        DBGridEh1->print();  // the grid's "Няма записи за печат"
        return;
    }
    // The report gets an empty institution line, and its header is replaced by two blank lines,
    // the title, and a filter line holding the heading text.
    std::unique_ptr<report::TableReport> r = DBGridEh1->printout(
        {QString(), QStringLiteral("Състояние на счетоводни сметки за лице"), std::nullopt, true});
    r->headerLines =
        QStringList{QString(), QString(), QStringLiteral("Състояние на счетоводни сметки за лице"),
                    QStringLiteral("Филтър: ") + lbHeading->text()};
    report::preview(*r, this);
}
