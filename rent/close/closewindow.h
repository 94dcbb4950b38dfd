#pragma once
// The pieces the two close windows (of rent contracts and of contract obligations) share over
// those of every window of contracts (rent/reports/contractwindow.h): the accounts' mark and the
// grid's columns, the filter dialog, the title band, the month's text, the menus of the runs,
// reports and analysis, the sort marks on the titles, the print of the grid, the messages of the
// real run and the list of kinds of the two choice dialogs.

#include <QDate>
#include <QDialog>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "rent/close/rentcloserealrun.h"
#include "rent/close/rentcloseview.h"
#include "rent/reports/contractwindow.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QMenuBar;
class QPushButton;
class QTreeWidget;
namespace grid {
class GridView;
struct GridColumn;
}  // namespace grid

namespace closewin {

// The accounts' mark: a red dot for an invalid account, a smaller green one otherwise.
QIcon AccountMark(bool valid);
// The grid's columns from the mark to BULSTAT; `numberTitle` the title of N_DOG.
std::vector<grid::GridColumn> CloseColumns(const QString& numberTitle);

// "м.Май 2026 г. на дата 31.05.2026": the month of the close and its date.
QString CloseMonthText(const QDate& date);
// The close's title in bold on the grey band.
QLabel* MakeTitleBand(const QString& title, QWidget* parent);

// The menus before "Помощни": the runs, the reports with the letters, the analysis.
struct TCloseMenus {
    QAction* testRun = nullptr;
    QAction* realRun = nullptr;
    QAction* exit = nullptr;
    QAction* result = nullptr;
    QAction* closeReport = nullptr;
    contractwin::TLetterCommands letters;
    QAction* check = nullptr;
};
TCloseMenus AddCloseMenus(QMenuBar* menuBar);
// The menus' commands under the names both close windows give them.
template <class Window>
void TakeCloseMenus(Window& w, const TCloseMenus& m) {
    w.actTestRun = m.testRun;
    w.actRealRun = m.realRun;
    w.actExit = m.exit;
    w.actResult = m.result;
    w.actCloseReport = m.closeReport;
    w.actLetterTemplate = m.letters.letterTemplate;
    w.actLetters = m.letters.letters;
    w.actEnvelopes = m.letters.labels;
    w.actReceipts = m.letters.receipts;
    w.actCheck = m.check;
}

// After a click on a title: the sort marker of the last marked title, with room beside each title.
void ShowSortMarks(grid::GridView* grid, const std::vector<rentclose::SortMark>& marks);
// The grid's print: a real or a test close, the title and the filter's caption.
void PrintCloseGrid(grid::GridView* grid, bool realRun, const QString& title, const QString& filterCaption);

// ---------------------------------------------------------------- the real run

// The real run of a close window: a refusal shown as a warning, a failure of the posting or of
// the database as an error, each once the run's progress is closed. The run's outcome, not
// completed when a message was shown.
TRentRealCloseOutcome RunRealClose(const std::function<TRentRealCloseOutcome()>& run,
                                   const std::function<void()>& closeProgress);
// The note of a completed real run and, after a broken-off one, how many it had posted already
// (`postedBeforeText` with %1 for the number).
void ShowRealCloseDone(int alreadyPosted, const QString& postedBeforeText);

// ---------------------------------------------------------------- the choice of kinds

// The choice's list of kinds: "N:" and the kind's name under `nameTitle`, the name stretched.
void SetUpChoiceKinds(QTreeWidget* kinds, const QString& nameTitle);
// A kind unchecked, with its code ("?" and 0 without one).
void AddChoiceKind(QTreeWidget* kinds, std::optional<int> code, const QString& name);
// The codes of the ticked kinds, in the list's order.
QList<int> TickedCodes(const QTreeWidget* kinds);
// The box "Маркирай всички" at the left, "Информация" at the right.
QHBoxLayout* MakeMarkRow(QCheckBox* markAll, QPushButton* info);
// The kinds whose month is closed already, in "Внимание!" (only a test run is left for them).
void ShowClosedKinds(QStringList lines);

}  // namespace closewin

// "Филтър на данни ": the item and the two amounts of the filter; the amounts only for the item
// of persons with obligations.
class TCloseFilterDlg : public QDialog {
  public:
    TCloseFilterDlg(const QStringList& items, QWidget* parent);
    QComboBox* cbItem;
    QDoubleSpinBox* edFrom;
    QDoubleSpinBox* edTo;
};
