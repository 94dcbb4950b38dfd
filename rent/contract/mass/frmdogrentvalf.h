#pragma once
// "Договори във валута": the contracts whose rent is in a foreign currency, the month's amounts
// in leva computed at a day's rates, corrected by the user and written into the plans. Thin over
// currencyplans.h.

#include <QDialog>
#include <vector>

#include "platform/fb/transaction.h"
#include "rent/contract/mass/currencyplans.h"

class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
namespace grid {
class GridView;
}

class TfrmDogRentValF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmDogRentValF(QWidget* parent = nullptr);

    grid::GridView* gridContracts;
    grid::GridView* gridAmounts;
    QLabel* lblVidName;
    QLabel* lblVal;
    QLabel* lblValRent;
    QDateEdit* d1;
    QDoubleSpinBox* edAmount;  // the current amount row's "Левова равностойност"
    QPushButton* BitBtn1;      // "Преизчисли месечни вноски"
    QPushButton* BitBtn3;      // "Актуализирай финансови планове"
    QPushButton* BitBtn2;      // "Печат"
    QPushButton* BitBtn5;      // "Валутни курсове"
    QPushButton* BitBtn4;      // "Изход"

    const std::vector<CurrencyInstallmentRow>& amounts() const { return rows_; }

    void done(int result) override;

  private:
    void LoadContracts();
    void ShowAmounts();
    void ShowCurrentContract();
    void Compute();
    void Apply();
    void Print();

    fb::Transaction tr_;
    std::vector<CurrencyContract> contracts_;
    std::vector<CurrencyInstallmentRow> rows_;
};

// Shows "Договори във валута" modally.
void ShowCurrencyDogRents();
