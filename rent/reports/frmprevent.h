#pragma once
// "Превантивен контрол": the contracts of a selection of the common reports in a grid, with the
// report, the notification letters and, in the window of expiring contracts, the labels and the
// return receipts.

#include <QDialog>
#include <memory>
#include <vector>

#include "rent/contract/relations/dogrentreglist.h"
#include "rent/reports/prevent.h"

class QAction;
class QLineEdit;
class QToolButton;
namespace fb {
class Transaction;
}
namespace grid {
class GridView;
}

class TfrmPreventBase : public QDialog {
  public:
    TfrmPreventBase(prevent::Window window, const prevent::TSelection& selection, QWidget* parent);
    ~TfrmPreventBase() override;

    // Reads the contracts again in the current order.
    void Reload();
    // A click on a title: Ctrl adds the column (up, then down, then off); a plain click sorts by
    // that column alone, a second click turns it round.
    void SortByTitle(int column, bool adding);
    QString orderLine() const { return orderLine_; }
    void PrintReport();
    void Letters();
    void Labels();
    void Receipts();
    void PrintGrid();
    rentmail::TRows Rows() const;

    const prevent::Window window;
    const prevent::TSelection selection;
    QString letterTemplate;
    grid::GridView* grid;
    QLineEdit* edCaption;  // the caption above the grid, which the user may add to
    QAction* actExit;
    QAction* actPrint;
    QToolButton* btnLetters;
    QAction* actLetters;
    QAction* actLetterTemplate;
    QAction* actLabels = nullptr;
    QAction* actReceipts = nullptr;
    QAction* actSymbols;
    QToolButton* btnFooter;

  private:
    void UpdatePrintOptions();

    std::unique_ptr<fb::Transaction> tr_;
    QString orderLine_;
    std::vector<dogreg::SortMark> marks_;
};

// "Превантивен контрол по договори за наем": with labels and return receipts.
class TfrmPreventdaysF : public TfrmPreventBase {
  public:
    explicit TfrmPreventdaysF(const prevent::TSelection& selection, QWidget* parent = nullptr)
        : TfrmPreventBase(prevent::Window::Days, selection, parent) {}
};

// "Детайлна финансова справка за договори с изтекли срокове": the report and letters only.
class TfrmPreventF : public TfrmPreventBase {
  public:
    explicit TfrmPreventF(const prevent::TSelection& selection, QWidget* parent = nullptr)
        : TfrmPreventBase(prevent::Window::Detailed, selection, parent) {}
};

// The window does not use the number of days.
void ShowPreventDays(const prevent::TSelection& selection, int days);
void ShowPrevent(const prevent::TSelection& selection);
