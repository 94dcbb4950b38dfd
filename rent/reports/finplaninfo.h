#pragma once
// "Данни за финансов план по договор": one rent contract's plan for the financial year, read only,
// with the contract's number, dates, rent, status and tenant.

#include <QDialog>
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

#include "platform/fb/transaction.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace rentmail {

// The status of the contract and its picture: 0 ended, 1 not valid, 2 valid; -1 none.
struct TPlanStatus {
    int picture = -1;
    QString text;
};
// From the contract's IsValid, IsEnd and DAte_zak; an ended contract is told ended whatever its
// validity.
TPlanStatus PlanStatus(const QVariant& isValid, const QVariant& isEnd, const QVariant& dateEnd);

// A month's due as the list shows it: "##0.00 лв.", "0" when empty.
QString PlanAmount(const QVariant& value);
// The twelve months and "ОБЩО" of the plan row's M01..M12 and Y_DUTY.
std::vector<std::pair<QString, QString>> PlanLines(const QVariantList& months, const QVariant& total);
// "Финансов план за %s год." with the financial year.
QString PlanTitle(int workYear);

struct TFinPlanInfo {
    bool hasContract = false;
    QString nDog, dateOk, dateDo;
    double rent = 0;
    TPlanStatus status;
    QString tenant;
    std::vector<std::pair<QString, QString>> lines;  // empty without a plan row
};
// The contract's row and plan row in the transaction.
TFinPlanInfo ReadFinPlanInfo(fb::Transaction& tr, int contractId);

class TfrmRentFinPlanInfoF : public QDialog {
  public:
    explicit TfrmRentFinPlanInfoF(int contractId, QWidget* parent = nullptr);
    ~TfrmRentFinPlanInfoF() override;

    // Reads the contract and its plan again and shows them.
    void Reload();
    // "Печат": the plan as text in the viewer, from which it is printed.
    void PrintClick();

    const int contractId;
    QGroupBox* gbContract;
    QLineEdit* edNDog;
    QLineEdit* edDateOk;
    QLineEdit* edDateDo;
    QLineEdit* edRent;
    QLabel* imgStatus;
    QLabel* lblStatus;
    QLineEdit* edTenant;
    QGroupBox* gbPlan;
    QTreeWidget* lvPlan;
    QPushButton* btnExit;
    QPushButton* btnPrint;

  private:
    fb::Transaction tr_;
};

// Shows the window for the contract.
void ShowRentFinPlanInfo(int contractId);

}  // namespace rentmail
