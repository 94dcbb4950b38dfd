#pragma once
// "Начални салда ": the opening balances of an obligation, loaded once, and the way to the entry
// of issued documents that raise its dues. Thin over taxfirstsaldo.h.

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmAddFirstSaldoByTaxF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAddFirstSaldoByTaxF(int obligationId, QWidget* parent = nullptr);
    // Reads the obligation again: the state panel and what may be entered.
    void Load();

    QPlainTextEdit* Memo;       // the state panel, shown only with lines
    QGroupBox* grpEntry;        // the amounts, the side and both "Добре"
    QDoubleSpinBox* nr;         // "По вземането към момента "
    QComboBox* cbSide;          // "Лицето Дължи"
    QDoubleSpinBox* nl;         // the interest owed
    QPushButton* SpeedButton3;  // principal "Добре"
    QPushButton* SpeedButton2;  // interest "Добре"
    QPushButton* SpeedButton1;  // "Зареждане на задължения по вземането чрез сч.документи"
    QPushButton* BitBtn1;  // "Изход"

  private:
    int obligationId_;
};

void ShowTaxOpeningBalances(int obligationId);
