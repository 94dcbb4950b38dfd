#pragma once
// The window pieces every window over a list of rent contracts shares (the closes of rent and of
// contract obligations, the financial-state report, the financial analysis): the counting circle,
// the grid with its "Помощни" menu and print, the letters' commands over the window's rows, the
// row of detail buttons, the search in the rows and the result of the accounting check; for the
// two reports over the report's conditions, their grid and toolbar, the count on a worker and the
// gauge of the computation. Each window says only what differs: its texts, its rows' feed, its
// receipts.

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

#include "rent/reports/contractrows.h"
#include "rent/reports/finreport.h"
#include "rent/reports/rentletters.h"

class QAction;
class QCheckBox;
class QDialog;
class QHBoxLayout;
class QLabel;
class QMenu;
class QMenuBar;
class QObject;
class QStatusBar;
class TGetRecordCount_Thread;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;
class QWidget;
namespace grid {
class GridView;
struct GridColumn;
struct PrintOptions;
}  // namespace grid

namespace contractwin {

// A round mark of the colour with a grey rim, `size` pixels square.
QPixmap RimmedDot(const QColor& colour, int size);
// The toolbar's circle: red while the window's record-count worker counts, green otherwise.
QPixmap CountingCircle(bool counting);
// A toolbar of texts only.
QToolBar* MakeTextToolBar(QWidget* parent);
// The circle's label at the end of the toolbar, green.
QLabel* AddCountingCircle(QToolBar* bar, QWidget* parent);

// The first column of the list: the accounts' mark ISACCVALID, drawn by the window's icons.
grid::GridColumn AccountMarkColumn(const std::function<QIcon(bool valid)>& mark);
// The grid of a list of contracts over its key: several rows chosen, copy, select all, the
// popup's commands.
void SetupContractGrid(grid::GridView* grid, const QString& keyField);
// "Помощни": the grid's copy, select all and save as; gives "Печат на таблицата".
QAction* AddHelpMenu(QMenuBar* menuBar, grid::GridView* grid);
// The grid printed with the options; the warning and nothing printed without rows.
void PrintGridRows(grid::GridView* grid, const grid::PrintOptions& options);

// The band over the grid: grey, with a margin.
void SetBandLook(QLabel* band);
// The window's one column: the menu bar, the toolbar, the band, the grid and the status bar.
QVBoxLayout* LayOutListWindow(QDialog* window, QMenuBar* menuBar, QToolBar* bar, QWidget* band,
                              grid::GridView* grid, QStatusBar* status);

// The buttons of the status bar, each with its text as its tool tip.
class TDetailButtons {
  public:
    explicit TDetailButtons(QWidget* parent);
    QToolButton* add(const QString& text);
    // "Σ": shows and hides the grid's footer of sums.
    QToolButton* addSums(grid::GridView* grid, const QString& toolTip);
    QWidget* const widget;

  private:
    QHBoxLayout* const layout_;
};

// The letters' commands: the template's choice and the letters in one menu, the labels and the
// return receipts in another (or the same).
struct TLetterCommands {
    QAction* letterTemplate = nullptr;
    QAction* letters = nullptr;
    QAction* labels = nullptr;
    QAction* receipts = nullptr;
};
TLetterCommands AddLetterCommands(QMenu* lettersMenu, QMenu* othersMenu);
// The commands over the grid's rows as the window's feed takes them; the chosen template goes
// into `letterTemplate`, which the window keeps; the receipts are the window's own.
void ConnectLetterCommands(QWidget* window, const TLetterCommands& commands, grid::GridView* grid,
                           QString& letterTemplate,
                           const std::function<rentmail::TMailFeed(rentmail::TRows)>& feed,
                           const std::function<void()>& receipts);

// The contract of the current row (DOGRENT_ID) with its row; nothing without a row or contract.
void ShowDetail(grid::GridView* grid, const std::function<void(int contractId, int row)>& show);
// "Счетоводни данни за договор".
void ShowContractAccounts(int contractId);
// "Данни за наемателя" of the person.
void ShowTenantData(int personId, bool maximized);
// "Данни за нает обект" of the object.
void ShowObjectData(int objectId, bool maximized);

// The search in the rows: the first match, then the find-next prompt until it is closed. An
// empty search does nothing.
void FindInRows(QWidget* parent, grid::GridView* grid, const rentmail::Search& search);
// The criterion and text asked, then the search of a contract list (rentmail::MakeSearch).
void AskAndFindInRows(QWidget* parent, grid::GridView* grid,
                      const std::function<void(int& criterion, QString& text)>& ask);
// The row of the contract picked in the register; the warning when the rows do not hold it.
void FindPickedContract(grid::GridView* grid, const std::function<void(int& contractId)>& pick);

// The accounting check's messages in a viewer, or the note that there are none.
void ShowAccountsCheck(QStringList messages, bool maximized);

// ---------------------------------------------------------------- the lists of kinds

// The box "Маркирай всички" over a list of kinds: ticks or clears every kind and then offers the
// opposite ("Отмаркирай всички").
void ConnectMarkAll(QCheckBox* markAll, QTreeWidget* kinds);
// The kinds of rent relation of a report's conditions, "N:" and "Вид наемно отношение" ("lvKinds").
QTreeWidget* MakeReportKinds(QWidget* parent);
// Every kind into the list, unchecked, read in a transaction of its own.
void LoadReportKinds(QTreeWidget* kinds);
// The ticked kinds, in the list's order.
std::vector<finrep::TKindLine> TickedKindLines(const QTreeWidget* kinds);

// ---------------------------------------------------------------- the reports over conditions

// The grid of a report over the report's conditions ("DBGridEh1"): the rows in two colours as the
// installation has them, the footer yellow, the titles sorting.
grid::GridView* MakeReportGrid(QWidget* parent, const std::vector<grid::GridColumn>& columns);
// "Печат", "Търси" and "Търси..." on the report's toolbar.
struct TReportBarActions {
    QAction* print = nullptr;
    QAction* find = nullptr;
    QAction* extFind = nullptr;
};
TReportBarActions AddReportBarActions(QToolBar* bar);
// The grid's print under the report's title, the conditions' description and today.
grid::PrintOptions ReportPrintOptions(const QString& title, const QString& description);

// The count of the conditions' contracts on a record-count worker made with the window; a worker
// that cannot be made, fails or does not answer within the time-out is not asked again (a late
// answer would be taken for the next count's), and the desk's own connection counts.
class TConditionsCounter {
  public:
    // The worker's errors are shown over `window`.
    explicit TConditionsCounter(QObject* window);
    ~TConditionsCounter();
    TConditionsCounter(const TConditionsCounter&) = delete;
    TConditionsCounter& operator=(const TConditionsCounter&) = delete;
    // `counting` paints the window's circle while the worker counts.
    qint64 count(const finrep::TRentReportConditions& conditions, int timeoutMs,
                 const std::function<void(bool counting)>& counting);

  private:
    std::unique_ptr<TGetRecordCount_Thread> worker_;
    bool answers_ = true;
};

// The desk's gauge over the `count` contracts a window computes its rows from: moved and
// painted every 1/200 of them, hidden when the rows are done or stopped by an error.
class TFillGauge {
  public:
    explicit TFillGauge(qint64 count);
    ~TFillGauge();
    TFillGauge(const TFillGauge&) = delete;
    TFillGauge& operator=(const TFillGauge&) = delete;
    void step();

  private:
    int every_;
    int done_ = 0;
};

// The computed rows into the grid, the footer of "От дата" counting them, the first row current.
void ShowComputedRows(grid::GridView* grid, const QStringList& fields, std::vector<QVariantList> rows);

}  // namespace contractwin
