#pragma once
// The two forms of a contract's opening balances: "Начални салда " loads them while the
// contract's partidas have no turnover, "Начални салда - Редакция " replaces them. Both open
// the entry of accounting documents for the same contract. Thin over rentfirstsaldo.h.

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;

class TfrmAddFirstSaldoByRentF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAddFirstSaldoByRentF(int contractId, QWidget* parent = nullptr);
    // Reads the contract again: the notes, and what may be entered.
    void Load();

    QPlainTextEdit* Memo;  // the notes
    QGroupBox* grpEntry;   // the inputs and both "Добре"
    QComboBox* cbSide;   // "Наемателят Дължи" / "Наемателят е Предплатил"
    QDoubleSpinBox* nr;  // rent
    QDoubleSpinBox* nl;  // interest or penalties
    QPushButton* SpeedButton3;  // rent "Добре"
    QPushButton* SpeedButton2;  // interest "Добре"
    QPushButton* SpeedButton1;  // the documents
    QPushButton* BitBtn1;       // "Изход"

  private:
    int contractId_;
};

class TfrmEdFirstSaldoByRentF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmEdFirstSaldoByRentF(int contractId, QWidget* parent = nullptr);
    // Reads the current balances; `withInfos` shows the notes about the contract.
    void Load(bool withInfos);

    QGroupBox* grpOld;  // "Стари стойности"
    QComboBox* cbSideOld;
    QDoubleSpinBox* nr;
    QDoubleSpinBox* nl;
    QGroupBox* grpNew;  // "Нови стойности"
    QComboBox* cbSideNew;
    QDoubleSpinBox* nr_n;
    QDoubleSpinBox* nl_n;
    QPushButton* SpeedButton2;  // rent "Добре"
    QPushButton* SpeedButton3;  // interest "Добре"
    QPushButton* SpeedButton1;  // the documents
    QPushButton* BitBtn1;       // "Изход"

  private:
    int contractId_;
};

// The documents button of both forms: needs the right to enter accounting documents.
void OpenRentDocEntryWithRight(int contractId, int side);

void ShowRentFirstSaldo(int contractId);
void ShowRentFirstSaldoEdit(int contractId);
