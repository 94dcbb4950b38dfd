#pragma once
// The monthly close window of rent contracts over the result of the last run (Mtest): the
// grid with its filter, search and sorting, the grid utilities and print, the contract detail
// buttons, the close reports and the accounting check of all contracts.

#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "rent/close/rentcloseview.h"

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QToolButton;
namespace fb {
class Transaction;
}
namespace grid {
class GridView;
}

// "Филтър на данни ": the item and the two amounts of the filter.
class TfrmMFilterF : public QDialog {
  public:
    explicit TfrmMFilterF(QWidget* parent = nullptr);
    QComboBox* cbItem;
    QDoubleSpinBox* edFrom;
    QDoubleSpinBox* edTo;
};

// The filter chosen in TfrmMFilterF; an empty statement and caption when cancelled.
void AskRentCloseFilter(rentclose::CloseFilter& filter);

class TfrmRentMF : public QDialog {
  public:
    TfrmRentMF(const QString& kinds, const QString& title, const QDate& date, QWidget* parent = nullptr);
    ~TfrmRentMF() override;

    // Reads the grid again with the filter and the order in force (after each run).
    void Reload();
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

  private:
    void Detail(const std::function<void(int contractId, int row)>& show);

    std::unique_ptr<fb::Transaction> trGrid_;
    rentclose::CloseFilter filter_;
    std::vector<rentclose::SortMark> marks_;
    QString orderLine_;
};

// The close window modally, for kinds "1,3,5", the close title and date.
void ShowRentClose(const QString& kinds, const QString& caption, const QDate& date);
// "Счетоводна справка за месечно приключване на": the month of the financial year and its report.
void ShowRentCloseReport();
// "Договори, които няма да бъдат осчетоводени при месечното приключване".
void ShowRentCloseErrors();
