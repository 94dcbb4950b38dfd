#pragma once
// "Търсене на лице от клиентски регистър" of the certification: the tenant's contracts found
// by the tenant, the representative or the number; the chosen contract is checked and its
// monthly invoices opened for certification. The list is the shared contract search
// (rent/payment/frmrentcontractsearch.h).

#include "rent/payment/frmrentcontractsearch.h"

void ShowRentInvProSearchWindow();

// The warning of a blocked contract from its block row (date and basis may be absent).
QString RentInvProBlockedText(const QDate& blockDate, const QString* basis);

class TfrmFindRentInvProF : public TRentContractSearchF {
    Q_OBJECT
  public:
    explicit TfrmFindRentInvProF(QWidget* parent = nullptr);

    void ChooseClick() override;
};
