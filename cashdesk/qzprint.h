#pragma once
// The text-mode printouts of the desk for text-mode ("DOS") printers: the invoice
// (TfrmQzInvoiceF) and the cash receipt order with its receipt (TfrmQzOF). Each is one page
// of 76 columns by 60 lines, shown in the text viewer (from which it is printed raw) or sent
// to the current printer directly.

#include <QDateTime>
#include <QStringList>

#include "cashdesk/printdata.h"
#include "platform/sys/clock.h"

constexpr int kQzPageWidth = 76;
constexpr int kQzPageLines = 60;

// The page of the invoice; the parties come from TIO and TCust.
QStringList QzInvoicePage(const PrintDocument& doc, const QString& caption, int paymentKind,
                          const QDateTime& now = sys::now());
// The page of the cash order and its receipt.
QStringList QzOrderPage(const PrintDocument& doc, int paymentKind, const QDateTime& now = sys::now());

class TfrmQzInvoiceF {
  public:
    int orderId = 0;
    int taxable = 0;  // kept for the callers; the invoice does not use it
    int paymentKind = 0;
    QString caption;

    QStringList page() const;
    // The text viewer with the page.
    void Preview() const;
    // The page on the current printer as a raw job.
    void Print() const;
};

class TfrmQzOF {
  public:
    int orderId = 0;
    int paymentKind = 0;

    QStringList page() const;
    void Preview() const;
    void Print() const;
};

// Sends the lines to the current printer as a raw job in the user's code page and kind of
// print, with a form feed; a message when the printer cannot be reached.
void PrintQzPageDirect(const QStringList& lines);
