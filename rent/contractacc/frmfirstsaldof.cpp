/*
 * Two dialogs for a rent contract's opening balances: one that loads them and one that corrects
 * them. Each has a rent row (side and amount) and an interest-or-penalty row, and each row has its
 * own "Добре" button. Load reads a firstsaldo::State in its own short transaction and enables the
 * rows from it; a button's interactive load or correction runs Load again only when it returns
 * true. The button for document entry first checks the user's right, opens the entry window, and
 * always reloads afterwards. ShowRentFirstSaldo and ShowRentFirstSaldoEdit build a dialog, load it
 * and run it modally.
 */
#include "rent/contractacc/frmfirstsaldof.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/shell/modules.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/transaction.h"
#include "platform/ui/uiservice.h"
#include "rent/contractacc/rentfirstsaldo.h"

namespace {

// The "o" of "правo" is a Latin letter in the system's own text.
const QString kNoRight = QStringLiteral(
    "Нямате правo да използвайте тази функция на програмата! Моля обърнете се към Администратора на "
    "системата");

// Two decimals and a range of ±1e9, so negative amounts can be typed; there are no arrows, and
// value() returns the number without the " лв" suffix.
QDoubleSpinBox* MoneyEdit(QWidget* parent, const char* name) {
    auto* e = new QDoubleSpinBox(parent);
    e->setObjectName(QLatin1String(name));
    e->setDecimals(2);
    e->setRange(-1e9, 1e9);
    e->setGroupSeparatorShown(true);
    e->setSuffix(QStringLiteral(" лв"));
    e->setButtonSymbols(QAbstractSpinBox::NoButtons);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// The index chosen here is the side passed to the firstsaldo calls; kTenantOwes is one of these
// indexes.
QComboBox* SideBox(QWidget* parent, const char* name) {
    auto* b = new QComboBox(parent);
    b->setObjectName(QLatin1String(name));
    b->addItems(firstsaldo::SideNames());
    return b;
}

// With autoDefault off, pressing Enter in a field does not trigger one of these buttons.
QPushButton* Button(QWidget* parent, const QString& text, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// Each call sees whatever other desks have committed by then, since the transaction is committed
// as soon as the state is read.
firstsaldo::State ReadState(int contractId) {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    tr.start();
    firstsaldo::State s = firstsaldo::ReadState(tr, contractId);
    tr.commit();
    return s;
}

}  // namespace

// Only CanDoDtDoc equal to 1 passes; any other value shows the warning and opens nothing. Subject
// 0 gives the contract's purpose line in the entry form.
void OpenRentDocEntryWithRight(int contractId, int side) {
    if (EmplRights.CanDoDtDoc != 1) {
        ShowWarning(kNoRight);
        return;
    }
    modules::ShowRentDocEntry(contractId, side, 0);
}

// ---------------------------------------------------------------- loading

TfrmAddFirstSaldoByRentF::TfrmAddFirstSaldoByRentF(int contractId, QWidget* parent)
    : QDialog(parent), contractId_(contractId) {
    setWindowTitle(QStringLiteral("Начални салда "));
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    SetReadOnlyLook(Memo);
    grpEntry = new QGroupBox(this);
    grpEntry->setObjectName(QStringLiteral("grpEntry"));
    cbSide = SideBox(grpEntry, "cbSide");
    nr = MoneyEdit(grpEntry, "nr");
    nl = MoneyEdit(grpEntry, "nl");
    SpeedButton3 = Button(grpEntry, QStringLiteral("Добре"), "SpeedButton3");
    SpeedButton2 = Button(grpEntry, QStringLiteral("Добре"), "SpeedButton2");
    auto* rentRow = new QHBoxLayout;
    rentRow->addWidget(cbSide);
    rentRow->addWidget(nr, 1);
    rentRow->addWidget(SpeedButton3);
    auto* lixRow = new QHBoxLayout;
    lixRow->addWidget(nl, 1);
    lixRow->addWidget(SpeedButton2);
    auto* form = new QFormLayout(grpEntry);
    form->addRow(QStringLiteral("По договора"), rentRow);
    form->addRow(QStringLiteral("Лихви или неустойки по договора"), lixRow);

    SpeedButton1 =
        Button(this, QStringLiteral("Зареждане на състояние на договор чрез сч.документи"), "SpeedButton1");
    BitBtn1 = Button(this, QStringLiteral("Изход"), "BitBtn1");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SpeedButton1);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo, 1);
    layout->addWidget(grpEntry);
    // Takes the room of the notes while there are none.
    layout->addStretch(0);
    layout->addLayout(buttons);
    grpEntry->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    resize(600, 360);

    // On refusal, Load does not run and the typed amount and side stay; on success, Load resets
    // the side box to kTenantOwes.
    connect(SpeedButton3, &QPushButton::clicked, this, [this] {
        if (firstsaldo::LoadRentInteractive(contractId_, nr->value(), cbSide->currentIndex()))
            Load();
    });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] {
        if (firstsaldo::LoadLixInteractive(contractId_, nl->value()))
            Load();
    });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] {
        // ShowRentDocEntry returns nothing, so Load runs whatever happened in the entry window.
        OpenRentDocEntryWithRight(contractId_, cbSide->currentIndex());
        // The documents may have given the partidas a turnover.
        Load();
    });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmAddFirstSaldoByRentF::Load() {
    // Reset on every Load, including after a successful load.
    cbSide->setCurrentIndex(firstsaldo::kTenantOwes);
    const firstsaldo::State s = ReadState(contractId_);
    Memo->setPlainText(s.notes.join(QLatin1Char('\n')));
    nr->setEnabled(s.rentEnabled);
    cbSide->setEnabled(s.rentEnabled);
    SpeedButton3->setEnabled(s.rentEnabled);
    nl->setEnabled(s.lixEnabled);
    SpeedButton2->setEnabled(s.lixEnabled);
    Memo->setVisible(!s.notes.isEmpty());
    // A disabled group disables every child, whatever the separate rent and interest flags say.
    grpEntry->setEnabled(s.entryEnabled());
    // With no notes, the hidden memo lets the dialog shrink to its size hint; with notes, it keeps
    // its current height, 360 at first.
    if (s.notes.isEmpty())
        resize(width(), sizeHint().height());
}

// ---------------------------------------------------------------- correction

TfrmEdFirstSaldoByRentF::TfrmEdFirstSaldoByRentF(int contractId, QWidget* parent)
    : QDialog(parent), contractId_(contractId) {
    setWindowTitle(QStringLiteral("Начални салда - Редакция "));
    grpOld = new QGroupBox(QStringLiteral("Стари стойности"), this);
    grpOld->setObjectName(QStringLiteral("grpOld"));
    cbSideOld = SideBox(grpOld, "cbSideOld");
    nr = MoneyEdit(grpOld, "nr");
    nl = MoneyEdit(grpOld, "nl");
    auto* oldForm = new QFormLayout(grpOld);
    auto* oldRent = new QHBoxLayout;
    oldRent->addWidget(cbSideOld);
    oldRent->addWidget(nr, 1);
    oldForm->addRow(QStringLiteral("По договора"), oldRent);
    oldForm->addRow(QStringLiteral("Лихви или неустойки по договора"), nl);
    // Old values are only shown, never edited.
    grpOld->setEnabled(false);

    grpNew = new QGroupBox(QStringLiteral("Нови стойности"), this);
    grpNew->setObjectName(QStringLiteral("grpNew"));
    cbSideNew = SideBox(grpNew, "cbSideNew");
    nr_n = MoneyEdit(grpNew, "nr_n");
    nl_n = MoneyEdit(grpNew, "nl_n");
    // Unlike the loading dialog, here SpeedButton2 is the rent row's button and SpeedButton3 the
    // interest row's.
    SpeedButton2 = Button(grpNew, QStringLiteral("Добре"), "SpeedButton2");
    SpeedButton3 = Button(grpNew, QStringLiteral("Добре"), "SpeedButton3");
    auto* newRent = new QHBoxLayout;
    newRent->addWidget(cbSideNew);
    newRent->addWidget(nr_n, 1);
    newRent->addWidget(SpeedButton2);
    auto* newLix = new QHBoxLayout;
    newLix->addWidget(nl_n, 1);
    newLix->addWidget(SpeedButton3);
    auto* newForm = new QFormLayout(grpNew);
    newForm->addRow(QStringLiteral("По договора"), newRent);
    newForm->addRow(QStringLiteral("Лихви или неустойки по договора"), newLix);

    SpeedButton1 =
        Button(this, QStringLiteral("Зареждане състояние на договор чрез сч.документи"), "SpeedButton1");
    BitBtn1 = Button(this, QStringLiteral("Изход"), "BitBtn1");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SpeedButton1);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpOld);
    layout->addWidget(grpNew);
    layout->addLayout(buttons);
    resize(600, 0);
    FitHeightToWidth(this);

    connect(SpeedButton2, &QPushButton::clicked, this, [this] {
        if (firstsaldo::CorrectRentInteractive(contractId_, nr_n->value(), cbSideNew->currentIndex()))
            Load(false);
    });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] {
        if (firstsaldo::CorrectLixInteractive(contractId_, nl_n->value()))
            Load(false);
    });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] {
        // Passes the side of the recorded rent balance, not the side chosen for the new value.
        OpenRentDocEntryWithRight(contractId_, cbSideOld->currentIndex());
        Load(false);
    });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

// Only the first load from ShowRentFirstSaldoEdit passes true; reloads after a button pass false,
// so the infos are not shown again. The new-value fields are not reset here and keep what was
// typed.
void TfrmEdFirstSaldoByRentF::Load(bool withInfos) {
    const firstsaldo::State s = ReadState(contractId_);
    if (withInfos)
        for (const QString& info : s.correctionInfos) ShowInfo(info);
    nr_n->setEnabled(s.rentEnabled);
    cbSideNew->setEnabled(s.rentEnabled);
    SpeedButton2->setEnabled(s.rentEnabled);
    nl_n->setEnabled(s.lixEnabled);
    SpeedButton3->setEnabled(s.lixEnabled);
    // With no rent balance found, the old values show kTenantOwes and 0.
    cbSideOld->setCurrentIndex(s.rent.found ? s.rent.side() : firstsaldo::kTenantOwes);
    nr->setValue(s.rent.found ? s.rent.amount() : 0);
    // The interest value shows only when the contract was read, its isOlix is 1 and an interest
    // balance was found; in any other case it shows 0.
    const bool lix = s.contract && s.contract->isOlix == 1 && s.lix.found;
    nl->setValue(lix ? s.lix.amount() : 0);
}

void ShowRentFirstSaldo(int contractId) {
    TfrmAddFirstSaldoByRentF f(contractId, QApplication::activeWindow());
    f.Load();
    ui::execDialog(f);
}

void ShowRentFirstSaldoEdit(int contractId) {
    TfrmEdFirstSaldoByRentF f(contractId, QApplication::activeWindow());
    f.Load(true);
    ui::execDialog(f);
}
