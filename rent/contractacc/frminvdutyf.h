#pragma once
// "Фактуриране на задължение": invoices a duty accrued on a contract (its rent or its interest)
// and posts it at once, then opens the print dialog. The rules are in dutyinvoice.h.

#include <QDialog>

#include "ledger/postingtoken.h"
#include "rent/contractacc/dutyinvoice.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

void ShowInvDuty(int contractId);

class TfrmInvDutyF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmInvDutyF(int contractId, QWidget* parent = nullptr);

    // The contract panel read afresh, then the fields reset for the next invoice.
    void ShowData();
    void Recalculate();
    void PostClick();  // "Осчетоводи"
    void ApplyOsnClick();
    void BankClick();

    QTableWidget* tblContract;
    QComboBox* cbKindOfduty;
    QLineEdit *EdtInvNum, *edtInvDAte, *edtOsn, *edtNotes, *edtApplyOsn;
    QDoubleSpinBox *vQ, *vPrice;
    QLineEdit *vAmaunt_items, *nAmount_Items, *nAmount_dds_base, *nAmount_DDS_rate, *nAmount_DDS,
        *nAmount_Total;
    QCheckBox *cbHasDds, *cbCashe, *cbNoCashe;
    QLineEdit *edtBank, *edtBIC, *edtIBAN, *edtPayCode;
    QPushButton *btnApplyOsn, *btnBank, *btnPost, *btnExit;

  private:
    int contractId_;
    int paymentKind_ = 0;
    int month_ = 0;
    bool recalculating_ = false;
    // The identity of the invoice on the screen: a second press never posts it twice.
    ledger::PostingToken token_;
};
