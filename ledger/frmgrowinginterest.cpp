/*
 * Runs a calculator window, built on the shared panel of TInterestCalcWindow, for interest on a
 * principal that grows from one monthly due day to the next. The constructor builds the date,
 * capital, due-day and day-basis fields, checks the rate table once and keeps the result in
 * tableFaulty. Calculate checks the inputs and passes them, with the rate periods up to today, to
 * ledger::ComputeGrowingInterest. It appends the report lines to the memo and adds the interest to
 * runningTotal, which carries across calculations until ChooseVariant or ResetAll clears it.
 */
#include "ledger/frmgrowinginterest.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/lhvcheck.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/growinginterest.h"
#include "ledger/interestcalcpanel.h"
#include "ledger/interestrates.h"
#include "platform/fb/transaction.h"
#include "platform/report/format.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "platform/ui/uiservice.h"

namespace {

// Formats an amount with grouped thousands and exactly two decimals, the form used for the
// interest and total boxes.
QString money(double x) {
    return report::formatNumber(x, QStringLiteral("#,##0.00"));
}

QDateEdit* dateBox(QWidget* parent, const char* name) {
    auto* e = new QDateEdit(parent);
    TakeDatesTypedWhole(e);
    e->setObjectName(QString::fromLatin1(name));
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setCalendarPopup(true);
    return e;
}

// Builds a right-aligned box for a computed result and gives it the read-only look.
QLineEdit* resultBox(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAlignment(Qt::AlignRight);
    SetReadOnlyLook(e);
    return e;
}

}  // namespace

TLK3n::TLK3n(QWidget* parent) : TInterestCalcWindow(parent) {
    setWindowTitle(QStringLiteral("Лихви автоматично с нарастваща главница"));
    resize(780, 660);
    edFrom = dateBox(this, "vdna");
    edTo = dateBox(this, "vdka");
    edCapital = LimitedEdit(this, 15, "Ekapital");
    // Accepts digits with at most one point, so "1500.75" can be typed but "1.5.0" cannot.
    edCapital->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*[.]?[0-9]*")), edCapital));
    edCapital->setAlignment(Qt::AlignRight);
    edDueDay = new QSpinBox(this);
    edDueDay->setObjectName(QStringLiteral("nday"));
    // The due day is a day of the month from 1 to 31, and it starts at 20.
    edDueDay->setRange(1, 31);
    edDueDay->setValue(20);
    // Only digits and a point can be typed; the value is read when computing.
    edUserRate = LimitedEdit(this, 8, "EnlUser");
    edUserRate->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), edUserRate));
    edUserRate->setAlignment(Qt::AlignRight);
    cbBasis = new QComboBox(this);
    cbBasis->setObjectName(QStringLiteral("YldCombo"));
    cbBasis->setEditable(true);
    cbBasis->addItems({QStringLiteral("360"), QStringLiteral("365")});
    edInterest = resultBox(this, "Elixva");
    edTotal = resultBox(this, "EtotLixva");

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("От дата"), this), 0, 0);
    fields->addWidget(edFrom, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("До дата"), this), 0, 2);
    fields->addWidget(edTo, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("Капитал за олихвяване"), this), 1, 0);
    fields->addWidget(edCapital, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Ден на  падеж"), this), 1, 2);
    fields->addWidget(edDueDay, 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("Годишни лихводни"), this), 2, 2);
    fields->addWidget(cbBasis, 2, 3);
    fields->addWidget(new QLabel(QStringLiteral("Лихва"), this), 3, 0);
    fields->addWidget(edInterest, 3, 1);
    fields->addWidget(new QLabel(QStringLiteral("Общо"), this), 3, 2);
    fields->addWidget(edTotal, 3, 3);

    BuildCalculator(fields, QString(), "Memo1");

    const QDate today = sys::today();
    edFrom->setDate(today);
    edTo->setDate(today);
    edUserRate->setText(QStringLiteral("0"));
    edUserRate->setVisible(false);
    edUserRate->setEnabled(false);
    edCapital->setText(QStringLiteral("0"));
    edInterest->setText(QStringLiteral("0"));
    edTotal->setText(QStringLiteral("0"));
    // The rate table is checked only once, here; when the table is faulty, every later Calculate
    // stops with a warning.
    tableFaulty = CheckLhvDates();
}

TLK3n::~TLK3n() = default;

void TLK3n::ChooseVariant(int variant) {
    // Choosing another variant starts a new series, so the memo and the accumulated interest are
    // both cleared.
    memo->clear();
    runningTotal = 0;
    // Once shown, the user's surcharge stays visible.
    if (variant == int(InterestVariant::BaseUserRate)) {
        edUserRate->setVisible(true);
        edUserRate->setEnabled(true);
    }
}

void TLK3n::Calculate() {
    if (tableFaulty) {
        ShowWarning(ledger::kGrowingFaultyTableText);
        return;
    }
    const double capital = Round2(TextToFloat(edCapital->text()));
    if (capital == 0) {
        ShowWarning(ledger::kGrowingNoCapitalText);
        return;
    }
    const QDate from = edFrom->date(), to = edTo->date();
    if (to < from) {
        AppMessageBox(ledger::kGrowingDatesText);
        return;
    }
    // When no variant is chosen, checkedId is -1 and nothing is computed, with no message.
    if (variants->checkedId() < 0)
        return;
    const QString basisText = cbBasis->currentText().trimmed();
    bool basisOk = true, rateOk = true;
    // An empty basis means 360. Text that is not a whole number, or a basis of 0 or less, is
    // refused below: "365" gives 365, while "36a" or "0" gives the warning.
    const int basis = basisText.isEmpty() ? 360 : basisText.toInt(&basisOk);
    const QString rateText = edUserRate->text().trimmed();
    // The hidden surcharge box starts as "0", so variants that never show it pass a rate of 0.
    const double userRate = rateText.isEmpty() ? 0 : rateText.toDouble(&rateOk);
    if (!basisOk || basis <= 0 || !rateOk) {
        ShowWarning(ledger::kGrowingNotNumberText);
        return;
    }
    const QDate today = sys::today();
    const std::vector<RatePeriod> periods = RatePeriodsUpTo(today);
    ledger::GrowingComputation c;
    // Rule violations found by the computation come back as RuleError and are shown as a warning;
    // the memo and the totals stay unchanged.
    try {
        c = ledger::ComputeGrowingInterest(capital, from, to, edDueDay->value(), periods,
                                           static_cast<InterestVariant>(variants->checkedId()), userRate,
                                           basis, today);
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    }
    // The report lines receive runningTotal as it stood before this calculation's interest is
    // added.
    for (const QString& line : ledger::GrowingInterestReportLines(c, runningTotal))
        memo->appendPlainText(line);
    // Results accumulate across calculations. If the first gives 12.50 and the second 7.50, the
    // interest box shows 20.00 and the total box shows the last principal plus 20.00.
    runningTotal += c.interest;
    edInterest->setText(money(runningTotal));
    edTotal->setText(money(c.lastPrincipal + runningTotal));
}

void TLK3n::NewData() {
    // Clears only the inputs and the result boxes; the memo and runningTotal stay, so the next
    // calculation adds to the same series.
    edCapital->setText(QStringLiteral("0"));
    edInterest->setText(QStringLiteral("0"));
    edTotal->setText(QStringLiteral("0"));
}

void TLK3n::ResetAll() {
    // Starts over completely, clearing the inputs, the memo and the accumulated interest, then
    // puts the focus back on the first date.
    NewData();
    memo->clear();
    runningTotal = 0;
    edFrom->setFocus();
}

void ShowGrowingInterestCalc() {
    // Opens the calculator through ui::execDialog, on a window local to this call.
    TLK3n f;
    ui::execDialog(f);
}
