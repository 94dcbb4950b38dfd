#pragma once
// "Хронологична справка за служител": the turnover per account of an employee's operations
// on the grid and its four text reports (the rules in employeeops.h).

#include <QDialog>
#include <QFont>
#include <optional>
#include <vector>

#include "closing/employeeops.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
namespace grid {
class GridView;
}

class TfrmUserSprF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmUserSprF(QWidget* parent = nullptr);

    QDateEdit* deFrom = nullptr;
    QDateEdit* deTo = nullptr;
    QComboBox* cbEmployee = nullptr;
    QCheckBox* chkAllEmployees = nullptr;
    QCheckBox* chkAccount = nullptr;
    QComboBox* cbAccount = nullptr;
    QLabel* lblAccount = nullptr;
    QPushButton* btnOk = nullptr;
    QAction* actPrint = nullptr;
    QAction* actBin = nullptr;
    QAction* actDetail = nullptr;
    QAction* actBin2 = nullptr;
    QAction* actFont = nullptr;
    grid::GridView* grid = nullptr;
    QProgressBar* pb = nullptr;

    void RunClick();
    // The lines of each report; empty when it has nothing to show.
    QStringList TableReport();
    QStringList BinReport(bool withPar);
    QStringList DetailReport();
    const std::vector<empops::AccountRow>& Rows() const { return rows_; }

  private:
    void UpdateChoices();
    void Show(const QStringList& lines, const QString& caption);
    empops::ReportContext Context() const;

    bool tableOpen_ = false;
    std::vector<empops::AccountRow> rows_;
    empops::Filter filter_;
    QString employeeText_, accountAns_;
    std::optional<QFont> font_;
};

void ShowEmployeeOperations();
