/*
 * Builds the "Регистрация на предприятие" dialog on top of TEnterpriseConfigRules: the constructor
 * lays out the groups, fills the region and office lists, reads the stored Cfg row and shows it
 * through Fill. Change handlers keep dependent widgets in step: a region loads its settlements, a
 * settlement shows its kind, and the VAT, installation and licence choices enable or reset the
 * fields that depend on them. config gathers the widgets into a record, and Save passes it to the
 * rules with the invoice number Fill showed, then runs afterSave and closes. Reads go through the
 * dialog's own transaction, which is committed whenever the dialog closes.
 */
#include "administration/frmaddkonff.h"

#include <QComboBox>
#include <QDate>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

#include "administration/adminmodules.h"
#include "administration/inputquery.h"
#include "foundation/base/toolbox.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/query.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace admin {

namespace {

// Long captions wrap instead of widening the form's label column.
QLabel* wrapped(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

// The items are positions, and the index chosen is what the record stores.
QComboBox* choice(QWidget* parent, const char* name, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

// Index 0 is НЕ and index 1 is ДА, matching the 0/1 values of the record's switches.
QStringList noYes() {
    return {QStringLiteral("НЕ"), QStringLiteral("ДА")};
}

// Non-negative whole numbers without arrow buttons; because QSpinBox clamps, a negative stored
// value is shown as 0.
QSpinBox* wholeNumber(QWidget* parent, const char* name) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, std::numeric_limits<int>::max());
    s->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return s;
}

}  // namespace

// ---------------------------------------------------------------- configuration window

TfrmAddKonfF::TfrmAddKonfF(fb::Database& db, fb::Transaction& write, std::function<void()> afterSave,
                           QWidget* parent)
    : QDialog(parent),
      read_(db, fb::Isolation::ReadCommittedNoWait),
      write_(write),
      afterSave_(std::move(afterSave)) {
    // read_ is a read-committed, no-wait transaction that belongs to the dialog; write_ is the
    // caller's, and the rules' Save runs in it.
    setWindowTitle(QStringLiteral("Регистрация на предприятие"));

    // -- the institution
    auto* who = new QGroupBox(QStringLiteral("Предприятие"), this);
    auto* whoForm = new QFormLayout(who);
    edInstitution = AddLimitedEdit(whoForm, QStringLiteral("Предприятие"), who, 50, "edInstitution");
    edDepartName = AddLimitedEdit(whoForm, QStringLiteral("Дирекция"), who, 80, "edDepartName");
    cbRegion = choice(who, "cbRegion", {});
    whoForm->addRow(QStringLiteral("Област"), cbRegion);
    cbNasme = choice(who, "cbNasme", {});
    // Read-only: it shows the kind of the chosen settlement, which NasmeChanged fills in.
    edKindNasme = LimitedEdit(who, 5, "edKindNasme");
    edKindNasme->setFixedWidth(50);
    SetReadOnlyLook(edKindNasme);
    auto* nasmeRow = new QHBoxLayout;
    nasmeRow->addWidget(edKindNasme);
    nasmeRow->addWidget(cbNasme, 1);
    whoForm->addRow(QStringLiteral("Гр./с./"), nasmeRow);
    edAddress = AddLimitedEdit(whoForm, QStringLiteral("Бул/Ул./ N:"), who, 60, "edAddress");
    edPkod = AddLimitedEdit(whoForm, QStringLiteral("Пощенски код"), who, 5, "edPkod");
    edBoss = AddLimitedEdit(whoForm, QStringLiteral("Представляващ"), who, 40, "edBoss");
    edMol = AddLimitedEdit(whoForm, QStringLiteral("МОЛ:"), who, 35, "edMol");
    edBulstat = AddLimitedEdit(whoForm, QStringLiteral("Булстат"), who, 13, "edBulstat");
    edKlon = AddLimitedEdit(whoForm, QStringLiteral("N: на клон "), who, 4, "edKlon");

    // -- VAT and numbering
    auto* vat = new QGroupBox(QStringLiteral("ДДС и номерация"), this);
    auto* vatForm = new QFormLayout(vat);
    // Position 1 means registered, as both config and DdsChanged read it.
    cbIsDds = choice(vat, "cbIsDds", noYes());
    vatForm->addRow(QStringLiteral("Рег. по ЗДДС"), cbIsDds);
    edDdsRate = new QDoubleSpinBox(vat);
    edDdsRate->setObjectName(QStringLiteral("edDdsRate"));
    // The range keeps a negative rate from being typed; Check still refuses one that comes from
    // elsewhere.
    edDdsRate->setRange(0, 100);
    edDdsRate->setDecimals(2);
    edDdsRate->setSuffix(QStringLiteral(" %"));
    vatForm->addRow(QStringLiteral("ДДС[%]"), edDdsRate);
    // The dates stay free text and are saved untrimmed as typed; the placeholder only shows the
    // expected form.
    edLastDr = AddLimitedEdit(vatForm, QStringLiteral("Рег. на дата"), vat, 10, "edLastDr");
    edLastDp = AddLimitedEdit(vatForm, QStringLiteral("Прекр. на дата"), vat, 10, "edLastDp");
    edLastDr->setPlaceholderText(QStringLiteral("дд.мм.гггг"));
    edLastDp->setPlaceholderText(QStringLiteral("дд.мм.гггг"));
    edDnom = AddLimitedEdit(vatForm, QStringLiteral("Идент.N ДДС:"), vat, 15, "edDnom");
    // Its range is set only once the stored year is known, further down.
    edYear = new QSpinBox(vat);
    edYear->setObjectName(QStringLiteral("edYear"));
    edYear->setSuffix(QStringLiteral(" г."));
    vatForm->addRow(QStringLiteral("Фин. година"), edYear);
    edInvFrom = wholeNumber(vat, "edInvFrom");
    edInvTo = wholeNumber(vat, "edInvTo");
    edProtFrom = wholeNumber(vat, "edProtFrom");
    edProtTo = wholeNumber(vat, "edProtTo");
    vatForm->addRow(QStringLiteral("Фактури от N:"), edInvFrom);
    vatForm->addRow(QStringLiteral("Фактури до N"), edInvTo);
    vatForm->addRow(QStringLiteral("Протокол от N:"), edProtFrom);
    vatForm->addRow(QStringLiteral("Протокол до N:"), edProtTo);
    // Four characters, the same limit InvoicePrefixText applies while the user types.
    edInvFormChar = LimitedEdit(vat, 4, "edInvFormChar");
    vatForm->addRow(wrapped(QStringLiteral("Форматиращи 1-ви символи от номерата на фактурите"), vat),
                    edInvFormChar);

    // -- the bank
    auto* bank = new QGroupBox(QStringLiteral("Банка"), this);
    auto* bankForm = new QFormLayout(bank);
    edBankAcc = AddLimitedEdit(bankForm, QStringLiteral("Банкова с-ка"), bank, 30, "edBankAcc");
    edBankCode = AddLimitedEdit(bankForm, QStringLiteral("Банков код"), bank, 10, "edBankCode");
    edBankName = AddLimitedEdit(bankForm, QStringLiteral("Банка - наименование"), bank, 30, "edBankName");
    edBankBranch =
        AddLimitedEdit(bankForm, QStringLiteral("Банков клон - наименование"), bank, 30, "edBankBranch");
    edBankBin = AddLimitedEdit(bankForm, QStringLiteral("Банка - БИН"), bank, 30, "edBankBin");

    // -- the persons of the VAT return
    auto* persons = new QGroupBox(QStringLiteral("Справка - декларация по ЗДДС"), this);
    auto* personsForm = new QFormLayout(persons);
    edDdsPersonDlj = LimitedEdit(persons, 50, "edDdsPersonDlj");
    edDdsPersonToSign = LimitedEdit(persons, 50, "edDdsPersonToSign");
    edDdsPersonFloppy = LimitedEdit(persons, 50, "edDdsPersonFloppy");
    personsForm->addRow(wrapped(QStringLiteral("Длъжност на  лице за спр. - декларация по ЗДДС"), persons),
                        edDdsPersonDlj);
    personsForm->addRow(
        wrapped(QStringLiteral("Име на лице подписващо справка - декларация по ЗДДС"), persons),
        edDdsPersonToSign);
    personsForm->addRow(
        wrapped(QStringLiteral("Име на упълномощено лице подаващо магнитните носит."), persons),
        edDdsPersonFloppy);

    // -- the installation and its switches
    auto* setup = new QGroupBox(QStringLiteral("Инсталация"), this);
    auto* setupForm = new QFormLayout(setup);
    // Position 1, the subordinate office, is ownerState 1; choosing it enables the office and
    // transfer fields.
    cbOwnerState =
        choice(setup, "cbOwnerState", {QStringLiteral("Централен офис"), QStringLiteral("Подчинен офис")});
    setupForm->addRow(QStringLiteral("Вид на инсталация"), cbOwnerState);
    cbOffice = choice(setup, "cbOffice", {});
    setupForm->addRow(QStringLiteral("Отдалечен офис"), cbOffice);
    cbTransfer = choice(setup, "cbTransfer", noYes());
    setupForm->addRow(wrapped(QStringLiteral("Трансфер на данни към централна база данни"), setup),
                      cbTransfer);
    // The position of the chosen line is stored as HASDDSBYLIX; no selection is -1, which Check
    // refuses.
    cbHasDdsByLix = choice(setup, "cbHasDdsByLix",
                           {QStringLiteral("Не се начислява ДДС"), QStringLiteral("Начислява се ДДС"),
                            QStringLiteral("Начислява се ДДС само когато се начислява ДДС по договора")});
    setupForm->addRow(wrapped(QStringLiteral("Върху начислени лихви за неплатени задължения"), setup),
                      cbHasDdsByLix);
    cbHasLic = choice(setup, "cbHasLic", noYes());
    // Enabled only while licences are served, as LicChanged sets it.
    btnLicSettings = new QPushButton(QStringLiteral("Настройка"), setup);
    auto* licRow = new QHBoxLayout;
    licRow->addWidget(cbHasLic, 1);
    licRow->addWidget(btnLicSettings);
    setupForm->addRow(wrapped(QStringLiteral("Обслужване на годишни такси по лицензии и др."), setup),
                      licRow);
    cbAddLixDay = choice(setup, "cbAddLixDay", noYes());
    setupForm->addRow(wrapped(QStringLiteral("Лихва(неустойка) по дължими вземания се начислява и за новия "
                                             "счетоводен ден при дневно приключване"),
                              setup),
                      cbAddLixDay);
    for (QFormLayout* f : {whoForm, vatForm, bankForm, personsForm, setupForm})
        f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    btnSave = new QPushButton(QStringLiteral("Запис"), this);
    btnSave->setDefault(true);
    btnPko = new QPushButton(QStringLiteral("ПКО-Set"), this);
    btnOffices = new QPushButton(QStringLiteral("Отдалечени центрове"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnPko);
    buttons->addWidget(btnOffices);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnExit);

    // The bank above the declaration's persons, the installation beside them: the window
    // then fits a 1366x768 screen.
    auto* bankAndPersons = new QVBoxLayout;
    bankAndPersons->addWidget(bank);
    bankAndPersons->addWidget(persons);
    bankAndPersons->addStretch();
    auto* grid = new QGridLayout;
    grid->addWidget(who, 0, 0);
    grid->addWidget(vat, 0, 1);
    grid->addLayout(bankAndPersons, 1, 0);
    grid->addWidget(setup, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    // currentIndexChanged also fires when Fill moves to a different index, so these handlers run
    // while the stored row is being shown.
    connect(cbRegion, &QComboBox::currentIndexChanged, this, [this] { RegionChanged(); });
    connect(cbNasme, &QComboBox::currentIndexChanged, this, [this] { NasmeChanged(); });
    connect(cbIsDds, &QComboBox::currentIndexChanged, this, [this] { DdsChanged(); });
    connect(cbOwnerState, &QComboBox::currentIndexChanged, this, [this] { OwnerStateChanged(); });
    connect(cbHasLic, &QComboBox::currentIndexChanged, this, [this] { LicChanged(); });
    // textEdited fires only for typing, not for setText, so rewriting the field does not run the
    // handler again; typing "12a" leaves "12".
    connect(edInvFormChar, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const QString text = InvoicePrefixText(typed).toUpper();
        if (text != typed)
            edInvFormChar->setText(text);
    });
    // Keeps the Bulstat upper-case as it is typed.
    connect(edBulstat, &QLineEdit::textEdited, this, [this](const QString& typed) {
        if (typed != typed.toUpper())
            edBulstat->setText(typed.toUpper());
    });
    connect(btnSave, &QPushButton::clicked, this, [this] { Save(); });
    // The program's entry points, so that what they do afterwards (the licences' settings read
    // again) happens whichever way the window was reached.
    connect(btnPko, &QPushButton::clicked, this, [] { modules::PkoSet(); });
    connect(btnOffices, &QPushButton::clicked, this, [] { modules::ShowRemoteOffices(); });
    connect(btnLicSettings, &QPushButton::clicked, this, [] { modules::ShowLicenceSettings(); });
    // Exit closes without saving; done still commits the read transaction.
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    InstallEnterAsTab(this);

    // The regions and the offices other than the central one, then the stored row.
    read_.commitIfActive();
    // The offices query leaves out "00", the id Save writes for a central installation, which
    // picks no office.
    FillComboFromQuery(cbRegion, read_,
                       QStringLiteral("Select Name,OldRegionCode from Ek_Obl\nOrder by Name;"), {},
                       QStringLiteral("OLDREGIONCODE"), QStringLiteral("NAME"), true);
    FillComboFromQuery(cbOffice, read_, QStringLiteral("Select * from Rml where id<>'00';"), {},
                       QStringLiteral("ID"), QStringLiteral("NAME"));
    // Committed again so that Read starts a fresh read of the row.
    read_.commitIfActive();
    const TEnterpriseConfig stored = TEnterpriseConfigRules(read_, write_).Read();
    // Set before Fill because setValue clamps to the current range, and the default QSpinBox
    // maximum of 99 would clamp every year; a stored year before the first one is shown as the
    // first.
    edYear->setRange(kFirstFinancialYear, LastFinancialYear(stored.nYear, sys::today().year()));
    Fill(stored);
    // The width is fixed first, and the height is then derived from it.
    resize(1100, 0);
    FitHeightToWidth(this);
}

// Only writes to the widgets; of the record, only the invoice number shown is kept.
void TfrmAddKonfF::Fill(const TEnterpriseConfig& c) {
    edInstitution->setText(c.institution);
    edDepartName->setText(c.departName);
    edAddress->setText(c.address);
    edBoss->setText(c.boss);
    edMol->setText(c.mol);
    // The region goes first because selecting it fires RegionChanged, which refills the
    // settlements, and only then can the stored settlement be found; an unknown region code leaves
    // the settlement unselected.
    cbRegion->setCurrentIndex(0);
    if (!c.regionCode.isEmpty() && SelectComboCode(cbRegion, c.regionCode))
        SelectComboCode(cbNasme, c.nasmeCode);
    cbIsDds->setCurrentIndex(c.isDds != 0 ? 1 : 0);
    edDdsRate->setValue(c.ddsRate);
    edLastDr->setText(c.lastDr);
    edLastDp->setText(c.lastDp);
    edDnom->setText(c.dnom);
    edBulstat->setText(c.bulstat);
    edYear->setValue(c.nYear);
    edInvFrom->setValue(c.invFromNum);
    edInvTo->setValue(c.invToNum);
    edProtFrom->setValue(c.protFromNum);
    edProtTo->setValue(c.protToNum);
    // Taken from the spin box after clamping, so it is exactly the number the user saw; Save
    // treats an unchanged field as left as shown.
    shownInvFromNum_ = edInvFrom->value();
    edInvFormChar->setText(c.invFormChar);
    edKlon->setText(c.klon);
    edDdsPersonDlj->setText(c.ddsPersonDlj);
    edDdsPersonToSign->setText(c.ddsPersonToSign);
    edDdsPersonFloppy->setText(c.ddsPersonFloppy);
    cbOwnerState->setCurrentIndex(c.ownerState == 1 ? 1 : 0);
    // A stored value outside 0 to 2, including -1 from a null, leaves nothing selected.
    cbHasDdsByLix->setCurrentIndex(
        c.hasDdsByLix >= 0 && c.hasDdsByLix < cbHasDdsByLix->count() ? c.hasDdsByLix : -1);
    cbTransfer->setCurrentIndex(c.hasTransfer != 0 ? 1 : 0);
    cbHasLic->setCurrentIndex(c.hasLic != 0 ? 1 : 0);
    edBankAcc->setText(c.bankAcc);
    edBankCode->setText(c.bankCode);
    edBankName->setText(c.bankName);
    edBankBranch->setText(c.bankBranch);
    edBankBin->setText(c.bankBin);
    edPkod->setText(c.pkod);
    cbAddLixDay->setCurrentIndex(c.addLixDay != 0 ? 1 : 0);
    // Called directly because setCurrentIndex emits nothing when the index stays the same.
    // DdsChanged runs after the interest choice is set, and for an unregistered firm it resets
    // that choice to 0, so a missing choice is refused only for a registered firm.
    DdsChanged();
    LicChanged();
    OwnerStateChanged();
    // Cleared first so a central installation shows no office; a stored id that is not in the list
    // also leaves it empty.
    cbOffice->setCurrentIndex(-1);
    if (c.ownerState == 1)
        SelectComboCode(cbOffice, c.remoteLocationId);
}

// A null code means no region is chosen, and the settlements are then cleared.
void TfrmAddKonfF::RegionChanged() {
    const QVariant region = ComboCode(cbRegion);
    if (region.isNull()) {
        cbNasme->clear();
        return;
    }
    // Settlement with its municipality: villages of one name stay apart.
    cbNasme->clear();
    read_.commitIfActive();
    read_.start();
    fb::Query q(read_, QStringLiteral("Select * from NasmeByObl(:cObl)\nOrder By Rname;"));
    q.bind(QStringLiteral("cObl"), region.toString());
    q.exec();
    while (q.next()) {
        const QString kind = q.value(QStringLiteral("RT_V_M")).toString().trimmed();
        QString text = q.value(QStringLiteral("RNAME")).toString().trimmed();
        const QString municipality = q.value(QStringLiteral("ROBSTINANAME")).toString().trimmed();
        if (!municipality.isEmpty())
            text += QStringLiteral("  (общ. %1)").arg(municipality);
        // The kind is kept in a second role, Qt::UserRole + 1, beside the settlement's code, and
        // NasmeChanged reads it back.
        cbNasme->addItem(text, q.value(QStringLiteral("REKATTE")).toVariant());
        cbNasme->setItemData(cbNasme->count() - 1, kind, Qt::UserRole + 1);
    }
    q.close();
    read_.commit();
    // Adding the first item selects it, so the selection is cleared: the user must pick a
    // settlement, and Check refuses an empty one.
    cbNasme->setCurrentIndex(-1);
}

// With no selection, as after a region change, the kind is emptied.
void TfrmAddKonfF::NasmeChanged() {
    edKindNasme->setText(cbNasme->currentIndex() < 0 ? QString()
                                                     : cbNasme->currentData(Qt::UserRole + 1).toString());
}

// An unregistered firm gets index 0, "Не се начислява ДДС", and cannot change it; Save stores 0
// for such a firm in any case.
void TfrmAddKonfF::DdsChanged() {
    const bool registered = cbIsDds->currentIndex() == 1;
    if (!registered)
        cbHasDdsByLix->setCurrentIndex(0);
    cbHasDdsByLix->setEnabled(registered);
}

// Going central resets transfer to НЕ; the office keeps its selection, but config ignores it and
// Save writes "00".
void TfrmAddKonfF::OwnerStateChanged() {
    const bool subordinate = cbOwnerState->currentIndex() == 1;
    cbOffice->setEnabled(subordinate);
    cbTransfer->setEnabled(subordinate);
    if (!subordinate)
        cbTransfer->setCurrentIndex(0);
}

void TfrmAddKonfF::LicChanged() {
    btnLicSettings->setEnabled(cbHasLic->currentIndex() == 1);
}

// Text fields are trimmed, except the dates and the declaration persons, which keep their text as
// typed, matching how Read loads them.
TEnterpriseConfig TfrmAddKonfF::config() const {
    TEnterpriseConfig c;
    c.institution = edInstitution->text().trimmed();
    c.departName = edDepartName->text().trimmed();
    c.regionCode = ComboCode(cbRegion).toString();
    c.nasmeCode = ComboCode(cbNasme).toString();
    c.address = edAddress->text().trimmed();
    c.boss = edBoss->text().trimmed();
    c.mol = edMol->text().trimmed();
    c.isDds = cbIsDds->currentIndex() == 1 ? 1 : 0;
    c.ddsRate = edDdsRate->value();
    c.lastDr = edLastDr->text();
    c.lastDp = edLastDp->text();
    c.dnom = edDnom->text().trimmed();
    c.bulstat = edBulstat->text().trimmed();
    c.nYear = edYear->value();
    c.invFromNum = edInvFrom->value();
    c.invToNum = edInvTo->value();
    c.protFromNum = edProtFrom->value();
    c.protToNum = edProtTo->value();
    c.invFormChar = edInvFormChar->text().trimmed();
    c.klon = edKlon->text().trimmed();
    c.ddsPersonDlj = edDdsPersonDlj->text();
    c.ddsPersonToSign = edDdsPersonToSign->text();
    c.ddsPersonFloppy = edDdsPersonFloppy->text();
    c.ownerState = cbOwnerState->currentIndex() == 1 ? 1 : 0;
    // With no office chosen the id is empty, which Check refuses for a subordinate office.
    c.remoteLocationId = c.ownerState == 1 ? ComboCode(cbOffice).toString() : QString();
    // The raw position, -1 when nothing is chosen.
    c.hasDdsByLix = cbHasDdsByLix->currentIndex();
    c.hasTransfer = cbTransfer->currentIndex() == 1 ? 1 : 0;
    c.hasLic = cbHasLic->currentIndex() == 1 ? 1 : 0;
    c.bankAcc = edBankAcc->text().trimmed();
    c.bankCode = edBankCode->text().trimmed();
    c.bankName = edBankName->text().trimmed();
    c.bankBranch = edBankBranch->text().trimmed();
    c.bankBin = edBankBin->text().trimmed();
    c.pkod = edPkod->text().trimmed();
    c.addLixDay = cbAddLixDay->currentIndex() == 1 ? 1 : 0;
    return c;
}

bool TfrmAddKonfF::Save() {
    // The rules show their own messages, and a refusal keeps the window open with the user's
    // input.
    if (!TEnterpriseConfigRules(read_, write_).Save(config(), shownInvFromNum_))
        return false;
    // Runs only after a successful write, before the window closes.
    if (afterSave_)
        afterSave_();
    accept();
    return true;
}

// accept, reject and closing all end here, so the dialog's read transaction is never left open.
void TfrmAddKonfF::done(int result) {
    read_.commitIfActive();
    QDialog::done(result);
}

}  // namespace admin
