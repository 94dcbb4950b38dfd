#pragma once
// The monthly close window of rent contracts over the result of the last run (Mtest): the
// grid with its filter, search and sorting, the grid utilities and print, the contract detail
// buttons, the close reports and the accounting check of all contracts.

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
class QToolButton;
class TGetRecordCount_Thread;
namespace fb {
class Transaction;
}
namespace grid {
class GridView;
}

// "Филтър на данни " over the items of the rent close.
class TfrmMFilterF : public TCloseFilterDlg {
  public:
    explicit TfrmMFilterF(QWidget* parent = nullptr);
};

// The filter chosen in TfrmMFilterF; an empty statement and caption when cancelled.
void AskRentCloseFilter(rentclose::CloseFilter& filter);

class TfrmRentMF : public QDialog {
  public:
    TfrmRentMF(const QString& kinds, const QString& title, const QDate& date, QWidget* parent = nullptr);
    ~TfrmRentMF() override;

    // Reads the grid again with the filter and the order in force (after each run).
    void Reload();
    // Whether a real close may run for the chosen kinds (none has the month closed already);
    // false disables "Реално приключване".
    void SetRealCloseAllowed(bool allowed);
    bool realCloseAllowed() const { return realCloseAllowed_; }
    // The number of contracts of the kinds, the runs' progress maximum: counted on the window's
    // record-count worker at opening (the circle is red meanwhile); counted now when that count
    // has not come. A worker that does not answer within countTimeoutMs is not asked again and
    // the count is made in the desk's own connection.
    int ContractCount();
    // A count of the window (the statement composed of the program's texts and whole numbers
    // only) on its worker, or in the desk's connection as above.
    int CountRows(const QString& sql);
    int countTimeoutMs = 30000;
    // Whether the last run was a real one (the reports and the print say so).
    bool realRun = false;

    // The two runs; the window holds them, the engine fills them in.
    std::function<void(TfrmRentMF&)> onTestRun;
    std::function<void(TfrmRentMF&)> onRealRun;
    // The dialogs the window asks, replaceable in tests.
    std::function<void(rentclose::CloseFilter&)> askFilter = AskRentCloseFilter;
    std::function<void(int& criterion, QString& text)> askSearch;
    std::function<void(int& contractId)> pickContract;

    void FilterClick();
    void FindClick();
    void ExtendedFindClick();
    void SortByTitle(int column, bool adding);
    void PrintGrid();
    void ResultReport();
    void CheckAllContracts();

    const QString kinds;
    const QString title;
    const QDate closeDate;

    grid::GridView* grid;
    QLabel* lblHeader;
    QLabel* lblPeriod;
    QLabel* lblFilter;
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
    QAction* actExtFind;
    QAction* actFilter;
    QToolButton* btnSums;
    QToolButton* btnFinPlan;
    QToolButton* btnAccData;
    QToolButton* btnTenant;
    QToolButton* btnObject;

    QString letterTemplate;
    QLabel* lblCounting;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void setCounting(bool counting);

    void Detail(const std::function<void(int contractId, int row)>& show);

    std::unique_ptr<fb::Transaction> trGrid_;
    rentclose::CloseFilter filter_;
    std::vector<rentclose::SortMark> marks_;
    QString orderLine_;
    bool realCloseAllowed_ = true;
    TCloseCounter counter_;
    bool counted_ = false;
    int contractCount_ = 0;
};

// The close window modally, for kinds "1,3,5", the close title and date, with its two runs;
// realClose false leaves only the test run.
void ShowRentClose(const QString& kinds, const QString& caption, const QDate& date, bool realClose);
// "Счетоводна справка за месечно приключване на": the month of the financial year and its report.
void ShowRentCloseReport();
// "Договори, които няма да бъдат осчетоводени при месечното приключване".
void ShowRentCloseErrors();
