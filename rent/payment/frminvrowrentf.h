#pragma once
// "Ред от фактурата" of a rent payment: the cashier chooses what is paid under the contract
// and the composed row is left in Ttemp. The rules are in rentrowrules.h.

#include <QDialog>
#include <memory>

#include "platform/fb/transaction.h"
#include "rent/payment/rentrowrules.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TfrmInvRowRentF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmInvRowRentF(int contractId, QWidget* parent = nullptr);
    ~TfrmInvRowRentF() override;

    // What the dialog holds, as "Добре" checks it.
    TRentRowInput Input() const;
    const TRentRowRules& Rules() const { return *rules_; }

    // 1 for a row with VAT, once "Добре" has passed.
    int VatFlag = 0;

    QComboBox* ComboBox1;  // "Плащане на:"
    QLineEdit* edtName;    // "Счетоводен текст [основание за плащането]"
    QLabel* Label7;        // "Ред %s Символ %s"
    QComboBox* MeasureCombo;
    QSpinBox* edtAmount;     // "Кол-во"
    QLineEdit* edtPrice;     // "Ед.Цена"
    QCheckBox* cbHasDDS;     // "Начисли ДДС"
    QGroupBox* pnlInterest;  // "Дължими лихви по договора"
    QLineEdit* nl;
    QPushButton* btnOk;
    QPushButton* btnExit;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

  private:
    void SubjectChanged();
    void TextChanged();
    void OkClick();

    int contractId_;
    fb::Transaction trRead;
    std::unique_ptr<TRentRowRules> rules_;
};
