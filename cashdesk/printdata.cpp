/*
 * Reads a posted document and its lines from the database into PrintDocument for the invoice and
 * cash-order printouts, and builds the small texts those printouts share. The invoice reader goes
 * through the pNorders and pOper procedures, whose columns carry an R prefix. The order reader
 * selects the Norders and Oper tables directly, and both readers share ReadHeader and ReadLine,
 * differing only in that prefix. The Database overloads wrap the Transaction readers in a short
 * transaction of their own. AssignFirstPkoNumber draws and writes an invoice's cash receipt order
 * number inside fb::RunWriteTransaction and rereads the number when a conditional update finds it
 * already set. The party texts read the shared TCust, TIO and InstitutionConfig records, so those
 * must be filled before the texts are built.
 */
#include "cashdesk/printdata.h"

#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "foundation/data/numbering.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"

// A plain int that holds a PrintMode value, so whichever dialog reads it gets what was stored
// last.
int RememberedPrintMode = 0;

namespace {

// Reads a column by its exact name with no prefix, so callers pass the full name, including any R.
QString text(const fb::Query& q, const char* column) {
    return q.value(QString::fromLatin1(column)).toString();
}

// The document's columns under their names, with or without the procedure's R prefix.
void ReadHeader(const fb::Query& q, const QString& prefix, PrintDocument& d) {
    // Each column name is the prefix plus the name: with prefix R, ORDER_ID is read from
    // RORDER_ID; with an empty prefix, from ORDER_ID itself.
    auto v = [&](const char* column) { return q.value(prefix + QString::fromLatin1(column)); };
    d.orderId = v("ORDER_ID").toInt();
    d.invoiceNum = v("INVOICE_NUM").toString();
    d.pkoNum = v("PKO_NUM").toString();
    d.ref = v("REF").toString();
    d.osn = v("OSN").toString();
    d.notes = v("NOTES").toString();
    d.applyOsn = v("APPLYOSN").toString();
    d.dateO = v("DATE_O").toDate();
    d.dateR = v("DATE_R").toDate();
    d.typeO = v("TYPE_O").toInt();
    // The null flag is taken before toInt because a null converts to 0, which is also the cash
    // kind; InvoicePaymentText relies on the flag to tell them apart.
    d.kindPaymentNull = v("KINDPAIMENT").isNull();
    d.kindPayment = v("KINDPAIMENT").toInt();
    // The flag lets the invoice leave the amount in words blank instead of spelling out the 0 that
    // a null total converts to.
    d.totalNull = v("AMAUNT_TOTAL").isNull();
    d.items = v("AMAUNT_ITEMS").toDouble();
    d.vat = v("AMAUNT_DDS").toDouble();
    d.total = v("AMAUNT_TOTAL").toDouble();
    d.base = v("AMAUNT_DDS_BASE").toDouble();
    d.ddsRate = v("DDSRATE").toDouble();
}

// Uses the same prefix rule as ReadHeader; the line's value comes from the NVALUE column.
PrintLine ReadLine(const fb::Query& q, const QString& prefix) {
    auto v = [&](const char* column) { return q.value(prefix + QString::fromLatin1(column)); };
    PrintLine l;
    l.osn = v("OSN").toString();
    l.measure = v("MEASURE").toString();
    l.dtAns = v("DTANS").toString();
    l.ktAns = v("KTANS").toString();
    l.amount = v("AMOUNT").toDouble();
    l.price = v("PRICE").toDouble();
    l.value = v("NVALUE").toDouble();
    return l;
}

// If read throws, commit is never reached and the transaction is left to the guard.
template <class Read>
PrintDocument ReadAlone(fb::Database& db, int orderId, Read read) {
    fb::Transaction tr(db, fb::Isolation::ReadCommittedNoWait);
    fb::TransactionGuard guard(tr);
    PrintDocument d = read(tr, orderId);
    guard.commit();
    return d;
}

// The number another desk wrote between this desk's reading and writing.
struct OtherDeskFirst {};

}  // namespace

// The header is filled only when pNorders returns a row, and only its first row is read; for an
// unknown order the defaults stay, while the line query still runs.
PrintDocument ReadInvoiceDocument(fb::Transaction& tr, int orderId) {
    PrintDocument d;
    fb::Query doc(tr, QStringLiteral("Select * from pNorders(:pOrder_id)"));
    doc.bind(QStringLiteral("pOrder_id"), orderId).exec();
    if (doc.next()) {
        ReadHeader(doc, QStringLiteral("R"), d);
        // The bank columns are read through text with their full R names, because ReadHeader
        // covers only the columns both readers share.
        d.bank = text(doc, "RBANK");
        d.bankAddr = text(doc, "RADDR");
        d.bic = text(doc, "RBIC");
        d.iban = text(doc, "RIBAN");
        d.payCode = text(doc, "RPAYCODE");
        d.viddocName = text(doc, "RVIDDOCNAME");
    }
    doc.close();
    fb::Query lines(tr, QStringLiteral("Select * from pOper(:pOrder_id)"));
    lines.bind(QStringLiteral("pOrder_id"), orderId).exec();
    while (lines.next()) d.lines.push_back(ReadLine(lines, QStringLiteral("R")));
    return d;
}

// Has the same shape as the invoice reader but reads the tables, with no prefix and no bank
// fields, which stay empty; lines come in ID order.
PrintDocument ReadOrderDocument(fb::Transaction& tr, int orderId) {
    PrintDocument d;
    fb::Query doc(tr, QStringLiteral("Select * from Norders where Order_Id=:pOrder_id;"));
    doc.bind(QStringLiteral("pOrder_id"), orderId).exec();
    if (doc.next())
        ReadHeader(doc, QString(), d);
    doc.close();
    fb::Query lines(tr, QStringLiteral("Select * from Oper Where order_id=:pOrder_id order by ID"));
    lines.bind(QStringLiteral("pOrder_id"), orderId).exec();
    while (lines.next()) d.lines.push_back(ReadLine(lines, QString()));
    return d;
}

// The lambda selects the Transaction overload, since an overloaded function name cannot be passed
// to the template's deduced parameter directly.
PrintDocument ReadInvoiceDocument(fb::Database& db, int orderId) {
    return ReadAlone(db, orderId, [](fb::Transaction& tr, int id) { return ReadInvoiceDocument(tr, id); });
}

PrintDocument ReadOrderDocument(fb::Database& db, int orderId) {
    return ReadAlone(db, orderId, [](fb::Transaction& tr, int id) { return ReadOrderDocument(tr, id); });
}

// Any kind outside 0 to 2 gives an empty string.
QString PaymentKindText(int kind) {
    switch (kind) {
        case 0:
            return QStringLiteral("В брой");
        case 1:
            return QStringLiteral("Платежно нареждане");
        case 2:
            return QStringLiteral("Платежно искане");
        default:
            return QString();
    }
}

// A stored kind from 0 to 2 wins; a null or any other stored value falls back to the dialog.
// Example: stored null with dialog kind 2 prints kind 1's text, because every dialog value but 0
// maps to 1.
QString InvoicePaymentText(const PrintDocument& doc, int dialogPaymentKind) {
    if (!doc.kindPaymentNull && doc.kindPayment >= 0 && doc.kindPayment <= 2)
        return PaymentKindText(doc.kindPayment);
    // The dialog knows only cash and bank transfer.
    return dialogPaymentKind == 0 ? PaymentKindText(0) : PaymentKindText(1);
}

// A company number made only of spaces counts as blank and falls back to REGN; the chosen value is
// returned untrimmed.
QString CustIdNumber() {
    return TCust.RBULSTAT.trimmed().isEmpty() ? TCust.REGN : TCust.RBULSTAT;
}

QString InstitutionIdsText() {
    return QStringLiteral("ЕИК %1 ДДС N: %2").arg(TIO.RBulstat.trimmed(), TIO.RDnom.trimmed());
}

// Each document field is used trimmed when it is not blank; otherwise the institution's value is
// taken as it is, untrimmed.
InvoiceBankTexts InvoiceBank(const PrintDocument& doc) {
    auto either = [](const QString& own, const QString& institution) {
        return own.trimmed().isEmpty() ? institution : own.trimmed();
    };
    InvoiceBankTexts b;
    b.iban = either(doc.iban, InstitutionConfig.RBankAcc);
    b.bic = either(doc.bic, InstitutionConfig.RBankCode);
    // The payment code is appended even when the BIC came from the institution; for example, BIC X
    // with code 7 gives "X ВП:7".
    if (!doc.payCode.trimmed().isEmpty())
        b.bic += QStringLiteral(" ВП:") + doc.payCode.trimmed();
    b.bank = either(doc.bank, InstitutionConfig.RBankName);
    b.branch = either(doc.bankAddr, InstitutionConfig.RBankBranch);
    return b;
}

// The number is trimmed before the date is joined on, so "  42 " becomes "42 /dd.MM.yyyy".
QString PkoNumberText(const PrintDocument& doc) {
    return doc.pkoNum.trimmed() + QStringLiteral(" /") + doc.dateO.toString(QStringLiteral("dd.MM.yyyy"));
}

// The date comes from the argument and only the time from now, so the two can come from different
// days.
QString DateWithTime(const QDate& date, const QDateTime& now, const QString& ending) {
    return date.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" [") +
           now.time().toString(QStringLiteral("hh:mm")) + ending;
}

QString AssignFirstPkoNumber(fb::Transaction& write, int orderId, const std::function<void()>& beforeWrite) {
    // Reads PKO_NUM trimmed and, when typeO is given, TYPE_O; with no row the number is empty and
    // typeO keeps its value.
    auto readNumber = [&](fb::Transaction& tr, int* typeO) {
        fb::Query q(tr, QStringLiteral("Select Pko_num,Type_o,invoice_num from Norders where \n"
                                       "Order_id=:Order_id;"));
        q.bind(QStringLiteral("Order_id"), orderId).exec();
        QString number;
        if (q.next()) {
            number = q.value(QStringLiteral("PKO_NUM")).toString().trimmed();
            if (typeO)
                *typeO = q.value(QStringLiteral("TYPE_O")).toInt();
        }
        return number;
    };
    QString number;
    try {
        // The read, the draw and the update all use the caller's write transaction, so they commit
        // together or not at all.
        fb::RunWriteTransaction(write, [&](int) {
            int typeO = 0;
            number = readNumber(write, &typeO);
            // Only an invoice (TYPE_O 5) without a number gets one; for any other type, or a
            // number already set, the number just read is returned.
            if (typeO != 5 || !number.isEmpty())
                return;
            // The draw runs on the same write transaction, so it is part of what commits or rolls
            // back.
            const QString drawn = QString::number(NumberSource(write).vidOrderNum(1));
            if (beforeWrite)
                beforeWrite();
            // The where clause repeats the empty check in the database, so a number written after
            // the read above is never overwritten; a number of spaces counts as empty, as it does
            // for the trimmed read.
            fb::Query update(write,
                             QStringLiteral("Update Norders Set Pko_Num=:Pko_Num where Order_id=:Order_id "
                                            "and (PKO_NUM is null or trim(PKO_NUM) = '')"));
            update.bind(QStringLiteral("Pko_Num"), drawn).bind(QStringLiteral("Order_id"), orderId).exec();
            // Zero rows means the number was set in the meantime; the throw leaves
            // RunWriteTransaction and is caught below.
            if (update.rowsAffected() != 1)
                throw OtherDeskFirst{};
            number = drawn;
        });
    } catch (const OtherDeskFirst&) {
        // The drawn number went back with the rollback; the document keeps the other desk's.
        fb::Transaction tr(write.database(), fb::Isolation::ReadCommittedNoWait);
        fb::TransactionGuard guard(tr);
        number = readNumber(tr, nullptr);
        guard.commit();
    }
    return number;
}

// Takes the first row whose number and date match exactly, comparing the number as given,
// untrimmed; found may be null when only existence matters.
bool FindPkoDocument(fb::Database& db, const QString& pkoNum, const QDate& date, PkoFound* found) {
    fb::Transaction tr(db, fb::Isolation::ReadCommittedNoWait);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Select Order_id,cust_id from Norders where pko_num=:pko_num and\n"
                                   "date_o=:date_o;"));
    q.bind(QStringLiteral("pko_num"), pkoNum).bind(QStringLiteral("date_o"), fb::Value::date(date)).exec();
    const bool any = q.next();
    if (any && found) {
        found->orderId = q.value(QStringLiteral("ORDER_ID")).toInt();
        found->custId = q.value(QStringLiteral("CUST_ID")).toInt();
    }
    q.close();
    guard.commit();
    return any;
}

// Both parties are reset before the read, so an unknown custId leaves TCust cleared rather than
// holding the previous customer.
void FillPartiesForDuplicate(fb::Database& db, int custId) {
    FillIOFromInstitution();
    ClearCust();
    fb::Transaction tr(db, fb::Isolation::ReadCommittedNoWait);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Select * from Cust_By_Id(:pCust_id);"));
    q.bind(QStringLiteral("pCust_id"), custId).exec();
    if (q.next()) {
        // The name and RVIDNAMEINI are joined by a space even when the second is empty.
        TCust.RNAME = text(q, "RNAME") + QStringLiteral(" ") + text(q, "RVIDNAMEINI");
        TCust.RNASMENAME = text(q, "RNASMENAME");
        TCust.RAddr = text(q, "RADDR");
        TCust.RMOL = text(q, "RMOL");
        TCust.REGN = text(q, "REGN");
        TCust.RBULSTAT = text(q, "RBULSTAT");
        // Receiver is reset to empty, not read from the register.
        TCust.Receiver = {};
        TCust.Rcust_Id = q.value(QStringLiteral("RCUST_ID")).toInt();
        TCust.RVATN = text(q, "RVATN");
    }
    q.close();
    guard.commit();
}
