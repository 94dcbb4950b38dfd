/*
 * Prints the fiscal receipt of an order on the cash device the settings name. The constructor
 * copies the cash settings and, for an enabled FP550, opens the printer's COM link.
 * PrintFiscalReceiptFile picks the device by model: MP55 gets the order's lines sent through
 * SendMp55Receipt, and FP550 prints line by line over COM. The FP550 run keeps the paid total and
 * allows one duplicate once the receipt has been closed.
 */
#include "cashdesk/fiscal.h"

#include <algorithm>

#include "cashdesk/fiscalprinter.h"
#include "cashdesk/fiscalreceipt.h"
#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"

namespace {

// Trimmed and case-insensitive, so " fp550 " matches "FP550".
bool isModel(const CashDeviceSettings& s, const char* model) {
    return s.cashModel.trimmed().compare(QLatin1String(model), Qt::CaseInsensitive) == 0;
}

// The receipt is opened by operator 1 with the operator's password at till 1.
constexpr int kOperator = 1;
constexpr int kTill = 1;
const QString kOperatorPassword = QStringLiteral("3817");

}  // namespace

// printer stays null when the model is not an enabled FP550 or the link failed to open; duplicate
// and total describe only the last COM receipt run.
struct FiscalDevice::Impl {
    CashDeviceSettings settings;
    std::unique_ptr<FiscalPrinter> printer;  // FP550 only; none when its link did not open
    QString linkError;
    bool duplicate = false;
    double total = 0;

    bool fp550() const { return settings.cashDeviceEnabled == 1 && isModel(settings, "FP550"); }
};

// Without Datam the settings keep their defaults, so no link is opened; a failed open leaves
// printer null, which statusText and linkErrorText then report.
FiscalDevice::FiscalDevice() : d(std::make_unique<Impl>()) {
    if (Datam)
        d->settings = Datam->settings.cash;
    if (!d->fp550())
        return;
    try {
        d->printer = Fp550Factory()();
        const FiscalLink link = FiscalLinkSettings(d->settings);
        d->printer->OpenLink(link.port, link.baudRate, 0, 0, 8);
    } catch (const std::exception&) {
        d->linkError = QStringLiteral("Can not set COM port-my be another program is using it.");
        d->printer.reset();
    }
}

FiscalDevice::~FiscalDevice() = default;

bool FiscalDevice::receiptEnabled() const {
    return d->settings.cashDeviceEnabled == 1;
}

bool FiscalDevice::duplicateEnabled() const {
    return d->duplicate;
}

QString FiscalDevice::statusText() const {
    if (!d->fp550())
        return {};
    return d->printer ? QStringLiteral(" The program is assigned to server :)")
                      : QStringLiteral(" The program is not assigned to server.Please try to set COM port!");
}

QString FiscalDevice::linkErrorText() const {
    return d->linkError;
}

double FiscalDevice::fiscalTotal() const {
    return d->total;
}

// The choice rests on the model name alone; any other model prints nothing.
void FiscalDevice::PrintFiscalReceiptFile(int orderId) {
    if (isModel(d->settings, "MP55"))
        SendMp55Receipt(ReadFiscalLines(Datam->db, orderId), d->settings);
    else if (isModel(d->settings, "FP550"))
        PrintFiscalReceiptCom(orderId);
}

void FiscalDevice::ShowDeviceError() {
    if (!d->printer)
        return;
    const QString text = d->printer->LastError();
    // Without a text of the device's own, the status bar's link state is all there is to say.
    if (!text.isEmpty())
        AppMessageBox(text);
}

void FiscalDevice::PrintFiscalReceiptCom(int orderId) {
    // Reset first, so a run that stops for lack of lines or printer leaves no duplicate and a zero
    // total.
    d->duplicate = false;
    d->total = 0;
    const std::vector<FiscalLine> lines = ReadFiscalLines(Datam->db, orderId);
    if (lines.empty()) {
        ShowWarning(kFiscalNoLinesText);
        return;
    }
    if (!d->printer)
        return;
    FiscalPrinter& fp = *d->printer;
    // A refused opening is reported, but the lines are still sent.
    if (fp.OpenReceipt(kOperator, kOperatorPassword, kTill) == 0)
        ShowDeviceError();
    for (const FiscalLine& l : lines) {
        // Rates below 1 count as untaxed group A; a rate of 20 gives group B.
        const double rate = l.ddsRate >= 1 ? l.ddsRate : 0;
        const QString group = rate != 0 ? QStringLiteral("B") : QStringLiteral("A");
        const QString quantityAndPrice = FiscalQuantityAndPrice(l.amount, l.price);
        const QString text = l.osn.trimmed();
        const double value = Round2(l.price * l.amount);
        double shown = value;  // a refused sale shows its value where the unit price would stand
        if (fp.Sale(text, quantityAndPrice, group, value, rate) == 0) {
            ShowDeviceError();
        } else {
            // Each line is paid as the device rounds it; the sum stays a number.
            const double unit = Round2(l.price);
            // Price 2.50, amount 3, rate 20: 7.50 + 2.50*20/100*3 = 9.00 is added to the total.
            const double line = Round2(unit * l.amount + (rate != 0 ? unit * rate / 100 * l.amount : 0));
            d->total = Round2(d->total + line);
            shown = unit;
        }
        fp.AfterSale();
        fp.TextLine(-1, QString());
        fp.TextLine(-1, text);
        const QString price = QString::number(shown, 'f', 2);
        // Right-aligns the price in 20 characters: a 12-character quantity text and "9.00" get 4
        // blanks, while longer texts get none.
        const int blanks = std::max(0, 20 - int(quantityAndPrice.size()) - int(price.size()));
        fp.TextLine(0, quantityAndPrice + QString(blanks, QLatin1Char(' ')) + price);
    }
    // Paid as "P" with the summed line totals; the duplicate is allowed even when Total or
    // CloseReceipt is refused.
    if (fp.Total(0, 0, QStringLiteral("P"), d->total) == 0)
        ShowDeviceError();
    if (fp.CloseReceipt() == 0)
        ShowDeviceError();
    d->duplicate = true;
}

void FiscalDevice::PrintDuplicate() {
    if (!d->duplicate || !d->printer)
        return;
    if (d->printer->Duplicate(1) == 0)
        ShowDeviceError();
}
