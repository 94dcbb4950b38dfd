/*
 * Writes the FP550's calls to a journal file in place of a device. Each call of
 * JournalFiscalPrinter becomes one line: the local time, a tab, the call's name and its arguments,
 * appended to the file. Every call with a result gives 1 and LastError gives empty text, so the
 * device never refuses. A journal that cannot be opened, fully written or flushed throws
 * FiscalDeviceError instead. The file also keeps the one process-wide FP550 maker, reads the link
 * settings with their fallbacks and builds the quantity-and-price text of a sale.
 */
#include "cashdesk/fiscalprinter.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#include "platform/sys/system.h"

namespace {

// Text arguments go in double quotes so that a blank or comma inside them still reads as one
// argument; quotes inside the text are not escaped.
QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Fifteen significant digits with 'g' write 12.5 as "12.5" and 20 as "20", with no trailing zeros.
QString num(double v) {
    return QString::number(v, 'g', 15);
}

}  // namespace

JournalFiscalPrinter::JournalFiscalPrinter(const QString& journalPath) : path_(journalPath) {}

void JournalFiscalPrinter::record(const QString& call) {
    // The journal is opened, appended to and closed on each call, so each line is flushed to the
    // file before the call returns.
    QFile f(path_);
    const QByteArray line = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) +
                             QLatin1Char('\t') + call + QLatin1Char('\n'))
                                .toUtf8();
    // The checks short-circuit: a failed open skips the write, and a short write skips the flush.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(line) != line.size() || !f.flush())
        throw FiscalDeviceError(
            QStringLiteral("Фискалното устройство не отговаря: не може да се запише %1").arg(path_));
}

void JournalFiscalPrinter::OpenLink(int port, int baudRate, int handshake, int parity, int dataBits) {
    record(QStringLiteral("OpenLink(%1, %2, %3, %4, %5)")
               .arg(port)
               .arg(baudRate)
               .arg(handshake)
               .arg(parity)
               .arg(dataBits));
}

QString JournalFiscalPrinter::LastError() {
    record(QStringLiteral("LastError()"));
    return {};
}

int JournalFiscalPrinter::OpenReceipt(int operatorNumber, const QString& password, int till) {
    record(QStringLiteral("OpenReceipt(%1, %2, %3)").arg(operatorNumber).arg(quoted(password)).arg(till));
    return 1;
}

int JournalFiscalPrinter::CloseReceipt() {
    record(QStringLiteral("CloseReceipt()"));
    return 1;
}

int JournalFiscalPrinter::Sale(const QString& text, const QString& quantityAndPrice, const QString& taxGroup,
                               double value, double vatRate) {
    record(QStringLiteral("Sale(%1, %2, %3, %4, %5)")
               .arg(quoted(text), quoted(quantityAndPrice), quoted(taxGroup), num(value), num(vatRate)));
    return 1;
}

void JournalFiscalPrinter::AfterSale() {
    record(QStringLiteral("AfterSale()"));
}

int JournalFiscalPrinter::Total(int printSubtotal, int displaySubtotal, const QString& payment,
                                double amount) {
    record(QStringLiteral("Total(%1, %2, %3, %4)")
               .arg(QString::number(printSubtotal), QString::number(displaySubtotal), quoted(payment),
                    num(amount)));
    return 1;
}

int JournalFiscalPrinter::TextLine(int line, const QString& text) {
    record(QStringLiteral("TextLine(%1, %2)").arg(QString::number(line), quoted(text)));
    return 1;
}

int JournalFiscalPrinter::Duplicate(int copies) {
    record(QStringLiteral("Duplicate(%1)").arg(copies));
    return 1;
}

QString Fp550JournalPath() {
    return sys::programFile(QStringLiteral("fp550journal.txt"));
}

FiscalPrinterFactory& Fp550Factory() {
    // Built once, on the first call; a driver or a test assigns another maker through the returned
    // reference, and every later call gets that maker.
    static FiscalPrinterFactory factory = [] {
        return std::make_unique<JournalFiscalPrinter>(Fp550JournalPath());
    };
    return factory;
}

FiscalLink FiscalLinkSettings(const CashDeviceSettings& s) {
    FiscalLink link;
    // The port as Windows names it ("COM2") or its number alone.
    static const QRegularExpression portText(QStringLiteral("^\\s*(?:COM)?\\s*(\\d+)\\s*$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Text that does not match, such as "USB1", keeps port 2; "com 3" gives 3; "0" matches but is
    // not above 0, so port 2 stays.
    const QRegularExpressionMatch m = portText.match(s.cashComPort);
    if (m.hasMatch()) {
        const int port = m.captured(1).toInt();
        if (port > 0)
            link.port = port;
    }
    bool ok = false;
    // Surrounding blanks are ignored: " 19200 " gives 19200, while "abc", "0" or "-1" keep 9600.
    const int baud = s.cashBoundRate.trimmed().toInt(&ok);
    if (ok && baud > 0)
        link.baudRate = baud;
    return link;
}

QString FiscalQuantityAndPrice(double quantity, double price) {
    const QString q = QString::number(quantity, 'f', 3).left(9);
    const QString p = QString::number(price, 'f', 2).left(9);
    // Example: quantity 2 and price 12.5 give "2.000" and "12.50", n = (17 - 5 - 5) / 2 = 3, so
    // the result is "  2.000   x   12.50"; each number is cut to 9 characters first.
    const int n = std::max(0, (17 - int(q.size()) - int(p.size())) / 2);
    const QString blanks(n, QLatin1Char(' '));
    return QStringLiteral("  ") + q + blanks + QLatin1Char('x') + blanks + p;
}
