#pragma once
// The monthly close window of contract obligations over the result of the last run (MTaxtest):
// the two runs, the grid with its filter, search, sorting and sums, the report "TaxM.Rtf", the
// grid utilities and print, the contract's plan and the tenant's data, the accounting report
// of closes and the accounting check of the obligations.

#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "rent/close/closecount.h"
#include "rent/close/closewindow.h"
#include "rent/close/rentcloseview.h"

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
namespace fb {
class Transaction;
}
namespace grid {
class GridView;
}

// "Филтър на данни " over the items of the obligations' close.
class TfrmMTaxFilterF : public TCloseFilterDlg {
  public:
    explicit TfrmMTaxFilterF(QWidget* parent = nullptr);
};
// The filter chosen; an empty statement and caption when cancelled.
void AskTaxCloseFilter(rentclose::CloseFilter& filter);

// "Търси договор в регистъра": the criterion and the text.
class TFrmFinMTaxF : public QDialog {
  public:
    explicit TFrmFinMTaxF(QWidget* parent = nullptr);
    QListWidget* lbCriteria;
    QLineEdit* edText;
    QPushButton* btnFind;
    QPushButton* btnExit;
    int criterion = 0;
    QString text;
};
// Criterion 0 the person's name, 1 EGN or tax number, 2 BULSTAT; cancelled: 0 and no text.
void AskTaxCloseSearch(int& criterion, QString& text);

class TfrmTaxMF : public QDialog {
  public:
    TfrmTaxMF(const QString& kinds, const QString& title, const QDate& date, QWidget* parent = nullptr);
    ~TfrmTaxMF() override;

    // Reads the grid again with the filter and the order in force (after each run).
    void Reload();
    void SetRealCloseAllowed(bool allowed);
    bool realCloseAllowed() const { return realCloseAllowed_; }
    // The number of obligations of the kinds, the runs' progress maximum: counted on the
    // window's record-count worker (the circle red meanwhile) once, at the first need.
    int ObligationCount();
    int CountRows(const QString& sql);
    int countTimeoutMs = 30000;
    // Whether the last run was a real one (the report and the print say so).
    bool realRun = false;

    void TestRunClick();
    void RealRunClick();
    void FilterClick();
    void FindClick();
    void SortByTitle(int column, bool adding);
    void PrintGrid();
    void ResultReport();
    void CheckAllObligations();

    // The dialogs the window asks, replaceable in tests.
    std::function<void(rentclose::CloseFilter&)> askFilter = AskTaxCloseFilter;
    std::function<void(int& criterion, QString& text)> askSearch = AskTaxCloseSearch;

    const QString kinds;
    const QString title;
    const QDate closeDate;

    grid::GridView* grid;
    QLabel* lblHeader;
    QLabel* lblPeriod;
    QLabel* lblFilter;
    QLabel* lblCounting;
    QAction* actExit;
    QAction* actTestRun;
    QAction* actRealRun;
    QAction* actResult;
    QAction* actCloseReport;
    QAction* actLetterTemplate;
    QAction* actLetters;
    QAction* actEnvelopes;
    QAction* actReceipts;
    QAction* actCheck;
    QAction* actFind;
    QAction* actFilter;
    QAction* actPrint;
    QToolButton* btnSums;
    QToolButton* btnFinPlan;
    QToolButton* btnTenant;

    QString letterTemplate;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void setCounting(bool counting);
    void Detail(const std::function<void(int row)>& show);

    std::unique_ptr<fb::Transaction> trGrid_;
    rentclose::CloseFilter filter_;
    std::vector<rentclose::SortMark> marks_;
    QString orderLine_;
    bool realCloseAllowed_ = true;
    bool gridOpen_ = false;
    TCloseCounter counter_;
    bool counted_ = false;
    int obligationCount_ = 0;
};

// The close window modally for the kinds ("1, 3"), the title and the close date; the real run
// is offered when the last choice allowed it.
void ShowTaxClose(const QString& kinds, const QString& title, const QDate& date);
