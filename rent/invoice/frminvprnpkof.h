#pragma once
// "Печат" after a certification of monthly invoices: the cash receipt order of the payment
// document in the chosen print mode. An invoice-kind document without a cash-order number gets
// one at its first print (once, also when two desks print it); the person fields typed here
// go to the printout.

#include <QDialog>
#include <QString>

class QButtonGroup;
class QLineEdit;
class QPushButton;

void ShowInvPrnPko(int orderId, int taxable, int paymentKind, const QString& text, int printOnly);

class TfrmInvPrnPkoF : public QDialog {
    Q_OBJECT
  public:
    TfrmInvPrnPkoF(int orderId, int taxable, int paymentKind, const QString& text, int printOnly,
                   QWidget* parent = nullptr);

    // "ПКО печат": the number when missing, the person fields, the print.
    void PKOBtnClick();
    // The item of the print choice for the shared print mode, and back.
    static int ChoiceOfMode(int mode);
    static int ModeOfChoice(int choice);

    QLineEdit* edtMol;
    QLineEdit* edtPolDAte;
    QLineEdit* edtPol;
    QLineEdit* edtPolSO;
    QLineEdit* edtLK;
    QLineEdit* edtUdoNum;
    QButtonGroup* RG;
    QPushButton* PKOBtn;
    QPushButton* BitBtn3;

  private:
    int orderId_, paymentKind_, printOnly_;
};
