/*
 * Builds the printouts of an invoice list: a table of all invoices, one invoice per row, address
 * labels, and return receipts. Each RTF print first checks that its template is in the folder,
 * warning and returning false when it is not, then loads every row as the "InvPro" data set and
 * lets the filler open the filled document. Invoices and labels set their per-row values in
 * onScanRecord, which reacts only to "InvPro" rows: it sets that row's values, reloads "Cust" with
 * that row's person, then calls the optional step. Invoice values are all computed before filling
 * starts, so the callback only reads them.
 */
#include "rent/views/invproprints.h"

#include <QDate>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/report/report.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "rent/invoice/invprortf.h"
#include "rent/reports/returnreceipts.h"

namespace invreg {

namespace {

// The person columns copied into the one-row "Cust" set; this list gives both the column names and
// the order of the values.
const QStringList kPersonFields = {QStringLiteral("RNAME"),       QStringLiteral("RNASMENAME"),
                                   QStringLiteral("RSTREETNAME"), QStringLiteral("RADDR"),
                                   QStringLiteral("RNASMECODE"),  QStringLiteral("RBULSTAT"),
                                   QStringLiteral("REGN"),        QStringLiteral("RVATN"),
                                   QStringLiteral("RMOL"),        QStringLiteral("PKOD")};

// Trimmed text of one field of one row, used where the templates want bare strings.
QString Text(const TInvProList& list, int row, const QString& field) {
    return list.value(row, field).toString().trimmed();
}

// All rows with their column names become the "InvPro" set that the templates iterate.
void LoadList(rtf::TemplateFiller& f, const TInvProList& list) {
    f.dataSet(QStringLiteral("InvPro")).setRows(list.fields, list.rows);
}

// The "Cust" set holds the person of the row being written.
void LoadPerson(rtf::TemplateFiller& f, const TInvProList& list, int row) {
    QVariantList person;
    // Values are read in kPersonFields order, so each one lands under its own column name.
    for (const QString& field : kPersonFields) person << list.value(row, field);
    f.dataSet(QStringLiteral("Cust")).setRows(kPersonFields, {person});
}

// Splits at the first '=', so a value may itself contain '='; for example, "cTitle=Фактури" sets
// cTitle to "Фактури".
void SetEntry(rtf::TemplateFiller& f, const QString& entry) {
    const int eq = entry.indexOf(QLatin1Char('='));
    f.setValue(entry.left(eq), entry.mid(eq + 1));
}

// The match ignores case, so the callback reacts to the set however the template spells "InvPro".
bool IsList(const QString& set) {
    return set.compare(QStringLiteral("InvPro"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Joins the four trimmed institution fields with single spaces; an empty field still leaves its
// separator.
QString TableOwner() {
    return QStringList{InstitutionConfig.RInstitution.trimmed(), InstitutionConfig.RObstinaName.trimmed(),
                       InstitutionConfig.RAddress.trimmed(), InstitutionConfig.RRemoteLocationName.trimmed()}
        .join(QLatin1Char(' '));
}

// The table header is the owner line, the fixed title and the caller's filter description,
// followed by every row.
void FillTableRtf(rtf::TemplateFiller& f, const TInvProList& list, const QString& description) {
    f.addValue(QStringLiteral("Owner=") + TableOwner());
    f.addValue(QStringLiteral("cTitle=Фактури"));
    f.addValue(QStringLiteral("cFilter=") + description);
    LoadList(f, list);
}

bool PrintTable(const TInvProList& list, const QString& description, const QString& folder) {
    if (!rtf::TemplateFiller::templateExists(QStringLiteral("invpro.rtf"), folder)) {
        ShowWarning(kNoTableTemplate);
        return false;
    }
    rtf::TemplateFiller f;
    FillTableRtf(f, list, description);
    return f.fillAndOpen(QStringLiteral("invpro.Rtf"), QStringLiteral("invpro.Doc"), folder);
}

// Maps each bank ID to its trimmed IBAN, BIC, name and address, for the per-invoice bank lookup.
TBanks LoadBanks(fb::Transaction& tr) {
    TBanks banks;
    fb::Query q(tr, QStringLiteral("select ID, IBAN, BIC, BANK, ADDR from Banks"));
    q.exec();
    while (q.next())
        banks.insert(q.value(0).toInt(),
                     TBank{q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                           q.value(3).toString().trimmed(), q.value(4).toString().trimmed()});
    return banks;
}

// Builds the "name=value" entries of one invoice; BANK_ID 0 means the institution's own account
// from InstitutionConfig, and any other ID is looked up in banks.
QStringList InvoiceVariables(const TInvProList& list, int row, const TBanks& banks) {
    TBank bank;
    const int bankId = list.value(row, QStringLiteral("BANK_ID")).toInt();
    if (bankId == 0)
        bank = TBank{InstitutionConfig.RBankAcc, InstitutionConfig.RBankCode, InstitutionConfig.RBankName,
                     InstitutionConfig.RBankBranch};
    else
        bank = banks.value(bankId);  // a bank removed since leaves the four empty
    return {
        QStringLiteral("cinst=") + TIO.RInstitution,
        QStringLiteral("cinstNasme=") + TIO.REkatteName,
        QStringLiteral("cinstaddr=") + TIO.RAddress,
        QStringLiteral("cInstBulanddnom=") +
            QStringLiteral("ЕИК %1 ДДС N: %2").arg(TIO.RBulstat.trimmed(), TIO.RDnom.trimmed()),
        QStringLiteral("cinstmol=") + TIO.RMol,
        QStringLiteral("zNasme=") + TIO.REkatteName,
        QStringLiteral("zUserName=") + TIO.CurUserName,
        QStringLiteral("zBankAcc=") + bank.iban,
        QStringLiteral("zBankCode=") + bank.bic,
        QStringLiteral("zBankNAme=") + bank.name,
        QStringLiteral("zBankBranch=") + bank.addr,
        QStringLiteral("qfaq=ФАКТУРА"),
        QStringLiteral("sslovom=") + SumInWords(list.value(row, QStringLiteral("AMAUNT_TOTAL")).toDouble())};
}

// One entry list per row, in the same order as list.rows, so the callback can index it by the row
// it is given.
std::vector<QStringList> GatherInvoiceVariables(const TInvProList& list, const TBanks& banks) {
    std::vector<QStringList> out;
    out.reserve(list.rows.size());
    for (int r = 0; r < int(list.rows.size()); ++r) out.push_back(InvoiceVariables(list, r, banks));
    return out;
}

// The callback holds f, list and variables by reference, so all three must outlive the fill that
// PrintInvoices runs right after this call.
void FillInvoiceRtf(rtf::TemplateFiller& f, const TInvProList& list,
                    const std::vector<QStringList>& variables, const RowStep& step) {
    LoadList(f, list);
    // Declares the "Cust" set before filling; its single row is replaced for each invoice inside
    // the callback.
    f.dataSet(QStringLiteral("Cust"));
    f.onScanRecord = [&f, &list, &variables, step](const QString& set, int row) {
        if (!IsList(set))
            return;
        // Order per row: first the invoice's variables, then its person, then the progress step.
        for (const QString& entry : variables[size_t(row)]) SetEntry(f, entry);
        LoadPerson(f, list, row);
        if (step)
            step();
    };
}

bool PrintInvoices(const TInvProList& list, const QString& folder, const RowStep& step) {
    if (!rtf::TemplateFiller::templateExists(QStringLiteral("invoiceprn2.rtf"), folder)) {
        ShowWarning(kNoInvoiceTemplate);
        return false;
    }
    // The banks are read in a short read-committed transaction that is committed before the
    // document is filled, so no transaction stays open while printing.
    invpro::FillInstitutionRecord();
    TBanks banks;
    {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        banks = LoadBanks(tr);
        tr.commit();
    }
    const std::vector<QStringList> variables = GatherInvoiceVariables(list, banks);
    rtf::TemplateFiller f;
    FillInvoiceRtf(f, list, variables, step);
    return f.fillAndOpen(QStringLiteral("invoiceprn2.rtf"), QStringLiteral("invoiceprn2.doc"), folder);
}

void FillEnvelopeRtf(rtf::TemplateFiller& f, const TInvProList& list, const RowStep& step) {
    LoadList(f, list);
    f.dataSet(QStringLiteral("Cust"));
    f.onScanRecord = [&f, &list, step](const QString& set, int row) {
        if (!IsList(set))
            return;
        // Each label gets today's date, zero-padded as day.month.year, and the row's trimmed
        // postal code.
        f.setValue(QStringLiteral("c3"), sys::today().toString(QStringLiteral("dd.MM.yyyy")));
        f.setValue(QStringLiteral("cpkod"), Text(list, row, QStringLiteral("PKOD")));
        LoadPerson(f, list, row);
        if (step)
            step();
    };
}

bool PrintEnvelopes(const TInvProList& list, const QString& folder, const RowStep& step) {
    if (!rtf::TemplateFiller::templateExists(QStringLiteral("etiketinv.rtf"), folder)) {
        ShowWarning(kNoEnvelopeTemplate);
        return false;
    }
    rtf::TemplateFiller f;
    FillEnvelopeRtf(f, list, step);
    return f.fillAndOpen(QStringLiteral("etiketinv.rtf"), QStringLiteral("etiketinv.Doc"), folder);
}

std::unique_ptr<report::PagePrintout> ReceiptsPrintout(const TInvProList& list) {
    // The receipt of the preventive control's form, with the person each invoice brought along.
    std::vector<rentmail::TReceiptPerson> persons;
    // One receipt person per invoice row, in row order, taking the trimmed name, settlement,
    // street and address.
    for (int r = 0; r < int(list.rows.size()); ++r)
        persons.push_back(
            {Text(list, r, QStringLiteral("RNAME")), Text(list, r, QStringLiteral("RNASMENAME")),
             Text(list, r, QStringLiteral("RSTREETNAME")), Text(list, r, QStringLiteral("RADDR"))});
    return rentmail::ReceiptsPrintout(rentmail::ReceiptForm::Prevent, std::move(persons));
}

}  // namespace invreg
