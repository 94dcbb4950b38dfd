#pragma once
// The financial analysis of rent contracts: the dialog of its conditions and the window that lists
// each contract with the rent accrued over its term, the rent paid and the remainder.

#include <QDialog>
#include <functional>
#include <memory>

#include "rent/reports/contractwindow.h"
#include "rent/reports/finreport.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeWidget;
namespace fb {
class Transaction;
}
namespace grid {
class GridView;
}

// "Условия за генериране на справка ".
class TfrmRentAnalizeDlgF : public QDialog {
  public:
    explicit TfrmRentAnalizeDlgF(QWidget* parent = nullptr);

    // "Добре": the conditions, or the warning and the dialog stays.
    void OkClick();
    finrep::TRentReportConditions conditions;

    QComboBox* cbStatus;
    QTreeWidget* lvKinds;
    QCheckBox* chkAll;
};

// The conditions chosen; an empty statement when cancelled.
finrep::TRentReportConditions AskRentAnalysisConditions();

// "Справка за финансов анализ  на договори".
class TfrmRentAnalizeExF : public QDialog {
  public:
    explicit TfrmRentAnalizeExF(const finrep::TRentReportConditions& conditions, QWidget* parent = nullptr);
    ~TfrmRentAnalizeExF() override;

    // Selects and computes the contracts (once the window is shown, or at once from a test).
    void Build();
    bool built() const { return built_; }
    // The count of the conditions' contracts on the window's worker, or in the desk's connection
    // when the worker fails or does not answer within countTimeoutMs.
    qint64 CountContracts();
    int countTimeoutMs = 30000;

    void PrintReport();
    void PrintGrid();
    void FindClick();
    void ExtendedFindClick();
    rentmail::TRows Rows() const;

    // The dialogs the window asks, replaceable in tests.
    std::function<void(int& criterion, QString& text)> askSearch;
    std::function<void(int& contractId)> pickContract;

    const finrep::TRentReportConditions conditions;
    grid::GridView* grid;
    QLineEdit* edFilter;
    QLabel* lblCounting;
    QAction* actExit;
    QAction* actPrint;
    QAction* actReport;
    QAction* actPrintGrid;
    QAction* actFind;
    QAction* actExtFind;
    QToolButton* btnSums;
    QToolButton* btnAccData;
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

void ShowRentAnalysis(const finrep::TRentReportConditions& conditions);
