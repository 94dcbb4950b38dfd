/*
 * Gathers the interest work of the day end in one modal dialog. On opening it shows the day being
 * closed and the newest interest-rate period, and the OK button runs the chosen radio item. Rent
 * and other accruals are refused until a rate analysis has passed in this dialog; bookings and
 * licence-fee interest run at once. The rate table for licence-fee interest is read once per
 * dialog and kept in rates_. ShowInterestAccrual extends the newest rate period before the dialog
 * is built, so the period shown already includes that change.
 */
#include "closing/frmdayolixf.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "closing/dayinterest.h"
#include "closing/frminterestaccrual.h"
#include "closing/frminterestbooking.h"
#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/lhvcheck.h"
#include "foundation/shell/modules.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/interestrates.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/report/format.h"
#include "platform/ui/uiservice.h"
#include "rent/close/closecount.h"

namespace {

const QString kAnalyseFirstText = QStringLiteral(
    "Моля първо натиснете бутон \"Анализ на лихвени %\"! Ако този анализ завърши с грешка е необходимо в "
    "съответствие с препоръката на програмата да ги коригирате");

// Fields are disabled with a read-only look, each as wide as the sample text it must hold, e.g.
// "00.00.0000" for a date.
QLineEdit* ShownField(QWidget* parent, const char* name, const QString& longest) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    SetReadOnlyLook(e);
    e->setEnabled(false);
    WideEnoughFor(e, longest);
    return e;
}

}  // namespace

TfrmDayOlixF::TfrmDayOlixF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDayOlixF"));
    setWindowTitle(QStringLiteral("Начисляване на лихви"));
    auto* layout = new QVBoxLayout(this);
    SetPanelMargins(layout);
    auto* top = new QFormLayout;
    dClosing_ = DayEdit(this, "dClosingDate");
    dClosing_->setEnabled(false);
    // The closing day comes from the data module, where the day-end dialog stored it before
    // opening this one.
    dClosing_->setDate(Datam->ClosingDate);
    top->addRow(QStringLiteral("Дата на приключване"), dClosing_);
    layout->addLayout(top);

    auto* rates =
        new QGroupBox(QStringLiteral("Последно въведени данни от таблицата за лихвени проценти"), this);
    auto* grid = new QFormLayout(rates);
    eDna_ = ShownField(rates, "eDna", QStringLiteral("00.00.0000"));
    eDka_ = ShownField(rates, "eDka", QStringLiteral("00.00.0000"));
    eOlp_ = ShownField(rates, "eOlp", QStringLiteral("000.00 %"));
    eNl_ = ShownField(rates, "eNl", QStringLiteral("000.00 %"));
    eDays_ = ShownField(rates, "eDays", QStringLiteral("00000 дни"));
    grid->addRow(QStringLiteral("От дата"), eDna_);
    grid->addRow(QStringLiteral("До дата"), eDka_);
    grid->addRow(QStringLiteral("ОЛП"), eOlp_);
    grid->addRow(QStringLiteral("Надбавка"), eNl_);
    auto* daysRow = new QHBoxLayout;
    daysRow->addWidget(eDays_);
    auto* unchanged = new QLabel(QStringLiteral("Лихвените проценти не са променяни"), rates);
    QFont bold = unchanged->font();
    bold.setBold(true);
    unchanged->setFont(bold);
    daysRow->addWidget(unchanged);
    daysRow->addStretch();
    grid->addRow(QStringLiteral("Период"), daysRow);
    layout->addWidget(rates);

    auto* rateButtons = new QHBoxLayout;
    auto* btnTable = new QPushButton(QStringLiteral("Таблица лихвени %"), this);
    btnTable->setObjectName(QStringLiteral("btnRatesTable"));
    auto* btnAnalyse = new QPushButton(QStringLiteral("Анализ на лихвени %"), this);
    btnAnalyse->setObjectName(QStringLiteral("btnAnalyse"));
    rateButtons->addWidget(btnTable);
    rateButtons->addWidget(btnAnalyse);
    rateButtons->addStretch();
    layout->addLayout(rateButtons);

    auto* actions = new QGroupBox(QStringLiteral("Изпълни:"), this);
    auto* actionsLayout = new QVBoxLayout(actions);
    rgAction = new QButtonGroup(this);
    const QStringList items = {
        QStringLiteral("Начисли лихви по договорни отношения [наеми]"),
        QStringLiteral("Начисли лихви по други финансови задължения"),
        QStringLiteral("Осчетоводи начислени лихви по договорни отношения [наеми]"),
        QStringLiteral("Осчетоводи начислени лихви по други финансови задължения"),
        QStringLiteral("Олихвяване на неплатени годишни такси по лицензии"),
    };
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], actions);
        b->setObjectName(QStringLiteral("rbAction%1").arg(i));
        rgAction->addButton(b, i);
        actionsLayout->addWidget(b);
    }
    rgAction->button(0)->setChecked(true);
    layout->addWidget(actions);

    const OkExitRow ok = MakeOkExitRow(this);
    layout->addLayout(ok.row);
    connect(ok.btnOk, &QPushButton::clicked, this, &TfrmDayOlixF::runSelected);
    connect(btnTable, &QPushButton::clicked, this, [] { modules::ShowInterestRates(); });
    connect(btnAnalyse, &QPushButton::clicked, this, &TfrmDayOlixF::analyseRates);
    showNewestPeriod();
    rgAction->button(0)->setFocus();
    InstallEnterAsTab(this);
}

TfrmDayOlixF::~TfrmDayOlixF() = default;

void TfrmDayOlixF::showNewestPeriod() {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    // The newest period is the Lhv row with the greatest Code.
    fb::Query q(tr, QStringLiteral("Select * from Lhv where code=(Select Max(Code) from Lhv);"));
    q.exec();
    QDate dna, dka;
    // With no row, the rate fields stay empty, the dates blank and the period 0 days; a null DNA
    // or DKA becomes an invalid date, shown as empty text.
    if (q.next()) {
        const fb::Value vDna = q.value(QStringLiteral("DNA")), vDka = q.value(QStringLiteral("DKA"));
        dna = vDna.isNull() ? QDate() : vDna.toDate();
        dka = vDka.isNull() ? QDate() : vDka.toDate();
        const fb::Value olp = q.value(QStringLiteral("OLP")), nl = q.value(QStringLiteral("NL"));
        // A null rate shows as "0.00 %"; both formats give two decimals.
        eOlp_->setText(report::formatNumber(olp.isNull() ? 0 : olp.toDouble(), QStringLiteral("#0.00")) +
                       QStringLiteral(" %"));
        eNl_->setText(report::formatNumber(nl.isNull() ? 0 : nl.toDouble(), QStringLiteral("##0.00")) +
                      QStringLiteral(" %"));
    }
    q.close();
    guard.commit();
    eDna_->setText(dna.toString(QStringLiteral("dd.MM.yyyy")));
    eDka_->setText(dka.toString(QStringLiteral("dd.MM.yyyy")));
    // Days from DNA to DKA, counted only when both dates are valid: a DKA 30 days after DNA gives
    // "30 дни", a DKA before DNA gives a negative count.
    const qint64 days = dna.isValid() && dka.isValid() ? dna.daysTo(dka) : 0;
    eDays_->setText(QStringLiteral("%1 дни").arg(days));
}

void TfrmDayOlixF::analyseRates() {
    // The flag is set when CheckLhvDates returns false, and each click sets it again, so a later
    // failed analysis withdraws the permission.
    ratesAnalysed_ = !CheckLhvDates();
}

void TfrmDayOlixF::runSelected() {
    const int item = rgAction->checkedId();
    // Only the two accruals need a passed analysis; bookings and licence-fee interest run without
    // it.
    if ((item == 0 || item == 1) && !ratesAnalysed_) {
        ShowWarning(kAnalyseFirstText);
        return;
    }
    const dayinterest::Relations r =
        item == 0 || item == 2 ? dayinterest::Relations::Rent : dayinterest::Relations::Other;
    switch (item) {
        case 0:
        case 1:
            ShowInterestAccrualWindow(r, Datam->ClosingDate);
            break;
        case 2:
        case 3:
            ShowInterestBookingWindow(r);
            break;
        case 4:
            accrueLicenceFeeInterest();
            break;
        default:
            break;
    }
}

void TfrmDayOlixF::accrueLicenceFeeInterest() {
    try {
        // The dialog's rate table is read at its first licence-fee run and kept for the showing.
        if (!ratesLoaded_) {
            fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
            fb::TransactionGuard guard(tr);
            rates_ = ledger::LoadRatePeriods(tr);
            guard.commit();
            ratesLoaded_ = true;
        }
        std::unique_ptr<TCloseProgress> progress;
        dayinterest::Progress hooks;
        // start must come before any step, since step uses the progress object created here.
        hooks.start = [&](int rows) {
            progress.reset();  // a repeated transaction starts its count again
            progress = std::make_unique<TCloseProgress>(rows);
        };
        hooks.step = [&] { progress->step(); };
        const dayinterest::LicInterestOutcome o =
            dayinterest::AccrueLicenceFeeInterest(Datam->db, Datam->ClosingDate, rates_, hooks);
        // The progress window is closed before the result message is shown.
        progress.reset();
        // When no fee is found, a warning names the closing day; otherwise the done text is shown.
        if (o.fees == 0)
            ShowWarning(dayinterest::NoLicFeesText(Datam->ClosingDate));
        else
            ShowInfo(dayinterest::kLicDoneText);
    } catch (const RuleError& e) {
        // Rule errors appear as warnings and database errors as errors; the dialog stays open
        // either way.
        ShowWarning(e.message());
    } catch (const fb::Error& e) {
        ShowError(e.message());
    }
}

void ShowInterestAccrual() {
    // The newest rate period is extended to four days past the new accounting date before the
    // dialog exists; an exception here skips the dialog and reaches the caller.
    ledger::ExtendLastRatePeriod(Datam->db, Datam->NewAccountingDate.addDays(4));
    TfrmDayOlixF f;
    ui::execDialog(f);
}
