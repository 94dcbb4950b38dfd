/*
 * Reads the invoice header and its lines from two stored procedures in one read-committed
 * transaction into the filler's data sets "pNorders" and "pOper". It then adds named variables
 * taken from the global records TIO, TCust and InstitutionConfig and from the header's first row.
 * PrintInvoiceRtf checks for the template before anything is read, then fills the template, writes
 * the output file and opens it.
 */
#include "cashdesk/invoicertf.h"

#include <QDateTime>

#include "cashdesk/printdata.h"
#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace {
const QString kTemplate = QStringLiteral("invoiceprn.rtf");
const QString kOutput = QStringLiteral("invoiceprn.doc");
}  // namespace

void FillInvoiceRtf(rtf::TemplateFiller& f, fb::Database& db, int orderId, const QString& caption,
                    int paymentKind) {
    fb::Transaction tr(db, fb::Isolation::ReadCommittedNoWait);
    fb::TransactionGuard guard(tr);
    // Both data sets are read and the transaction committed before any variable is added, so the
    // variables below read only the loaded header.
    fb::Query doc(tr, QStringLiteral("Select * from pNorders(:pOrder_id)"));
    doc.bind(QStringLiteral("pOrder_id"), orderId).exec();
    rtf::DataSet& header = f.dataSet(QStringLiteral("pNorders"));
    header.load(doc);
    fb::Query lines(tr, QStringLiteral("Select * from pOper(:pOrder_id)"));
    lines.bind(QStringLiteral("pOrder_id"), orderId).exec();
    f.dataSet(QStringLiteral("pOper")).load(lines);
    guard.commit();

    // Each variable is passed as a single "name=value" string.
    auto entry = [&f](const char* name, const QString& value) {
        f.addValue(QString::fromLatin1(name) + QStringLiteral("=") + value);
    };
    entry("cinst", TIO.RInstitution);
    entry("cinstNasme", TIO.REkatteName);
    entry("cinstaddr", TIO.RAddress);
    entry("cInstBulanddnom", InstitutionIdsText());
    entry("cinstmol", TIO.RMol);
    entry("zNasme", TIO.REkatteName);
    entry("zUserName", TIO.CurUserName);
    entry("cPol", TCust.RNAME);
    entry("cCity", TCust.RNASMENAME);
    entry("cAddr", TCust.RAddr);
    entry("cMol", TCust.RMOL);
    entry("cBul", CustIdNumber());
    entry("cdnom", TCust.RVATN);
    // Receiver entries are taken by fixed position; position 1 is not passed.
    entry("zh2", TCust.Receiver[0]);
    entry("zh1", TCust.Receiver[2]);
    entry("zlk", TCust.Receiver[3]);
    entry("zudonum", TCust.Receiver[4]);
    // Only the header's first row is used. With no row the value is null, the date part of
    // zOrder_date is empty and the text is just " [hh:mm ч.]". The time is always the moment of
    // printing, not the document's.
    const QVariant date = header.rowCount() > 0 ? header.value(0, QStringLiteral("RDATE_O")) : QVariant();
    entry("zOrder_date", date.toDate().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" [") +
                             QTime::currentTime().toString(QStringLiteral("hh:mm")) + QStringLiteral(" ч.]"));
    entry("Qfaq", caption.toUpper());
    entry("zBankAcc", InstitutionConfig.RBankAcc);
    entry("zBankCode", InstitutionConfig.RBankCode);
    entry("zBankNAme", InstitutionConfig.RBankName);
    entry("zBankBranch", InstitutionConfig.RBankBranch);
    const QVariant total =
        header.rowCount() > 0 ? header.value(0, QStringLiteral("RAMAUNT_TOTAL")) : QVariant();
    // A null total leaves the amount in words empty instead of spelling zero.
    entry("sslovom", total.isNull() ? QString() : SumInWords(total.toDouble()));
    const QVariant kind =
        header.rowCount() > 0 ? header.value(0, QStringLiteral("RKINDPAIMENT")) : QVariant();
    entry("kindpay", kind.isNull() ? QString() : PaymentKindText(kind.toInt()));
    // A second entry of a name is not used: kind 4 keeps the empty text of the first.
    if (!kind.isNull() && kind.toInt() == 4)
        entry("kindpay", paymentKind == 0 ? PaymentKindText(0) : PaymentKindText(1));
}

bool PrintInvoiceRtf(fb::Database& db, int orderId, const QString& caption, int paymentKind,
                     const QString& folder) {
    // The template is checked first, so a missing template reads nothing from the database.
    if (!rtf::TemplateFiller::templateExists(kTemplate, folder)) {
        ShowWarning(printtexts::kNoRtfTemplate);
        return false;
    }
    rtf::TemplateFiller f;
    FillInvoiceRtf(f, db, orderId, caption, paymentKind);
    // The result is whatever the filler reports for writing and opening the output.
    return f.fillAndOpen(kTemplate, kOutput, folder);
}
