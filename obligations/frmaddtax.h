#pragma once
// "Финансово задължение": a new obligation of a contract with its partidas, or the yearly
// household-waste fee of an existing one. What it decides and writes is in obligation.h.

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

// The window for a contract (register type 1), an obligation (0: a new one) and the person the
// obligation is kept for (the contract's tenant).
void ShowRentTaxEdit(int contractId, int regType, int obligationId, int personId);

class TfrmAddTaxf : public QDialog {
    Q_OBJECT
  public:
    TfrmAddTaxf(int contractId, int regType, int obligationId, int personId, QWidget* parent = nullptr);

    QLabel* lbRegister;
    QComboBox* cbKind;
    QLabel *lbArAns, *lbArName, *lbPrNum, *lbPrName, *lbDds;
    QLabel *lbHasL, *lbAlAns, *lbAlName, *lbPlNum, *lbPlName;
    QLabel *lbAr7Ans, *lbAr7Name, *lbAl7Ans, *lbAl7Name;
    QLabel* lbYearSuma;
    QDoubleSpinBox* edYearSuma;
    QPushButton* btnOk;
    QPushButton* btnExit;

  protected:
    void done(int result) override;

  private:
    void KindChanged();
    int contractId_, regType_, obligationId_, personId_;
};
