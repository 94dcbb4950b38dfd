#pragma once
// "Годишно приключване": the wizard of the year end. Page 1 the instructions of "NewYear.txt",
// page 2 the check list, page 3 the new year with its first working day, the run and its
// follow-ups (the rules in yearend.h and, for the plans, rent/contract/mass/rentmass.h).
// Once the new year is open the wizard can only be finished, which ends the program: the
// configuration of the new year is read at the next start.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;

class TfrmEndYearF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmEndYearF(QWidget* parent = nullptr);

    QStackedWidget* pages = nullptr;
    // page 1
    QPlainTextEdit* memo = nullptr;
    QPushButton* btnPrint = nullptr;
    // page 2
    QListWidget* lbCheck = nullptr;
    QProgressBar* pbCheck = nullptr;
    QPushButton* btnCheck = nullptr;
    // page 3
    QSpinBox* seYear = nullptr;
    QDateEdit* deFirstDay = nullptr;
    QPushButton* btnStart = nullptr;
    QProgressBar* pbRun = nullptr;
    QWidget* pnlFollow = nullptr;
    QLineEdit* edInvoiceNum = nullptr;
    QPushButton* btnInvoiceNum = nullptr;
    QLineEdit* edMonthlyNum = nullptr;
    QPushButton* btnMonthlyNum = nullptr;
    QCheckBox* chkPlans = nullptr;
    QPushButton* btnPlans = nullptr;
    // the wizard's buttons
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnFinish = nullptr;
    QPushButton* btnCancel = nullptr;

    bool HasInstructions() const { return hasInstructions_; }
    double ReadingPosition() const { return position_; }

    void NextClick();
    void BackClick();
    void PrintClick();
    void CheckClick();
    void StartClick();
    void InvoiceNumberClick();
    void MonthlyNumberClick();
    void PlansClick();
    void FinishClick();
    void reject() override;

  private:
    void ShowPage(int index);
    void UpdateButtons();

    bool hasInstructions_ = false;
    bool warnedMissing_ = false;
    double position_ = 0;
    bool yearEnded_ = false;
    int newYear_ = 0;
};

void ShowYearEnd();
