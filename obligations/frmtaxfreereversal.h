#pragma once
// The windows of the annulment of the obliged persons' desk invoices, the desk's reversal windows
// (cashdesk/frmreversal.h) given the family of taxfreereversal.h: the search "Търсене на
// документ" (TfrmGetDocTaxFreeF), which the payment's entry dialog opens, and the annulment of the
// chosen invoice (TfrmInvAnTaxFreeF).

#include "cashdesk/frmreversal.h"

class QLineEdit;

void ShowTaxFreeInvoiceStorno();
// `kind`: the annulment's kind, 7 or 10. "Моля изчакайте...." steps through the stages of the
// loading and closes before the window shows.
void ShowTaxFreeInvoiceAnnulment(int invoiceId, int kind);
// The stages of that loading.
constexpr int kTaxFreeAnnulmentStages = 6;

class TfrmGetDocTaxFreeF : public TfrmGetDocF {
    Q_OBJECT
  public:
    explicit TfrmGetDocTaxFreeF(QWidget* parent = nullptr);
};

class TfrmInvAnTaxFreeF : public TfrmInvAnF {
    Q_OBJECT
  public:
    // `loadStage` is told each stage of the loading, the last being the person's and the
    // supplier's rows.
    TfrmInvAnTaxFreeF(int invoiceId, int kind, QWidget* parent = nullptr, LoadStage loadStage = {});

    // The person as the register of persons shows it.
    QLineEdit* edNasme = nullptr;
    QLineEdit* edAddress = nullptr;
    QLineEdit* edMol = nullptr;
};
