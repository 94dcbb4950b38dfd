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

#include "cashdesk/frminvprnf.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/widgets/registerwidgets.h"
#include "persons/frmrefregisters.h"
#include "platform/ui/uiservice.h"

namespace {

QLineEdit* ReadOnlyEdit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    SetReadOnlyLook(e);
    return e;
}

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
    vAmaunt_items = ReadOnlyEdit(this);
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
    nAmount_Items = ReadOnlyEdit(this);
    nAmount_dds_base = ReadOnlyEdit(this);
    nAmount_DDS_rate = ReadOnlyEdit(this);
    nAmount_DDS = ReadOnlyEdit(this);
    nAmount_Total = ReadOnlyEdit(this);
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
    auto* payBox = new QGroupBox(QStringLiteral("Начин на плащане"), this);
    auto* payLayout = new QVBoxLayout(payBox);
    cbCashe = new QCheckBox(QStringLiteral("В брой"), payBox);
    cbNoCashe = new QCheckBox(QStringLiteral("Платежно нареждане"), payBox);
    payLayout->addWidget(cbCashe);
    payLayout->addWidget(cbNoCashe);
    sums->addWidget(payBox, 0, 3, 5, 1);
    top->addLayout(sums);

    auto* notes = new QFormLayout;
    notes->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    edtNotes = LimitedEdit(this, 40);
    notes->addRow(QStringLiteral("Забележка"), edtNotes);
    auto* applyRow = new QHBoxLayout;
    edtApplyOsn = LimitedEdit(this, 40);
    btnApplyOsn = new QPushButton(QStringLiteral("..."), this);
    btnApplyOsn->setMaximumWidth(40);
    applyRow->addWidget(edtApplyOsn);
    applyRow->addWidget(btnApplyOsn);
    notes->addRow(QStringLiteral("Основание за прилагане"), applyRow);
    top->addLayout(notes);

    auto* bankBox = new QGroupBox(QStringLiteral("Банка и банкова с-ка"), this);
    auto* bank = new QGridLayout(bankBox);
    edtBank = LimitedEdit(bankBox, 50);
    edtBIC = LimitedEdit(bankBox, 30);
    edtIBAN = LimitedEdit(bankBox, 30);
    edtPayCode = LimitedEdit(bankBox, 10);
    btnBank = new QPushButton(QStringLiteral("..."), bankBox);
    btnBank->setMaximumWidth(40);
    bank->addWidget(edtBank, 0, 0, 1, 5);
    bank->addWidget(btnBank, 0, 5);
    bank->addWidget(new QLabel(QStringLiteral("BIC:"), bankBox), 1, 0);
    bank->addWidget(edtBIC, 1, 1);
    bank->addWidget(new QLabel(QStringLiteral("IBAN:"), bankBox), 1, 2);
    bank->addWidget(edtIBAN, 1, 3);
    bank->addWidget(new QLabel(QStringLiteral("Код"), bankBox), 1, 4);
    bank->addWidget(edtPayCode, 1, 5);
    top->addWidget(bankBox);

    auto* buttons = new QHBoxLayout;
    btnPost = new QPushButton(QStringLiteral("Осчетоводи"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    buttons->addStretch();
    buttons->addWidget(btnPost);
    buttons->addWidget(btnExit);
    top->addLayout(buttons);

    connect(vQ, &QDoubleSpinBox::valueChanged, this, &TfrmInvDutyF::Recalculate);
    connect(vPrice, &QDoubleSpinBox::valueChanged, this, &TfrmInvDutyF::Recalculate);
    connect(cbHasDds, &QCheckBox::clicked, this, &TfrmInvDutyF::Recalculate);
    // Ticking one way of payment unticks the other; unticking leaves the other as it is.
    connect(cbCashe, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            cbNoCashe->setChecked(false);
    });
    connect(cbNoCashe, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            cbCashe->setChecked(false);
    });
    connect(btnApplyOsn, &QPushButton::clicked, this, &TfrmInvDutyF::ApplyOsnClick);
    connect(btnBank, &QPushButton::clicked, this, &TfrmInvDutyF::BankClick);
    connect(btnPost, &QPushButton::clicked, this, &TfrmInvDutyF::PostClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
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
    cbCashe->setChecked(false);
    cbNoCashe->setChecked(true);
    EdtInvNum->clear();
    edtInvDAte->setText(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    edtOsn->clear();
    recalculating_ = true;
    vQ->setValue(1);
    vPrice->setValue(0);
    recalculating_ = false;
    Recalculate();
    edtNotes->clear();
    edtApplyOsn->clear();
    edtBank->clear();
    edtBIC->clear();
    edtIBAN->clear();
    edtPayCode->clear();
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
    nAmount_Items->setText(FormatSum(a.sum));
    nAmount_dds_base->setText(FormatSum(a.base));
    nAmount_DDS_rate->setText(FormatSum(a.rate) + QStringLiteral(" %"));
    nAmount_DDS->setText(FormatSum(a.vat));
    nAmount_Total->setText(FormatSum(a.total));
}

void TfrmInvDutyF::ApplyOsnClick() {
    edtApplyOsn->setText(PickApplyOsn().trimmed());
}

void TfrmInvDutyF::BankClick() {
    PickBank();
    edtBank->setText(TBanks.Bank);
    edtBIC->setText(TBanks.Bic);
    edtIBAN->setText(TBanks.Iban);
    edtPayCode->setText(TBanks.PayCode);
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
