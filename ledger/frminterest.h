#pragma once
// The interest-rate table window "Лихвени проценти", its entry form and the interest
// calculator "Лихви автоматично".

#include <QDialog>

#include "foundation/base/interest.h"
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
    int code_;
};

class TLK3 : public QDialog {
    Q_OBJECT
  public:
    explicit TLK3(QWidget* parent = nullptr);
    ~TLK3() override;
    void Calculate();
    void NewData();
    void ResetAll();
    void ChooseVariant(int variant);
    // "Печат под ДОС" and "Експорт в WORD": the lines written to "L.Txt" and opened.
    void ExportText();
    void PrintDirect();

    QLineEdit* edFrom;
    QLineEdit* edTo;
    QLineEdit* edCapital;
    QLineEdit* edUserRate;
    QComboBox* cbBasis;
    QButtonGroup* variants;
    QLineEdit* edInterest;
    QLineEdit* edTotal;
    QPlainTextEdit* memo;
    QPushButton* btnCalc;
    QPushButton* btnNew;
    QPushButton* btnReset;
    QPushButton* btnHelp;
    QPushButton* btnExit;

    double capital = 0, userRate = 0, interest = 0, total = 0, runningTotal = 0;
    bool tableFaulty = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

void ShowInterestRates();
// True when saved.
bool ShowAddInterestRate(int code);
void ShowInterestCalc();
