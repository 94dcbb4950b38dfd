#pragma once
// "Заверка на месечно издадени фактури": the monthly invoices of one contract; ticked unpaid
// invoices are certified as paid with one payment document, whose cash order is then printed.
// The rules are in invprocert.h.

#include <QDialog>
#include <vector>

#include "ledger/postingtoken.h"
#include "rent/invoice/invprocert.h"
#include "rent/invoice/invprocertbody.h"
#include "rent/invoice/invproreversal.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QAction;
namespace grid {
class GridView;
}

void ShowRentInvProCertificationWindow(int contractId);

// The shared body (invprocertbody.h) gives the list, its commands, the totals and the buttons.
class TfrmRentInvProF : public QDialog, public invpro::TCertificationBody {
    Q_OBJECT
  public:
    explicit TfrmRentInvProF(int contractId, QWidget* parent = nullptr);

    void LoadCertificationList();
    void SumTickedInvoices();
    // The tick rule on the row (a click in "[избор]" or space).
    void ToggleRow(int row);
    // "Осчетоводи плащането по маркираните фактури".
    void CertifyClick();
    void PrintClick();    // "Печат на документ"
    void PenaltyClick();  // "Изчисли неустойка"
    // The grid's menu on the current row: "Премахни неплатен документ", "Анулирай неплатен
    // документ" (one of the four treatments below) and "Сторнирай платен документ".
    void N1Click();
    void N4Click();
    void N2Click();
    void AnnulInvoiceRow(const invprorev::TInvoiceRecord& invoice);
    void AddCreditNoteRow(const invprorev::TInvoiceRecord& invoice);
    void ReverseInvoiceAccrual(const invprorev::TInvoiceRecord& invoice);
    void CreditInvoiceAccrual(const invprorev::TInvoiceRecord& invoice);

    const std::vector<invpro::TInvProRow>& rows() const { return rows_; }
    int postingMonth() const { return month_; }

    QLabel* lbDog;
    QLabel* lbDateOk;
    QLabel* lbTenant;
    QLabel* lbEgn;
    QLabel* lbBulstat;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowRows();
    void CurrentChanged(int row);
    // The current row as it now stands in the database; nothing (and the list read again)
    // when there is no current row or the invoice is gone.
    std::optional<invprorev::TInvoiceRecord> CurrentInvoice();
    void PostInvoiceReversal(invprorev::TInvoicePosting::Kind kind, const invprorev::TInvoiceRecord& invoice);

    int contractId_;
    int month_;
    std::vector<invpro::TInvProRow> rows_;
    // The identity of the certification of the ticked invoices: a second press never posts it twice.
    ledger::PostingToken token_;
};
