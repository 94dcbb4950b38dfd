#pragma once
// "Изчисляване на неустойка": the penalty of an amount from a start date to an end date at a
// daily coefficient. It posts nothing; the result is for the user to read.

#include <QDate>
#include <QDialog>

class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The dialog over a start date and an amount; the end date is today.
void ShowPenaltyCalc(const QDate& startDate, double amount);

class TfrmCalcNeF : public QDialog {
    Q_OBJECT
  public:
    TfrmCalcNeF(const QDate& startDate, double amount, QWidget* parent = nullptr);
    // Keeps the coefficient in the fields for the user's next calculation.
    ~TfrmCalcNeF() override;

    // "Изчисли": the result and the day count from the fields.
    void Calculate();
    double result() const { return result_; }

    QDateEdit* FromDate;
    QDateEdit* Todate;
    QDoubleSpinBox* vSuma;
    QDoubleSpinBox* vKoef;
    QLineEdit* vResult;
    QLabel* Label6;
    QPushButton* SpeedButton1;

  private:
    double result_ = 0;
};
