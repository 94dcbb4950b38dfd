#pragma once
// "Заверка на издадени фактури  за задължения": the invoices issued ahead for one obliged
// person's obligations of a kind; the ticked unpaid ones are certified as paid with one payment
// document, whose cash order is then printed. The rules are in taxinvprocert.h; the menu's
// removal is the monthly invoices' (rent/invoice/invproreversal.h).

#include <QDialog>
#include <optional>
#include <vector>

#include "ledger/postingtoken.h"
#include "obligations/taxinvprocert.h"
#include "obligations/taxinvproreversal.h"
#include "rent/invoice/invprocertbody.h"
#include "rent/invoice/invproreversal.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
namespace grid {
class GridView;
}

// The entry point of the obligations' desk payment: refuses without the model of invoices
// issued ahead or without a person, otherwise shows the window.
void ShowTaxInvProCertification(int custId);

// The shared body (invprocertbody.h) gives the list, its commands, the totals and the buttons.
class TfrmTaxInvProF : public QDialog, public invpro::TCertificationBody {
    Q_OBJECT
  public:
    explicit TfrmTaxInvProF(int custId, QWidget* parent = nullptr);

    void KindChanged();
    void LoadCertificationList();
    void SumTickedInvoices();
    void ToggleRow(int row);
    // "Осчетоводи плащането по маркираните фактури".
    void CertifyClick();
    void N1Click();  // "Премахни неплатен документ"
    // "Анулирай неплатен документ": annulment in its month, a credit note otherwise.
    void N4Click();
    void N2Click();       // "Сторнирай платен документ"
    void PrintClick();    // "Печат на документ"
    void PenaltyClick();  // "Изчисли неустойка"

    const std::vector<invpro::TInvProRow>& rows() const { return rows_; }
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
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowRows();
    void CurrentChanged(int row);
    std::optional<invprorev::TInvoiceRecord> CurrentInvoice();
    void PostInvoiceReversal(invprorev::TInvoicePosting::Kind kind, const invprorev::TInvoiceRecord& invoice);

    int custId_;
    int month_;
    std::optional<taxinvpro::TObligation> obligation_;
    std::vector<invpro::TInvProRow> rows_;
    // The identity of the certification of the ticked invoices: a second press never posts it twice.
    ledger::PostingToken token_;
    // The identity of the reversal of one invoice (reversalOf_) while it is being posted.
    ledger::PostingToken reversalToken_;
    int reversalOf_ = 0;
};
