/*
 * Prints the cash receipt order of a payment document. The person fields start from the global
 * TCust, and a four-item print choice is kept in step with the shared RememberedPrintMode. "ПКО
 * печат" runs only when pressed. Unless printOnly is set, it first assigns the number and writes
 * the edited fields back to TCust. It then builds one of three report classes for the checked item
 * and previews or prints it.
 */
#include "rent/invoice/frminvprnpkof.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "cashdesk/printdata.h"
#include "cashdesk/qprint.h"
#include "cashdesk/qzprint.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/ui/uiservice.h"

void ShowInvPrnPko(int orderId, int taxable, int paymentKind, const QString& text, int printOnly) {
    TfrmInvPrnPkoF f(orderId, taxable, paymentKind, text, printOnly);
    ui::execDialog(f);
}

// Both two-per-sheet modes map to item 3, and modes 0 to 2 pass through unchanged. Any other
// value, such as -1, falls back to item 0.
int TfrmInvPrnPkoF::ChoiceOfMode(int mode) {
    // The desk's dialog has "Две фактури на един лист А4" where this one has none: both sheets
    // of two stand for the fourth item here.
    if (mode == kPrintTwoInvoices || mode == kPrintTwoReceipts)
        return 3;
    return mode >= 0 && mode <= 2 ? mode : 0;
}

// Items 0 to 2 are returned as modes unchanged. Item 3 always becomes kPrintTwoReceipts, so a
// remembered kPrintTwoInvoices turns into kPrintTwoReceipts once item 3 is clicked.
int TfrmInvPrnPkoF::ModeOfChoice(int choice) {
    return choice == 3 ? kPrintTwoReceipts : choice;
}

TfrmInvPrnPkoF::TfrmInvPrnPkoF(int orderId, int /*taxable*/, int paymentKind, const QString& /*text*/,
                               int printOnly, QWidget* parent)
    : QDialog(parent), orderId_(orderId), paymentKind_(paymentKind), printOnly_(printOnly) {
    setWindowTitle(QStringLiteral("Печат"));
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtMol = new QLineEdit(TCust.RMOL.trimmed(), this);
    // Receiver[1] is shown untrimmed and read-only, and PKOBtnClick never writes it back.
    edtPolDAte = new QLineEdit(TCust.Receiver[1], this);
    SetReadOnlyLook(edtPolDAte);
    edtPol = new QLineEdit(TCust.Receiver[2].trimmed(), this);
    edtPolSO = new QLineEdit(TCust.Receiver[0].trimmed(), this);
    // Both fields start empty. On print their text goes to Receiver[3] and Receiver[4].
    edtLK = new QLineEdit(this);
    edtUdoNum = new QLineEdit(this);
    form->addRow(QStringLiteral("Мол"), edtMol);
    form->addRow(QStringLiteral("Услугата извършена на "), edtPolDAte);
    form->addRow(QStringLiteral("От"), edtPol);
    form->addRow(QStringLiteral("Отговорен за СО"), edtPolSO);
    form->addRow(QStringLiteral("л.к.N:"), edtLK);
    form->addRow(QStringLiteral("Пълномощно"), edtUdoNum);
    top->addLayout(form);

    auto* box = new QGroupBox(QStringLiteral("Избор на печат"), this);
    auto* choices = new QVBoxLayout(box);
    RG = new QButtonGroup(this);
    const QStringList items = {
        QStringLiteral("Желая преглед и печат под ДОС"), QStringLiteral("Желая директен печат под ДОС"),
        QStringLiteral("Желая преглед и печат под WIN"), QStringLiteral("Две квитанции в един ПКО под WIN")};
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        // The button ids equal the list indices 0 to 3. ChoiceOfMode and the switch in PKOBtnClick
        // depend on this.
        RG->addButton(b, i);
        choices->addWidget(b);
    }
    RG->button(ChoiceOfMode(RememberedPrintMode))->setChecked(true);
    // The mode is stored at click time, so the choice is remembered even when the dialog is left
    // with "Изход".
    connect(RG, &QButtonGroup::idClicked, this, [](int id) { RememberedPrintMode = ModeOfChoice(id); });
    top->addWidget(box);

    auto* row = new QHBoxLayout;
    PKOBtn = new QPushButton(QStringLiteral("ПКО печат"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Изход"), this);
    row->addStretch(1);
    row->addWidget(PKOBtn);
    row->addWidget(BitBtn3);
    top->addLayout(row);
    SetPanelMargins(top);
    connect(PKOBtn, &QPushButton::clicked, this, &TfrmInvPrnPkoF::PKOBtnClick);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    PKOBtn->setDefault(true);
}

void TfrmInvPrnPkoF::PKOBtnClick() {
    // When printOnly_ is non-zero, the dialog prints without assigning a number and without
    // storing the edited fields.
    if (printOnly_ == 0) {
        // The number is drawn, written and committed in one transaction, and only where it is
        // still missing: two desks printing at once give the document one number.
        AssignFirstPkoNumber(Datam->trWrite, orderId_);
        // TCust is updated before the report below is built.
        TCust.RMOL = edtMol->text().trimmed();
        TCust.Receiver[2] = edtPol->text().trimmed();
        TCust.Receiver[0] = edtPolSO->text().trimmed();
        TCust.Receiver[3] = edtLK->text().trimmed();
        TCust.Receiver[4] = edtUdoNum->text().trimmed();
    }
    switch (RG->checkedId()) {
        case 0:
        // Items 0 and 1 share the same report: item 0 previews it and item 1 prints it directly.
        case 1: {
            TfrmQzOF r;
            r.orderId = orderId_;
            r.paymentKind = paymentKind_;
            if (RG->checkedId() == 0)
                r.Preview();
            else
                r.Print();
            break;
        }
        // Item 2 previews TQorderF and item 3 previews TQorder2F.
        case 2: {
            TQorderF r;
            r.orderId = orderId_;
            r.paymentKind = paymentKind_;
            r.Preview();
            break;
        }
        case 3: {
            TQorder2F r;
            r.orderId = orderId_;
            r.paymentKind = paymentKind_;
            r.Preview();
            break;
        }
        // With no button checked, checkedId() is -1 and nothing is printed.
        default:
            break;
    }
}
