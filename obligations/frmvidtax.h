#pragma once
// The windows of the kinds of obligations of contracts: the register and the add/edit form of a
// kind. What they decide and write is in vidtax.h.

#include <QDialog>
#include <array>

#include "obligations/vidtax.h"
#include "rent/register/kindwindows.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace grid {
class GridView;
}

// "Видове задължения по договори-Такси, режийни и др.", modal.
void ShowRentTaxKinds();
// "Вид вземане по договор" for a kind (0: a new kind); true after a save.
bool ShowRentTaxKindEdit(int code);

class TfrmVidTaxF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmVidTaxF(QWidget* parent = nullptr);
    void Refresh();

    grid::GridView* DBGridEh1;
    QAction* actNew;
    QAction* actEdit;
    QAction* actDelete;
    QAction* actExit;
    // The current kind's accounts.
    QLabel *lbArAns, *lbArName, *lbPrNum, *lbPrName, *lbDds;
    QLabel *lbAlAns, *lbAlName, *lbPlNum, *lbPlName, *lbHasL, *lbMethod;
    QLabel *lbAr7Ans, *lbAr7Name, *lbAl7Ans, *lbAl7Name;

  protected:
    void done(int result) override;

  private:
    void RowChanged(int row);
    int currentCode() const;  // -1 when the grid is empty
};

class TfrmAddVidTaxF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAddVidTaxF(int code, QWidget* parent = nullptr);

    // The form as filled in.
    TVidTaxInput input() const;
    // The check of a due-date field as it is left; false when it complained.
    bool CheckDueDateField(int month);

    QLineEdit* edName;
    QComboBox* cbAr;
    QComboBox* cbPr;
    QComboBox* cbInterest;  // "Забранява се ..." / "Разрешава се ..."
    QComboBox* cbMethod;
    QComboBox* cbAl;
    QComboBox* cbPl;
    QComboBox* cbAr7;
    QComboBox* cbAl7;
    QRadioButton* rbExempt;
    QRadioButton* rbTaxable;
    QCheckBox* chkTrash;
    QDoubleSpinBox* edDiscount;
    std::array<QLineEdit*, 12> edMonths{};
    QLabel *lbArNum, *lbPrNum, *lbAlNum, *lbPlNum, *lbAr7Num, *lbAl7Num;
    QPushButton* btnOk;
    QPushButton* btnExit;

  protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void InterestChanged(int index);
    int code_;
    TKindAccountBoxes accounts_;
    // The text each due-date field had when it was last checked.
    std::array<QString, 12> checkedText_;
};
