#pragma once
// The posting-accounts dialog "Сметки за осчетоводяване на документа": before a desk document
// that takes money is posted, the cashier confirms the cash or bank account of the debit side,
// the sales-VAT account, the basis text and the kind of document issued. The choice is left
// in the global record TDT.

#include <QDialog>
#include <QString>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

// Payment kinds of the desk documents.
enum : int { kPayCash = 0, kPayBank = 1 };
// Kinds of issued document.
enum : int { kDocInvoiceAndPko = 0, kDocPkoOnly = 1 };

// True when the user left without confirming (then TDT must not be used); false when "Добре"
// passed its checks and TDT holds the choice. A taxable document is one with taxable = 1.
bool PickPostingAccounts(int paymentKind, int taxable, int subject, const QString& basisText);

class TfrmInvDTF : public QDialog {
    Q_OBJECT
  public:
    // Loads the lists and the proposals for this showing. Without `askKindOfDocument` the
    // dialog only chooses the accounts of a payment (the certification of monthly invoices):
    // no box of the kind of document, which is then always an invoice.
    TfrmInvDTF(int paymentKind, int taxable, int subject, const QString& basisText, QWidget* parent = nullptr,
               bool askKindOfDocument = true);

    // An account of the two lists.
    struct Account {
        int code = 0;
        QString sins, ans, subAns, name;
    };
    const std::vector<Account>& debitAccounts() const { return debit_; }
    const std::vector<Account>& vatAccounts() const { return vat_; }
    // The list is open: the debit list for cash and bank, the VAT list for a taxable document.
    bool debitListOpen() const { return debitOpen_; }
    bool vatListOpen() const { return vatOpen_; }
    int ChosenKindOfDocument() const;

    // "Добре": the checks, TDT filled, and the dialog accepted when they pass.
    void OkClick();

    QLabel* lbPayKind;
    QComboBox* cbDt;
    QLabel* lbDtAns;
    QComboBox* cbDds;
    QLabel* lbDdsAns;
    QLineEdit* edOsn;
    QRadioButton* rbInvoice = nullptr;  // "Фактура+ПКО"
    QRadioButton* rbPkoOnly = nullptr;  // "Само ПКО "
    QLabel* lbKindBlink = nullptr;
    QTimer* tmBlink = nullptr;
    QPushButton* btnOk;
    QPushButton* btnExit;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void LoadAccounts(int paymentKind, int taxable, int subject, const QString& basisText);
    void Blink();
    void ShowAnsOfChoice();

    int paymentKind_;
    int taxable_;
    bool debitOpen_ = false;
    bool vatOpen_ = false;
    std::vector<Account> debit_;
    std::vector<Account> vat_;
};
