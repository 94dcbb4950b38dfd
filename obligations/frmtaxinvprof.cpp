/*
 * Provides a certification window for invoices issued on one obliged person's obligations, built
 * on TCertificationWindow. The class adds a kind combo, person and balance panels, and the methods
 * for reading the list, showing the current row, checking and posting a certification, and
 * printing, penalty-calculating or reversing an invoice. The kind combo drives the rest: a change
 * rereads the obligation for custId and kind, fills the person labels and reloads the list, and a
 * list row feeds the balance labels. Every database read here opens its own short read-committed
 * no-wait transaction and commits it at once.
 */
#include "obligations/frmtaxinvprof.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/invoice/invprortf.h"
#include "rent/payment/frmcalcnef.h"

namespace {

// Formats with exactly two decimals and the lev suffix. For example, 12.5 becomes "12.50 лв." and
// 0 becomes "0.00 лв.".
QString Lv(double x) {
    return QString::number(x, 'f', 2) + QStringLiteral(" лв.");
}

}  // namespace

void ShowTaxInvProCertification(int custId) {
    // Refuses before any window is built when the rIsDdsInMend setting is 0 or when no positive
    // person id is given.
    if (InstitutionConfig.rIsDdsInMend == 0) {
        ShowWarning(taxinvpro::kNoModel);
        return;
    }
    if (custId <= 0) {
        ShowWarning(taxinvpro::kChoosePerson);
        return;
    }
    TfrmTaxInvProF f(custId);
    ui::execDialog(f);
}

TfrmTaxInvProF::TfrmTaxInvProF(int custId, QWidget* parent)
    : TCertificationWindow({.accountsKind = 2, .totalsKeptOnRead = false}, parent), custId_(custId) {
    setWindowTitle(QStringLiteral("Заверка на издадени фактури  за задължения"));
    auto* top = new QVBoxLayout(this);
    QFont bold = font();
    bold.setBold(true);

    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(new QLabel(QStringLiteral("Финансово отношение"), this));
    dblA = new QComboBox(this);
    dblA->setMinimumContentsLength(40);
    kindRow->addWidget(dblA, 1);
    top->addLayout(kindRow);

    auto* head = new QHBoxLayout;
    auto* person = new QGroupBox(QStringLiteral("Данни за финансово задължено лице"), this);
    auto* pg = new QGridLayout(person);
    lbCust = new QLabel(person);
    lbEgn = new QLabel(person);
    lbBulstat = new QLabel(person);
    lbVid = new QLabel(person);
    for (QLabel* l : {lbCust, lbEgn, lbBulstat, lbVid}) l->setFont(bold);
    pg->addWidget(new QLabel(QStringLiteral("Задължено лице"), person), 0, 0);
    pg->addWidget(lbCust, 0, 1, 1, 3);
    pg->addWidget(new QLabel(QStringLiteral("Дан.N:"), person), 1, 0);
    pg->addWidget(lbEgn, 1, 1);
    pg->addWidget(new QLabel(QStringLiteral("Булстат"), person), 1, 2);
    pg->addWidget(lbBulstat, 1, 3);
    pg->addWidget(new QLabel(QStringLiteral("Финансово отношение"), person), 2, 0);
    pg->addWidget(lbVid, 2, 1, 1, 3);
    pg->setColumnStretch(1, 1);
    // Disabling the group makes the person panel display-only.
    person->setEnabled(false);
    head->addWidget(person, 3);
    auto* balances = new QGroupBox(this);
    auto* bg = new QGridLayout(balances);
    lbRDt = new QLabel(balances);
    lbRKt = new QLabel(balances);
    lbRSd = new QLabel(balances);
    lbLDt = new QLabel(balances);
    lbLKt = new QLabel(balances);
    lbLSd = new QLabel(balances);
    const std::pair<const char*, QLabel*> lines[] = {{"Дължими", lbRDt},       {"Платени", lbRKt},
                                                     {"Остатък", lbRSd},       {"Дължими лихви", lbLDt},
                                                     {"Платени лихви", lbLKt}, {"Остатък лихви", lbLSd}};
    // Lays out six label/value pairs in two column pairs. i % 3 gives the row and (i / 3) * 2 the
    // label column. For example, i = 4 ("Платени лихви") goes to row 1, label column 2, value
    // column 3.
    for (int i = 0; i < 6; ++i) {
        lines[i].second->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lines[i].second->setFont(bold);
        bg->addWidget(new QLabel(QString::fromUtf8(lines[i].first), balances), i % 3, (i / 3) * 2);
        bg->addWidget(lines[i].second, i % 3, (i / 3) * 2 + 1);
    }
    head->addWidget(balances, 2);
    top->addLayout(head);

    // The body is built before the kinds load, because KindChanged below ends by reloading the
    // certification list.
    BuildBody(top);

    {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        // Each combo item carries its code as item data, which kind() reads back.
        for (const auto& [code, name] : taxinvpro::LoadKinds(tr)) dblA->addItem(name, code);
        tr.commit();
    }
    // Called once by hand for the initial item. The signal is connected only afterwards, so
    // filling the combo does not trigger reloads.
    KindChanged();
    connect(dblA, &QComboBox::currentIndexChanged, this, &TfrmTaxInvProF::KindChanged);
    resize(960, 600);
}

int TfrmTaxInvProF::kind() const {
    // An empty combo or no selection gives kind 0.
    return dblA->currentIndex() < 0 ? 0 : dblA->currentData().toInt();
}

void TfrmTaxInvProF::KindChanged() {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    // Kind 0 skips the query and clears the obligation, which in turn empties the person labels.
    obligation_ = kind() > 0 ? taxinvpro::ReadObligation(tr, custId_, kind()) : std::nullopt;
    tr.commit();
    lbCust->setText(obligation_ ? obligation_->custName.trimmed() : QString());
    lbEgn->setText(obligation_ ? obligation_->custEgn : QString());
    lbBulstat->setText(obligation_ ? obligation_->custBulstat : QString());
    lbVid->setText(obligation_ ? obligation_->vidName : QString());
    // The list is reloaded even without an obligation, for kind 0.
    LoadCertificationList();
}

std::vector<invpro::TInvProRow> TfrmTaxInvProF::ReadList(fb::Transaction& tr, const invpro::TFilter& filter) {
    return invpro::LoadObligationInvoiceList(tr, custId_, kind(), filter);
}

void TfrmTaxInvProF::ShowCurrent(int row) {
    taxinvpro::TBalances b;
    // An out-of-range row, including -1 for no row, skips the read and shows the balances as a
    // fresh TBalances holds them.
    if (row >= 0 && row < int(rows_.size())) {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        // Balances are read for the row's dogrentId, not for the person as a whole.
        b = taxinvpro::ReadBalances(tr, rows_[size_t(row)].dogrentId);
        tr.commit();
    }
    lbRDt->setText(Lv(b.rDt));
    lbRKt->setText(Lv(b.rKt));
    lbRSd->setText(Lv(b.rSd));
    lbLDt->setText(Lv(b.lDt));
    lbLKt->setText(Lv(b.lKt));
    lbLSd->setText(Lv(b.lSd));
}

bool TfrmTaxInvProF::CertificationAllowed(int current) {
    // Without an obligation the user is warned; an out-of-range current row is refused silently.
    if (!obligation_) {
        ShowWarning(taxinvpro::kChooseKind);
        return false;
    }
    if (current < 0 || current >= int(rows_.size()))
        return false;
    // Every ticked invoice, not the current row alone, must still be valid.
    const QString refusal =
        rows_[size_t(current)].isValid != 1 ? invpro::kAnnulled : invpro::TickedRefusal(rows_);
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return false;
    }
    return true;
}

ledger::PostedDocument TfrmTaxInvProF::PostCertification(ledger::Poster& poster, invpro::TCertification& c) {
    // The posting is tied to this window's person and the kind currently selected in the combo.
    return taxinvpro::PostTaxCertification(poster, c, custId_, kind());
}

int TfrmTaxInvProF::CashOrderPerson(fb::Transaction&) {
    // The cash order always goes to this window's person; the transaction is not used.
    return custId_;
}

invprorev::TInvoiceOwner TfrmTaxInvProF::InvoiceOwner() const {
    return taxinvpro::ObligationOwner();
}

void TfrmTaxInvProF::PrintClick() {
    // The grid's current row indexes rows_ directly, so the grid and rows_ must keep the same
    // order.
    const int row = DBGridEh1->currentRow();
    if (row < 0 || row >= int(rows_.size()))
        return;
    invpro::PrintInvProRtf(Datam->db, rows_[size_t(row)]);
}

void TfrmTaxInvProF::PenaltyClick() {
    const int row = DBGridEh1->currentRow();
    if (row < 0 || row >= int(rows_.size()))
        return;
    // The penalty calculation starts from the invoice's date and its items amount.
    ShowPenaltyCalc(rows_[size_t(row)].invDate, rows_[size_t(row)].items);
}

void TfrmTaxInvProF::N4Click() {
    const std::optional<invprorev::TInvoiceRecord> inv = CurrentInvoice();
    if (!inv)
        return;
    const invprorev::TAnnulChoice choice =
        invprorev::ChooseAnnulment(*inv, EmplRights, WorkYear, sys::today());
    // The four accepted treatments collapse into two postings: AnnulRow posts like ReverseAccrual,
    // and CreditRow like CreditAccrual. A refusal shows its text and posts nothing.
    switch (choice.treatment) {
        case invprorev::TTreatment::Refused:
            ShowWarning(choice.refusal);
            return;
        case invprorev::TTreatment::AnnulRow:
        case invprorev::TTreatment::ReverseAccrual:
            PostInvoiceReversal(invprorev::TInvoicePosting::Kind::ReverseAccrual, *inv);
            break;
        case invprorev::TTreatment::CreditRow:
        case invprorev::TTreatment::CreditAccrual:
            PostInvoiceReversal(invprorev::TInvoicePosting::Kind::CreditAccrual, *inv);
            break;
    }
}
