/*
 * Builds the two windows that block and unblock a contract's money operations, plus the heading
 * both of them show. Each constructor reads the contract's number, start date and tenant through
 * ReadDogBlockHeading, and the unblock window also reads the stored block row for its date and
 * reason. The action button asks for confirmation, then passes the date and reason to BlockDogRent
 * or UnblockDogRent on Datam->trWrite inside guarded. The window closes with accept only when that
 * call throws nothing; otherwise it stays open behind a warning or an error box.
 */
#include "rent/contract/deed/frmdogblockedf.h"

#include <QApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/deed/dogrentblock.h"
#include "rent/register/rentbase.h"

namespace {

// Day, month and four-digit year separated by dots; the block date editor, the heading's start
// date and the unblock window's dates all use it.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// A refusal is the user's warning; a failure of the database the error box. The form stays.
template <class F>
bool guarded(F f) {
    // Returns true only when f returns normally. A RuleError becomes a warning and an fb::Error
    // the error box; both return false so the caller does not accept. Other exception types are
    // not caught and pass through.
    try {
        f();
        return true;
    } catch (const RuleError& e) {
        ShowWarning(e.message());
    } catch (const fb::Error& e) {
        ShowError(e.message());
    }
    return false;
}

// Word wrap makes long text such as a tenant line or a block reason break into lines instead of
// widening the row.
QLabel* wrapped(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

// The created labels go back through the reference parameters, so each window fills its own
// lblContract and lblTenant members.
void addHeading(QFormLayout* form, QWidget* parent, int contractId, QLabel*& contract, QLabel*& tenant) {
    const DogBlockHeading h = ReadDogBlockHeading(contractId);
    contract = new QLabel(h.contract, parent);
    tenant = wrapped(h.tenant, parent);
    form->addRow(QStringLiteral("Дог.N:"), contract);
    form->addRow(QStringLiteral("Наемател"), tenant);
}

}  // namespace

// The contract row is read in its own read-committed transaction, which the guard commits. The
// contract text is the trimmed N_DOG, a slash and the formatted DATE_OK; it ends at the slash when
// DATE_OK is null. With no row both strings stay empty.
DogBlockHeading ReadDogBlockHeading(int contractId) {
    DogBlockHeading h;
    int custId = 0;
    {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        fb::TransactionGuard guard(tr);
        fb::Query q(tr, QStringLiteral("Select * from Dogrent where id=:id;"));
        q.bind(QStringLiteral("id"), contractId).exec();
        if (q.next()) {
            const fb::Value ok = q.value(QStringLiteral("DATE_OK"));
            h.contract = q.value(QStringLiteral("N_DOG")).toString().trimmed() + QStringLiteral("/") +
                         (ok.isNull() ? QString() : ok.toDate().toString(kDateFormat));
            custId = q.value(QStringLiteral("CUST_ID")).toInt();
        }
        q.close();
        guard.commit();
    }
    // The tenant is looked up only after that transaction is closed, and only for a positive
    // CUST_ID; no row or a zero id leaves the tenant empty.
    if (custId > 0)
        h.tenant = CustLineText(custId);
    return h;
}

TfrmDogBlockedF::TfrmDogBlockedF(int contractId, QWidget* parent) : QDialog(parent), contractId_(contractId) {
    setWindowTitle(QStringLiteral("Блокиране на договор"));
    auto* form = new QFormLayout;
    addHeading(form, this, contractId, lblContract, lblTenant);

    auto* notice = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    notice->addWidget(picture, 0, Qt::AlignTop);
    notice->addWidget(
        wrapped(QStringLiteral("При блокиране на договор се прекратяват всички финансови операции  "
                               "по договора в т.ч. плащания по него, месечни приключвания, както и "
                               "начисляване на лихви за просрочие!"),
                this),
        1);

    // The block date starts from the server's date, not the local clock.
    d1 = new QDateEdit(Datam->ServerDate(), this);
    TakeDatesTypedWhole(d1);
    d1->setObjectName(QStringLiteral("d1"));
    d1->setCalendarPopup(true);
    d1->setDisplayFormat(kDateFormat);
    // Both windows use the same length limit for the reason.
    s = LimitedEdit(this, kDogBlockReasonLength, "s");
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Блокиран от дата"), d1);
    fields->addRow(QStringLiteral("Основание за блокирането"), s);

    BitBtn2 = new QPushButton(QStringLiteral("Блокирай"), this);
    BitBtn2->setDefault(true);
    BitBtn1 = new QPushButton(QStringLiteral("Изход"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(notice);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(560, 0);
    FitHeightToWidth(this);

    // Block is the only path to accept; Exit rejects without writing anything.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { Block(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDogBlockedF::Block() {
    if (!ConfirmDlg(
            QStringLiteral("Потвърдете блокирането на финансовите операции по договора?[касови и банкови "
                           "операции, месечни приключвания, начисляване и осчетоводяване на лихви]")))
        return;
    // The date and the reason go through as entered; any check on them is BlockDogRent's, and its
    // RuleError comes back as a warning with the window still open.
    if (guarded([this] { BlockDogRent(Datam->trWrite, contractId_, d1->date(), s->text()); }))
        accept();
}

// today_ is taken once at construction. The same value is shown in lblUnblockedOn and written by
// Unblock, so the date shown is the date stored even if the window stays open for a long time.
TfrmDogUnblockedF::TfrmDogUnblockedF(int contractId, QWidget* parent)
    : QDialog(parent), contractId_(contractId), today_(Datam->ServerDate()) {
    setWindowTitle(QStringLiteral("Разблокиране на блокиран договор"));
    auto* form = new QFormLayout;
    addHeading(form, this, contractId, lblContract, lblTenant);
    const std::optional<DogBlockedRow> row = ReadDogBlocked(contractId);
    lblBlockedOn = new QLabel(this);
    lblBlockedFor = wrapped(QString(), this);
    // With no block row both labels stay empty; the date is also left blank when the stored date
    // is invalid.
    if (row && row->dateBlocked.isValid())
        lblBlockedOn->setText(row->dateBlocked.toString(kDateFormat));
    if (row)
        lblBlockedFor->setText(row->osnBlocked);
    form->addRow(QStringLiteral("Блокиран на"), lblBlockedOn);
    form->addRow(QStringLiteral("Основание за блокиране"), lblBlockedFor);
    lblUnblockedOn = new QLabel(today_.toString(kDateFormat), this);
    form->addRow(QStringLiteral("Разблокиран на"), lblUnblockedOn);
    s = LimitedEdit(this, kDogBlockReasonLength, "s");
    form->addRow(QStringLiteral("Основание за разблокиране"), s);

    const OkExitRow okExit = MakeOkExitRow(this);
    BitBtn2 = okExit.btnOk;
    BitBtn1 = okExit.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(okExit.row);
    resize(560, 0);
    FitHeightToWidth(this);

    connect(BitBtn2, &QPushButton::clicked, this, [this] { Unblock(); });
}

void TfrmDogUnblockedF::Unblock() {
    if (!ConfirmDlg(QStringLiteral("Потвърдете разблокирането на финансовите операции по договора?")))
        return;
    // The unblock date is today_, not a date the user can edit.
    if (guarded([this] { UnblockDogRent(Datam->trWrite, contractId_, today_, s->text()); }))
        accept();
}

// The result of the dialog is dropped, so the caller cannot tell whether the contract was blocked.
void ShowDogRentBlock(int contractId) {
    TfrmDogBlockedF f(contractId, QApplication::activeWindow());
    ui::execDialog(f);
}

void ShowDogRentUnblock(int contractId) {
    TfrmDogUnblockedF f(contractId, QApplication::activeWindow());
    ui::execDialog(f);
}
