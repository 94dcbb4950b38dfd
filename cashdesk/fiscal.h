#pragma once
// The fiscal device as the print dialog holds it while the dialog is open: the receipt of a
// posted document ("Касов Бон"), the duplicate of the last receipt ("Дубликат") and the text of
// the dialog's status bar. Which device and how it is reached come from the CASHDEVICE settings.

#include <QString>
#include <memory>

class FiscalDevice {
  public:
    // Opens the device's link when the configured model is driven directly.
    FiscalDevice();
    ~FiscalDevice();
    FiscalDevice(const FiscalDevice&) = delete;
    FiscalDevice& operator=(const FiscalDevice&) = delete;

    // "Касов Бон" is offered.
    bool receiptEnabled() const;
    // "Дубликат" is offered.
    bool duplicateEnabled() const;
    // What the dialog's status bar says of the device (its first panel).
    QString statusText() const;
    // Why the device's link could not be opened (the status bar's second panel; empty when it opened).
    QString linkErrorText() const;
    // The amount paid on the last receipt sent to the FP550.
    double fiscalTotal() const;

    // "Касов Бон" for the document: the MP55 input file and batch (each failure is warned of), or
    // the FP550 receipt. A failed FP550 call ends the receipt with FiscalDeviceError, which the
    // application's exception display shows.
    void PrintFiscalReceiptFile(int orderId);
    // The FP550 receipt of the document.
    void PrintFiscalReceiptCom(int orderId);
    // "Дубликат".
    void PrintDuplicate();

  private:
    // Shows the device's reason for a refusal.
    void ShowDeviceError();

    struct Impl;
    std::unique_ptr<Impl> d;
};
