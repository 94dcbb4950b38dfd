#pragma once
// The windows of the rent reversals, built on the desk's reversal windows (cashdesk/frmreversal.h)
// with the rent families: the search of issued rent documents "Сторниране на документ"
// (TfrmGetDocRentF), the annulment of an invoice (TfrmInvAnRentF), the credit note
// (TfrmInvIzvRentF), the search of rent cash orders (TfrmGetDocPkoRentF) and the annulment of a
// cash order (TfrmPkoAnRentF).

#include "cashdesk/frmreversal.h"

void ShowRentDocReversal();
void ShowRentPkoReversal();
void ShowRentInvoiceAnnul(int invoiceId, int kind);
void ShowRentCreditNote(int invoiceId, int kind);
void ShowRentPkoAnnul(int orderId);

class TfrmInvAnRentF : public TfrmInvAnF {
    Q_OBJECT
  public:
    TfrmInvAnRentF(int invoiceId, int kind, QWidget* parent = nullptr);
};

class TfrmInvIzvRentF : public TfrmInvAnF {
    Q_OBJECT
  public:
    TfrmInvIzvRentF(int invoiceId, int kind, QWidget* parent = nullptr);
};

class TfrmPkoAnRentF : public TfrmInvAnF {
    Q_OBJECT
  public:
    explicit TfrmPkoAnRentF(int orderId, QWidget* parent = nullptr);
};

// The choice opens the annulment or the credit note through the modules' entry points; "Търси"
// is refused without a criterion.
class TfrmGetDocRentF : public TfrmGetDocF {
    Q_OBJECT
  public:
    explicit TfrmGetDocRentF(QWidget* parent = nullptr);
};

class TfrmGetDocPkoRentF : public TfrmGetDocF {
    Q_OBJECT
  public:
    explicit TfrmGetDocPkoRentF(QWidget* parent = nullptr);
};
