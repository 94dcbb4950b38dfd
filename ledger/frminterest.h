/*
 * Declares the rate-table window, its entry form and the interest calculator. The calculator
 * derives from TInterestCalcWindow and overrides its four calculation hooks, while the two dialogs
 * keep their own database state.
 */
#pragma once
// The interest-rate table window "Лихвени проценти", its entry form and the interest
// calculator "Лихви автоматично".

#include <QDialog>

#include "foundation/base/interest.h"
#include "ledger/interestcalcpanel.h"
#include "platform/fb/transaction.h"

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace grid {
class GridView;
}

class TChLhvf : public QDialog {
    Q_OBJECT
  public:
    explicit TChLhvf(QWidget* parent = nullptr);
    ~TChLhvf() override;
    void Reload();
    void NewClick();
    void EditClick();
    void DeleteClick();
    void TestClick();
    void done(int result) override;

    grid::GridView* grid;

  private:
    // The read transaction behind the grid; it is committed before each reload and when the dialog
    // closes.
    fb::Transaction tr_;
};

class TfrmAddLhvF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAddLhvF(int code, QWidget* parent = nullptr);
    // "Запис": false (and a warning) when refused.
    bool Save();

    QDateEdit* edFrom;
    QDateEdit* edTo;
    QLineEdit* edOlp;
    QLineEdit* edNl;
    QPushButton* btnSave;
    QPushButton* btnExit;

  private:
    // Holds 0 for a new period; after a successful Save it holds the code returned for the saved
    // row.
    int code_;
};

class TLK3 : public TInterestCalcWindow {
    Q_OBJECT
  public:
    explicit TLK3(QWidget* parent = nullptr);
    ~TLK3() override;
    void Calculate() override;
    void NewData() override;
    void ResetAll() override;
    void ChooseVariant(int variant) override;

    QLineEdit* edFrom;
    QLineEdit* edTo;
    QLineEdit* edCapital;
    QComboBox* cbBasis;
    QLineEdit* edInterest;
    QLineEdit* edTotal;

    // capital and userRate are cached when their boxes are left and again by Calculate, while
    // interest and total hold the results of the last calculation.
    double capital = 0, userRate = 0, interest = 0, total = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

void ShowInterestRates();
// True when saved.
bool ShowAddInterestRate(int code);
void ShowInterestCalc();
