#pragma once
// The fiscal receipt of a posted document: its lines as the accounting rows give them, and the
// route of the Datecs MP55, whose maker's printing program reads an input file that a batch file
// in the maker's folder hands over to the device.

#include <QByteArray>
#include <QString>
#include <vector>

#include "foundation/base/settings.h"

namespace fb {
class Database;
}

// One line of a receipt.
struct FiscalLine {
    QString osn;         // OSN, the text of the line
    double price = 0;    // PRICE, the unit price without VAT
    double amount = 0;   // AMOUNT, the quantity
    double ddsRate = 0;  // DDS_RATE, 0 without VAT
};

// Shown when a document has nothing a receipt could hold.
extern const QString kFiscalNoLinesText;

// The lines of the document's receipt: its accounting rows outside the VAT account 4511 with a
// price above 0 (a row split for a long text carries its money on its second half), read in a
// read-committed no-wait transaction of their own.
std::vector<FiscalLine> ReadFiscalLines(fb::Database& db, int orderId);

// ---- MP55

// The input file "zorvan.inp" and the batch file "zorvan_.bat" in the maker's folder; a
// separator is put between folder and name unless the folder ends with one.
struct Mp55Paths {
    QString input;
    QString batch;
};
Mp55Paths Mp55FilePaths(const QString& installFolder);

// The unit price with VAT as the device is given it: the price and its VAT each rounded.
double Mp55UnitPrice(const FiscalLine& line);

// The whole input file: a sale line for each receipt line and the closing line, each ended by
// CR LF, in the Bulgarian MIK code page, then the end byte 26. No lines: the end byte alone.
// Each item's text is cut at textWidth characters (the invoice register gives 18).
QByteArray BuildMp55Input(const std::vector<FiscalLine>& lines, const CashDeviceSettings& settings,
                          int textWidth = 15);

// What became of a receipt sent to the MP55.
enum class Mp55Outcome {
    Started,          // the batch file was started with the new input file
    NoLines,          // the document has no receipt lines (warned)
    InputNotWritten,  // the input file could not be written (warned)
    BatchMissing,     // no batch file in the maker's folder (warned)
    BatchFailed,      // the batch file could not be started (warned)
};

// Writes the input file for the lines and starts the batch file without waiting for it; each
// failure is told in a warning, so that it never passes for a printed receipt.
Mp55Outcome SendMp55Receipt(const std::vector<FiscalLine>& lines, const CashDeviceSettings& settings,
                            int textWidth = 15);

// The MP55 receipt of a posted document, with the desk's settings and database.
Mp55Outcome PrintMp55Receipt(int orderId);
