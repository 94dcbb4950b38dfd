#pragma once
// "Търсене на лице от клиентски регистър": the cashier finds the tenant's contracts and
// chooses the one to take a payment under. The list is the shared contract search
// (frmrentcontractsearch.h); the rules are in rentpaysearch.h.

#include <QSet>
#include <functional>

#include "rent/payment/frmrentcontractsearch.h"

class QLabel;
class QTimer;

// The window from the main menu; it stays open for the next contract until "Изход".
void ShowRentPaymentSearch();

// What a chosen contract opens: the payment window ShowRentPayment. Tests put a stand-in here.
extern std::function<void(int contractId)> RentPaymentOpener;

class TfrmFindRentPaidF : public TRentContractSearchF {
    Q_OBJECT
  public:
    explicit TfrmFindRentPaidF(QWidget* parent = nullptr);
    ~TfrmFindRentPaidF() override;

    void AgainClick() override;
    void ChooseClick() override;

    QLabel* lbExpired;
    QTimer* tmBlink;

  protected:
    void done(int result) override;
    void Searched() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CurrentChanged(int row);

    fb::Transaction trVidna;
    QSet<int> stopPayKinds_;
};
