/*
 * Shows a contract's interest that has been accrued but not booked, and lets the user post it or
 * correct the accrued amount. ShowData reads the contract and, when InterestPostable allows, the
 * accrued interest, in one transaction. Posting is enabled only for a non-zero amount. PostClick
 * asks for confirmation and passes the financial-year check before posting, and it closes the
 * window as accepted only after success. A correction reloads what is now waiting through
 * ShowData.
 */
#include "rent/contractacc/frmlixpersonalf.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace {

const QString kPostingFailedText = QStringLiteral("Грешка при осчетоводяване на лихва по договора");

QLineEdit* ReadOnlyEdit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    SetReadOnlyLook(e);
    return e;
}

}  // namespace

// Returns false without opening the window when the contract cannot be read. Returns true only for
// an Accepted close with posted_ set, which PostClick sets just before accept.
bool ShowLixPersonal(int contractId) {
    TfrmLixPersonalF f(contractId);
    if (!f.ShowData())
        return false;
    const int result = ui::execDialog(f);
    return result == QDialog::Accepted && f.posted();
}

TfrmLixPersonalF::TfrmLixPersonalF(int contractId, QWidget* parent)
    : QDialog(parent), contractId_(contractId) {
    setWindowTitle(QStringLiteral("Неосчетоводени лихви по договора"));
    setMinimumWidth(480);
    auto* top = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Начислени но неосчетоводени лихви"), this);
    top->addWidget(group);
    auto* form = new QFormLayout(group);
    SetPanelMargins(form);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    edNumber = ReadOnlyEdit(group);
    edDateOk = ReadOnlyEdit(group);
    edTenant = ReadOnlyEdit(group);
    edEgn = ReadOnlyEdit(group);
    edBulstat = ReadOnlyEdit(group);
    cbIsOlix = new QComboBox(group);
    cbIsOlix->addItems({QStringLiteral("Не"), QStringLiteral("Да")});
    // Display only: index 1 ("Да") when the contract's isOlix is 1, index 0 otherwise.
    cbIsOlix->setEnabled(false);
    edInterest = ReadOnlyEdit(group);
    edLastOlix = ReadOnlyEdit(group);
    form->addRow(QStringLiteral("Дог.N:"), edNumber);
    form->addRow(QStringLiteral("От дата"), edDateOk);
    form->addRow(QStringLiteral("Наемател:"), edTenant);
    form->addRow(QStringLiteral("Дан.N:[Егн]"), edEgn);
    form->addRow(QStringLiteral("Булстат"), edBulstat);
    form->addRow(QStringLiteral("Олихвяем договор"), cbIsOlix);
    form->addRow(QStringLiteral("Начислена лихва"), edInterest);
    form->addRow(QStringLiteral("Дата на последно олихвяване"), edLastOlix);

    pnlCorrection = new QWidget(this);
    auto* corr = new QHBoxLayout(pnlCorrection);
    corr->setContentsMargins(0, 0, 0, 0);
    corr->addWidget(new QLabel(QStringLiteral("Лихва"), pnlCorrection));
    edCorrection = new QLineEdit(pnlCorrection);
    corr->addWidget(edCorrection);
    btnCorrectionOk = new QPushButton(QStringLiteral("Добре"), pnlCorrection);
    corr->addWidget(btnCorrectionOk);
    pnlCorrection->setVisible(false);
    top->addWidget(pnlCorrection);

    auto* buttons = new QHBoxLayout;
    btnPost = new QPushButton(QStringLiteral("Осчетоводи"), this);
    // Stays disabled until ShowData finds a non-zero interest.
    btnPost->setEnabled(false);
    btnCorrection = new QPushButton(QStringLiteral("Корекция на нач.лихва"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    buttons->addWidget(btnPost);
    buttons->addWidget(btnCorrection);
    buttons->addStretch();
    buttons->addWidget(btnExit);
    top->addLayout(buttons);

    connect(btnPost, &QPushButton::clicked, this, &TfrmLixPersonalF::PostClick);
    connect(btnCorrection, &QPushButton::clicked, this, &TfrmLixPersonalF::CorrectionClick);
    connect(btnCorrectionOk, &QPushButton::clicked, this, &TfrmLixPersonalF::CorrectionOkClick);
    // Pressing Enter in the correction field applies it, the same as the "Добре" button.
    connect(edCorrection, &QLineEdit::returnPressed, this, &TfrmLixPersonalF::CorrectionOkClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmLixPersonalF::ShowData() {
    // These are cleared first, so a failed read or a contract with no postable interest shows no
    // value left over from an earlier load.
    interest_ = 0;
    edInterest->clear();
    edLastOlix->clear();
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    contract_ = contractacc::ReadDutyContract(tr, contractId_);
    if (!contract_.found) {
        tr.commit();
        ShowError(QStringLiteral("Грешка при извличане на данни за договора"));
        return false;
    }
    edNumber->setText(contract_.nDog.trimmed());
    edDateOk->setText(contract_.dateOk.toString(QStringLiteral("dd.MM.yyyy")));
    edTenant->setText(contract_.custName.trimmed());
    edEgn->setText(contract_.custEgn.trimmed());
    edBulstat->setText(contract_.custBulstat.trimmed());
    cbIsOlix->setCurrentIndex(contract_.isOlix == 1 ? 1 : 0);
    // The button follows what is waiting now, so a posted or zeroed interest cannot be posted.
    btnPost->setEnabled(false);
    if (contractacc::InterestPostable(contract_)) {
        const contractacc::AccruedInterest a = contractacc::ReadAccruedInterest(tr, contract_.partidR);
        if (a.lastOlix.isValid())
            edLastOlix->setText(a.lastOlix.toString(QStringLiteral("dd.MM.yyyy")));
        // Zero leaves posting disabled; any other amount, a negative one included, enables it.
        interest_ = a.lixva;
        btnPost->setEnabled(interest_ != 0);
    }
    tr.commit();
    edInterest->setText(FormatSum(interest_));
    return true;
}

void TfrmLixPersonalF::PostClick() {
    if (!ConfirmYesNo(QStringLiteral("Потвърдете осчетоводяването на начислената лихва по договора")))
        return;
    // The check uses today's date; a non-empty text is the reason for refusing and stops the
    // posting.
    const QString refusal = contractacc::FinancialYearRefusal(sys::today());
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return;
    }
    // This is reset first, so a failed attempt never reports a posting.
    posted_ = false;
    try {
        contractacc::PostAccruedInterest(contractId_, interest_);
    } catch (const RuleError& e) {
        // Another desk booked or changed the interest: the window shows what waits now.
        ShowWarning(e.message());
        ShowData();
        return;
    } catch (const std::exception&) {
        // Any other failure keeps the window and its values as they were and shows a general
        // message.
        ShowError(kPostingFailedText);
        return;
    }
    posted_ = true;
    ShowInfo(QStringLiteral("Лихвата е осчетоводена"));
    // accept closes the window with posted_ true, and ShowLixPersonal reports that as a posting.
    accept();
}

void TfrmLixPersonalF::CorrectionClick() {
    // Without the modify right, the panel is neither shown nor hidden.
    if (!EmplRights.CanModify) {
        ShowWarning(QStringLiteral(
            "Нямате предоставени права да коригирате данни! Обърнете се към администратора за съдействие."));
        return;
    }
    // Each press toggles the panel. Opening it fills the field with the current interest and
    // selects it, so typing replaces the value.
    const bool show = !pnlCorrection->isVisible();
    pnlCorrection->setVisible(show);
    if (show) {
        edCorrection->setText(FormatSum(interest_));
        edCorrection->setFocus();
        edCorrection->selectAll();
    }
}

void TfrmLixPersonalF::CorrectionOkClick() {
    bool ok = false;
    const double amount = TextToFloat(edCorrection->text().trimmed(), &ok);
    // Non-numeric text, or a value that rounds below zero, is refused: -0.01 is refused, while 0
    // and 12.5 are accepted.
    if (!ok || Round2(amount) < 0) {
        ShowWarning(QStringLiteral("Лихвата в случая може да бъде 0 или положително число"));
        return;
    }
    // The correction is passed the contract's rent partida, so a contract with partidR <= 0 is
    // refused.
    if (contract_.partidR <= 0) {
        ShowWarning(QStringLiteral("Липсва партида за сметката по наема"));
        return;
    }
    contractacc::CorrectAccruedInterest(contract_.partidR, amount);
    // The reload makes the shown interest and the "Осчетоводи" button follow the corrected amount;
    // the panel closes afterwards.
    ShowData();
    pnlCorrection->setVisible(false);
}
