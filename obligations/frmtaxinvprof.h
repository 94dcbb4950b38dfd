#pragma once
// "Заверка на издадени фактури  за задължения": the invoices issued ahead for one obliged
// person's obligations of a kind; the ticked unpaid ones are certified as paid with one payment
// document, whose cash order is then printed. The rules are in taxinvprocert.h; the menu's
// removal is the monthly invoices' (rent/invoice/invproreversal.h).

#include <optional>
#include <vector>

#include "obligations/taxinvprocert.h"
#include "obligations/taxinvproreversal.h"
#include "rent/invoice/invprocertbody.h"
#include "rent/invoice/invproreversal.h"

class QComboBox;
class QLabel;

// The entry point of the obligations' desk payment: refuses without the model of invoices
// issued ahead or without a person, otherwise shows the window.
void ShowTaxInvProCertification(int custId);

// The shared window (invprocertbody.h) gives the list, its commands, the totals and the buttons.
class TfrmTaxInvProF : public invpro::TCertificationWindow {
    Q_OBJECT
  public:
    explicit TfrmTaxInvProF(int custId, QWidget* parent = nullptr);

    void KindChanged();
    // "Анулирай неплатен документ": annulment in its month, a credit note otherwise.
    void N4Click() override;
    void PrintClick() override;    // "Печат на документ"
    void PenaltyClick() override;  // "Изчисли неустойка"

    int kind() const;

    QComboBox* dblA;  // "Финансово отношение"
    QLabel* lbCust;
    QLabel* lbEgn;
    QLabel* lbBulstat;
    QLabel* lbVid;
    QLabel* lbRDt;
    QLabel* lbRKt;
    QLabel* lbRSd;
    QLabel* lbLDt;
    QLabel* lbLKt;
    QLabel* lbLSd;

  protected:
    std::vector<invpro::TInvProRow> ReadList(fb::Transaction& tr, const invpro::TFilter& filter) override;
    // The balances of the current invoice's obligation.
    void ShowCurrent(int row) override;
    bool CertificationAllowed(int current) override;
    ledger::PostedDocument PostCertification(ledger::Poster& poster, invpro::TCertification& c) override;
    int CashOrderPerson(fb::Transaction& tr) override;
    invprorev::TInvoiceOwner InvoiceOwner() const override;

  private:
    int custId_;
    std::optional<taxinvpro::TObligation> obligation_;
};
