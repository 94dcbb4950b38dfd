#pragma once
// The Datecs FP550 as the desk drives it: the calls the desk makes, in the order of a receipt.
// A serial driver of the device plugs in behind `FiscalPrinter`; until one does, the desk's
// backend writes every call with its arguments to a journal file in the program folder.

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

#include "foundation/base/settings.h"

// A call of the device that failed (the link, the driver): it ends the receipt.
class FiscalDeviceError : public std::runtime_error {
  public:
    explicit FiscalDeviceError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The device's calls. Each throws FiscalDeviceError when it fails; a call with a result gives 0
// when the device refused, and then LastError says why.
class FiscalPrinter {
  public:
    virtual ~FiscalPrinter() = default;
    // Opens the serial link: port number, speed in baud, handshake, parity, data bits.
    virtual void OpenLink(int port, int baudRate, int handshake, int parity, int dataBits) = 0;
    // The device's text of its last refusal (empty when it has none).
    virtual QString LastError() = 0;
    // Opens a fiscal receipt for an operator with the operator's password at a till.
    virtual int OpenReceipt(int operatorNumber, const QString& password, int till) = 0;
    virtual int CloseReceipt() = 0;
    // The sale of one line: its text, the quantity-and-price text, the tax group letter, the
    // value without VAT and the VAT rate.
    virtual int Sale(const QString& text, const QString& quantityAndPrice, const QString& taxGroup,
                     double value, double vatRate) = 0;
    // Called after each sale; its result means nothing to the desk.
    virtual void AfterSale() = 0;
    // The subtotal and the payment: two display flags, the kind of payment ("P" in cash) and
    // the amount paid.
    virtual int Total(int printSubtotal, int displaySubtotal, const QString& payment, double amount) = 0;
    // A free text line of the receipt (-1 or 0 for where it goes).
    virtual int TextLine(int line, const QString& text) = 0;
    // Prints the duplicate of the last receipt.
    virtual int Duplicate(int copies) = 0;
};

// The backend without a driver: appends each call to the journal, one line a call, and takes
// every call. A journal that cannot be written is a failed call.
class JournalFiscalPrinter : public FiscalPrinter {
  public:
    explicit JournalFiscalPrinter(const QString& journalPath);
    const QString& journalPath() const { return path_; }

    void OpenLink(int port, int baudRate, int handshake, int parity, int dataBits) override;
    QString LastError() override;
    int OpenReceipt(int operatorNumber, const QString& password, int till) override;
    int CloseReceipt() override;
    int Sale(const QString& text, const QString& quantityAndPrice, const QString& taxGroup, double value,
             double vatRate) override;
    void AfterSale() override;
    int Total(int printSubtotal, int displaySubtotal, const QString& payment, double amount) override;
    int TextLine(int line, const QString& text) override;
    int Duplicate(int copies) override;

  protected:
    // Writes one journal line: the call's name and its arguments.
    void record(const QString& call);

  private:
    QString path_;
};

// The journal of the FP550 calls in the program folder.
QString Fp550JournalPath();

// Makes the device object of the model "FP550"; by default the journal backend. A driver (or a
// test) puts its own maker here.
using FiscalPrinterFactory = std::function<std::unique_ptr<FiscalPrinter>()>;
FiscalPrinterFactory& Fp550Factory();

// The serial link of the device from CashComPort ("2" or "COM2") and CashBoundRate; a missing
// or unreadable value falls back to port 2 and 9600 baud.
struct FiscalLink {
    int port = 2;
    int baudRate = 9600;
};
FiscalLink FiscalLinkSettings(const CashDeviceSettings& settings);

// The quantity-and-price text of a sale: two blanks, the quantity with three decimals, the
// "x" centred between blanks, the price with two decimals.
QString FiscalQuantityAndPrice(double quantity, double price);
