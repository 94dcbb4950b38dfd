#pragma once
// "Заверка на месечно издадени фактури": the monthly invoices of one contract; ticked unpaid
// invoices are certified as paid with one payment document, whose cash order is then printed.
// The rules are in invprocert.h.

#include <vector>

#include "rent/invoice/invprocert.h"
#include "rent/invoice/invprocertbody.h"
#include "rent/invoice/invproreversal.h"

class QLabel;

void ShowRentInvProCertificationWindow(int contractId);

// The shared window (invprocertbody.h) gives the list, its commands, the totals and the buttons.
class TfrmRentInvProF : public invpro::TCertificationWindow {
    Q_OBJECT
  public:
    explicit TfrmRentInvProF(int contractId, QWidget* parent = nullptr);

    void PrintClick() override;    // "Печат на документ"
    void PenaltyClick() override;  // "Изчисли неустойка"
    // "Анулирай неплатен документ": one of the four treatments below.
    void N4Click() override;
    void AnnulInvoiceRow(const invprorev::TInvoiceRecord& invoice);
    void AddCreditNoteRow(const invprorev::TInvoiceRecord& invoice);
    void ReverseInvoiceAccrual(const invprorev::TInvoiceRecord& invoice);
    void CreditInvoiceAccrual(const invprorev::TInvoiceRecord& invoice);

    QLabel* lbDog;
    QLabel* lbDateOk;
    QLabel* lbTenant;
    QLabel* lbEgn;
    QLabel* lbBulstat;

  protected:
    std::vector<invpro::TInvProRow> ReadList(fb::Transaction& tr, const invpro::TFilter& filter) override;
    bool CertificationAllowed(int current) override;
    ledger::PostedDocument PostCertification(ledger::Poster& poster, invpro::TCertification& c) override;
    bool RefusalChangesList(const QString& refusal) const override;
    int CashOrderPerson(fb::Transaction& tr) override;
    invprorev::TInvoiceOwner InvoiceOwner() const override;

  private:
    int contractId_;
};
