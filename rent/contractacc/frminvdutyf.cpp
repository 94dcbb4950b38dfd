/*
 * Builds the duty-invoicing dialog on top of the shared invoice parts, keeps quantity, price and
 * the VAT totals in step, and passes the entered values to contractacc::PostDutyInvoice. ShowData
 * reads the contract in a short transaction, fills the panel and resets the inputs. Recalculate
 * runs on every change of quantity, price or the VAT box. After a successful posting, PostClick
 * shows the result and calls ShowData again, so the window is ready for the next invoice.
 */
#include "rent/contractacc/frminvdutyf.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "cashdesk/deskdocument.h"
#include "cashdesk/frminvprnf.h"
#include "cashdesk/postingaccounts.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/postingrun.h"
#include "persons/frmrefregisters.h"
#include "platform/ui/uiservice.h"

namespace {

// Quantity and price input: two decimals, a range of ±999999999, and no group separators, so the
// text stays a plain number.
QDoubleSpinBox* NumberBox(QWidget* parent) {
    auto* b = new QDoubleSpinBox(parent);
    b->setRange(-999999999, 999999999);
    b->setDecimals(2);
    b->setGroupSeparatorShown(false);
    return b;
}

}  // namespace

// ShowData runs before the dialog opens, so the contract panel and totals are already filled when
// it first appears.
void ShowInvDuty(int contractId) {
    TfrmInvDutyF f(contractId);
    f.ShowData();
    ui::execDialog(f);
}

TfrmInvDutyF::TfrmInvDutyF(int contractId, QWidget* parent) : QDialog(parent), contractId_(contractId) {
    setWindowTitle(QStringLiteral("Фактуриране на задължение"));
    setMinimumWidth(640);
    auto* top = new QVBoxLayout(this);
    tblContract = FactsTable(this);
    tblContract->setMinimumHeight(250);
    top->addWidget(tblContract);

    auto* form = new QFormLayout;
    SetPanelMargins(form);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    cbKindOfduty = new QComboBox(this);
    cbKindOfduty->addItems(
        {QStringLiteral("Док.(Договор, разрешително,...)"), QStringLiteral("Лихва (неустойка) по док.")});
    form->addRow(QStringLiteral("Предмет на задължаване"), cbKindOfduty);
    auto* numberRow = new QHBoxLayout;
    EdtInvNum = LimitedEdit(this, 10);
    EdtInvNum->setEnabled(false);
    edtInvDAte = LimitedEdit(this, 10);
    numberRow->addWidget(EdtInvNum);
    numberRow->addWidget(new QLabel(QStringLiteral("От"), this));
    numberRow->addWidget(edtInvDAte);
    form->addRow(QStringLiteral("Фактура N:"), numberRow);
    edtOsn = LimitedEdit(this, 80);
    form->addRow(QStringLiteral("Текст на основанието за фактурата или  док."), edtOsn);
    auto* valueRow = new QHBoxLayout;
    vQ = NumberBox(this);
    vPrice = NumberBox(this);
    vAmaunt_items = desk::ReadOnlyBox(this);
    valueRow->addWidget(new QLabel(QStringLiteral("Кол."), this));
    valueRow->addWidget(vQ);
    valueRow->addWidget(new QLabel(QStringLiteral("Ед.цена"), this));
    valueRow->addWidget(vPrice);
    valueRow->addWidget(new QLabel(QStringLiteral("Стойност"), this));
    valueRow->addWidget(vAmaunt_items);
    form->addRow(valueRow);
    top->addLayout(form);

    cbHasDds = new QCheckBox(QStringLiteral("Начисли ДДС"), this);
    BuildLowerPart(this, top, cbHasDds);

    connect(vQ, &QDoubleSpinBox::valueChanged, this, &TfrmInvDutyF::Recalculate);
    connect(vPrice, &QDoubleSpinBox::valueChanged, this, &TfrmInvDutyF::Recalculate);
    // This uses clicked, not toggled, so the setChecked call in ShowData does not start a
    // recalculation of its own; ShowData calls Recalculate itself.
    connect(cbHasDds, &QCheckBox::clicked, this, &TfrmInvDutyF::Recalculate);
    connect(btnPost, &QPushButton::clicked, this, &TfrmInvDutyF::PostClick);
}

void TfrmInvDutyF::ShowData() {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    const contractacc::DutyContract c = contractacc::ReadDutyContract(tr, contractId_);
    const auto rows = contractacc::DutyContractPanel(tr, c);
    tr.commit();
    ShowFacts(tblContract, rows);

    // The VAT box is usable only when RIsDDS is 1. It starts ticked only if, in addition, the
    // contract was found and has isDds 1.
    const bool vatRegistered = InstitutionConfig.RIsDDS == 1;
    cbHasDds->setEnabled(vatRegistered);
    cbHasDds->setChecked(vatRegistered && c.found && c.isDds == 1);
    edtOsn->clear();
    // The guard stops each setValue from recalculating through valueChanged; the single
    // Recalculate below then works on quantity 1 and price 0.
    recalculating_ = true;
    vQ->setValue(1);
    vPrice->setValue(0);
    recalculating_ = false;
    Recalculate();
    ResetDocument();
}

void TfrmInvDutyF::Recalculate() {
    // Re-entry guard: the setValue calls below emit valueChanged, which would call back into this
    // method.
    if (recalculating_)
        return;
    double q = vQ->value(), p = vPrice->value();
    const contractacc::DutyAmounts a =
        contractacc::ComputeDuty(q, p, cbHasDds->isChecked(), InstitutionConfig.RDDSRATE);
    recalculating_ = true;
    // If q or p no longer match the boxes after ComputeDuty, the boxes are set to them under the
    // guard, so no second pass runs.
    if (q != vQ->value())
        vQ->setValue(q);
    if (p != vPrice->value())
        vPrice->setValue(p);
    recalculating_ = false;
    vAmaunt_items->setText(FormatSum(a.value));
    totals_.Show({.items = a.sum, .base = a.base, .rate = a.rate, .vat = a.vat, .total = a.total});
}

void TfrmInvDutyF::PostClick() {
    NotePaymentKind();
    contractacc::DutyInvoiceInput in;
    in.contractId = contractId_;
    // Index 1, the second item, posts as interest; any other index posts as rent.
    in.kind =
        cbKindOfduty->currentIndex() == 1 ? contractacc::DutyKind::Interest : contractacc::DutyKind::Rent;
    in.dateText = edtInvDAte->text().trimmed();
    in.osn = edtOsn->text();
    in.quantity = vQ->value();
    in.price = vPrice->value();
    in.chargeVat = cbHasDds->isChecked();
    in.notes = edtNotes->text();
    in.applyOsn = edtApplyOsn->text();
    in.month = month_;
    in.token = token_.take();
    const auto posted = contractacc::PostDutyInvoice(in);
    // An empty result means nothing was posted, and the entered values stay in place for another
    // try.
    if (!posted)
        return;
    InvoicePosted(*posted);
    ShowData();
}

void TfrmInvDutyF::done(int result) {
    // Returning without calling QDialog::done keeps the window open, whichever way of closing led
    // here.
    if (!ledger::MayLeaveDocument(token_.value()))
        return;
    QDialog::done(result);
}
