#pragma once
// The pieces the windows of the kinds of relation share (the kinds of rent relation, frmvidna.h,
// and the kinds of obligations of contracts and of obliged persons in obligations/): the panel of
// the current kind's accounts beside a register's grid, and the account lookups of a kind's
// add/edit form. Each window creates its own fields, in its own order, and hands them over.

#include <QString>
#include <functional>
#include <initializer_list>
#include <utility>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QObject;
class QVBoxLayout;
class QWidget;
namespace fb {
class Transaction;
}
namespace grid {
class GridView;
class RowModel;
}  // namespace grid
struct TKindAccounts;

// A label that shows a value, selectable by the mouse.
QLabel* KindValueLabel(QWidget* parent);

// A group box of labelled values on owner, added to column: each value label is made into *target.
QGroupBox* AddKindValueGroup(QWidget* owner, QVBoxLayout* column, const QString& title,
                             std::initializer_list<std::pair<QString, QLabel**>> rows);

// The code (RCODE) of the kind on the register's current row; -1 without one.
int CurrentKindCode(const grid::GridView* grid);

// The frame of a register of kinds: the toolbar on top, below it the grid with the column of value
// groups at its right (stretched at its foot, within the panel margin). The window's layout, for
// what a register shows under them.
QVBoxLayout* LayOutKindRegister(QWidget* window, QWidget* toolBar, QWidget* grid, QVBoxLayout* column);

// The labels of the current kind's accounts beside a register's grid.
struct TKindAccountLabels {
    QLabel *arAns, *arName, *prNum, *prName;
    QLabel *alAns, *alName, *plNum, *plName;
    QLabel *ar7Ans, *ar7Name, *al7Ans, *al7Name;
};
// Shows the accounts of a row of the register (its RAR_ANS .. RAL7_ANSNAME), trimmed; all empty
// without a row.
void ShowKindAccounts(const TKindAccountLabels& labels, const grid::RowModel& rows, int row);

// The account lookups of a kind's add/edit form, with the number beside each account and kind of
// partida, read in the form's transaction tr. The accounts offered as "name  number": the
// principal's and the interest's kept by partida and opened by themselves, the revenue accounts
// passive.
class TKindAccountBoxes {
  public:
    QLineEdit* edName = nullptr;
    QComboBox* cbInterest = nullptr;  // index 1 allows interest
    QComboBox *cbAr = nullptr, *cbPr = nullptr, *cbAl = nullptr, *cbPl = nullptr, *cbAr7 = nullptr,
              *cbAl7 = nullptr;
    QLabel *lbArNum = nullptr, *lbPrNum = nullptr, *lbAlNum = nullptr, *lbPlNum = nullptr,
           *lbAr7Num = nullptr, *lbAl7Num = nullptr;
    fb::Transaction* tr = nullptr;

    // At showing: the receivable and the revenue accounts offered, no kind of partida.
    void OfferAccounts();
    // A chosen account offers its kind of partida, every choice shows its number, and a choice of
    // cbInterest calls interestChanged; owner keeps the connections.
    void Connect(QObject* owner, const std::function<void(int)>& interestChanged);
    // The interest accounts offered (or none) and their lookups enabled while interest is allowed;
    // the numbers shown again.
    void OfferInterestAccounts(bool allowed);
    // The kind of partida of the account chosen, the first one chosen.
    void AccountChanged(QComboBox* account, QComboBox* part);
    // The number beside a lookup shows only while the lookup has a value.
    void UpdateNumbers();
    // The name, the interest switch and the accounts as filled in.
    void Read(TKindAccounts& in) const;
    // The accounts, the kinds of partida and the interest switch of a stored kind never change.
    void Freeze();
};
