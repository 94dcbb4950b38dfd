#pragma once
// "Корекция на счетоводна сметка по договор": the contract's text sheet, the proposed new
// number of its rent partida and its write. Thin over dogrentrenumber.h.

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmFixAccRentF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmFixAccRentF(int contractId, QWidget* parent = nullptr);

    QPlainTextEdit* Re;    // "Данни за договора"
    QLineEdit* Edit3;      // "Нова сметка"
    QPushButton* BitBtn1;  // "Създай"
    QPushButton* BitBtn2;  // "Запис в базата"
    QPushButton* BitBtn3;  // "Изход"

  private:
    void Propose();
    void Write();
    int contractId_;
};

// Shows the form modally; the register asks the service password before.
void ShowDogRentAccFix(int contractId);
