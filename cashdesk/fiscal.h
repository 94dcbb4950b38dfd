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
    // What the dialog's status bar says of the device.
    QString statusText() const;

    // "Касов Бон" for the document.
    void PrintFiscalReceiptFile(int orderId);
    // "Дубликат".
    void PrintDuplicate();

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
