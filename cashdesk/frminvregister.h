#pragma once
// The invoice register: its period dialog, the register window with the lines of the current
// document, the choice of a person search and the printout of one document of the register (its
// find-next loop uses the shared prompt of foundation/widgets/locatenext.h).

#include <QDialog>
#include <memory>
#include <optional>

#include "cashdesk/invoiceregister.h"
#include "cashdesk/qprint.h"
#include "foundation/widgets/locatenext.h"
#include "platform/fb/transaction.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TPeriodFields;
class FiscalDevice;
namespace grid {
class GridView;
}

class TfrmInvPeriodF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmInvPeriodF(QWidget* parent = nullptr);
    ~TfrmInvPeriodF() override;
    void SetByKind(bool on);
    void SetByPayment(bool on);
    invreg::PeriodFilter Filter() const;
    // "Добре": the register of the period, or the refusal's warning.
    void OkClick();

    std::unique_ptr<TPeriodFields> period;
    QCheckBox* chkKind;
    QComboBox* cbKind;
    QCheckBox* chkPayment;
    QComboBox* cbPayment;
    QPushButton* btnOk;
    QPushButton* btnExit;

  private:
    fb::Transaction tr_;
};

class TfrmInvoicesF : public QDialog {
    Q_OBJECT
  public:
    TfrmInvoicesF(const ledger::ReportQuery& query, QWidget* parent = nullptr);
    ~TfrmInvoicesF() override;

    void Reload();
    void SetShowLines(bool on);
    void FindNumberClick();
    void FindPersonClick();
    void RtfListClick();
    void RemoveClick();
    void PrintInvoiceClick();
    void FiscalReceiptClick();

    grid::GridView* grid;
    grid::GridView* gridLines;
    QLabel* lblCaption;
    QLabel* lblState;
    QLabel* lblOsn;
    QLabel* lblPayer;
    QLabel* lblDnom;
    QLabel* lblBulstat;
    QAction* actFind;
    QAction* actFindPerson;
    QAction* actRtf;
    QAction* actLines;
    QAction* actRemove;
    QAction* actPrintInvoice;
    QAction* actFiscal;

  protected:
    void done(int result) override;

  private:
    void showCurrent();

    ledger::ReportQuery query_;
    fb::Transaction tr_;
    std::unique_ptr<FiscalDevice> fiscal_;
};

// "Търсене на лице": the criterion and the text.
class TfrmFindCustF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmFindCustF(QWidget* parent = nullptr);
    QComboBox* cbKind;
    QLineEdit* edText;
    QPushButton* btnOk;
    QPushButton* btnExit;
};

// The criterion (-1 on cancel, with an empty text) and the text as typed.
int AskPersonSearch(QString& text);

// The printout of one register row: the document of the invoice under the name of its kind,
// "АНУЛИРАНА " before it when the row is annulled.
class TQinvoiceInvF {
  public:
    int invoiceId = 0;
    QString kindName;

    PrintSheet sheet() const;
    QString caption() const;
    void Preview() const;
};

void ShowInvoiceRegister();
void OpenInvoiceRegister(const ledger::ReportQuery& query);
