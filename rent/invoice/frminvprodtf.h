#pragma once
// "Сметки за осчетоводяване на документа" of the certification of monthly invoices: the cash
// or bank account of the debit side, the sales-VAT account and the basis of the payment
// document, left in the global record TDT.

#include <QDialog>
#include <QString>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// 0 when "Добре" passed its checks and TDT holds the choice; 1 when the dialog was left any
// other way (TDT is then not to be relied on).
short AskInvProAccounts(int paymentKind, int taxable, int articleId, const QString& basisText);

class TfrmInvProDTF : public QDialog {
    Q_OBJECT
  public:
    TfrmInvProDTF(int paymentKind, int taxable, int articleId, const QString& basisText,
                  QWidget* parent = nullptr);

    struct Account {
        int code = 0;
        QString sins, ans, subAns, name;
    };
    const std::vector<Account>& debitAccounts() const { return debit_; }
    const std::vector<Account>& vatAccounts() const { return vat_; }
    bool debitListOpen() const { return debitOpen_; }
    bool vatListOpen() const { return vatOpen_; }

    // "Добре": the checks, TDT filled, and the dialog accepted when they pass.
    void OkClick();

    QLabel* Panel1;
    QComboBox* dblDT;
    QLabel* lbDtAns;
    QComboBox* dblDDS;
    QLabel* lbDdsAns;
    QLineEdit* edtOsn;
    QPushButton* BitBtn1;  // "Добре"
    QPushButton* BitBtn2;  // "Изход"

  private:
    void ShowAnsOfChoice();

    int paymentKind_;
    bool debitOpen_ = false;
    bool vatOpen_ = false;
    std::vector<Account> debit_;
    std::vector<Account> vat_;
};
