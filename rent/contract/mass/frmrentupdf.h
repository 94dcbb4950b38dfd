#pragma once
// The mass change windows of the register of rent relations: the rents by a percentage from
// a date ("Актуализация на наемна цена по договори в масов режим"), the plans alone between
// two dates ("Актуализация на финансови планове по договори в масов режим"), and the
// recalculation of every running plan behind the wait window. Thin over rentmass.h.

#include <QDialog>
#include <vector>

#include "ledger/postingtoken.h"
#include "rent/contract/mass/rentmass.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTreeWidget;

class TfrmRentUpdF : public QDialog {
  public:
    // planForm: the plans between two dates without the rents.
    explicit TfrmRentUpdF(bool planForm, QWidget* parent = nullptr);

    QLineEdit* dUpdate = nullptr;
    QLineEdit* dToDate = nullptr;  // the plan form only
    QDoubleSpinBox* NewPr = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QTreeWidget* lv = nullptr;
    QCheckBox* cb1 = nullptr;      // the rent form only
    QTableWidget* grid = nullptr;  // the rent form only
    QProgressBar* progress = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnTest = nullptr;   // the rent form only
    QPushButton* btnPrint = nullptr;  // the rent form only

    void BitBtn2Click();  // "Добре"
    void BitBtn3Click();  // "Само тест"
    void BitBtn4Click();  // "Печат"

  protected:
    // A run whose answer was lost is found out, or asked about, before the window closes.
    void done(int result) override;

  private:
    // "Добре" itself, under the window's token.
    void MassChange();
    // The request as entered, or the refusal shown; false when refused.
    bool collect(MassChangeRequest& request);
    QStringList tickedKindNames() const;
    void showRows();
    void step(int done);

    bool planForm_;
    bool hasResult_ = false;
    MassChangeRequest last_;
    // The identity of the change asked for: pressed again after a lost answer, it is not
    // applied twice.
    ledger::PostingToken token_;
    std::vector<RentChangeRow> rows_;
};

void ShowRentPriceUpdate();
void ShowFinPlanUpdate();
void ShowFinPlansRecalc();
