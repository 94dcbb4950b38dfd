/*
 * Corrects the account number of a contract's rent partida: shows the contract's text sheet, fills
 * a proposed number on "Създай", and writes it on "Запис в базата" after a confirmation. The
 * proposal and the write each count the number themselves through dogrentrenumber, and the field
 * shows the result of the last one. The field is disabled for the user, and the write button is
 * enabled only while the field holds text.
 */
#include "rent/contract/deed/frmfixaccrentf.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/error.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/deed/dogrentrenumber.h"
#include "rent/contract/deed/dogrentsheet.h"

TfrmFixAccRentF::TfrmFixAccRentF(int contractId, QWidget* parent) : QDialog(parent), contractId_(contractId) {
    setWindowTitle(QStringLiteral("Корекция на счетоводна сметка по договор"));
    Re = new QPlainTextEdit(this);
    Re->setObjectName(QStringLiteral("Re"));
    Re->setLineWrapMode(QPlainTextEdit::NoWrap);
    SetReadOnlyLook(Re);
    QStringList lines;
    // The sheet is read once here and is not refreshed after a write.
    DogRentSheetLines(contractId, lines);
    Re->setPlainText(lines.join(u'\n'));

    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setEnabled(false);
    BitBtn1 = new QPushButton(QStringLiteral("Създай"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Запис в базата"), this);
    BitBtn2->setEnabled(false);
    BitBtn3 = new QPushButton(QStringLiteral("Изход"), this);

    auto* account = new QHBoxLayout;
    account->addWidget(new QLabel(QStringLiteral("Нова сметка"), this));
    account->addWidget(Edit3, 1);
    account->addWidget(BitBtn1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Данни за договора"), this));
    layout->addWidget(Re, 1);
    layout->addLayout(account);
    layout->addLayout(buttons);
    resize(720, 520);

    // Because the button follows the text, clearing the field after a refusal also disables the
    // write.
    connect(Edit3, &QLineEdit::textChanged, this,
            [this](const QString& t) { BitBtn2->setEnabled(!t.isEmpty()); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Propose(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { Write(); });
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmFixAccRentF::Propose() {
    // Cleared first, so a failed proposal leaves nothing to write.
    Edit3->clear();
    try {
        Edit3->setText(ProposePartidaRenumbering(contractId_).account);
    } catch (const RuleError& e) {
        ShowWarning(e.message());
    } catch (const fb::Error& e) {
        ShowError(e.message());
    }
}

void TfrmFixAccRentF::Write() {
    if (!ConfirmDlg(QStringLiteral("Потвърдете смяната на сметката по договора")))
        return;
    try {
        // The number is counted again in the write: what is written is what the user sees.
        Edit3->setText(RenumberDogRentPartida(Datam->trWrite, contractId_).account);
    } catch (const RuleError& e) {
        // After a rule refusal the field is cleared, which disables the write; after a database
        // error the earlier number stays.
        Edit3->clear();
        ShowWarning(e.message());
        return;
    } catch (const fb::Error& e) {
        ShowError(e.message());
        return;
    }
    AppMessageBox(
        QStringLiteral("Сметката по договора бе успешно преномерирана! Можете да затворите формата"));
}

void ShowDogRentAccFix(int contractId) {
    // The currently active window becomes the parent.
    TfrmFixAccRentF f(contractId, QApplication::activeWindow());
    ui::execDialog(f);
}
