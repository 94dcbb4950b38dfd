/*
 * Fills and opens the RTF print of one monthly invoice. PrintInvProRtf first checks for the
 * template, then fills TIO through FillInstitutionRecord and hands a fresh filler to
 * FillInvProRtf. FillInvProRtf sets the institution and default bank variables, then loads the
 * invoice row with its document kind name into the "InvPro" data set in a short read transaction.
 * It also installs an onScanRecord callback. For each scanned InvPro record, the callback loads
 * the person into "Cust" and sets the per-record variables: the kind name, the total in words, and
 * the bank of the invoice or of the institution.
 */
#include "rent/invoice/invprortf.h"

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace invpro {

void FillInstitutionRecord() {
    FillIOFromInstitution();
}

// Every variable gets a value before any record is scanned: qfaq and sslovom start empty, and the
// bank variables start with the institution's account. The callback overwrites them for each
// InvPro record.
void FillInvProRtf(rtf::TemplateFiller& f, fb::Database& db, const TInvProRow& row) {
    f.setValue(QStringLiteral("cinst"), TIO.RInstitution);
    f.setValue(QStringLiteral("cinstNasme"), TIO.REkatteName);
    f.setValue(QStringLiteral("cinstaddr"), TIO.RAddress);
    f.setValue(QStringLiteral("cInstBulanddnom"),
               QStringLiteral("ЕИК %1 ДДС N: %2").arg(TIO.RBulstat.trimmed(), TIO.RDnom.trimmed()));
    f.setValue(QStringLiteral("cinstmol"), TIO.RMol);
    f.setValue(QStringLiteral("zNasme"), TIO.REkatteName);
    f.setValue(QStringLiteral("zUserName"), TIO.CurUserName);
    f.setValue(QStringLiteral("zBankAcc"), InstitutionConfig.RBankAcc);
    f.setValue(QStringLiteral("zBankCode"), InstitutionConfig.RBankCode);
    f.setValue(QStringLiteral("zBankNAme"), InstitutionConfig.RBankName);
    f.setValue(QStringLiteral("zBankBranch"), InstitutionConfig.RBankBranch);
    f.setValue(QStringLiteral("qfaq"), QString());
    f.setValue(QStringLiteral("sslovom"), QString());

    // This transaction is committed before any record is scanned. The callback opens a read
    // transaction of its own on each scan.
    fb::Transaction tr(db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    {
        fb::Query q(tr, QStringLiteral("select i.*, v.NAME VIDDOCNAME from InvPro i left join Viddoc v on "
                                       "v.ID = i.VIDDOCID where i.ID = :id"));
        q.bind(QStringLiteral("id"), row.id).exec();
        f.dataSet(QStringLiteral("InvPro")).load(q);
    }
    tr.commit();
    // Cust is only named here, with nothing loaded; it is filled record by record in the callback.
    f.dataSet(QStringLiteral("Cust"));
    // The filler and the database are captured by reference, so both must outlive the fill; the
    // row is captured by copy. The per-record values come from this captured row, not from the
    // scanned record, and scans of any set other than InvPro are ignored.
    f.onScanRecord = [&f, &db, row](const QString& set, int) {
        if (set.compare(QStringLiteral("InvPro"), Qt::CaseInsensitive) != 0)
            return;
        fb::Transaction read(db, fb::Isolation::ReadCommittedNoWait);
        read.start();
        {
            fb::Query q(read, QStringLiteral("Select * from Cust_By_Id(:ncust_id)"));
            q.bind(QStringLiteral("ncust_id"), row.custId).exec();
            f.dataSet(QStringLiteral("Cust")).load(q);
        }
        f.setValue(QStringLiteral("qfaq"), row.viddocName.trimmed());
        f.setValue(QStringLiteral("sslovom"), SumInWords(row.total));
        // A bank id of 0 means the invoice has no bank of its own, so the institution's account is
        // printed again.
        if (row.bankId == 0) {
            f.setValue(QStringLiteral("zBankAcc"), InstitutionConfig.RBankAcc);
            f.setValue(QStringLiteral("zBankCode"), InstitutionConfig.RBankCode);
            f.setValue(QStringLiteral("zBankNAme"), InstitutionConfig.RBankName);
            f.setValue(QStringLiteral("zBankBranch"), InstitutionConfig.RBankBranch);
        } else {
            // When no Banks row matches, or a column is null, that variable is printed empty;
            // there is no fallback to the institution's account.
            fb::Query b(read, QStringLiteral("select IBAN, BIC, BANK, ADDR from Banks where ID = :id"));
            b.bind(QStringLiteral("id"), row.bankId).exec();
            const bool found = b.next();
            auto text = [&](int i) {
                return found && !b.value(i).isNull() ? b.value(i).toString().trimmed() : QString();
            };
            f.setValue(QStringLiteral("zBankAcc"), text(0));
            f.setValue(QStringLiteral("zBankCode"), text(1));
            f.setValue(QStringLiteral("zBankNAme"), text(2));
            f.setValue(QStringLiteral("zBankBranch"), text(3));
        }
        read.commit();
    };
}

// False either after the warning for a missing template or when fillAndOpen reports failure.
bool PrintInvProRtf(fb::Database& db, const TInvProRow& row, const QString& folder) {
    if (!rtf::TemplateFiller::templateExists(QStringLiteral("invoiceprn3.rtf"), folder)) {
        ShowWarning(kNoTemplate);
        return false;
    }
    FillInstitutionRecord();
    rtf::TemplateFiller f;
    FillInvProRtf(f, db, row);
    return f.fillAndOpen(QStringLiteral("invoiceprn3.rtf"), QStringLiteral("invoiceprn3.doc"), folder);
}

}  // namespace invpro
