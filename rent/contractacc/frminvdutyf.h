#pragma once
// "Фактуриране на задължение": invoices a duty accrued on a contract (its rent or its interest)
// and posts it at once, then opens the print dialog. The rules are in dutyinvoice.h.

#include <QDialog>

#include "rent/contractacc/dutyinvoice.h"
#include "rent/contractacc/dutyinvoiceform.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

void ShowInvDuty(int contractId);

// The totals, notes, bank and buttons are the shared parts of dutyinvoiceform.h.
class TfrmInvDutyF : public QDialog, public contractacc::TDutyInvoiceForm {
    Q_OBJECT
  public:
    explicit TfrmInvDutyF(int contractId, QWidget* parent = nullptr);

    // The contract panel read afresh, then the fields reset for the next invoice.
    void ShowData();
    void Recalculate();
    void PostClick();  // "Осчетоводи"

    QTableWidget* tblContract;
    QComboBox* cbKindOfduty;
    QLineEdit* edtOsn;
    QDoubleSpinBox *vQ, *vPrice;
    QLineEdit* vAmaunt_items;
    QCheckBox* cbHasDds;

  protected:
    // A document whose press lost its answer is found out, or asked about, before the window closes.
    void done(int result) override;

  private:
    int contractId_;
    bool recalculating_ = false;
};
