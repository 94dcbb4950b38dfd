/*
 * A dialog that computes the penalty on an amount between two dates at a daily coefficient. The
 * constructor builds the fields, sets the end date to today and the coefficient to the stored one,
 * then calculates at once so the result shows on opening. Each press of the button recalculates
 * through CalcPenalty, showing the amount and the day count. The destructor writes the coefficient
 * back, so the next dialog opens with the last value used. Nothing is posted, and result() only
 * returns the last amount computed.
 */
#include "rent/payment/frmcalcnef.h"

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/widgets/registerwidgets.h"
#include "platform/report/format.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/payment/penaltycalc.h"

// The dialog is modal, and its result is not used by the caller.
void ShowPenaltyCalc(const QDate& startDate, double amount) {
    TfrmCalcNeF f(startDate, amount);
    ui::execDialog(f);
}

namespace {

// Both date fields are built the same way: a calendar popup, day.month.year display and a fixed
// object name.
QDateEdit* dateEdit(QWidget* parent, const char* name, const QDate& date) {
    auto* e = new QDateEdit(parent);
    TakeDatesTypedWhole(e);
    e->setObjectName(QString::fromLatin1(name));
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setDate(date);
    return e;
}

QDoubleSpinBox* numberEdit(QWidget* parent, const char* name, int decimals, const QString& suffix) {
    auto* e = new QDoubleSpinBox(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setDecimals(decimals);
    // The wide range, negatives included, lets any amount be typed without clamping. The spin
    // buttons are hidden, so the field behaves as a plain right-aligned number entry.
    e->setRange(-1e12, 1e12);
    e->setSuffix(suffix);
    e->setButtonSymbols(QAbstractSpinBox::NoButtons);
    e->setAlignment(Qt::AlignRight);
    return e;
}

}  // namespace

TfrmCalcNeF::TfrmCalcNeF(const QDate& startDate, double amount, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Изчисляване на неустойка"));
    FromDate = dateEdit(this, "FromDate", startDate);
    Todate = dateEdit(this, "Todate", sys::today());
    vSuma = numberEdit(this, "vSuma", 2, QStringLiteral(" лв"));
    vSuma->setValue(amount);
    // The coefficient takes three decimals and no currency suffix, unlike the two-decimal amount.
    vKoef = numberEdit(this, "vKoef", 3, QString());
    vKoef->setValue(ReadPenaltyKoef());
    vResult = new QLineEdit(this);
    vResult->setObjectName(QStringLiteral("vResult"));
    vResult->setAlignment(Qt::AlignRight);
    SetReadOnlyLook(vResult);
    Label6 = new QLabel(this);
    Label6->setObjectName(QStringLiteral("Label6"));
    SpeedButton1 = new QPushButton(QStringLiteral("Изчисли"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Начална дата"), FromDate);
    form->addRow(QStringLiteral("Крайна дата"), Todate);
    form->addRow(QStringLiteral("Сума"), vSuma);
    form->addRow(QStringLiteral("Дневен коеф."), vKoef);
    form->addRow(QStringLiteral("Резултат"), vResult);
    auto* row = new QHBoxLayout;
    row->addWidget(Label6, 1);
    row->addWidget(SpeedButton1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(row);
    layout->addStretch(1);
    // The width is fixed at 340, and the height follows what the layout needs.
    resize(340, sizeHint().height());

    connect(SpeedButton1, &QPushButton::clicked, this, [this] { Calculate(); });
    // Calculating here fills the result and the day count before the user presses anything.
    Calculate();
}

TfrmCalcNeF::~TfrmCalcNeF() {
    // Saving in the destructor stores the coefficient however the dialog is closed, a cancel
    // included.
    WritePenaltyKoef(vKoef->value());
}

void TfrmCalcNeF::Calculate() {
    // result_ keeps the unformatted amount for result(). The field shows it grouped with two
    // decimals and the currency, and the label shows p.days.
    const TPenalty p = CalcPenalty(FromDate->date(), Todate->date(), vSuma->value(), vKoef->value());
    result_ = p.amount;
    vResult->setText(report::formatNumber(p.amount, QStringLiteral("#,##0.00")) + QStringLiteral(" лв"));
    Label6->setText(QStringLiteral("Бр. дни %1").arg(p.days));
}
