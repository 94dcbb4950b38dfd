#pragma once
// The body shared by the certification windows of invoices issued ahead (the monthly invoices
// of a contract, the invoices of an obliged person's obligations): the condition and dates of
// the list, the list with its tick column and popup commands, the payment kind, the document's
// date and totals, and the buttons. `TCertificationWindow` is the window over it: a window adds
// its own head and says what differs through the hooks.

#include <QDialog>
#include <optional>
#include <vector>

#include "ledger/postingtoken.h"
#include "rent/invoice/invprocert.h"
#include "rent/invoice/invproreversal.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
namespace grid {
class GridView;
}

namespace invpro {

struct TCertificationBody {
    QComboBox* ComboBox1 = nullptr;  // "Условие"
    QCheckBox* cb1 = nullptr;        // "Хронология на издаване"
    QDateEdit* d1 = nullptr;
    QDateEdit* d2 = nullptr;
    grid::GridView* DBGridEh1 = nullptr;
    QLabel* lbVidDoc = nullptr;
    QCheckBox* cbCashe = nullptr;    // "В брой"
    QCheckBox* cbNoCashe = nullptr;  // "Платежно нареждане"
    QDateEdit* edDate = nullptr;     // "Дата на документа"
    QLineEdit* edSum = nullptr;
    QLineEdit* edDds = nullptr;
    QLineEdit* edTotal = nullptr;
    QPushButton* SpeedButton1 = nullptr;  // "Сума"
    QPushButton* BitBtn1 = nullptr;  // "Осчетоводи плащането по маркираните фактури"
    QPushButton* BitBtn2 = nullptr;  // "Изход"
    QAction* N1 = nullptr;           // "Премахни неплатен документ"
    QAction* N4 = nullptr;           // "Анулирай неплатен документ"
    QAction* N2 = nullptr;           // "Сторнирай платен документ"
    QAction* N6 = nullptr;           // "Печат на документ"
    QAction* N8 = nullptr;           // "Изчисли неустойка"

  protected:
    // Creates the body into `top` below the window's head. The list's events go to the
    // window's event filter; the two payment kinds exclude each other.
    void BuildCertificationBody(QDialog* window, QVBoxLayout* top);
};

// What differs between the certification windows beside their hooks.
struct TCertificationTraits {
    // The kind of invoices the accounts dialog is asked for (AskInvProAccounts).
    int accountsKind = 1;
    // A list read again with rows keeps the totals shown (those of the document just posted or
    // taken back); otherwise they become those of the ticks, none after a reading.
    bool totalsKeptOnRead = false;
};

// The certification window: the list read with the window's statement, the ticks and totals,
// the certification of the ticked invoices with its cash order, and on the current invoice the
// removal, the storno and the reversals that post. A window builds its head, calls `BuildBody`
// and gives its list, its checks before the certification, its posting and the invoices' owner.
class TCertificationWindow : public QDialog, public TCertificationBody {
    Q_OBJECT
  public:
    void LoadCertificationList();
    void SumTickedInvoices();
    // The tick rule on the row (a click in "[избор]" or space).
    void ToggleRow(int row);
    // "Осчетоводи плащането по маркираните фактури".
    void CertifyClick();
    void N1Click();  // "Премахни неплатен документ"
    void N2Click();  // "Сторнирай платен документ"
    // "Анулирай неплатен документ", "Печат на документ", "Изчисли неустойка": the window's own.
    virtual void N4Click() = 0;
    virtual void PrintClick() = 0;
    virtual void PenaltyClick() = 0;

    const std::vector<TInvProRow>& rows() const { return rows_; }
    int postingMonth() const { return month_; }

  protected:
    TCertificationWindow(TCertificationTraits traits, QWidget* parent);

    // Creates the body into `top` below the window's head and connects its commands.
    void BuildBody(QVBoxLayout* top);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ShowRows();
    void CurrentChanged(int row);
    // The current row as it now stands in the database; nothing (and the list read again)
    // when there is no current row or the invoice is gone.
    std::optional<invprorev::TInvoiceRecord> CurrentInvoice();
    // The storno, or a reversal of the invoice's own document, confirmed and posted once.
    void PostInvoiceReversal(invprorev::TInvoicePosting::Kind kind, const invprorev::TInvoiceRecord& invoice);

    // The window's list under the filter.
    virtual std::vector<TInvProRow> ReadList(fb::Transaction& tr, const TFilter& filter) = 0;
    // What the head shows of the current row (`row` may be none).
    virtual void ShowCurrent(int) {}
    // The window's checks before the certification of the ticked invoices with `current` the
    // current row: false, after its message if any, stops the press.
    virtual bool CertificationAllowed(int current) = 0;
    // Posts the certification in the poster's active transaction.
    virtual ledger::PostedDocument PostCertification(ledger::Poster& poster, TCertification& c) = 0;
    // Whether a refusal met inside the posting may have come from another desk's work, so that
    // the list is read again.
    virtual bool RefusalChangesList(const QString&) const { return true; }
    // The person the cash order is written for.
    virtual int CashOrderPerson(fb::Transaction& tr) = 0;
    // What the reversals read of the invoice's owner.
    virtual invprorev::TInvoiceOwner InvoiceOwner() const = 0;

    int month_;
    std::vector<TInvProRow> rows_;
    // The identity of the certification of the ticked invoices: a second press never posts it twice.
    ledger::PostingToken token_;

  protected:
    // A certification or a reversal whose press lost its answer is found out, or asked about,
    // before the window closes.
    void done(int result) override;

  private:
    // The reads and checks of "Осчетоводи" before the posting: `c` ready, or false with the user
    // told why.
    bool PrepareCertification(TCertification& c);
    TCertificationTraits traits_;
    // The identity of the reversal of one invoice (reversalOf_) while it is being posted.
    ledger::PostingToken reversalToken_;
    int reversalOf_ = 0;
};

}  // namespace invpro
