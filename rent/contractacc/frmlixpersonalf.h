#pragma once
// "Неосчетоводени лихви по договора": a contract's accrued, unbooked interest, its posting and
// its correction. The rules are in accruedinterest.h.

#include <QDialog>

#include "rent/contractacc/accruedinterest.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;

// True when the window closed after a posting (a correction alone is not one).
bool ShowLixPersonal(int contractId);

class TfrmLixPersonalF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmLixPersonalF(int contractId, QWidget* parent = nullptr);

    // Reads the contract and its interest; false when the contract cannot be read.
    bool ShowData();
    void PostClick();          // "Осчетоводи"
    void CorrectionClick();    // "Корекция на нач.лихва"
    void CorrectionOkClick();  // "Добре"
    bool posted() const { return posted_; }

    QLineEdit *edNumber, *edDateOk, *edTenant, *edEgn, *edBulstat, *edInterest, *edLastOlix;
    QComboBox* cbIsOlix;
    QPushButton *btnPost, *btnCorrection, *btnExit;
    QWidget* pnlCorrection;
    QLineEdit* edCorrection;
    QPushButton* btnCorrectionOk;

  private:
    int contractId_;
    contractacc::DutyContract contract_;
    double interest_ = 0;
    bool posted_ = false;
};
