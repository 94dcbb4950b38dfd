/*
 * Shows the print dialog that follows a posting and runs its print buttons, and the duplicate
 * print of a cash receipt order. The print-mode radio group decides which printout class serves
 * "Фактура" and "ПКО"; a mode with no case there prints nothing. The dialog owns one FiscalDevice,
 * which sets whether "Касов Бон" and "Дубликат" are enabled and, after each of its prints,
 * refreshes the status bar. The duplicate dialog finds the cash order by its number and date,
 * fills the parties from that order's customer and then previews it with one or two receipts.
 */
#include "cashdesk/frminvprnf.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "cashdesk/fiscal.h"
#include "cashdesk/invoicertf.h"
#include "cashdesk/printdata.h"
#include "cashdesk/qprint.h"
#include "cashdesk/qzprint.h"
#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace {

// Builds one radio button per item. Each button's id is its position in the list, so the first
// item is 0, and those ids are what checkedId() returns. The group is a child of the box and is
// freed with it.
QButtonGroup* RadioGroup(QGroupBox* box, const QStringList& items) {
    auto* layout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* rb = new QRadioButton(items[i], box);
        group->addButton(rb, i);
        layout->addWidget(rb);
    }
    return group;
}

}  // namespace

void ShowInvoicePrint(int orderId, int taxable, int paymentKind, const QString& caption) {
    // The plain invoice case: kindDoc 0 and "ПКО" enabled.
    ShowInvoicePrintEx(orderId, taxable, paymentKind, caption, 0, 0);
}

void ShowInvoicePrintKind(int orderId, int taxable, int paymentKind, const QString& caption, int kindDoc) {
    ShowInvoicePrintEx(orderId, taxable, paymentKind, caption, kindDoc, 0);
}

void ShowInvoicePrintEx(int orderId, int taxable, int paymentKind, const QString& caption, int kindDoc,
                        int noCashOrder) {
    // The dialog lives on the stack, so it is freed when the modal run returns.
    TfrmInvPrnF f(orderId, taxable, paymentKind, caption, kindDoc, noCashOrder);
    ui::execDialog(f);
}

void ShowPkoDuplicate() {
    TfrmDublirPrnF f;
    ui::execDialog(f);
}

// ---------------------------------------------------------------- the print dialog

TfrmInvPrnF::TfrmInvPrnF(int orderId, int taxable, int paymentKind, const QString& caption, int kindDoc,
                         int noCashOrder, QWidget* parent)
    : QDialog(parent),
      orderId_(orderId),
      taxable_(taxable),
      paymentKind_(paymentKind),
      kindDoc_(kindDoc),
      caption_(caption),
      fiscal_(std::make_unique<FiscalDevice>()) {
    setWindowTitle(QStringLiteral("Печат"));
    auto* top = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    top->addLayout(body);

    auto* gbMode = new QGroupBox(QStringLiteral("Избор на печат"), this);
    // The five modes get ids 0 to 4 in this order; the kPrint... constants in the switches below
    // are compared against these ids.
    rgPrintMode = RadioGroup(
        gbMode,
        {QStringLiteral("Желая преглед и печат под ДОС"), QStringLiteral("Желая директен печат под ДОС"),
         QStringLiteral("Желая преглед и печат под WIN"), QStringLiteral("Две фактури на един лист А4"),
         QStringLiteral("Две квитанции в един ПКО под WIN")});
    body->addWidget(gbMode, 1);

    auto* buttons = new QVBoxLayout;
    btnInvoice = new QPushButton(QStringLiteral("Фактура"), this);
    btnPko = new QPushButton(QStringLiteral("ПКО"), this);
    btnReceipt = new QPushButton(QStringLiteral("Касов Бон"), this);
    btnDuplicate = new QPushButton(QStringLiteral("Дубликат"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    for (QPushButton* b : {btnInvoice, btnPko, btnReceipt, btnDuplicate}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnExit);
    body->addLayout(buttons);

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    // The second panel says why the device's link did not open.
    lbLinkError = new QLabel(StatusBar);
    StatusBar->addPermanentWidget(lbLinkError);
    top->addWidget(StatusBar);
    SetPanelMargins(top);

    // Only the value 1 disables "ПКО": 0 or 2 leave it enabled.
    btnPko->setEnabled(noCashOrder != 1);
    // Both fiscal buttons are set once, from the device as it is at construction, and are not
    // re-checked after later prints.
    btnReceipt->setEnabled(fiscal_->receiptEnabled());
    btnDuplicate->setEnabled(fiscal_->duplicateEnabled());
    ShowFiscalStatus();
    // The last checked mode, kept in RememberedPrintMode, is checked again. An id with no button
    // returns null here, and the dialog then opens with no mode checked.
    if (QAbstractButton* b = rgPrintMode->button(RememberedPrintMode))
        b->setChecked(true);

    // Every check of a mode overwrites the remembered value, so the next print dialog opens on it.
    // Unchecks are ignored because the toggle of the button being left also fires.
    connect(rgPrintMode, &QButtonGroup::idToggled, this, [](int id, bool checked) {
        if (checked)
            RememberedPrintMode = id;
    });
    connect(btnInvoice, &QPushButton::clicked, this, &TfrmInvPrnF::InvoiceClick);
    connect(btnPko, &QPushButton::clicked, this, &TfrmInvPrnF::PkoClick);
    connect(btnReceipt, &QPushButton::clicked, this, &TfrmInvPrnF::ReceiptClick);
    connect(btnDuplicate, &QPushButton::clicked, this, &TfrmInvPrnF::DuplicateClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmInvPrnF::~TfrmInvPrnF() = default;

void TfrmInvPrnF::InvoiceClick() {
    // checkedId() is -1 when no mode is checked. That falls to default and nothing prints.
    switch (rgPrintMode->checkedId()) {
        case kPrintDosPreview:
        case kPrintDosDirect: {
            TfrmQzInvoiceF r;
            r.orderId = orderId_;
            r.taxable = taxable_;
            r.paymentKind = paymentKind_;
            r.caption = caption_;
            if (rgPrintMode->checkedId() == kPrintDosPreview)
                r.Preview();
            else
                r.Print();
            break;
        }
        case kPrintWinPreview: {
            TQinvoiceF r;
            r.orderId = orderId_;
            r.taxable = taxable_;
            r.paymentKind = paymentKind_;
            r.caption = caption_;
            r.Preview();
            break;
        }
        case kPrintTwoInvoices:
            // This mode prints through the RTF path from the shared database connection, not
            // through a printout object.
            PrintInvoiceRtf(Datam->db, orderId_, caption_, paymentKind_);
            break;
        default:
            break;
    }
}

void TfrmInvPrnF::PkoClick() {
    // An invoice takes its cash order number at its first cash-order print; a database error
    // is passed on and nothing is printed.
    if (kindDoc_ == 0) {
        Datam->trRead.commitIfActive();
        // This runs before the mode is looked at, so the number is assigned even when no mode is
        // checked or the mode has no cash-order case and nothing prints.
        AssignFirstPkoNumber(Datam->trWrite, orderId_);
    }
    switch (rgPrintMode->checkedId()) {
        case kPrintDosPreview:
        case kPrintDosDirect: {
            TfrmQzOF r;
            r.orderId = orderId_;
            r.paymentKind = paymentKind_;
            if (rgPrintMode->checkedId() == kPrintDosPreview)
                r.Preview();
            else
                r.Print();
            break;
        }
        case kPrintWinPreview: {
            TQorderF r;
            r.orderId = orderId_;
            r.paymentKind = paymentKind_;
            r.Preview();
            break;
        }
        case kPrintTwoReceipts: {
            TQorder2F r;
            r.orderId = orderId_;
            r.paymentKind = paymentKind_;
            r.Preview();
            break;
        }
        default:
            break;
    }
}

void TfrmInvPrnF::ReceiptClick() {
    // The status is refreshed after each device call so the bar shows that call's result.
    fiscal_->PrintFiscalReceiptFile(orderId_);
    ShowFiscalStatus();
}

void TfrmInvPrnF::DuplicateClick() {
    fiscal_->PrintDuplicate();
    ShowFiscalStatus();
}

void TfrmInvPrnF::ShowFiscalStatus() {
    StatusBar->showMessage(fiscal_->statusText());
    lbLinkError->setText(fiscal_->linkErrorText());
}

// ---------------------------------------------------------------- the duplicate print

TfrmDublirPrnF::TfrmDublirPrnF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Печат на ПКО"));
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Accepts at most 10 characters.
    edNumber = LimitedEdit(this, 10, "edNumber");
    edDate = new QDateEdit(sys::today(), this);
    TakeDatesTypedWhole(edDate);
    edDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edDate->setCalendarPopup(true);
    form->addRow(QStringLiteral("Номер на ПКО"), edNumber);
    form->addRow(QStringLiteral("Дата на ПКО"), edDate);
    top->addLayout(form);

    auto* gbChoice = new QGroupBox(QStringLiteral("Избор"), this);
    rgChoice = RadioGroup(gbChoice, {QStringLiteral("ПКО под WIN с една квитанция"),
                                     QStringLiteral("ПКО под WIN с две квитанции")});
    // One receipt is the default choice.
    rgChoice->button(0)->setChecked(true);
    top->addWidget(gbChoice);

    auto* row = new QHBoxLayout;
    btnPrint = new QPushButton(QStringLiteral("Печат"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    row->addStretch(1);
    row->addWidget(btnPrint);
    row->addWidget(btnExit);
    top->addLayout(row);
    SetPanelMargins(top);

    connect(btnPrint, &QPushButton::clicked, this, &TfrmDublirPrnF::PrintClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDublirPrnF::PrintClick() {
    PkoFound found;
    // The typed number goes in as raw text, and the date as the date edit's value.
    if (!FindPkoDocument(Datam->db, edNumber->text(), edDate->date(), &found)) {
        ShowWarning(printtexts::kNoPko);
        return;
    }
    // The parties are filled before either printout is built.
    FillPartiesForDuplicate(Datam->db, found.custId);
    // Id 1 is the second choice, "с две квитанции"; any other id, including the default 0, prints
    // one receipt.
    if (rgChoice->checkedId() == 1) {
        TQorder2F r;
        r.orderId = found.orderId;
        // A duplicate always passes payment kind 0, whatever the posted order used.
        r.paymentKind = 0;
        r.Preview();
    } else {
        TQorderF r;
        r.orderId = found.orderId;
        r.paymentKind = 0;
        r.Preview();
    }
}
