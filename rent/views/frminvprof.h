#pragma once
// "Избор на видове договори за фактуриране" (the kinds and month whose monthly invoices are
// listed), "Месечни фактури по наемни отношения" (the register with its prints and the removal of
// an unpaid invoice) and "Филтър за фактури" (one invoice number). The rules are in
// invproregister.h and invproprints.h.

#include <QDialog>
#include <vector>

#include "rent/views/invproregister.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class QToolButton;
class QPushButton;
namespace grid {
class GridView;
}

void AskInvProKindsDialog(QString& kinds, QString& description, int& year, int& month);
void ShowInvProRegisterWindow(const QString& kinds, const QString& description, int year, int month);
void AskInvProFilterDialog(QString& number, int& year);

class TfrmInvProDlgF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmInvProDlgF(QWidget* parent = nullptr);

    void OkClick();    // "Добре"
    void InfoClick();  // "Информация"
    void MarkAllClick(bool on);

    const invreg::TKindsChoice& choice() const { return choice_; }
    int month() const;

    QComboBox* cbMonth;
    QSpinBox* seYear;
    QTableWidget* lvKinds;
    QCheckBox* cb1;        // "Маркирай всички"
    QPushButton* BitBtn1;  // "Добре"
    QPushButton* BitBtn2;  // "Изход"
    QPushButton* BitBtn3;  // "Информация"

  private:
    std::vector<int> Ticked() const;
    invreg::TKindsChoice choice_;
};

class TfrmInvProF : public QDialog {
    Q_OBJECT
  public:
    TfrmInvProF(const QString& kinds, const QString& description, int year, int month,
                QWidget* parent = nullptr);

    // Reads the list again with the current filter.
    void LoadList();
    void TableClick();      // "Печат на таблицата"
    void InvoicesClick();   // "Печат на фактури"
    void EnvelopesClick();  // "Печат на пликове"
    void ReceiptsClick();   // "Печат на разписки"
    void FilterClick();     // "Филтър"
    void RemoveClick();     // "Премахни неплатена фактура "
    void FooterClick();     // the status bar's button

    const invreg::TInvProList& list() const { return list_; }

    QLineEdit* edDescription;
    grid::GridView* DBGridEh1;
    QAction* N8;            // "Печат на таблицата"
    QAction* N2;            // "Печат на фактури"
    QAction* N3;            // "Печат на пликове"
    QAction* N4;            // "Печат на разписки"
    QAction* N6;            // "Изход"
    QAction* ToolButton11;  // "Филтър"
    QAction* MenuItem1;     // "Премахни неплатена фактура "
    QToolButton* LMDShapeButton1;

  private:
    void SetColumns();
    // Whether there is a list to print, put on its first row.
    bool FirstRow();

    invreg::TRegisterChoice choice_;
    QString description_;
    invreg::TInvProList list_;
};

class TfrmInvProFltF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmInvProFltF(QWidget* parent = nullptr);
    void OkClick();

    QLineEdit* edtInv;  // "Номер фактура"
    QSpinBox* seYear;   // "за година"
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
};
