#pragma once
// The calculator "Лихви автоматично с нарастваща главница": interest on a debt that grows
// by one instalment on every monthly due day.

#include "ledger/interestcalcpanel.h"

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

class TLK3n : public TInterestCalcWindow {
    Q_OBJECT
  public:
    explicit TLK3n(QWidget* parent = nullptr);
    ~TLK3n() override;
    void Calculate() override;
    void NewData() override;
    void ResetAll() override;
    void ChooseVariant(int variant) override;

    QDateEdit* edFrom;
    QDateEdit* edTo;
    QLineEdit* edCapital;
    QSpinBox* edDueDay;
    QComboBox* cbBasis;
    QLineEdit* edInterest;
    QLineEdit* edTotal;
};

void ShowGrowingInterestCalc();
