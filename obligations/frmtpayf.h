#pragma once
// The movements of a contract obligation: the period dialog "Хронологичен период" and the window
// "Плащания " with the operations on the obligation's partidas and the document of each. Thin
// over taxpayments.h; the window shares the frame of a contract's views (rent/views/frmrpayf.h).

#include <QDate>
#include <QDialog>

#include "rent/views/frmrpayf.h"

class QDateEdit;
class QRadioButton;

class TfrmGetDatesF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmGetDatesF(QWidget* parent = nullptr);

    QDateEdit* dFrom;  // "Начална дата"
    QDateEdit* dTo;    // "Крайна дата"
    QRadioButton* rbDue;
    QRadioButton* rbPaid;
    QPushButton* BitBtn1;  // "Добре"
    QPushButton* BitBtn2;  // "Изход"
};

// True on "Добре" with the period (dates only) and the condition (0 dues, 1 payments).
bool PickDueOrPaidPeriod(QDate& from, QDate& to, int& condition);

class TfrmTpayF : public TContractViewF {
    Q_OBJECT
  public:
    TfrmTpayF(int obligationId, int condition, const QDate& from, const QDate& to, QWidget* parent = nullptr);
    bool FormShow() override;
    void dsQryODataChange();

    grid::GridView* gridDoc;

  private:
    int obligationId_, condition_;
    QDate from_, to_;
};

// Shows the window modally; the caller's wait animation is hidden once it has loaded.
void ShowTaxPayments(int obligationId, int condition, const QDate& from, const QDate& to);
