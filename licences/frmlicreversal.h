#pragma once
// The windows of the licence-fee reversals, built on the desk's reversal windows
// (cashdesk/frmreversal.h) with the licence families: the search of issued licence-fee invoices
// "Сторниране на документ" (TfrmGetDocLicF), the annulment of an invoice (TfrmInvAnLicF), the
// credit note (TfrmInvAnLicIzvF), the search of licence-fee cash orders (TfrmGetDocPkoLicF) and
// the annulment of a cash order (TfrmPkoAnLicF). Each reversal needs the licences database: a
// press connects it when it is not connected and is refused when it cannot be reached.

#include "cashdesk/frmreversal.h"

void ShowLicInvoiceStorno();
void ShowLicInvoiceAnnul(int invoiceId, int kind);
void ShowLicCreditNote(int invoiceId, int kind);
void ShowLicPkoAnnulment();
void ShowLicPkoAnnul(int orderId);

class TfrmInvAnLicF : public TfrmInvAnF {
    Q_OBJECT
  public:
    TfrmInvAnLicF(int invoiceId, int kind, QWidget* parent = nullptr);
};

class TfrmInvAnLicIzvF : public TfrmInvAnF {
    Q_OBJECT
  public:
    TfrmInvAnLicIzvF(int invoiceId, int kind, QWidget* parent = nullptr);
};

class TfrmPkoAnLicF : public TfrmInvAnF {
    Q_OBJECT
  public:
    explicit TfrmPkoAnLicF(int orderId, QWidget* parent = nullptr);
};

class TfrmGetDocLicF : public TfrmGetDocF {
    Q_OBJECT
  public:
    explicit TfrmGetDocLicF(QWidget* parent = nullptr);
};

class TfrmGetDocPkoLicF : public TfrmGetDocF {
    Q_OBJECT
  public:
    explicit TfrmGetDocPkoLicF(QWidget* parent = nullptr);
};
