#pragma once
// "Фактуриране на задължение": an obligation invoiced ahead of its payment from rows the user
// types, posted at once, then the print dialog. The rules are in taxinvoice.h; the window is made
// of the desk document pieces (cashdesk/deskdocument.h).

#include <QDialog>
#include <memory>

#include "cashdesk/deskdocument.h"
#include "cashdesk/feeinvoice.h"
#include "rent/contractacc/dutyinvoiceform.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

void ShowInvDutyTax(int obligationId);
// The row dialog with the obligation's VAT flag; false when a row was confirmed (Ttemp holds it),
// true on "Изход".
bool AskInvDutyRow(int vatAllowed);

class TfrmAddRowInvDutyF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAddRowInvDutyF(int vatAllowed, QWidget* parent = nullptr);
    void OkClick();  // "Добре"

    QLineEdit* edtName;  // "Основание за задължението"
    QLabel* lbPos;       // "Ред %s Символ %s"
    QDoubleSpinBox* edtAmount;
    QCheckBox* cbDds;
    QPushButton *btnOk, *btnExit;
};

// The totals, notes, bank and buttons are those of a contract's duty invoice (dutyinvoiceform.h).
class TfrmInvDutyTaxF : public QDialog, public contractacc::TDutyInvoiceForm {
    Q_OBJECT
  public:
    explicit TfrmInvDutyTaxF(int obligationId, QWidget* parent = nullptr);

    // The obligation's facts read afresh, then the fields reset for the next invoice.
    void ShowData();
    void AddRowClick();
    void RemoveRowClick();
    void PostClick();  // "Осчетоводи"
    const TFeeRows& rows() const { return rows_; }

    QTableWidget* tblFacts;
    QComboBox* cbKindOfduty;
    QPushButton* btnAddRow;

  protected:
    // A document whose press lost its answer is found out, or asked about, before the window closes.
    void done(int result) override;

  private:
    void ShowRows();
    std::unique_ptr<desk::TRowsGrid> rowsGrid_;
    TFeeRows rows_;
    int obligationId_;
    int custId_ = 0, isDds_ = 0;
};
