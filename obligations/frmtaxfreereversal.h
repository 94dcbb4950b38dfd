#pragma once
// The windows of the annulment of the obliged persons' desk invoices, the desk's reversal windows
// (cashdesk/frmreversal.h) given the family of taxfreereversal.h: the search "Търсене на
// документ" (TfrmGetDocTaxFreeF), which the payment's entry dialog opens, and the annulment of the
// chosen invoice (TfrmInvAnTaxFreeF).

#include "cashdesk/frmreversal.h"

class QLineEdit;

void ShowTaxFreeInvoiceStorno();
// `kind`: the annulment's kind, 7 or 10.
void ShowTaxFreeInvoiceAnnulment(int invoiceId, int kind);

class TfrmGetDocTaxFreeF : public TfrmGetDocF {
    Q_OBJECT
  public:
    explicit TfrmGetDocTaxFreeF(QWidget* parent = nullptr);
};

class TfrmInvAnTaxFreeF : public TfrmInvAnF {
    Q_OBJECT
  public:
    TfrmInvAnTaxFreeF(int invoiceId, int kind, QWidget* parent = nullptr);

    // The person as the register of persons shows it.
    QLineEdit* edNasme;
    QLineEdit* edAddress;
    QLineEdit* edMol;
};
