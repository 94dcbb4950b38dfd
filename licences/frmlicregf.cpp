/*
 * Builds the dialogs that edit the accounting settings of licence fees, and the settings panel
 * that each of them embeds. TLicSettingsPanel refills its account lists from the database on every
 * show() and copies a TLicSettings into its controls. read() writes the controls back over a base
 * set, so fields the panel has no control for pass through unchanged. TfrmLicRegF edits the
 * installation-wide set. TfrmLicRegMF lists kinds of document and shows each kind's set read-only;
 * editing a kind opens TfrmAddLicRegMF for that kind's ID. Each save goes through lic::Saved and
 * then the refusal check, and writes nothing when the check refuses.
 */
#include "licences/frmlicregf.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/widgets/registerwidgets.h"
#include "licences/licsettings.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"

namespace {

// Word wrap lets the long captions break over lines instead of setting the width of the window.
QLabel* wrapped(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

// Items are added in the given order, so a box's current index is the number that the settings
// store for it.
QComboBox* list(QWidget* parent, const char* name, const QStringList& items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

// Index 0 is exempt and index 1 is taxable; HasLicDds and HasLixDds are used directly as these
// indexes.
const QStringList kSupplies = {QStringLiteral("Освободени сделки"), QStringLiteral("Облагаеми сделки")};

// An account that is no longer among the accounts shows as no choice and saves as 0.
void chooseAccount(QComboBox* box, int code) {
    // Clearing first matters because the panel is shown again for each kind. When SelectComboCode
    // finds no match, or the code is 0 or negative, the box stays at no choice rather than keeping
    // the previous kind's account.
    box->setCurrentIndex(-1);
    if (code > 0)
        SelectComboCode(box, code);
}

// A null code means nothing is chosen, and it saves as 0. This is the same value that
// chooseAccount treats as no choice.
int chosenAccount(const QComboBox* box) {
    const QVariant code = ComboCode(box);
    return code.isNull() ? 0 : code.toInt();
}

}  // namespace

// Index 0 is one account and index 1 is several accounts. Both dialogs show multiple_lic_acc == 1
// as index 1 and any other value as index 0.
QComboBox* AddLicModelList(QWidget* parent, QLayout* layout) {
    layout->addWidget(wrapped(
        QStringLiteral("Модел на счетоводно отчитане на годишните такси по издавани документи"), parent));
    QComboBox* box =
        list(parent, "cbModel",
             {QStringLiteral("Една счетоводна сметка"), QStringLiteral("Множество счетоводни сметки")});
    layout->addWidget(box);
    return box;
}

TLicSettingsPanel::TLicSettingsPanel(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(
        QStringLiteral("Параметризиране на приходни сметки по годишни такси по документи"), this);
    outer->addWidget(group);
    auto* v = new QVBoxLayout(group);
    v->addWidget(wrapped(
        QStringLiteral("Приходите от годишни такси по издадени дакументи [Лицензии и др.] са по с-ка"),
        group));
    // The account lists start empty; show() fills them with CODE as the stored value and SHOWN as
    // the text.
    accLic_ = list(group, "cbAccLic", {});
    v->addWidget(accLic_);
    v->addWidget(wrapped(
        QStringLiteral("Приходите от лихви по издадени дакументи [Лицензии и др.] са по с-ка"), group));
    accLix_ = list(group, "cbAccLix", {});
    v->addWidget(accLix_);
    v->addWidget(wrapped(QStringLiteral("Плащането на годишните такси са:"), group));
    licDds_ = list(group, "cbLicDds", kSupplies);
    v->addWidget(licDds_);
    v->addWidget(wrapped(QStringLiteral("Плащането на лихви по годишни такси са"), group));
    lixDds_ = list(group, "cbLixDds", kSupplies);
    v->addWidget(lixDds_);
    v->addWidget(
        wrapped(QStringLiteral("Начисляването на лихви по неплатени годишни такси е на базата на"), group));
    method_ = list(group, "cbMethod",
                   {QStringLiteral("Законова лихва [ОЛП+10%НЛП за година]"),
                    QStringLiteral("ОЛП+дефиниран от потребителя НЛП за година")});
    v->addWidget(method_);
    auto* row = new QHBoxLayout;
    percentLabel_ = wrapped(QStringLiteral("Наказателен лихвен процент дефиниран от потребителя"), group);
    percent_ = new QDoubleSpinBox(group);
    percent_->setObjectName(QStringLiteral("sePercent"));
    percent_->setDecimals(2);
    // The range is 0 to 999.99 with two decimals; the minimum width below is measured on that
    // widest value plus 48 pixels.
    percent_->setRange(0, 999.99);
    percent_->setSuffix(QStringLiteral(" %"));
    percent_->setMinimumWidth(percent_->fontMetrics().horizontalAdvance(QStringLiteral("999,99 %")) + 48);
    row->addWidget(percentLabel_, 1);
    row->addWidget(percent_);
    v->addLayout(row);
    // Changing the method re-applies whether the user's own percent can be edited.
    connect(method_, &QComboBox::currentIndexChanged, this, [this] { applyMethod(); });
    // Both account lists get the width of this sample text so long account names stay readable.
    const int wide =
        fontMetrics().horizontalAdvance(QStringLiteral("Множество счетоводни сметки Наказателен лихвен"));
    accLic_->setMinimumWidth(wide);
    accLix_->setMinimumWidth(wide);
}

// The percent applies only to method index 1, the user-defined rate. The spin box also stays
// disabled while it is read-only, and read() saves 0 whenever the box is disabled. For example,
// method 1 with 5.50 saves 5.50, but method 0, or a read-only panel, saves 0.
void TLicSettingsPanel::applyMethod() {
    const bool own = method_->currentIndex() == 1;
    percentLabel_->setEnabled(own);
    percent_->setEnabled(own && !percent_->isReadOnly());
}

void TLicSettingsPanel::show(const TLicSettings& s) {
    // Any open read is committed before each fill, so each list is queried afresh and shows
    // accounts added since the last show.
    for (QComboBox* box : {accLic_, accLix_}) {
        Datam->trRead.commitIfActive();
        FillComboFromQuery(box, Datam->trRead, QString::fromLatin1(lic::kLicAccountsSql), {},
                           QStringLiteral("CODE"), QStringLiteral("SHOWN"));
    }
    // This leaves no read transaction open between shows.
    Datam->trRead.commitIfActive();
    licDds_->setCurrentIndex(s.HasLicDds);
    lixDds_->setCurrentIndex(s.HasLixDds);
    method_->setCurrentIndex(s.LixMethod);
    percent_->setValue(s.LixUsrPr);
    // Setting the method index signals applyMethod only when the index changes, so this call
    // covers the case where it stayed the same.
    applyMethod();
    // The accounts are chosen only after both lists have been refilled; choosing earlier would be
    // lost when a list is rebuilt.
    chooseAccount(accLic_, s.AccByLic);
    chooseAccount(accLix_, s.AccByLix);
}

TLicSettings TLicSettingsPanel::read(const TLicSettings& base) const {
    // Starting from base keeps fields such as KindDoc and multiple_lic_acc, which no control of
    // the panel holds.
    TLicSettings s = base;
    s.AccByLic = chosenAccount(accLic_);
    s.AccByLix = chosenAccount(accLix_);
    s.HasLicDds = licDds_->currentIndex();
    s.HasLixDds = lixDds_->currentIndex();
    s.LixMethod = method_->currentIndex();
    s.LixUsrPr = percent_->isEnabled() ? percent_->value() : 0;
    return s;
}

void TLicSettingsPanel::setReadOnly(bool readOnly) {
    for (QComboBox* box : {accLic_, accLix_, licDds_, lixDds_, method_}) box->setEnabled(!readOnly);
    // setReadOnly must come before applyMethod, because applyMethod checks isReadOnly to decide
    // whether the spin box is enabled.
    percent_->setReadOnly(readOnly);
    applyMethod();
}

namespace {

// Refused or failed: told, and nothing is saved.
bool refused(const TLicSettings& s) {
    // The check is told whether the institution is registered for VAT (RIsDDS not 0). An empty
    // refusal means the set is accepted.
    const QString refusal = lic::LicSettingsRefusal(s, InstitutionConfig.RIsDDS != 0);
    if (refusal.isEmpty())
        return false;
    AppMessageBox(refusal);
    return true;
}

}  // namespace

// Edits the one installation-wide set. settings_ keeps the stored values as the base for read(),
// and the model list is stored alongside it.
TfrmLicRegF::TfrmLicRegF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLicRegF"));
    setWindowTitle(QStringLiteral("Счетоводни сметки за годишни такси по лицензии и др."));
    auto* v = new QVBoxLayout(this);
    SetPanelMargins(v);
    model_ = AddLicModelList(this, v);
    panel_ = new TLicSettingsPanel(this);
    v->addWidget(panel_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* save = new QPushButton(QStringLiteral("Запис"), this);
    save->setObjectName(QStringLiteral("btnSave"));
    save->setDefault(true);
    auto* exit = new QPushButton(QStringLiteral("Изход"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    row->addWidget(save);
    row->addWidget(exit);
    v->addLayout(row);
    // A refused or failed save leaves the window open with the user's entries in place.
    connect(save, &QPushButton::clicked, this, [this] {
        if (this->save())
            accept();
    });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // The settings are loaded again before they are copied, so the window starts from what is
    // stored rather than from an older copy.
    Datam->LoadLicSettings();
    settings_ = LicSettings;
    model_->setCurrentIndex(settings_.multiple_lic_acc == 1 ? 1 : 0);
    panel_->show(settings_);
    InstallEnterAsTab(this);
    FitHeightToWidth(this);
}

bool TfrmLicRegF::save() {
    // lic::Saved turns the panel's values into the set that is checked and written.
    TLicSettings s = lic::Saved(panel_->read(settings_));
    if (refused(s))
        return false;
    // The model is set only after the check, so the check sees the model value of the base.
    s.multiple_lic_acc = model_->currentIndex();
    try {
        Datam->SaveLicSettings(s);
    } catch (const fb::Error& e) {
        ShowError(e.message());
        return false;
    }
    // Reloading makes the global LicSettings match what was just written.
    Datam->LoadLicSettings();
    return true;
}

// read_ is the transaction that reads the grid of kinds; it is committed before each reload.
TfrmLicRegMF::TfrmLicRegMF(QWidget* parent)
    : QDialog(parent), read_(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setObjectName(QStringLiteral("frmLicRegMF"));
    setWindowTitle(QStringLiteral("Настройкта на сметки"));
    auto* v = new QVBoxLayout(this);
    SetPanelMargins(v);
    model_ = AddLicModelList(this, v);
    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Видове документи"), this));
    grid_ = new grid::GridView(this);
    grid_->setObjectName(QStringLiteral("grdKinds"));
    grid_->setColumns({{QStringLiteral("KINDDOC"), QStringLiteral("Код")},
                       {QStringLiteral("NAME"), QStringLiteral("Вид документ"), QString(), 260}});
    SetupRegisterGrid(grid_, QStringLiteral("ID"));
    left->addWidget(grid_);
    body->addLayout(left, 1);
    panel_ = new TLicSettingsPanel(this);
    // The panel here is for viewing only; changes to a kind go through editCurrent and its own
    // window.
    panel_->setReadOnly(true);
    body->addWidget(panel_, 1);
    v->addLayout(body);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* edit = new QPushButton(QStringLiteral("Настройка"), this);
    edit->setObjectName(QStringLiteral("btnEdit"));
    edit->setDefault(true);
    auto* exit = new QPushButton(QStringLiteral("Изход"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    row->addWidget(edit);
    row->addWidget(exit);
    v->addLayout(row);
    connect(edit, &QPushButton::clicked, this, &TfrmLicRegMF::editCurrent);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid_, &grid::GridView::currentRowChanged, this, &TfrmLicRegMF::showRow);
    connect(grid_, &grid::GridView::rowActivated, this, [this](int) { editCurrent(); });
    // The model list starts from the global settings; done() writes whatever it holds when the
    // window closes.
    model_->setCurrentIndex(LicSettings.multiple_lic_acc == 1 ? 1 : 0);
    reload();
    resize(1000, 560);
    grid_->setFocus();
}

// Loads every row of CfgLicEx ordered by ID inside a guarded transaction. Any transaction still
// open is committed first, so the guard starts a new one.
void TfrmLicRegMF::reload() {
    read_.commitIfActive();
    fb::TransactionGuard guard(read_);
    fb::Query q(read_, QStringLiteral("select * from CfgLicEx order by ID"));
    q.exec();
    grid_->rows().load(q);
    q.close();
    guard.commit();
    showRow(grid_->currentRow());  // also when the current row stayed where it was
}

void TfrmLicRegMF::showRow(int row) {
    // With no current row, or a row whose ID is null, the panel shows a default set with KindDoc
    // -1 and the model currently chosen.
    TLicSettings s;
    s.multiple_lic_acc = model_->currentIndex();
    s.KindDoc = -1;
    if (row >= 0) {
        const QVariant id = grid_->rows().value(row, QStringLiteral("ID"));
        if (!id.isNull())
            lic::LoadKindSettings(Datam->db, id.toInt(), s);
    }
    panel_->show(s);
}

void TfrmLicRegMF::editCurrent() {
    // Without a current row or an ID there is nothing to edit, and the press does nothing.
    const int row = grid_->currentRow();
    if (row < 0)
        return;
    const QVariant id = grid_->rows().value(row, QStringLiteral("ID"));
    if (id.isNull())
        return;
    ShowLicKindSettingsEdit(id.toInt());
    reload();  // the current row is found again by its key
    grid_->setFocus();
}

void TfrmLicRegMF::done(int result) {
    // Leaving with "Една счетоводна сметка" returns the installation to the one set.
    try {
        // This runs on every close, whether by accept or reject. An error is shown but does not
        // keep the window open.
        lic::SaveSettingsModel(Datam->db, model_->currentIndex());
        Datam->LoadLicSettings();
    } catch (const fb::Error& e) {
        ShowError(e.message());
    }
    QDialog::done(result);
}

// Edits the set of one kind of document, found by its ID.
TfrmAddLicRegMF::TfrmAddLicRegMF(int id, QWidget* parent) : QDialog(parent), id_(id) {
    setObjectName(QStringLiteral("frmAddLicRegMF"));
    setWindowTitle(QStringLiteral("Настройка"));
    auto* v = new QVBoxLayout(this);
    SetPanelMargins(v);
    panel_ = new TLicSettingsPanel(this);
    v->addWidget(panel_);
    QString name;
    // The model comes from the global settings before the kind's set is loaded. Loading also
    // returns the kind's name, which is shown as the caption.
    settings_.multiple_lic_acc = LicSettings.multiple_lic_acc;
    lic::LoadKindSettings(Datam->db, id, settings_, &name);
    auto* caption = wrapped(name, this);
    caption->setObjectName(QStringLiteral("lblKind"));
    caption->setFrameShape(QFrame::Panel);
    caption->setFrameShadow(QFrame::Sunken);
    v->addWidget(caption);
    const OkExitRow buttons = MakeOkExitRow(this);
    v->addLayout(buttons.row);
    connect(buttons.btnOk, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    panel_->show(settings_);
    InstallEnterAsTab(this);
    FitHeightToWidth(this);
}

// The model is not written here; the set is saved for kind id_ only, after the same checks as the
// one set.
bool TfrmAddLicRegMF::save() {
    const TLicSettings s = lic::Saved(panel_->read(settings_));
    if (refused(s))
        return false;
    try {
        lic::SaveKindSettings(Datam->db, id_, s);
    } catch (const fb::Error& e) {
        ShowError(e.message());
        return false;
    }
    return true;
}

// Each Show function runs its window modally through ui::execDialog and returns when it closes.
void ShowLicSettings() {
    TfrmLicRegF f;
    ui::execDialog(f);
}

void ShowLicSettingsByKind() {
    TfrmLicRegMF f;
    ui::execDialog(f);
}

void ShowLicKindSettingsEdit(int id) {
    TfrmAddLicRegMF f(id);
    ui::execDialog(f);
}
