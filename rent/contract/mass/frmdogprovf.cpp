/*
 * Builds the provision window for one contract and the posting dialogs it opens. TfrmDogProvF
 * shows read-only contract and customer data with the accrued, reversed and remaining provision
 * sums, which LoadState reads in a short read-committed transaction. Its two buttons each run a
 * modal accrual or reversal dialog and then reload, so the sums include whatever was just posted.
 * TfrmProvPostF gathers amount, basis, document date and number into a ProvisionEntry and passes
 * it to the TProvisionPosting it holds for its whole life. Its done() checks that posting's token
 * before a close that is not an acceptance goes through.
 */
#include "rent/contract/mass/frmdogprovf.h"

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/postingrun.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace {

// Creates the edit under the given parent, names it and gives it the read-only look, then adds it
// as a labelled row and returns it so the caller can keep the pointer.
QLineEdit* readOnlyField(QFormLayout* form, const QString& label, QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    SetReadOnlyLook(edit);
    form->addRow(label, edit);
    return edit;
}

}  // namespace

TfrmDogProvF::TfrmDogProvF(int contractId, int custId, QWidget* parent)
    : QDialog(parent), contractId_(contractId), custId_(custId) {
    setWindowTitle(QStringLiteral("Провизии за трудносъбираеми и несъбираеми вземания от местни лица"));
    resize(560, 330);

    auto* basics = new QGroupBox(QStringLiteral("Основни данни"), this);
    auto* form = new QFormLayout(basics);
    RN_DOG = readOnlyField(form, QStringLiteral("Док.N:"), basics, "RN_DOG");
    RDATE_OK = readOnlyField(form, QStringLiteral("От дата"), basics, "RDATE_OK");
    RCUSTEGN = readOnlyField(form, QStringLiteral("ЕГН/Дан.N:"), basics, "RCUSTEGN");
    RCUSTBULSTAT = readOnlyField(form, QStringLiteral("Булстат"), basics, "RCUSTBULSTAT");
    RCUSTNAME = readOnlyField(form, QStringLiteral("Наемател"), basics, "RCUSTNAME");

    auto* sums = new QFormLayout;
    // The sums layout has no owner until the main layout takes it in, so these edits are parented
    // to the dialog itself rather than to a group box.
    RR_KT = readOnlyField(sums, QStringLiteral("Начислени разходи за провизии"), this, "RR_KT");
    RR_DT = readOnlyField(sums, QStringLiteral("Сторнирани (възстановени) провизии"), this, "RR_DT");
    RR_SD = readOnlyField(sums, QStringLiteral("Остатък"), this, "RR_SD");
    for (QLineEdit* e : {RR_KT, RR_DT, RR_SD}) e->setAlignment(Qt::AlignRight);

    btnAdd = new QPushButton(QStringLiteral("Начисли разход за провизии"), this);
    btnDec = new QPushButton(QStringLiteral("Възстанови провизии"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnDec);
    buttons->addStretch(1);
    buttons->addWidget(btnExit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(basics);
    layout->addLayout(sums);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // LoadState runs after the modal dialog returns, whether it posted or was left. The shown sums
    // are therefore reread in either case.
    connect(btnAdd, &QPushButton::clicked, this, [this] {
        ShowProvisionAccrual(contractId_);
        LoadState();
    });
    connect(btnDec, &QPushButton::clicked, this, [this] {
        ShowProvisionReversal(contractId_);
        LoadState();
    });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // Fills the fields once at construction. Later refreshes come only from the two button
    // handlers.
    LoadState();
}

void TfrmDogProvF::LoadState() {
    // Stays empty when the contract has no provision yet. The default-constructed state then
    // supplies blank texts.
    std::optional<ProvisionState> s;
    {
        // The inner block limits the transaction and its guard to the read, so neither is held
        // while the widgets are filled.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        fb::TransactionGuard guard(tr);
        s = ReadProvisionState(tr, contractId_);
    }
    const ProvisionState shown = s.value_or(ProvisionState());
    RN_DOG->setText(shown.nDog);
    // An invalid date shows as an empty field instead of a placeholder date string.
    RDATE_OK->setText(shown.dateOk.isValid() ? shown.dateOk.toString(QStringLiteral("dd.MM.yyyy"))
                                             : QString());
    RCUSTEGN->setText(shown.egn);
    RCUSTBULSTAT->setText(shown.bulstat);
    RCUSTNAME->setText(shown.custName);
    // The sums are formatted only when a state was actually read. A missing provision therefore
    // shows blank fields rather than 0.00.
    RR_KT->setText(s ? FormatSum(shown.accrued) : QString());
    RR_DT->setText(s ? FormatSum(shown.reversed) : QString());
    RR_SD->setText(s ? FormatSum(shown.remains) : QString());
}

TfrmProvPostF::TfrmProvPostF(ProvisionKind kind, int contractId, QWidget* parent)
    : QDialog(parent), posting_(kind, contractId) {
    setWindowTitle(ProvisionCaption(kind));
    resize(480, 180);

    auto* form = new QFormLayout;
    vAmaunt_items = new QDoubleSpinBox(this);
    vAmaunt_items->setObjectName(QStringLiteral("vAmaunt_items"));
    // Thousandths are taken: an amount from 0.001 on is accepted and posted rounded.
    vAmaunt_items->setDecimals(3);
    vAmaunt_items->setRange(0, 999999999.999);
    form->addRow(QStringLiteral("Сума в лв."), vAmaunt_items);
    edtOsn = AddLimitedEdit(form, QStringLiteral("Основание"), this, 80, "edtOsn");
    edtInvDate = new QDateEdit(this);
    TakeDatesTypedWhole(edtInvDate);
    edtInvDate->setObjectName(QStringLiteral("edtInvDate"));
    edtInvDate->setCalendarPopup(true);
    edtInvDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    form->addRow(QStringLiteral("Дата на  документа"), edtInvDate);
    edtInvNum = AddLimitedEdit(form, QStringLiteral("Номер на  документа"), this, 10, "edtInvNum");

    const OkExitRow ok = MakeOkExitRow(this);
    btnOk = ok.btnOk;
    btnExit = ok.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(ok.row);
    connect(btnOk, &QPushButton::clicked, this, [this] { Post(); });
    InstallEnterAsTab(this);
    // Reset both clears the fields and primes posting_ from the database, so the dialog has a
    // current provision state before the first press.
    Reset();
}

void TfrmProvPostF::Reset() {
    edtInvNum->clear();
    // The document date defaults to the client's today on every reset.
    edtInvDate->setDate(sys::today());
    edtOsn->clear();
    vAmaunt_items->setValue(0);
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    fb::TransactionGuard guard(tr);
    // The posting rereads the contract's provision inside its own short read-committed
    // transaction.
    posting_.Reset(tr);
}

// An accepted close always passes. Any other result (Exit, Escape, the close box) closes only when
// MayLeaveDocument agrees for the posting's token; otherwise the dialog stays open.
void TfrmProvPostF::done(int result) {
    if (result != QDialog::Accepted && !ledger::MayLeaveDocument(posting_.token()))
        return;
    QDialog::done(result);
}

void TfrmProvPostF::Post() {
    ProvisionEntry e;
    e.amount = vAmaunt_items->value();
    e.osn = edtOsn->text();
    e.date = edtInvDate->date();
    e.number = edtInvNum->text();
    // A failed post returns with the entered values untouched so the user can correct them.
    if (!posting_.Post(e))
        return;
    // The fields and the posting state are reset before closing with OK.
    Reset();
    accept();
}

void ShowDogRentProvisions(int contractId, int custId) {
    // The provision is opened before the window is built, so the first LoadState has a state to
    // read.
    OpenDogProvision(contractId, custId);
    TfrmDogProvF f(contractId, custId);
    ui::execDialog(f);
}

void ShowProvisionAccrual(int contractId) {
    TfrmAddProvF f(contractId);
    ui::execDialog(f);
}

void ShowProvisionReversal(int contractId) {
    TfrmDecProvF f(contractId);
    ui::execDialog(f);
}
