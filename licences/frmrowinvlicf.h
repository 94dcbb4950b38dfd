#pragma once
// "Дължими годишни такси за лицето": the cashier ticks the fee or the interest of one of the
// person's fees, enters the amount and the basis, and the composed row is left in Ttemp. The
// rules are in licpayment.h.

#include <QDialog>
#include <vector>

#include "licences/licpayment.h"
#include "platform/fb/transaction.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace grid {
class GridView;
}

class TfrmRowInvLicF : public QDialog {
    Q_OBJECT
  public:
    // `document` holds the rows already in the payment document: what they take of a fee lowers
    // its ceiling here.
    TfrmRowInvLicF(int custId, const lic::TLicRows* document, QWidget* parent = nullptr);

    // Set once "Добре" has passed.
    int ChosenId = 0;
    lic::LicPart Part = lic::LicPart::Fee;
    int VatFlag = 0;

    grid::GridView* Grid;
    QLineEdit* nd;
    QLineEdit* nk;
    QLineEdit* ns;
    QLineEdit* nld;
    QLineEdit* nlk;
    QLineEdit* nls;
    QPushButton* btnHistory;  // "..."
    QLineEdit* edtSum;        // "Платена сума"
    QLineEdit* edtOsn;        // "Основание:"
    QLabel* lblPosition;      // "Ред %s Символ %s"
    QCheckBox* cbDDS;         // "Начисли ДДС"
    QPushButton* btnOk;
    QPushButton* btnExit;
    QPushButton* btnUnmark;  // "Отмаркирай"

    // Ticks the fee or the interest of a row of the list, as a click in its column does.
    void Tick(int row, lic::LicPart part);
    void OkClick();
    void Unmark();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

  private:
    void Load();
    void ShowList();
    void ShowRow();
    void EnableChoice(bool chosen);
    void RemoveFee();
    void EditFee();
    void ShowObject();
    void ShowHistory();
    const lic::LicFee* Current() const;

    int custId_;
    const lic::TLicRows* document_;
    fb::Transaction trRead;
    std::vector<lic::LicFee> fees_;
    int chosenRow_ = -1;
    double ceiling_ = 0;
};

// Composes one row of a licence payment: false (not cancelled) on "Добре", with the fee's id, what
// of it is paid and the VAT flag, and the row in Ttemp; true when left, nothing changed.
bool PickLicFeeRow(int custId, int& id, int& vatFlag, lic::LicPart& part,
                   const lic::TLicRows* document = nullptr);
