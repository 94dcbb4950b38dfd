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
#include "persons/frmrefregisters.h"
#include "platform/ui/uiservice.h"

namespace {

QDoubleSpinBox* NumberBox(QWidget* parent) {
    auto* b = new QDoubleSpinBox(parent);
    b->setRange(-999999999, 999999999);
    b->setDecimals(2);
    b->setGroupSeparatorShown(false);
    return b;
}

}  // namespace

void ShowInvDuty(int contractId) {
    TfrmInvDutyF f(contractId);
    f.ShowData();
    ui::execDialog(f);
}

TfrmInvDutyF::TfrmInvDutyF(int contractId, QWidget* parent) : QDialog(parent), contractId_(contractId) {
    setWindowTitle(QStringLiteral("Фактуриране на задължение"));
    setMinimumWidth(640);
    auto* top = new QVBoxLayout(this);
    tblContract = new QTableWidget(0, 2, this);
    tblContract->horizontalHeader()->setVisible(false);
    tblContract->verticalHeader()->setVisible(false);
    tblContract->horizontalHeader()->setStretchLastSection(true);
    tblContract->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblContract->setSelectionMode(QAbstractItemView::NoSelection);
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

    auto* sums = new QGridLayout;
    cbHasDds = new QCheckBox(QStringLiteral("Начисли ДДС"), this);
    totals_ = desk::MakeTotalsBoxes(this, false);
    nAmount_Items = totals_.edSum;
    nAmount_dds_base = totals_.edBase;
    nAmount_DDS_rate = totals_.edRate;
    nAmount_DDS = totals_.edVat;
    nAmount_Total = totals_.edTotal;
    sums->addWidget(cbHasDds, 0, 0, 1, 2);
    sums->addWidget(new QLabel(QStringLiteral("Сума"), this), 1, 0);
    sums->addWidget(nAmount_Items, 1, 1);
    sums->addWidget(new QLabel(QStringLiteral("Дан.основа"), this), 2, 0);
    sums->addWidget(nAmount_dds_base, 2, 1);
    sums->addWidget(new QLabel(QStringLiteral("ДДС"), this), 3, 0);
    sums->addWidget(nAmount_DDS_rate, 3, 1);
    sums->addWidget(nAmount_DDS, 3, 2);
    sums->addWidget(new QLabel(QStringLiteral("Сума за плащане"), this), 4, 0);
    sums->addWidget(nAmount_Total, 4, 1);
    payment = new desk::TPaymentKindPanel(this, true);
    cbCashe = payment->chkCash;
    cbNoCashe = payment->chkBank;
    sums->addWidget(payment, 0, 3, 5, 1);
    top->addLayout(sums);

    auto* notesForm = new QFormLayout;
    notesForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    notes_ = desk::AddNotesRows(notesForm, this, nullptr, nullptr);
    edtNotes = notes_.edNotes;
    edtApplyOsn = notes_.edApplyOsn;
    btnApplyOsn = notes_.btnApplyOsn;
    top->addLayout(notesForm);

    bank = new desk::TBankPanel(this, {nullptr, nullptr, nullptr, nullptr}, true);
    edtBank = bank->edBank;
    edtBIC = bank->edBic;
    edtIBAN = bank->edIban;
    edtPayCode = bank->edPayCode;
    btnBank = bank->btnBank;
    top->addWidget(bank);

    const desk::TActionRow actions = desk::MakeActionRow(this, {.cancelButton = false, .alignRight = true});
    btnPost = actions.btnPost;
    btnExit = actions.btnExit;
    top->addLayout(actions.row);
    // Without Enter moving between fields, Enter presses the first button after the field, as a
    // dialog does; the two "..." are wider here.
    for (QPushButton* b : {btnApplyOsn, btnBank}) {
        b->setMinimumWidth(0);
        b->setMaximumWidth(40);
    }
    for (QPushButton* b : {btnApplyOsn, btnBank, btnPost, btnExit}) b->setAutoDefault(true);

    connect(vQ, &QDoubleSpinBox::valueChanged, this, &TfrmInvDutyF::Recalculate);
    connect(vPrice, &QDoubleSpinBox::valueChanged, this, &TfrmInvDutyF::Recalculate);
    connect(cbHasDds, &QCheckBox::clicked, this, &TfrmInvDutyF::Recalculate);
    connect(btnPost, &QPushButton::clicked, this, &TfrmInvDutyF::PostClick);
}

void TfrmInvDutyF::ShowData() {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    const contractacc::DutyContract c = contractacc::ReadDutyContract(tr, contractId_);
    const auto rows = contractacc::DutyContractPanel(tr, c);
    tr.commit();
    tblContract->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        tblContract->setItem(i, 0, new QTableWidgetItem(rows[i].first));
        tblContract->setItem(i, 1, new QTableWidgetItem(rows[i].second));
    }
    tblContract->resizeColumnToContents(0);

    const bool vatRegistered = InstitutionConfig.RIsDDS == 1;
    cbHasDds->setEnabled(vatRegistered);
    cbHasDds->setChecked(vatRegistered && c.found && c.isDds == 1);
    payment->Set(kPayBank);
    EdtInvNum->clear();
    edtInvDAte->setText(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    edtOsn->clear();
    recalculating_ = true;
    vQ->setValue(1);
    vPrice->setValue(0);
    recalculating_ = false;
    Recalculate();
    notes_.Clear();
    // The posting takes the bank of TBanks: the one chosen here, not one left by another window.
    bank->Clear();
    month_ = QDate::currentDate().month();
    ClearDTside();
    ClearKTside();
}

void TfrmInvDutyF::Recalculate() {
    if (recalculating_)
        return;
    double q = vQ->value(), p = vPrice->value();
    const contractacc::DutyAmounts a =
        contractacc::ComputeDuty(q, p, cbHasDds->isChecked(), InstitutionConfig.RDDSRATE);
    recalculating_ = true;
    if (q != vQ->value())
        vQ->setValue(q);
    if (p != vPrice->value())
        vPrice->setValue(p);
    recalculating_ = false;
    vAmaunt_items->setText(FormatSum(a.value));
    totals_.Show({.items = a.sum, .base = a.base, .rate = a.rate, .vat = a.vat, .total = a.total});
}

void TfrmInvDutyF::PostClick() {
    if (cbCashe->isChecked())
        paymentKind_ = 0;
    else if (cbNoCashe->isChecked())
        paymentKind_ = 1;
    contractacc::DutyInvoiceInput in;
    in.contractId = contractId_;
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
    if (!posted)
        return;
    token_.reset();
    EdtInvNum->setText(posted->invoiceNumber);
    ShowInvoicePrintEx(posted->doc.orderId, posted->taxable ? 1 : 0, paymentKind_, QStringLiteral("Фактура"),
                       0, 1);
    ShowData();
}
