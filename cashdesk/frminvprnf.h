#pragma once
// The print dialog "Печат" that the payment modules open after a posting: the invoice and the
// cash receipt order of the posted document in the chosen print mode, and the fiscal receipt;
// and the duplicate print of a cash receipt order "Печат на ПКО".

#include <QDialog>
#include <memory>

class FiscalDevice;
class QButtonGroup;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QLabel;
class QStatusBar;

// The dialog for an invoice with its cash receipt order.
void ShowInvoicePrint(int orderId, int taxable, int paymentKind, const QString& caption);
// kindDoc: 0 invoice with cash receipt order, 1 cash receipt order alone.
void ShowInvoicePrintKind(int orderId, int taxable, int paymentKind, const QString& caption, int kindDoc);
// noCashOrder 1 leaves "ПКО" disabled.
void ShowInvoicePrintEx(int orderId, int taxable, int paymentKind, const QString& caption, int kindDoc,
                        int noCashOrder);
// The duplicate print of a cash receipt order found by its number and date.
void ShowPkoDuplicate();

class TfrmInvPrnF : public QDialog {
    Q_OBJECT
  public:
    TfrmInvPrnF(int orderId, int taxable, int paymentKind, const QString& caption, int kindDoc,
                int noCashOrder, QWidget* parent = nullptr);
    ~TfrmInvPrnF() override;

    // "Фактура" and "ПКО" in the chosen print mode.
    void InvoiceClick();
    void PkoClick();
    // "Касов Бон" and "Дубликат".
    void ReceiptClick();
    void ShowFiscalStatus();
    void DuplicateClick();

    QButtonGroup* rgPrintMode;  // "Избор на печат"
    QPushButton* btnInvoice;
    QPushButton* btnPko;
    QPushButton* btnReceipt;
    QPushButton* btnDuplicate;
    QPushButton* btnExit;
    QStatusBar* StatusBar;
    QLabel* lbLinkError;

  private:
    int orderId_, taxable_, paymentKind_, kindDoc_;
    QString caption_;
    std::unique_ptr<FiscalDevice> fiscal_;
};

class TfrmDublirPrnF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmDublirPrnF(QWidget* parent = nullptr);

    // "Печат": the cash order of the number and date, with one or two receipts.
    void PrintClick();

    QLineEdit* edNumber;  // "Номер на ПКО"
    QDateEdit* edDate;    // "Дата на ПКО"
    QButtonGroup* rgChoice;
    QPushButton* btnPrint;
    QPushButton* btnExit;
};
