#pragma once
// "Регистър - наемни отношения": every rent contract with its filter, sort, search and the
// actions on the current contract. The rules live in dogrentreglist.h; the writes in
// dogrentregactions.h.

#include <QDialog>
#include <QList>
#include <functional>
#include <vector>

#include "rent/contract/relations/dogrentreglist.h"
#include "rent/contract/relations/rentsearchdlg.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QMenuBar;
class QTimer;
class QToolButton;
class QWidget;
namespace grid {
class GridView;
}

// Opens the register modally.
void ShowDogRentRegister();

class TfrmDogRegF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmDogRegF(QWidget* parent = nullptr);
    ~TfrmDogRegF() override;

    // Reads the list again (after committing the read transaction).
    void Refresh();
    // A click on a title: marks it as the only sort column, or (adding) one more; a marked title
    // turns its order, and an added one that sorts down is unmarked.
    void SortByTitle(int column, bool adding);
    void FindClick();
    void ExtendedFindClick();
    void FilterClick();
    // The action on the current contract: its gate, then its work.
    void Run(dogreg::Action action);

    int CurrentId() const;  // 0 without a current row

    // The search and filter dialogs the window opens (replaceable, e.g. by a test).
    std::function<void(int& criterion, QString& text)> askSearch = AskRentSearch;
    std::function<void(int& contractId)> pickContract = PickDogRent;
    std::function<void(RentFilter& filter)> askFilter = AskRentFilter;
    const RentFilter& Filter() const { return filter_; }
    const QString& OrderText() const { return order_; }

    grid::GridView* grid;
    QMenuBar* menuBar;
    QLabel* lblCaption;
    QLabel* lblKind;
    QLabel* lblFirstDate;
    QLabel* lblLastDate;
    QLabel* lblLastUser;
    QWidget* pnlCurrency;
    QLabel* lblVal;
    QLabel* lblValRent;
    QLabel* imgRights;  // blinks while the kind has a per-user access list
    QCheckBox* chkExpired;
    QLabel* lblStatus;
    QTimer* blinkTimer;
    QMenu* calcMenu;

    // Menu items, under their component names.
    QAction *N2, *N3, *N4, *N24, *N6, *N8, *N9, *N11, *N14, *N15, *N17, *N29, *N19, *N20, *N31, *N22, *N23,
        *N27, *N34, *N36, *N38, *N39, *N40, *N42, *N44;
    // Tool bar commands of their own.
    QAction *actNotes, *actPrintRegister, *actDocEntry, *actDutyInvoice;
    // Status bar buttons.
    QToolButton *btnObject, *btnTenant, *btnTotals, *btnBlock, *btnLetters, *btnCalc;

  protected:
    void done(int result) override;

  private:
    void ShowRow(int row);
    void LoadRows(const QString& order);
    void UpdateTotals();
    // The action's work; false when it stopped short (a refusal, a "No", a failure).
    bool Perform(dogreg::Action action, const dogreg::Row& row);
    QVariant Field(const char* name) const;
    QString ContractCaption() const;

    RentFilter filter_;
    QString order_;
    std::vector<dogreg::SortMark> marks_;
};
