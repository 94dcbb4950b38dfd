#pragma once
// "Търсене на лице от клиентски регистър": the cashier finds the tenant's contracts and
// chooses the one to take a payment under. The rules are in rentpaysearch.h.

#include <QDialog>
#include <QSet>
#include <functional>

#include "platform/fb/transaction.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
namespace grid {
class GridView;
}

// The window from the main menu; it stays open for the next contract until "Изход".
void ShowRentPaymentSearch();

// What a chosen contract opens: the payment window ShowRentPayment. Tests put a stand-in here.
extern std::function<void(int contractId)> RentPaymentOpener;

class TfrmFindRentPaidF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmFindRentPaidF(QWidget* parent = nullptr);
    ~TfrmFindRentPaidF() override;

    void SearchClick();  // "Търси"
    void AgainClick();   // "Отново"
    void ChooseClick();  // "Избор" and a double click on the grid
    void InfoClick();    // the information button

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
    QLabel* lbExpired;
    QTimer* tmBlink;

  protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CurrentChanged(int row);

    fb::Transaction trRead;
    fb::Transaction trVidna;
    QSet<int> stopPayKinds_;
};
