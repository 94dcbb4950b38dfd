/*
 * A dialog for loading an obligation's opening balances. It has a principal amount with a side
 * choice and an interest amount, each with its own OK button, plus a button that opens document
 * entry on the obligation. Each button hands its amount to the matching taxsaldo interactive
 * loader. When a loader returns true, or when the document window closes, Load reads the taxsaldo
 * state again. Load then enables or disables each row and lists the state's lines in the memo.
 * ShowTaxOpeningBalances calls Load before the dialog is shown, so the rows start in their proper
 * state.
 */
#include "obligations/frmaddfirstsaldobytaxf.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "obligations/frmadddoctotaxf.h"
#include "obligations/taxfirstsaldo.h"
#include "platform/fb/transaction.h"
#include "platform/ui/uiservice.h"

namespace {

// Amounts take two decimals and are limited to the range 0 to 1e9, so a negative amount cannot be
// typed. Spin buttons are hidden, so the value is only typed.
QDoubleSpinBox* MoneyEdit(QWidget* parent, const char* name) {
    auto* e = new QDoubleSpinBox(parent);
    e->setObjectName(QLatin1String(name));
    e->setDecimals(2);
    e->setRange(0, 1e9);
    e->setGroupSeparatorShown(true);
    e->setSuffix(QStringLiteral(" лв"));
    e->setButtonSymbols(QAbstractSpinBox::NoButtons);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QPushButton* Button(QWidget* parent, const QString& text, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // With autoDefault off, a focused button does not become the dialog's default. Enter is then
    // left to InstallEnterAsTab and does not press an OK button.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TfrmAddFirstSaldoByTaxF::TfrmAddFirstSaldoByTaxF(int obligationId, QWidget* parent)
    : QDialog(parent), obligationId_(obligationId) {
    setWindowTitle(QStringLiteral("Начални салда "));
    grpEntry = new QGroupBox(this);
    grpEntry->setObjectName(QStringLiteral("grpEntry"));
    nr = MoneyEdit(grpEntry, "nr");
    cbSide = new QComboBox(grpEntry);
    cbSide->setObjectName(QStringLiteral("cbSide"));
    // The chosen index, not the text, is what LoadPrincipalInteractive receives as the side.
    cbSide->addItems(taxsaldo::SideNames());
    SpeedButton3 = Button(grpEntry, QStringLiteral("Добре"), "SpeedButton3");
    nl = MoneyEdit(grpEntry, "nl");
    SpeedButton2 = Button(grpEntry, QStringLiteral("Добре"), "SpeedButton2");
    auto* grid = new QGridLayout(grpEntry);
    grid->addWidget(new QLabel(QStringLiteral("По вземането към момента "), grpEntry), 0, 0);
    grid->addWidget(nr, 0, 1);
    grid->addWidget(cbSide, 0, 2);
    grid->addWidget(SpeedButton3, 0, 3);
    auto* lixLabel =
        new QLabel(QStringLiteral("По вземането към момента лицето дължи лихви в размер на:"), grpEntry);
    lixLabel->setWordWrap(true);
    grid->addWidget(lixLabel, 1, 0);
    grid->addWidget(nl, 1, 1);
    grid->addWidget(SpeedButton2, 1, 3);
    grid->setColumnStretch(0, 1);

    auto* note = new QLabel(
        QStringLiteral(
            "Бъдете внимателни при зареждането на началните салда по вземането!\nВ последствие "
            "коригирането на въведените от Вас стойности може да\nстане само чрез счетоводни операции."),
        this);
    SpeedButton1 = Button(this, QStringLiteral("Зареждане на задължения по вземането чрез сч.документи"),
                          "SpeedButton1");
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    SetReadOnlyLook(Memo);
    BitBtn1 = Button(this, QStringLiteral("Изход"), "BitBtn1");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SpeedButton1);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpEntry);
    layout->addWidget(note);
    layout->addWidget(Memo, 1);
    layout->addStretch(0);
    layout->addLayout(buttons);
    // The entry group keeps a fixed height, and the memo, with stretch 1, takes the extra vertical
    // space.
    grpEntry->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    resize(640, 400);

    connect(SpeedButton3, &QPushButton::clicked, this, [this] {
        // Load runs only when the loader returns true, so a cancelled or failed load leaves the
        // fields as typed.
        if (taxsaldo::LoadPrincipalInteractive(obligationId_, nr->value(), cbSide->currentIndex()))
            Load();
    });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] {
        if (taxsaldo::LoadInterestInteractive(obligationId_, nl->value()))
            Load();
    });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] {
        // Mode 0 and side 0 are dues on the obligation itself, as in the entry window's
        // constructor. The call is modal, so Load below runs after that window closes.
        ShowTaxDocEntry(obligationId_, 0, 0);
        // The documents may have given the partidas a turnover.
        Load();
    });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    InstallEnterAsTab(this);
}

void TfrmAddFirstSaldoByTaxF::Load() {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    tr.start();
    const taxsaldo::State s = taxsaldo::ReadState(tr, obligationId_);
    tr.commit();
    // The side goes back to the first item on every Load, including after each successful load.
    cbSide->setCurrentIndex(0);
    nr->setEnabled(s.principalEnabled);
    cbSide->setEnabled(s.principalEnabled);
    SpeedButton3->setEnabled(s.principalEnabled);
    nl->setEnabled(s.interestEnabled);
    SpeedButton2->setEnabled(s.interestEnabled);
    Memo->setPlainText(s.lines.join(QLatin1Char('\n')));
    // The memo is hidden when the state has no lines, instead of showing an empty box.
    Memo->setVisible(!s.lines.isEmpty());
    // Turning off the whole group overrides the per-row settings above, so with inputEnabled false
    // no row can be edited, whatever principalEnabled and interestEnabled say.
    grpEntry->setEnabled(s.inputEnabled());
}

void ShowTaxOpeningBalances(int obligationId) {
    TfrmAddFirstSaldoByTaxF f(obligationId, QApplication::activeWindow());
    // Load runs before exec, so the rows are already enabled or disabled when the window appears.
    f.Load();
    ui::execDialog(f);
}
