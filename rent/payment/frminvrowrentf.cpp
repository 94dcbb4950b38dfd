/*
 * Shows one row of a rent-payment invoice and leaves every decision to TRentRowRules, which the
 * constructor builds once from the contract read in a read-committed transaction. Choosing a
 * subject asks the rules for the row's text, quantity, price and VAT tick; that step may open the
 * tax pickers or the trash-base question wired in DialogAsk. "Добре" or Enter collects the fields
 * into a TRentRowInput, and the dialog is accepted only when the rules pass that input and set
 * VatFlag. Every close commits the read transaction.
 */
#include "rent/payment/frminvrowrentf.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "cashdesk/invoicerowrules.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/sys/clock.h"
#include "rent/payment/rentrowdialogs.h"

namespace {

// The limit passed to LimitedEdit for the accounting text; the on-screen width of that edit is set
// separately.
constexpr int kTextWidth = 150;

// Wires the prompts that ApplySubject may call to the interactive pickers. Each picker gets the
// contract id and the fields of the TRentTaxPick the rules hand in.
TRentRowAsk DialogAsk() {
    TRentRowAsk ask;
    ask.pickTax = [](int contractId, TRentTaxPick& p) {
        PickRentTax(contractId, 0, p.codeAns, p.vatDue, p.amount, p.part, p.basis, p.partyId);
    };
    ask.pickTaxInterest = [](int contractId, TRentTaxPick& p) {
        PickRentTaxInterest(contractId, 0, p.codeAns, p.vatDue, p.amount, p.part, p.basis, p.partyId);
    };
    ask.askTrashBase = [](double& base) { AskTrashBase(base); };
    return ask;
}

}  // namespace

TfrmInvRowRentF::TfrmInvRowRentF(int contractId, QWidget* parent)
    : QDialog(parent), contractId_(contractId), trRead(Datam->db, fb::Isolation::ReadCommitted) {
    setWindowTitle(QStringLiteral("Ред от фактурата"));

    ComboBox1 = new QComboBox(this);
    ComboBox1->addItems(RentRowSubjectTexts());
    edtName = LimitedEdit(this, kTextWidth, "edtName");
    edtName->setMinimumWidth(480);
    Label7 = new QLabel(this);
    MeasureCombo = new QComboBox(this);
    MeasureCombo->setEditable(true);
    MeasureCombo->addItem(QStringLiteral("Бр."));
    edtAmount = new QSpinBox(this);
    edtAmount->setRange(0, 999999);
    edtAmount->setAlignment(Qt::AlignRight);
    edtPrice = new QLineEdit(this);
    // Accepts an optional minus, digits and one decimal point or comma. Partial input such as "-"
    // or "12," also passes while typing.
    edtPrice->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]*([.,][0-9]*)?")), edtPrice));
    edtPrice->setAlignment(Qt::AlignRight);
    cbHasDDS = new QCheckBox(QStringLiteral("Начисли ДДС"), this);

    pnlInterest = new QGroupBox(QStringLiteral("Дължими лихви по договора"), this);
    nl = new QLineEdit(pnlInterest);
    nl->setReadOnly(true);
    nl->setAlignment(Qt::AlignRight);
    SetReadOnlyLook(nl);
    auto* interestRow = new QHBoxLayout(pnlInterest);
    interestRow->addWidget(nl);
    interestRow->addWidget(new QLabel(QStringLiteral("лв"), pnlInterest));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Плащане на:"), ComboBox1);
    form->addRow(QStringLiteral("Счетоводен текст [основание за плащането]"), edtName);
    form->addRow(QString(), Label7);
    form->addRow(QStringLiteral("Мярка"), MeasureCombo);
    form->addRow(QStringLiteral("Кол-во"), edtAmount);
    form->addRow(QStringLiteral("Ед.Цена"), edtPrice);
    form->addRow(cbHasDDS);
    form->addRow(pnlInterest);

    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.row);

    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(edtName, &QLineEdit::textChanged, this, [this] { TextChanged(); });

    // Must come before the first SubjectChanged call below, because that call dereferences rules_.
    rules_ = std::make_unique<TRentRowRules>(contractId_, LoadRentRowContract(trRead, contractId_));
    nl->setText(FormatSum(rules_->Contract().InterestDue()));
    MeasureCombo->setCurrentIndex(0);
    cbHasDDS->setChecked(false);
    // VAT can be ticked only when InstitutionConfig.RIsDDS is 1; otherwise the box stays unticked
    // and disabled, and SubjectChanged leaves it alone.
    cbHasDDS->setEnabled(InstitutionConfig.RIsDDS == 1);
    ComboBox1->setCurrentIndex(0);
    // Connected only after the index is set to 0, so the explicit call that follows applies the
    // initial subject once.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { SubjectChanged(); });
    SubjectChanged();
    TextChanged();
}

TfrmInvRowRentF::~TfrmInvRowRentF() = default;

void TfrmInvRowRentF::SubjectChanged() {
    const auto subject = RentRowSubject(ComboBox1->currentIndex());
    // Each change of subject rewrites text, quantity and price and drops what the cashier typed. A
    // picker may open inside this call.
    const TRentRowFields f = rules_->ApplySubject(subject, DialogAsk(), sys::today());
    edtName->setText(f.text);
    edtAmount->setValue(f.quantity);
    edtPrice->setText(FormatSum(f.price));
    // An empty vatTicked keeps the current tick, and a disabled box is never changed.
    if (f.vatTicked && cbHasDDS->isEnabled())
        cbHasDDS->setChecked(*f.vatTicked);
    pnlInterest->setVisible(f.showInterest);
}

void TfrmInvRowRentF::TextChanged() {
    // Only the button is gated here; Enter still reaches OkClick with an empty text, and the rules
    // judge it there.
    btnOk->setEnabled(!edtName->text().isEmpty());
    Label7->setText(InvRowPositionLabel(edtName->text()));
}

TRentRowInput TfrmInvRowRentF::Input() const {
    TRentRowInput in;
    in.subject = RentRowSubject(ComboBox1->currentIndex());
    in.text = edtName->text();
    in.unit = MeasureCombo->currentText();
    in.quantity = edtAmount->value();
    // The comma becomes a point first, so "12,50" converts as 12.50.
    in.price = TextToFloat(QString(edtPrice->text()).replace(u',', u'.'));
    in.vatEnabled = cbHasDDS->isEnabled();
    in.vatChecked = cbHasDDS->isChecked();
    return in;
}

void TfrmInvRowRentF::OkClick() {
    // When Accept refuses, the dialog stays open with the fields as entered.
    if (rules_->Accept(Input(), VatFlag))
        accept();
}

void TfrmInvRowRentF::keyPressEvent(QKeyEvent* event) {
    // Enter runs the checks of "Добре" from any field, even while the button is disabled.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OkClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmInvRowRentF::done(int result) {
    // Commits the read transaction whichever way the dialog closes, before the base class finishes
    // it.
    trRead.commitIfActive();
    QDialog::done(result);
}
