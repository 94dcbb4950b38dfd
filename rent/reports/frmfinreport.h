#pragma once
// The financial-state report of rent contracts: the dialog of its conditions and the window with
// the contracts kept, their amounts, and the prints, letters and checks made from them.

#include <QDialog>
#include <functional>
#include <memory>

#include "rent/reports/contractwindow.h"
#include "rent/reports/finreport.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class QToolButton;
class QTreeWidget;
namespace fb {
class Transaction;
}
namespace grid {
class GridView;
}

// "Условия за генериране на справка ".
class TfrmRentReportDlgF : public QDialog {
  public:
    explicit TfrmRentReportDlgF(QWidget* parent = nullptr);

    // "Добре": the conditions, or the warning and the dialog stays.
    void OkClick();
    finrep::TReportChoice Choice() const;
    finrep::TRentReportConditions conditions;

    QComboBox* cbStatus;
    QTreeWidget* lvKinds;
    QCheckBox* chkAll;
    QCheckBox* chkReceipts;
    QSpinBox* edReceipts;
    QComboBox* cbDebt;
    QDoubleSpinBox* edFrom;
    QDoubleSpinBox* edTo;
    QCheckBox* chkTimes;
    QSpinBox* edTimes;

  private:
    void DebtChanged(int item);
};

// The conditions chosen; empty statements when cancelled.
finrep::TRentReportConditions AskRentReportConditions();

// "Справка за финансово състояние на договори".
class TfrmRentReportExF : public QDialog {
  public:
    explicit TfrmRentReportExF(const finrep::TRentReportConditions& conditions, QWidget* parent = nullptr);
    ~TfrmRentReportExF() override;

    // Selects, computes and shows the contracts (once the window is shown, or at once from a test).
    void Build();
    bool built() const { return built_; }
    // The count of the conditions' contracts on the window's worker, or in the desk's connection
    // when the worker fails or does not answer within countTimeoutMs.
    qint64 CountContracts();
    int countTimeoutMs = 30000;

    void PrintReport(const finrep::TStateReport& report);
    void AddressList();
    void Receipts();
    void CheckAccounts();
    void PrintGrid();
    void FindClick();
    void ExtendedFindClick();
    void Envelope();
    rentmail::TRows Rows() const;
    QString filterText() const;

    // The dialogs the window asks, replaceable in tests.
    std::function<void(int& criterion, QString& text)> askSearch;
    std::function<void(int& contractId)> pickContract;
    std::function<bool(QString& text)> askOutgoing;

    const finrep::TRentReportConditions conditions;
    QString letterTemplate;
    grid::GridView* grid;
    QLabel* lblFilter;
    QLabel* lblCounting;
    QAction* actExit;
    QAction* actPrint;
    QAction* actReport;
    QAction* actReportObj;
    QAction* actLetterTemplate;
    QAction* actLetters;
    QAction* actLabels;
    QAction* actReceipts;
    QAction* actAddresses;
    QAction* actCheck;
    QAction* actPrintGrid;
    QAction* actFind;
    QAction* actExtFind;
    QToolButton* btnSums;
    QToolButton* btnFinPlan;
    QToolButton* btnAccData;
    QToolButton* btnEnvelope;
    QToolButton* btnTenant;
    QToolButton* btnObject;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void setCounting(bool counting);
    void Detail(const std::function<void(int contractId, int row)>& show);

    std::unique_ptr<fb::Transaction> tr_;
    contractwin::TConditionsCounter counter_;
    bool built_ = false;
};

void ShowRentReport(const finrep::TRentReportConditions& conditions);
