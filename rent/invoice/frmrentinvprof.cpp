/*
 * Certifies the monthly invoices of one rent contract, specialising TCertificationWindow. The
 * header shows the contract and tenant read from two views. The base calls ReadList to load the
 * list, which is restricted to this contract. Certification is allowed only on valid rows, and
 * posting stamps the contract id. The tenant is the cash-order person. Printing through an RTF
 * template and a penalty calculation work from the current row.
 */
#include "rent/invoice/frmrentinvprof.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/invoice/invprortf.h"
#include "rent/payment/frmcalcnef.h"

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

}  // namespace

void ShowRentInvProCertificationWindow(int contractId) {
    TfrmRentInvProF f(contractId);
    ui::execDialog(f);
}

TfrmRentInvProF::TfrmRentInvProF(int contractId, QWidget* parent)
    : TCertificationWindow({.accountsKind = 1, .totalsKeptOnRead = true}, parent), contractId_(contractId) {
    setWindowTitle(QStringLiteral("Заверка на месечно издадени фактури"));
    auto* top = new QVBoxLayout(this);

    auto* head = new QGridLayout;
    lbDog = new QLabel(this);
    lbDateOk = new QLabel(this);
    lbTenant = new QLabel(this);
    lbEgn = new QLabel(this);
    lbBulstat = new QLabel(this);
    QFont bold = lbDog->font();
    bold.setBold(true);
    for (QLabel* l : {lbDog, lbDateOk, lbTenant, lbEgn, lbBulstat}) l->setFont(bold);
    head->addWidget(new QLabel(QStringLiteral("Дог.N:"), this), 0, 0);
    head->addWidget(lbDog, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("От дата"), this), 0, 2);
    head->addWidget(lbDateOk, 0, 3);
    head->addWidget(new QLabel(QStringLiteral("Наемател"), this), 1, 0);
    head->addWidget(lbTenant, 1, 1, 1, 3);
    head->addWidget(new QLabel(QStringLiteral("Дан.N:"), this), 2, 0);
    head->addWidget(lbEgn, 2, 1);
    head->addWidget(new QLabel(QStringLiteral("Булстат"), this), 2, 2);
    head->addWidget(lbBulstat, 2, 3);
    head->setColumnStretch(1, 1);
    top->addLayout(head);

    // BuildBody runs before the data is loaded, so the list widgets exist when
    // LoadCertificationList fills them.
    BuildBody(top);

    // The contract and its tenant.
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    {
        fb::Query q(tr, QStringLiteral("Select RN_DOG, RDATE_OK from VIEWDOGRENTacc(:Id)"));
        q.bind(QStringLiteral("Id"), contractId_).exec();
        // When the view returns no row, the labels stay empty and the window still opens.
        if (q.next()) {
            lbDog->setText(q.value(0).toString().trimmed());
            lbDateOk->setText(q.value(1).toDate().toString(kDateFormat));
        }
    }
    {
        fb::Query q(tr,
                    QStringLiteral("Select RCUSTNAME, RCUSTEGN, RCUSTBULSTAT from VIEWDOGRENT_BY_ID(:id)"));
        q.bind(QStringLiteral("id"), contractId_).exec();
        if (q.next()) {
            lbTenant->setText(q.value(0).toString().trimmed());
            lbEgn->setText(q.value(1).toString().trimmed());
            lbBulstat->setText(q.value(2).toString().trimmed());
        }
    }
    tr.commit();
    // The list is loaded after the header transaction commits, through the ReadList override
    // below.
    LoadCertificationList();
    resize(900, 560);
}

std::vector<invpro::TInvProRow> TfrmRentInvProF::ReadList(fb::Transaction& tr,
                                                          const invpro::TFilter& filter) {
    return invpro::LoadCertificationList(tr, contractId_, filter);
}

bool TfrmRentInvProF::CertificationAllowed(int current) {
    // An index outside rows_ and an isValid other than 1 both end with the annulled warning.
    if (current < 0 || current >= int(rows_.size()) || rows_[size_t(current)].isValid != 1) {
        ShowWarning(invpro::kAnnulled);
        return false;
    }
    return true;
}

ledger::PostedDocument TfrmRentInvProF::PostCertification(ledger::Poster& poster, invpro::TCertification& c) {
    // The contract id is set on the certification before posting, overwriting any earlier value.
    c.contractId = contractId_;
    return invpro::PostCertification(poster, c);
}

bool TfrmRentInvProF::RefusalChangesList(const QString& refusal) const {
    // An account refused leaves the invoices as they were, and the ticks with them.
    return refusal != invpro::kBadCredit;
}

int TfrmRentInvProF::CashOrderPerson(fb::Transaction& tr) {
    // The tenant.
    fb::Query t(tr, QStringLiteral("select CUST_ID from DOGRENT where ID = :id"));
    t.bind(QStringLiteral("id"), contractId_).exec();
    // With no DOGRENT row for the contract, the person is 0.
    return t.next() ? t.value(0).toInt() : 0;
}

invprorev::TInvoiceOwner TfrmRentInvProF::InvoiceOwner() const {
    return invprorev::ContractOwner();
}

void TfrmRentInvProF::PrintClick() {
    // The template is checked first, so a missing template warns even when no row is current.
    if (!rtf::TemplateFiller::templateExists(QStringLiteral("invoiceprn3.rtf"))) {
        ShowWarning(invpro::kNoTemplate);
        return;
    }
    const int row = DBGridEh1->currentRow();
    // With no valid current row, the method returns without a message.
    if (row < 0 || row >= int(rows_.size()))
        return;
    invpro::PrintInvProRtf(Datam->db, rows_[size_t(row)]);
}

void TfrmRentInvProF::PenaltyClick() {
    const int row = DBGridEh1->currentRow();
    // With no valid row, the calculator opens with today's date and 0 items. Otherwise it uses the
    // row's invoice date and items.
    if (row < 0 || row >= int(rows_.size())) {
        ShowPenaltyCalc(sys::today(), 0);
        return;
    }
    ShowPenaltyCalc(rows_[size_t(row)].invDate, rows_[size_t(row)].items);
}
