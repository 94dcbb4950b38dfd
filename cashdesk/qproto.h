#pragma once
// The printout of an annulment protocol (TQprotoF): one US Letter page naming the reversed
// document and the one that replaced it, with the parties, the amounts and the reason. The
// protocol window prints it, and so do the credit-note windows for the protocol they wrote.

#include <QDate>
#include <QDateTime>
#include <QVariant>

#include "cashdesk/qprint.h"
#include "platform/sys/clock.h"

namespace fb {
class Database;
class Transaction;
}  // namespace fb

// The protocol row as the printout reads it; every field null for a row that is not there.
struct ProtocolPrintRow {
    int id = 0;
    int custId = 0;
    QString number, oldNumber, newNumber, osn;
    QDate date, oldDate, newDate;
    QVariant items, base, rate, vat, total;
};

ProtocolPrintRow ReadProtocolRow(fb::Transaction& tr, int protocolId);
// TIO from the institution configuration and the employee; TCust from the person (none for 0).
void FillProtocolParties(fb::Transaction& tr, int custId);

// The page, with the parties as TIO and TCust hold them.
PrintSheet ProtocolSheet(const ProtocolPrintRow& row, const QDateTime& now = sys::now());
// Letter portrait, 10 mm above and below, 15 mm left and right.
std::unique_ptr<report::PagePrintout> ProtocolPrintout(const PrintSheet& sheet);

class TQprotoF {
  public:
    int protocolId = 0;  // the Invoices row of the protocol; 0 prints an empty form

    // Reads the row and its person and fills TIO and TCust, in a read transaction of its own.
    PrintSheet sheet() const;
    void Preview() const;
    bool PrintToPdf(const QString& path) const;
};

// The protocol of the pair (reversed row, replacing row), the first the database returns,
// shown in the print preview.
void PrintProtocol(int oldRowId, int newRowId);
