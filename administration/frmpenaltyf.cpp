/*
 * Provides the dialogs for penalty kinds: a list, an editor for one kind, and the settings for
 * provisioned receivables. The list loads kinds into a grid through TPenaltyKindRules and mirrors
 * the current row's database fields below it; its actions open the editor or remove a kind, then
 * reload. The editor fills its account choices from the Ans table, loads an existing kind, and on
 * save hands the record built from its fields to the same rules, closing only on success. The
 * provisions dialog fills four account choices by number prefix and saves a copy of the caller's
 * settings through TProvisionRules, updating them only when the save succeeds.
 */
#include "administration/frmpenaltyf.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/base/toolbox.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"

namespace admin {

namespace {

// Items go in as given, so the first is index 0 and the second 1; the editor reads and writes its
// yes/no fields as exactly that index.
QComboBox* choice(QWidget* parent, const char* name, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

QLineEdit* passwordEdit(QWidget* parent, int maxLength, const char* name) {
    QLineEdit* e = LimitedEdit(parent, maxLength, name);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

}  // namespace

// Any non-empty password shows as the same six stars, so "a" and a fifty-character one look alike;
// an empty one stays empty, so a missing password can be seen.
QString MaskedPassword(const QString& password) {
    return password.isEmpty() ? QString() : QStringLiteral("******");
}

// These entry points run their dialogs modally with no parent; the two editors return true only
// when the dialog was accepted, which happens only after a successful save.
void ShowPenaltyKindsWindow(fb::Database& db, fb::Transaction& write) {
    TfrmPenaltyF f(db, write);
    ui::execDialog(f);
}

bool ShowPenaltyKindEditorWindow(fb::Database& db, fb::Transaction& write, int id) {
    TfrmAddPenaltyF f(db, write, id);
    return ui::execDialog(f) == QDialog::Accepted;
}

bool ShowProvisionSettingsWindow(fb::Database& db, TProvisionSettings& config) {
    TfrmSetProvisionF f(db, config);
    return ui::execDialog(f) == QDialog::Accepted;
}

// ---------------------------------------------------------------- list of kinds

TfrmPenaltyF::TfrmPenaltyF(fb::Database& db, fb::Transaction& write, QWidget* parent)
    : QDialog(parent), db_(db), read_(db), write_(write) {
    // read_ is this dialog's own transaction over db for loading; write_ is the caller's, shared
    // with the editors opened from here so their saves use that same transaction.
    setWindowTitle(QStringLiteral("Глоби, санкции..."));
    using C = RegisterCommand;
    const RegisterToolBar tools = MakeRegisterToolBar(
        this, {{C::New, QStringLiteral("Нов"), QStringLiteral("Нов вид глоба, санкция")},
               {C::Edit, QStringLiteral("Редакция"), QStringLiteral("Редакция на вида")},
               {C::Delete, QStringLiteral("Премахни"), QStringLiteral("Премахване на вида")},
               C::Exit});
    actNew = tools.actNew;
    actEdit = tools.actEdit;
    actDelete = tools.actDelete;
    actExit = tools.actExit;

    grid = new grid::GridView(this);
    grid::GridColumn pass{QStringLiteral("DBUSERPASS"), QStringLiteral("DBUSERPASS"), {}, 90};
    // The desk connects with the stored password; nobody reads it off the screen.
    pass.text = [](const QVariant& v) { return MaskedPassword(v.toString().trimmed()); };
    grid->setColumns({{QStringLiteral("ID"), QStringLiteral("ID"), {}, 40},
                      {QStringLiteral("NAME"), QStringLiteral("NAME"), {}, 260},
                      {QStringLiteral("ISENABLED"), QStringLiteral("ISENABLED")},
                      {QStringLiteral("ISDDSDEAL"), QStringLiteral("ISDDSDEAL")},
                      {QStringLiteral("ISOLIX"), QStringLiteral("ISOLIX")},
                      {QStringLiteral("HASLIXDDSDEAL"), QStringLiteral("HASLIXDDSDEAL")},
                      {QStringLiteral("ACC_R7"), QStringLiteral("ACC_R7")},
                      {QStringLiteral("ACC_L7"), QStringLiteral("ACC_L7")},
                      {QStringLiteral("DBPATH"), QStringLiteral("DBPATH"), {}, 220},
                      {QStringLiteral("DBUSERNAME"), QStringLiteral("DBUSERNAME"), {}, 100},
                      pass,
                      {QStringLiteral("INTREZ"), QStringLiteral("INTREZ")},
                      {QStringLiteral("CHARREZ"), QStringLiteral("CHARREZ")}});
    // ID is given as the key column; currentId reads each row's ID from the same row store.
    SetupRegisterGrid(grid, QStringLiteral("ID"));

    auto* below = new QFormLayout;
    edDbPath = LimitedEdit(this, 200, "edDbPath");
    edDbUser = LimitedEdit(this, 50, "edDbUser");
    edDbPass = passwordEdit(this, 50, "edDbPass");
    // The fields below the grid only mirror the current row and are filled by RowChanged.
    for (QLineEdit* e : {edDbPath, edDbUser, edDbPass}) SetReadOnlyLook(e);
    below->addRow(QStringLiteral("Път до база данни:"), edDbPath);
    below->addRow(QStringLiteral("Потребител:"), edDbUser);
    below->addRow(QStringLiteral("Парола:"), edDbPass);
    SetPanelMargins(below);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools.bar);
    layout->addWidget(grid, 1);
    layout->addLayout(below);
    resize(900, 480);

    connect(grid, &grid::GridView::currentRowChanged, this, [this](int row) { RowChanged(row); });
    // A new kind opens the editor with id 0, which it treats as new; the list reloads whether or
    // not anything was saved.
    connect(actNew, &QAction::triggered, this, [this] {
        ShowPenaltyKindEditorWindow(db_, write_, 0);
        Refresh();
    });
    connect(actEdit, &QAction::triggered, this, [this] {
        // currentId gives -1 when no row is current, so editing with an empty grid does nothing.
        const int id = currentId();
        if (id < 0)
            return;
        ShowPenaltyKindEditorWindow(db_, write_, id);
        Refresh();  // the grid finds the same kind again by its id
    });
    connect(actDelete, &QAction::triggered, this, [this] {
        const int id = currentId();
        // Deleting with no current row does nothing, as with editing.
        if (id < 0)
            return;
        // The removal goes through rules built on this dialog's read transaction and the shared
        // write one; the list reloads afterwards.
        TPenaltyKindRules(read_, write_).Remove(id);
        Refresh();
    });
    Refresh();
}

int TfrmPenaltyF::currentId() const {
    const int row = grid->currentRow();
    return row < 0 ? -1 : grid->rows().value(row, QStringLiteral("ID")).toInt();
}

void TfrmPenaltyF::Refresh() {
    // LoadList fills the grid's rows; RowChanged is then called directly, so the fields below
    // match whatever row is current after loading, including none (-1).
    TPenaltyKindRules(read_, write_).LoadList(grid->rows());
    RowChanged(grid->currentRow());
    grid->setFocus();
}

void TfrmPenaltyF::RowChanged(int row) {
    auto text = [&](const char* field) {
        // With no current row every field clears; otherwise the value is trimmed, so fixed-width
        // padding never shows.
        return row < 0 ? QString() : grid->rows().value(row, QString::fromLatin1(field)).toString().trimmed();
    };
    edDbPath->setText(text("DBPATH"));
    edDbUser->setText(text("DBUSERNAME"));
    edDbPass->setText(MaskedPassword(text("DBUSERPASS")));  // not even its length is shown
}

// ---------------------------------------------------------------- editor of a kind

TfrmAddPenaltyF::TfrmAddPenaltyF(fb::Database& db, fb::Transaction& write, int id, QWidget* parent)
    : QDialog(parent), read_(db, fb::Isolation::ReadCommittedNoWait), write_(write), isNew_(id <= 0) {
    // isNew_ holds for any id of 0 or less; read_ here is read-committed with no wait, and write_
    // is again the caller's transaction.
    setWindowTitle(QStringLiteral("Глоба, санкция - условия за плащане..."));
    auto* kindBox = new QGroupBox(QStringLiteral("Вид глоба, санкция"), this);
    auto* kindForm = new QFormLayout(kindBox);
    edCode = new QSpinBox(kindBox);
    edCode->setObjectName(QStringLiteral("edCode"));
    // A new kind picks its code within 0 to kLastPenaltyKindCode; for an existing one the code is
    // locked below.
    edCode->setRange(0, kLastPenaltyKindCode);
    edCode->setFixedWidth(80);
    kindForm->addRow(QStringLiteral("Код "), edCode);
    edName = AddLimitedEdit(kindForm, QStringLiteral("Име"), kindBox, 70, "edName");
    cbIsEnabled =
        choice(kindBox, "cbIsEnabled",
               {QStringLiteral("Не е разрешена употребата"), QStringLiteral("Разрешена е употребата")});
    cbIsDdsDeal =
        choice(kindBox, "cbIsDdsDeal",
               {QStringLiteral("Необлагаеми са сделките"), QStringLiteral("Облагаеми са сделките")});
    cbIsOLix = choice(
        kindBox, "cbIsOLix",
        {QStringLiteral("Не са олихвяеми са дължимите суми"), QStringLiteral("Олихвяеми са дължимите суми")});
    cbHasLixDdsDeal = choice(
        kindBox, "cbHasLixDdsDeal",
        {QStringLiteral("Не се начислява ДДС на лихвата"), QStringLiteral("Начислява се ДДС на лихвата")});
    for (QComboBox* c : {cbIsEnabled, cbIsDdsDeal, cbIsOLix, cbHasLixDdsDeal}) kindForm->addRow(c);

    auto* accBox = new QGroupBox(QStringLiteral("Счетоводно отчитане"), this);
    auto* accLayout = new QVBoxLayout(accBox);
    // Builds a caption, a choice box and a label for the account number beside it; box and number
    // are references to the member pointers, so each call sets the members.
    auto account = [&](const QString& caption, QComboBox*& box, QLabel*& number, const char* name) {
        auto* label = new QLabel(caption, accBox);
        label->setWordWrap(true);
        box = new QComboBox(accBox);
        box->setObjectName(QString::fromLatin1(name));
        number = new QLabel(accBox);
        number->setMinimumWidth(110);
        auto* row = new QHBoxLayout;
        row->addWidget(box, 1);
        row->addWidget(number);
        accLayout->addWidget(label);
        accLayout->addLayout(row);
    };
    account(QStringLiteral("Приходите от глобата се отчита по с-ка"), cbAccR7, lbAccR7, "cbAccR7");
    account(QStringLiteral("Приходите от начислени лихви по неплатени глоби се отчитат по с-ка"), cbAccL7,
            lbAccL7, "cbAccL7");

    auto* dbBox = new QGroupBox(QStringLiteral("База данни на глобите"), this);
    auto* dbLayout = new QVBoxLayout(dbBox);
    auto* pathLabel =
        new QLabel(QStringLiteral("Db DataBase Path [<ServerName>:<Drive>:\\Full path to database]"), dbBox);
    pathLabel->setWordWrap(true);
    edDbPath = LimitedEdit(dbBox, 200, "edDbPath");
    btnDbPath = new QToolButton(dbBox);
    btnDbPath->setText(QStringLiteral("..."));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(edDbPath, 1);
    pathRow->addWidget(btnDbPath);
    dbLayout->addWidget(pathLabel);
    dbLayout->addLayout(pathRow);
    auto* userForm = new QFormLayout;
    edDbUser = AddLimitedEdit(userForm, QStringLiteral("User Name"), dbBox, 50, "edDbUser");
    edDbPass = passwordEdit(dbBox, 50, "edDbPass");
    userForm->addRow(QStringLiteral("Password"), edDbPass);
    dbLayout->addLayout(userForm);

    btnSave = new QPushButton(QStringLiteral("Запис"), this);
    btnSave->setDefault(true);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnExit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(kindBox);
    layout->addWidget(accBox);
    layout->addWidget(dbBox);
    layout->addStretch();
    layout->addLayout(buttons);

    // Revenue accounts, shown by name with their number beside the choice.
    read_.commitIfActive();
    read_.start();
    {
        fb::Query q(read_, QStringLiteral("Select * from Ans where har=0 order by ANS;"));
        q.exec();
        while (q.next()) {
            const int code = q.value(QStringLiteral("CODE")).toInt();
            const QString name = q.value(QStringLiteral("NAME")).toString().trimmed();
            // Each account's CODE is the item data in both boxes and the key to its ANS number in
            // accountNumbers_; the name is the text shown.
            accountNumbers_.insert(code, q.value(QStringLiteral("ANS")).toString().trimmed());
            cbAccR7->addItem(name, code);
            cbAccL7->addItem(name, code);
        }
    }
    read_.commit();
    // No account is preselected. This runs before the signals are connected, so showNumber is not
    // called here and both number labels start empty.
    cbAccR7->setCurrentIndex(-1);
    cbAccL7->setCurrentIndex(-1);
    auto showNumber = [this](QComboBox* box, QLabel* label) {
        // The label shows the number stored for the chosen item's code, e.g. the item holding code
        // 5 shows accountNumbers_[5]; with no choice it is blank.
        label->setText(box->currentIndex() < 0 ? QString()
                                               : accountNumbers_.value(box->currentData().toInt()));
    };
    connect(cbAccR7, &QComboBox::currentIndexChanged, this, [=, this] { showNumber(cbAccR7, lbAccR7); });
    connect(cbAccL7, &QComboBox::currentIndexChanged, this, [=, this] { showNumber(cbAccL7, lbAccL7); });
    connect(btnDbPath, &QToolButton::clicked, this, [this] {
        ui::FileRequest r;
        r.owner = this;
        r.filter = QStringLiteral("Interbase Database (*.gdb *.GDB);;Firebird Database (*.fdb *.FDB)");
        const QString file = ui::UiService::instance().openFileName(r);
        if (!file.isEmpty())
            edDbPath->setText(file);
    });
    connect(btnSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    InstallEnterAsTab(this);

    // An existing kind is read through the rules; only a stored 1 selects the second item of a
    // yes/no choice, any other value selects the first.
    if (!isNew_) {
        if (const std::optional<TPenaltyKind> k = TPenaltyKindRules(read_, write_).Read(id)) {
            edCode->setValue(k->id);
            edName->setText(k->name);
            cbIsEnabled->setCurrentIndex(k->isEnabled == 1 ? 1 : 0);
            cbIsDdsDeal->setCurrentIndex(k->isDdsDeal == 1 ? 1 : 0);
            cbIsOLix->setCurrentIndex(k->isOLix == 1 ? 1 : 0);
            cbHasLixDdsDeal->setCurrentIndex(k->hasLixDdsDeal == 1 ? 1 : 0);
            // When SelectComboCode changes the index, the connections above put the account's
            // number beside it.
            SelectComboCode(cbAccR7, k->accR7);
            SelectComboCode(cbAccL7, k->accL7);
            edDbPath->setText(k->dbPath);
            edDbUser->setText(k->dbUserName);
            edDbPass->setText(k->dbUserPass);
        }
        // The code is set from id even when Read found nothing, then locked, so an edit cannot
        // change the code kind() hands to Save.
        edCode->setValue(id);
        edCode->setReadOnly(true);
        edCode->setEnabled(false);
    }
    resize(620, 0);
    FitHeightToWidth(this);
}

// The record comes only from the fields: the flags are combo indexes 0 or 1, an account with no
// choice becomes 0 through ComboCodeOr, and the texts, password included, are trimmed.
TPenaltyKind TfrmAddPenaltyF::kind() const {
    TPenaltyKind k;
    k.id = edCode->value();
    k.name = edName->text().trimmed();
    k.isEnabled = cbIsEnabled->currentIndex();
    k.isDdsDeal = cbIsDdsDeal->currentIndex();
    k.isOLix = cbIsOLix->currentIndex();
    k.hasLixDdsDeal = cbHasLixDdsDeal->currentIndex();
    k.accR7 = ComboCodeOr(cbAccR7, 0);
    k.accL7 = ComboCodeOr(cbAccL7, 0);
    k.dbPath = edDbPath->text().trimmed();
    k.dbUserName = edDbUser->text().trimmed();
    k.dbUserPass = edDbPass->text().trimmed();
    return k;
}

// The rules decide whether the kind is stored; on refusal false is returned and the dialog stays
// open with its input intact.
bool TfrmAddPenaltyF::Save() {
    if (!TPenaltyKindRules(read_, write_).Save(isNew_, kind()))
        return false;
    accept();
    return true;
}

// ---------------------------------------------------------------- provisions

TfrmSetProvisionF::TfrmSetProvisionF(fb::Database& db, TProvisionSettings& config, QWidget* parent)
    : QDialog(parent),
      read_(db, fb::Isolation::ReadCommittedNoWait),
      write_(db, fb::Isolation::ReadCommitted),
      config_(config) {
    // Reads use a no-wait read-committed transaction and the save a read-committed one, both this
    // dialog's own; config belongs to the caller and only Save changes it.
    setWindowTitle(QStringLiteral("Настройка за провизирани вземания"));
    chkHasProvision = new QCheckBox(
        QStringLiteral("Желая да бъде активирана възможността за работа с провизирани вземания"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chkHasProvision);
    read_.commitIfActive();
    // Lists accounts whose ANS matches the pattern, e.g. 491% for every number starting with 491,
    // shown as number and name; a stored code above 0 is selected, otherwise the box keeps what
    // FillComboFromQuery left current.
    auto account = [&](const QString& caption, const QString& like, int code, const char* name) {
        auto* label = new QLabel(caption, this);
        label->setWordWrap(true);
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        FillComboFromQuery(
            box, read_,
            QStringLiteral("Select CODE, trim(ANS) || '   ' || trim(NAME) as RTEXT from Ans where ans "
                           "like :pattern order by ANS"),
            {{QStringLiteral("pattern"), like}}, QStringLiteral("CODE"), QStringLiteral("RTEXT"));
        if (code > 0)
            SelectComboCode(box, code);
        layout->addWidget(label);
        layout->addWidget(box);
        return box;
    };
    cb1309 = account(QStringLiteral("Сметка (1309) за изменения в нетните активи от други събития"),
                     QStringLiteral("130%"), config.prov1309, "cb1309");
    cb491 = account(QStringLiteral("Сметка (491Х) Провизии за непублични вземания срещу местни лица"),
                    QStringLiteral("491%"), config.prov491, "cb491");
    cb671 = account(
        QStringLiteral("Сметка (671Х) Разходи за провизии за други несъбираеми вземания срещу местни лица"),
        QStringLiteral("671%"), config.prov671, "cb671");
    cb672 = account(QStringLiteral("Сметка (672Х) Сторнирани(възстановени) провизии за други несъбираеми "
                                   "вземания срещу местни лица"),
                    QStringLiteral("672%"), config.prov672, "cb672");
    // Commits the reading of the four lists before the dialog waits for input.
    read_.commitIfActive();
    // Only a stored 1 ticks the box; any other value leaves it clear.
    chkHasProvision->setChecked(config.hasProvision == 1);
    const OkExitRow row = MakeOkExitRow(this);
    btnOk = row.btnOk;
    btnExit = row.btnExit;
    layout->addStretch();
    layout->addLayout(row.row);
    // Ok runs Save, which closes the dialog only when the settings were written.
    connect(btnOk, &QPushButton::clicked, this, [this] { Save(); });
    resize(620, 0);
    FitHeightToWidth(this);
}

bool TfrmSetProvisionF::Save() {
    // An account without a choice keeps the value it had; the program's values change only
    // once the row is written, so a refused save leaves nothing unsaved behind.
    TProvisionSettings s = config_;
    s.hasProvision = chkHasProvision->isChecked() ? 1 : 0;
    const std::pair<QComboBox*, int*> accounts[] = {
        {cb1309, &s.prov1309}, {cb491, &s.prov491}, {cb671, &s.prov671}, {cb672, &s.prov672}};
    // Only a box with a choice overwrites its field with the item's code; with cb491 left unset,
    // s.prov491 keeps the value config already held.
    for (const auto& [box, field] : accounts)
        if (box->currentIndex() >= 0)
            *field = box->currentData().toInt();
    // On refusal false is returned before config_ is touched, and the dialog stays open.
    if (!TProvisionRules(write_).Save(s))
        return false;
    config_ = s;
    accept();
    return true;
}

}  // namespace admin
