#include "rent/invoice/frminvprodtf.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/query.h"
#include "platform/ui/uiservice.h"

namespace {

std::vector<TfrmInvProDTF::Account> ReadAccounts(fb::Query& q) {
    std::vector<TfrmInvProDTF::Account> out;
    q.exec();
    while (q.next()) {
        TfrmInvProDTF::Account a;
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

void FillBox(QComboBox* box, const std::vector<TfrmInvProDTF::Account>& accounts) {
    box->clear();
    for (const auto& a : accounts) box->addItem(a.name.trimmed() + QStringLiteral("  ") + a.ans.trimmed());
    box->setCurrentIndex(-1);
}

}  // namespace

short AskInvProAccounts(int paymentKind, int taxable, int articleId, const QString& basisText) {
    TfrmInvProDTF f(paymentKind, taxable, articleId, basisText);
    return ui::execDialog(f) == QDialog::Accepted ? 0 : 1;
}

TfrmInvProDTF::TfrmInvProDTF(int paymentKind, int taxable, int articleId, const QString& basisText,
                             QWidget* parent)
    : QDialog(parent), paymentKind_(paymentKind) {
    setWindowTitle(QStringLiteral("Сметки за осчетоводяване на документа"));
    auto* top = new QVBoxLayout(this);
    Panel1 = new QLabel(this);
    QFont bold = Panel1->font();
    bold.setBold(true);
    Panel1->setFont(bold);
    Panel1->setStyleSheet(QStringLiteral("color: blue;"));
    Panel1->setAlignment(Qt::AlignCenter);
    top->addWidget(Panel1);

    auto* box = new QGroupBox(QStringLiteral("Избор"), this);
    auto* grid = new QGridLayout(box);
    dblDT = new QComboBox(box);
    lbDtAns = new QLabel(box);
    dblDDS = new QComboBox(box);
    lbDdsAns = new QLabel(box);
    edtOsn = LimitedEdit(box, 80, "edtOsn");
    grid->addWidget(new QLabel(QStringLiteral("Сметка ДТ"), box), 0, 0);
    grid->addWidget(dblDT, 0, 1);
    grid->addWidget(lbDtAns, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Сметка ДДС"), box), 1, 0);
    grid->addWidget(dblDDS, 1, 1);
    grid->addWidget(lbDdsAns, 1, 2);
    grid->addWidget(
        new QLabel(QStringLiteral("Основание за счетоводната операция [за платените суми от лицето]"), box),
        2, 0, 1, 3);
    grid->addWidget(edtOsn, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    top->addWidget(box);
    const OkExitRow buttons = MakeOkExitRow(this);
    BitBtn1 = buttons.btnOk;
    BitBtn2 = buttons.btnExit;
    top->addLayout(buttons.row);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmInvProDTF::OkClick);
    connect(dblDT, &QComboBox::currentIndexChanged, this, &TfrmInvProDTF::ShowAnsOfChoice);
    connect(dblDDS, &QComboBox::currentIndexChanged, this, &TfrmInvProDTF::ShowAnsOfChoice);

    if (paymentKind == 0)
        Panel1->setText(QStringLiteral("Плащане в брой"));
    else if (paymentKind == 1)
        Panel1->setText(QStringLiteral("Плащане чрез разплащателна сметка"));
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    edtOsn->setText(basisText.left(80));
    if (edtOsn->text().trimmed().isEmpty()) {
        fb::Query q(tr, QStringLiteral("Select NAme from Article where id=:pid"));
        q.bind(QStringLiteral("pid"), articleId).exec();
        edtOsn->setText(q.next() && !q.value(0).isNull() ? q.value(0).toString().left(80) : QString());
        q.close();
    }
    debitOpen_ = paymentKind == 0 || paymentKind == 1;
    if (debitOpen_) {
        fb::Query q(tr,
                    paymentKind == 0
                        ? QStringLiteral("Select * from Ans where har=1 and ans like '501%'")
                        : QStringLiteral("Select * from Ans where har=1 and ans like '50%' order by ans"));
        debit_ = ReadAccounts(q);
    }
    FillBox(dblDT, debit_);
    if (debitOpen_ && !debit_.empty()) {
        const QString wanted =
            (paymentKind == 0 ? Datam->settings.selectedKasaAcc : Datam->settings.selectedBankAcc).trimmed();
        if (wanted.isEmpty())
            dblDT->setCurrentIndex(0);
        for (size_t i = 0; i < debit_.size(); ++i) {
            if (debit_[i].ans.startsWith(wanted, Qt::CaseInsensitive)) {
                dblDT->setCurrentIndex(int(i));
                break;
            }
        }
    }
    vatOpen_ = taxable == 1;
    if (vatOpen_) {
        fb::Query q(
            tr,
            QStringLiteral("Select * from Ans Where (SINS  like '453%') or (SINS like '451%') order by ans"));
        vat_ = ReadAccounts(q);
    }
    FillBox(dblDDS, vat_);
    if (vatOpen_ && !vat_.empty())
        dblDDS->setCurrentIndex(0);
    tr.commit();
    dblDT->setEnabled(debitOpen_);
    dblDDS->setEnabled(vatOpen_);
    ShowAnsOfChoice();
    BitBtn1->setFocus();
}

void TfrmInvProDTF::ShowAnsOfChoice() {
    const int d = dblDT->currentIndex();
    lbDtAns->setText(d >= 0 && size_t(d) < debit_.size() ? debit_[size_t(d)].ans.trimmed() : QString());
    const int v = dblDDS->currentIndex();
    lbDdsAns->setText(v >= 0 && size_t(v) < vat_.size() ? vat_[size_t(v)].ans.trimmed() : QString());
}

void TfrmInvProDTF::OkClick() {
    const int d = dblDT->currentIndex();
    const int v = dblDDS->currentIndex();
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
    if (edtOsn->text().isEmpty() &&
        !ConfirmYesNo(
            QStringLiteral("Липсата на текст, като основание за осчетоводяване ще доведе до липсата на "
                           "текст по фактурата в Дневника на продажбите! Потвърдете!")))
        return;
    ClearDT();
    TDT.KindPaiment = paymentKind_;
    TDT.KindDoc = 0;
    TDT.Osn = edtOsn->text();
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
    if (TDT.DdsAns.trimmed() == QStringLiteral("45114")) {
        ShowWarning(QStringLiteral("Сметка 45114 не е предназначена за отчитане на ДДС на продажбите"));
        return;
    }
    accept();
}
