#pragma once
// The desk's printouts for the desktop's printers, with preview, printer and PDF: the invoice
// (TQinvoiceF), the cash receipt order with its receipt (TQorderF) and the cash order with two
// receipts (TQorder2F). A printout is laid out once as a sheet of placed texts and lines, in
// the font of the WinPrintFont settings when there is one, and then painted on any device.

#include <QDateTime>
#include <QFont>
#include <QStringList>
#include <memory>
#include <vector>

#include "cashdesk/printdata.h"
#include "platform/report/report.h"
#include "platform/sys/clock.h"

// One page of placed texts and lines, in millimetres from the printable area's top-left.
class PrintSheet {
  public:
    struct Item {
        bool isLine = false;
        double x = 0, y = 0, w = 0, h = 0;
        QString text;
        int flags = 0;
        bool bold = false;
        double scale = 1;  // of the font's size
    };

    QFont font;
    std::vector<Item> items;

    // Every text of the sheet, top to bottom as placed.
    QStringList texts() const;
    bool contains(const QString& text) const;
    // The printout that paints the sheet.
    std::unique_ptr<report::PagePrintout> printout(const QString& documentName) const;
};

// The font of the desk's printouts: WinPrintFont when it is set, else the default.
QFont WinPrintoutFont();

PrintSheet InvoiceSheet(const PrintDocument& doc, const QString& caption, int paymentKind,
                        const QDateTime& now = sys::now());
// The cash order with one receipt (TQorderF) or two (TQorder2F).
PrintSheet OrderSheet(const PrintDocument& doc, int paymentKind, int receipts,
                      const QDateTime& now = sys::now());

// The report forms: set the inputs, then preview or print.
class TQinvoiceF {
  public:
    int orderId = 0;
    int taxable = 0;  // kept for the callers; the invoice does not use it
    int paymentKind = 0;
    QString caption;

    PrintSheet sheet() const;
    void Preview() const;
    bool PrintToPdf(const QString& path) const;
};

class TQorderF {
  public:
    int orderId = 0;
    int paymentKind = 0;

    PrintSheet sheet() const;
    void Preview() const;
    bool PrintToPdf(const QString& path) const;

  protected:
    int receipts_ = 1;
};

class TQorder2F : public TQorderF {
  public:
    TQorder2F() { receipts_ = 2; }
};
