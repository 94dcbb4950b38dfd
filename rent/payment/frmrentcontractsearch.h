#pragma once
// "Търсене на лице от клиентски регистър": the search of a tenant's contracts that the desk
// payment (frmfindrentpaidf.h) and the certification of monthly invoices
// (rent/invoice/frmfindrentinvprof.h) both open. The criteria, the list "Договори за лицето"
// with its legend and information button are here; a window adds what its choice opens.
// The rules are in rentpaysearch.h.

#include <QDialog>
#include <QSize>
#include <QString>

#include "platform/fb/transaction.h"
#include "rent/payment/rentpaysearch.h"

class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;
namespace grid {
class GridView;
}

struct TRentContractSearchLook {
    QSize size;
    // A box of this caption around the tenant's criteria; none when empty.
    QString criteriaCaption;
    QString numberTitle;  // the title of the number column
    // "До дата" in the list, expired contracts in the tooltip colour and blocked ones in red.
    bool showEnd = false;
    int nameWidth = 220;
};

class TRentContractSearchF : public QDialog {
    Q_OBJECT
  public:
    TRentContractSearchF(const TRentContractSearchLook& look, QWidget* parent);
    ~TRentContractSearchF() override;

    void SearchClick();              // "Търси"
    virtual void AgainClick();       // "Отново", and at showing
    virtual void ChooseClick() = 0;  // "Избор" and a double click on the list
    void InfoClick();                // the information button

    // The contract under the cursor (id 0 when none).
    TRentPayRow CurrentContract() const;

    QLineEdit* Edit1;  // EGN or tax number
    QLineEdit* Edit2;  // BULSTAT
    QLineEdit* Edit3;  // part of the name
    QLineEdit* Edit4;  // contract number
    QLineEdit* Edit5;  // representative's EGN
    QLineEdit* Edit6;  // part of the representative's names
    QPushButton* btnSearch;
    QPushButton* btnAgain;
    QPushButton* btnChoose;
    QPushButton* btnExit;
    QToolButton* btnInfo;
    grid::GridView* DBGridEh1;

  protected:
    void done(int result) override;
    // After a search has put the cursor on its first contract.
    virtual void Searched() {}

    // The status bar: the legend of the state icons, then what a window adds, then btnInfo.
    QStatusBar* status;
    fb::Transaction trRead;
};
