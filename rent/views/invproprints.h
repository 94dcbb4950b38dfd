#pragma once
// The prints of the register of monthly invoices: the table "invpro.rtf", the invoices
// "invoiceprn2.rtf", the envelopes "etiketinv.rtf" and the return receipts, one per invoice on an
// A4 page over the picture of the form. All of them print the rows of the list as it was read,
// with the person each row brought along (invproregister.h).

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "rent/views/invproregister.h"

namespace fb {
class Transaction;
}
namespace rtf {
class TemplateFiller;
}
namespace report {
class PagePrintout;
}

namespace invreg {

inline const QString kNoTableTemplate = QStringLiteral("Липсва файл invpro.Rtf за изготвяне на справка");
inline const QString kNoInvoiceTemplate =
    QStringLiteral("Не намирам файл invoiceprn2.rtf за създаване на фактура");
inline const QString kNoEnvelopeTemplate = QStringLiteral("Липсва etiketinv.rtf ");

// Called once per row while a template is filled (the window advances its progress bar).
using RowStep = std::function<void()>;

// "Owner": the institution's name, municipality, address and remote location, each trimmed,
// joined by single blanks.
QString TableOwner();
void FillTableRtf(rtf::TemplateFiller& f, const TInvProList& list, const QString& description);
// The warning when the template is missing, otherwise "invpro.Doc" written and opened.
bool PrintTable(const TInvProList& list, const QString& description, const QString& folder = QString());

// The bank accounts, read whole and looked up by ID.
struct TBank {
    QString iban, bic, name, addr;
};
using TBanks = QHash<int, TBank>;
TBanks LoadBanks(fb::Transaction& tr);

// The variables of "invoiceprn2.rtf" in their order, as "name=value": the institution's from
// TIO (which must be filled), the row's bank and "qfaq", "sslovom" from the row.
QStringList InvoiceVariables(const TInvProList& list, int row, const TBanks& banks);
// The variables of every row: what the invoice print gathers before the template is filled.
std::vector<QStringList> GatherInvoiceVariables(const TInvProList& list, const TBanks& banks);
// The data sets "InvPro" (the list) and "Cust" (the row's person) and the gathered variables,
// set again for each row.
void FillInvoiceRtf(rtf::TemplateFiller& f, const TInvProList& list,
                    const std::vector<QStringList>& variables, const RowStep& step = {});
// TIO filled, the banks read, "invoiceprn2.doc" written and opened; the warning when the
// template is missing.
bool PrintInvoices(const TInvProList& list, const QString& folder = QString(), const RowStep& step = {});

// "cpkod": the row's trimmed postal code, empty when the person has no settlement or the
// settlement none.
void FillEnvelopeRtf(rtf::TemplateFiller& f, const TInvProList& list, const RowStep& step = {});
bool PrintEnvelopes(const TInvProList& list, const QString& folder = QString(), const RowStep& step = {});

// One return receipt per row, in list order, one to a page.
std::unique_ptr<report::PagePrintout> ReceiptsPrintout(const TInvProList& list);

}  // namespace invreg
