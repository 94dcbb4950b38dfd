#pragma once
// The parts shared by the windows that invoice a duty ahead of its payment (a contract's,
// frminvdutyf.h, and an obligation's, obligations/frminvdutytaxf.h): the facts table, the totals
// with the payment kind beside them, the notes, the bank, the action row, the reset for the next
// invoice and what follows its posting. A window makes its own upper form (the kind of duty, the
// number and date, what the invoice is for) and its own posting.

#include <QString>
#include <utility>
#include <vector>

#include "cashdesk/deskdocument.h"
#include "ledger/postingtoken.h"
#include "rent/contractacc/dutyinvoice.h"

class QCheckBox;
class QDialog;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class QWidget;

namespace contractacc {

struct TDutyInvoiceForm {
    desk::TPaymentKindPanel* payment = nullptr;
    desk::TBankPanel* bank = nullptr;
    // Made by the window in its upper form.
    QLineEdit *EdtInvNum = nullptr, *edtInvDAte = nullptr;
    QLineEdit *edtNotes = nullptr, *edtApplyOsn = nullptr;
    QLineEdit *nAmount_Items = nullptr, *nAmount_dds_base = nullptr, *nAmount_DDS_rate = nullptr,
              *nAmount_DDS = nullptr, *nAmount_Total = nullptr;
    QCheckBox *cbCashe = nullptr, *cbNoCashe = nullptr;
    QLineEdit *edtBank = nullptr, *edtBIC = nullptr, *edtIBAN = nullptr, *edtPayCode = nullptr;
    QPushButton *btnApplyOsn = nullptr, *btnBank = nullptr, *btnPost = nullptr, *btnExit = nullptr;

  protected:
    // The read-only table of facts without headers; its height is the window's.
    static QTableWidget* FactsTable(QWidget* parent);
    static void ShowFacts(QTableWidget* table, const std::vector<std::pair<QString, QString>>& facts);
    // Adds below the upper form, in this order: the totals (under `overSums`, when given) with the
    // payment kind beside them, the notes and legal basis, the bank and "Осчетоводи" / "Изход";
    // Enter presses the focused button.
    void BuildLowerPart(QDialog* w, QVBoxLayout* top, QWidget* overSums);
    // The fields ready for the next invoice: no number, today's date, payment by bank, no notes,
    // no bank (the posting takes the bank chosen here, not one left by another window), this
    // month, and the global sides cleared.
    void ResetDocument();
    // At the press: the payment kind ticked (the last one kept when neither is).
    void NotePaymentKind();
    // After the posting: the next invoice gets an identity of its own, the number is shown and
    // the print dialog opened.
    void InvoicePosted(const DutyInvoicePosted& posted);

    desk::TNotesFields notes_;
    desk::TTotalsBoxes totals_;
    int month_ = 0;
    // The identity of the invoice on the screen: a second press never posts it twice.
    ledger::PostingToken token_;

  private:
    int paymentKind_ = 0;
};

}  // namespace contractacc
