#pragma once
// What the desk printouts print: the posted document read for its invoice or its cash receipt
// order, the texts of the parties (TIO and TCust, filled by the module that posted), the print
// mode the cashier chose last, and the cash receipt order number an invoice takes at its first
// cash-order print.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

namespace fb {
class Database;
class Transaction;
}  // namespace fb

// The items of "Избор на печат", in their order.
enum PrintMode {
    kPrintDosPreview = 0,   // "Желая преглед и печат под ДОС"
    kPrintDosDirect = 1,    // "Желая директен печат под ДОС"
    kPrintWinPreview = 2,   // "Желая преглед и печат под WIN"
    kPrintTwoInvoices = 3,  // "Две фактури на един лист А4"
    kPrintTwoReceipts = 4,  // "Две квитанции в един ПКО под WIN"
};
// The print mode chosen last in this run (0 at start); the rent cash-order print dialog shares it.
extern int RememberedPrintMode;

// One line of a printed document.
struct PrintLine {
    QString osn, measure, dtAns, ktAns;
    double amount = 0, price = 0, value = 0;
};

// The posted document as its printouts read it.
struct PrintDocument {
    int orderId = 0;
    QString invoiceNum, pkoNum, ref, osn, notes, applyOsn;
    QDate dateO, dateR;
    int typeO = 0;
    bool kindPaymentNull = false;
    int kindPayment = 0;
    bool totalNull = false;
    double items = 0, vat = 0, total = 0, base = 0, ddsRate = 0;
    // The bank account chosen for the document (empty without one) and its kind's name.
    QString bank, bankAddr, bic, iban, payCode, viddocName;
    std::vector<PrintLine> lines;
};

// The invoice: the document through pNorders and its lines through pOper.
PrintDocument ReadInvoiceDocument(fb::Transaction& tr, int orderId);
// The cash order: the Norders row and every Oper line of the document.
PrintDocument ReadOrderDocument(fb::Transaction& tr, int orderId);
// Both read in a read-committed, no-wait transaction of their own that ends with the reading.
PrintDocument ReadInvoiceDocument(fb::Database& db, int orderId);
PrintDocument ReadOrderDocument(fb::Database& db, int orderId);

// The payment kinds of the dialog and their texts.
QString PaymentKindText(int kind);  // 0 "В брой", 1 "Платежно нареждане", 2 "Платежно искане"
// The invoices' payment text: the document's own kind, or the dialog's for a kind without a text.
QString InvoicePaymentText(const PrintDocument& doc, int dialogPaymentKind);

// The party texts of the printouts.
QString CustIdNumber();        // TCust's company number when not blank, else the personal number
QString InstitutionIdsText();  // "ЕИК %s ДДС N: %S" of TIO
// The bank lines of an invoice: the document's account, or the institution's own.
struct InvoiceBankTexts {
    QString iban, bic, bank, branch;
};
InvoiceBankTexts InvoiceBank(const PrintDocument& doc);
// The number text of a cash order: "%s " of the number, "/" and the date.
QString PkoNumberText(const PrintDocument& doc);
// The document date, " [", the time "hh:mm" and the ending (" ч.]" or "ч.]").
QString DateWithTime(const QDate& date, const QDateTime& now, const QString& ending = QStringLiteral(" ч.]"));

// The cash receipt order number of an invoice (TYPE_O 5) without one: drawn, written and
// committed in one write transaction. The write takes only a number still missing, so when
// another desk gave the number first the drawn one goes back and that desk's number is read.
// Returns the number the document has afterwards (empty for a document that takes none).
// `beforeWrite` runs between the reading and the writing (tests let another desk in there).
QString AssignFirstPkoNumber(fb::Transaction& write, int orderId,
                             const std::function<void()>& beforeWrite = {});

// The document of a cash receipt order number on a date, for the duplicate print.
struct PkoFound {
    int orderId = 0;
    int custId = 0;
};
bool FindPkoDocument(fb::Database& db, const QString& pkoNum, const QDate& date, PkoFound* found);
// TIO from the institution configuration and the employee, TCust from the person register.
void FillPartiesForDuplicate(fb::Database& db, int custId);

namespace printtexts {
inline const QString kNoPko = QStringLiteral("Няма такъв номер ПКО за избраната дата");
inline const QString kNoRtfTemplate =
    QStringLiteral("Не намирам файл invoiceprn.rtf за създаване на фактура");
}  // namespace printtexts
