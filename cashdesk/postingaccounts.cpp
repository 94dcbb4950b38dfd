/*
 * Builds the posting-accounts dialog. In one transaction it loads the debit and VAT account lists
 * from Ans and proposes a basis text from Article; on "Добре" it checks the choice and copies it
 * into TDT. debit_ and vat_ hold the accounts in the same order as the items of cbDt and cbDds, so
 * a box index is also the index into its vector, and ShowAnsOfChoice and OkClick rely on this.
 * When the kind-of-document box is built, a timer blinks the chosen kind while the dialog is
 * shown.
 */
#include "cashdesk/postingaccounts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/widgets/keepplace.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/query.h"
#include "platform/ui/uiservice.h"

namespace {

const QString kInvoiceText = QStringLiteral("Фактура+ПКО");
const QString kPkoOnlyText = QStringLiteral("Само ПКО ");

// Every row of the query becomes one Account, in query order, and the query is closed afterwards.
std::vector<TfrmInvDTF::Account> ReadAccounts(fb::Query& q) {
    std::vector<TfrmInvDTF::Account> out;
    q.exec();
    while (q.next()) {
        TfrmInvDTF::Account a;
        a.code = q.value(QStringLiteral("CODE")).toInt();
        a.sins = q.value(QStringLiteral("SINS")).toString();
        a.ans = q.value(QStringLiteral("ANS")).toString();
        a.subAns = q.value(QStringLiteral("SUBANS")).toString();
        a.name = q.value(QStringLiteral("NAME")).toString();
        out.push_back(a);
    }
    q.close();
    return out;
}

// Items are built from the vector in its order, which keeps box indexes equal to vector indexes.
// Index -1 leaves nothing chosen until the loader proposes an account.
void FillBox(QComboBox* box, const std::vector<TfrmInvDTF::Account>& accounts) {
    box->clear();
    for (const auto& a : accounts) box->addItem(a.name.trimmed() + QStringLiteral("  ") + a.ans.trimmed());
    box->setCurrentIndex(-1);
}

}  // namespace

bool PickPostingAccounts(int paymentKind, int taxable, int subject, const QString& basisText) {
    TfrmInvDTF f(paymentKind, taxable, subject, basisText);
    // Any ending other than Accepted, such as closing the window or "Изход", returns true.
    return ui::execDialog(f) != QDialog::Accepted;
}

TfrmInvDTF::TfrmInvDTF(int paymentKind, int taxable, int subject, const QString& basisText, QWidget* parent,
                       bool askKindOfDocument)
    : QDialog(parent), paymentKind_(paymentKind), taxable_(taxable) {
    setWindowTitle(QStringLiteral("Сметки за осчетоводяване на документа"));
    auto* top = new QVBoxLayout(this);

    lbPayKind = new QLabel(this);
    QFont bold = lbPayKind->font();
    bold.setBold(true);
    lbPayKind->setFont(bold);
    lbPayKind->setStyleSheet(QStringLiteral("color: blue;"));
    lbPayKind->setAlignment(Qt::AlignCenter);
    top->addWidget(lbPayKind);

    auto* gbChoice = new QGroupBox(QStringLiteral("Избор"), this);
    auto* grid = new QGridLayout(gbChoice);
    cbDt = new QComboBox(gbChoice);
    lbDtAns = new QLabel(gbChoice);
    cbDds = new QComboBox(gbChoice);
    lbDdsAns = new QLabel(gbChoice);
    edOsn = LimitedEdit(gbChoice, 80, "edOsn");
    grid->addWidget(new QLabel(QStringLiteral("Сметка ДТ"), gbChoice), 0, 0);
    grid->addWidget(cbDt, 0, 1);
    grid->addWidget(lbDtAns, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Сметка ДДС"), gbChoice), 1, 0);
    grid->addWidget(cbDds, 1, 1);
    grid->addWidget(lbDdsAns, 1, 2);
    grid->addWidget(
        new QLabel(QStringLiteral("Основание за счетоводната операция [за платените суми от лицето]"),
                   gbChoice),
        2, 0, 1, 3);
    grid->addWidget(edOsn, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    top->addWidget(gbChoice);

    // group stays null when the kind is not asked, so the click handler below is connected only
    // when the radio buttons exist.
    QButtonGroup* group = nullptr;
    if (askKindOfDocument) {
        auto* gbKind = new QGroupBox(QStringLiteral("Вид издаван документ"), this);
        auto* kinds = new QHBoxLayout(gbKind);
        rbInvoice = new QRadioButton(kInvoiceText, gbKind);
        rbPkoOnly = new QRadioButton(kPkoOnlyText, gbKind);
        group = new QButtonGroup(this);
        group->addButton(rbInvoice, kDocInvoiceAndPko);
        group->addButton(rbPkoOnly, kDocPkoOnly);
        kinds->addWidget(rbInvoice);
        kinds->addWidget(rbPkoOnly);
        // "Само ПКО " starts checked, and the constructor later sets the blinking label to the
        // same text.
        rbPkoOnly->setChecked(true);
        top->addWidget(gbKind);

        lbKindBlink = new QLabel(this);
        lbKindBlink->setFont(bold);
        lbKindBlink->setStyleSheet(QStringLiteral("color: navy;"));
        lbKindBlink->setAlignment(Qt::AlignCenter);
        KeepPlaceWhenHidden(lbKindBlink);
        top->addWidget(lbKindBlink);
        tmBlink = new QTimer(this);
        // The label is shown or hidden every 400 ms, so one full on/off cycle takes 800 ms. The
        // timer is started in showEvent, not here.
        tmBlink->setInterval(400);
        connect(tmBlink, &QTimer::timeout, this, &TfrmInvDTF::Blink);
    }

    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    top->addLayout(buttons.row);
    connect(btnOk, &QPushButton::clicked, this, &TfrmInvDTF::OkClick);
    connect(cbDt, &QComboBox::currentIndexChanged, this, &TfrmInvDTF::ShowAnsOfChoice);
    connect(cbDds, &QComboBox::currentIndexChanged, this, &TfrmInvDTF::ShowAnsOfChoice);
    if (group) {
        connect(group, &QButtonGroup::idClicked, this,
                [this] { lbKindBlink->setText(rbInvoice->isChecked() ? kInvoiceText : kPkoOnlyText); });
    }

    LoadAccounts(paymentKind, taxable, subject, basisText);
    if (lbKindBlink)
        lbKindBlink->setText(kPkoOnlyText);
    btnOk->setFocus();
}

void TfrmInvDTF::LoadAccounts(int paymentKind, int taxable, int subject, const QString& basisText) {
    // Any other payment kind leaves the label empty and, below, the debit list closed and empty.
    if (paymentKind == kPayCash)
        lbPayKind->setText(QStringLiteral("Плащане в брой"));
    else if (paymentKind == kPayBank)
        lbPayKind->setText(QStringLiteral("Плащане чрез разплащателна сметка"));

    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    // The given basis is cut to 80 characters. If it is blank after trimming, the subject's
    // Article name is proposed; a missing or null name leaves the box blank.
    edOsn->setText(basisText.left(80));
    if (edOsn->text().trimmed().isEmpty()) {
        fb::Query q(tr, QStringLiteral("Select NAme from Article where id=:pid"));
        q.bind(QStringLiteral("pid"), subject).exec();
        if (q.next() && !q.value(0).isNull())
            edOsn->setText(q.value(0).toString().left(80));
        q.close();
    }

    debit_.clear();
    debitOpen_ = paymentKind == kPayCash || paymentKind == kPayBank;
    if (debitOpen_) {
        fb::Query q(tr, QStringLiteral("Select * from Ans where har=1 and ans like :mask order by ans"));
        // Cash takes accounts whose ans begins with 501, bank those beginning with 50, so the bank
        // list also contains every account of the cash list.
        q.bind(QStringLiteral("mask"),
               paymentKind == kPayCash ? QStringLiteral("501%") : QStringLiteral("50%"));
        debit_ = ReadAccounts(q);
    }
    FillBox(cbDt, debit_);
    if (debitOpen_) {
        // The cashier's default account: the first account in ANS order that begins with it,
        // whatever the case; an empty default takes the first account.
        const QString wanted =
            (paymentKind == kPayCash ? Datam->settings.selectedKasaAcc : Datam->settings.selectedBankAcc)
                .trimmed();
        // For example, a default of "501" with accounts "50100" and "50101" chooses index 0. With
        // no match the box stays at -1, and OkClick then asks for a debit account.
        for (size_t i = 0; i < debit_.size(); ++i) {
            if (debit_[i].ans.startsWith(wanted, Qt::CaseInsensitive)) {
                cbDt->setCurrentIndex(int(i));
                break;
            }
        }
    }

    vat_.clear();
    // The VAT list opens only for taxable == 1, and its first account is proposed when the list is
    // not empty.
    vatOpen_ = taxable == 1;
    if (vatOpen_) {
        fb::Query q(
            tr,
            QStringLiteral("Select * from Ans Where (SINS  like '453%') or (SINS like '451%') order by ans"));
        vat_ = ReadAccounts(q);
    }
    FillBox(cbDds, vat_);
    if (vatOpen_ && !vat_.empty())
        cbDds->setCurrentIndex(0);
    // Closed lists end up empty and disabled, so their boxes cannot be chosen.
    tr.commit();
    cbDt->setEnabled(debitOpen_);
    cbDds->setEnabled(vatOpen_);
    // Called directly because a box whose index did not change emits no signal, and its label
    // would otherwise keep stale text.
    ShowAnsOfChoice();
}

int TfrmInvDTF::ChosenKindOfDocument() const {
    // Without the kind box the document is always Invoice+PKO.
    if (!rbPkoOnly)
        return kDocInvoiceAndPko;
    return rbInvoice->isChecked() ? kDocInvoiceAndPko : kDocPkoOnly;
}

void TfrmInvDTF::ShowAnsOfChoice() {
    const int d = cbDt->currentIndex();
    // Index -1, or any index outside the list, shows an empty label.
    lbDtAns->setText(d >= 0 && size_t(d) < debit_.size() ? debit_[size_t(d)].ans.trimmed() : QString());
    const int v = cbDds->currentIndex();
    lbDdsAns->setText(v >= 0 && size_t(v) < vat_.size() ? vat_[size_t(v)].ans.trimmed() : QString());
}

void TfrmInvDTF::Blink() {
    // The text is refreshed on every tick as well as on each click.
    lbKindBlink->setText(rbInvoice->isChecked() ? kInvoiceText : kPkoOnlyText);
    lbKindBlink->setVisible(!lbKindBlink->isVisible());
}

void TfrmInvDTF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The timer runs only while the dialog is visible; hideEvent stops it before hiding.
    if (tmBlink)
        tmBlink->start();
}

void TfrmInvDTF::hideEvent(QHideEvent* event) {
    if (tmBlink)
        tmBlink->stop();
    QDialog::hideEvent(event);
}

void TfrmInvDTF::OkClick() {
    const int d = cbDt->currentIndex();
    const int v = cbDds->currentIndex();
    // A closed list gives null even if its box has an index, so that side of TDT keeps the values
    // set by ClearDT.
    const Account* debit = debitOpen_ && d >= 0 && size_t(d) < debit_.size() ? &debit_[size_t(d)] : nullptr;
    const Account* vat = vatOpen_ && v >= 0 && size_t(v) < vat_.size() ? &vat_[size_t(v)] : nullptr;
    if (debitOpen_ && !debit) {
        ShowWarning(QStringLiteral("Избери сметка за дебитиране"));
        return;
    }
    if (vatOpen_ && !vat) {
        ShowWarning(QStringLiteral("Избери сметка за ДДС на продажбите"));
        return;
    }
    // Only an exactly empty basis asks for confirmation; spaces pass without it. Answering no
    // keeps the dialog open.
    if (edOsn->text().isEmpty() &&
        !ConfirmYesNo(
            QStringLiteral("Липсата на текст, като основание за осчетоводяване ще доведе до липсата на "
                           "текст по фактурата в Дневника на продажбите! Потвърдете!")))
        return;
    // The checks after this point return without accepting, so the caller gets true and must not
    // use TDT even though it may already be partly filled.
    ClearDT();
    TDT.KindDoc = ChosenKindOfDocument();
    // When this setting is 0, a taxable document must be Invoice+PKO; for example, taxable 1 with
    // "Само ПКО " chosen is refused. Without the kind box the kind is always Invoice+PKO, so this
    // check never fires.
    if (Datam->settings.noInvRentEnabled == 0 && taxable_ == 1 && TDT.KindDoc == kDocPkoOnly) {
        ShowWarning(QStringLiteral(
            "При облагаеми сделки задължително изберете \"вид издаван документ\"=Фактура+ПКО"));
        return;
    }
    TDT.KindPaiment = paymentKind_;
    TDT.Osn = edOsn->text();
    if (debit) {
        TDT.DtCode = debit->code;
        TDT.DtSins = debit->sins;
        TDT.DtAns = debit->ans;
        TDT.DtSubAns = debit->subAns;
        TDT.DtName = debit->name;
    }
    if (vat) {
        TDT.DdsCode = vat->code;
        TDT.DdsSins = vat->sins;
        TDT.DdsAns = vat->ans;
        TDT.DdsSubAns = vat->subAns;
        TDT.DdsName = vat->name;
    }
    // The VAT account is compared after trimming and after TDT is filled, so choosing 45114 leaves
    // the dialog open with TDT filled.
    if (TDT.DdsAns.trimmed() == QStringLiteral("45114")) {
        ShowWarning(QStringLiteral("Сметка 45114 не е предназначена за отчитане на ДДС на продажбите"));
        return;
    }
    accept();
}
