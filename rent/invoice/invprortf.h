#pragma once
// The print of one monthly invoice: the template "invoiceprn3.rtf" of the program's folder
// filled with the invoice and its person into "invoiceprn3.doc", which is then opened. The bank
// printed is the invoice's own account, or the institution's for an invoice without one.

#include <QString>

#include "platform/rtf/rtftemplate.h"
#include "rent/invoice/invprocert.h"

namespace fb {
class Database;
}

namespace invpro {

inline const QString kNoTemplate = QStringLiteral("Не намирам файл invoiceprn3.rtf за създаване на документ");

// The variables and the two data sets ("InvPro": the invoice row; "Cust": its person), with the
// per-record variables set before the invoice is written. TIO must be filled.
void FillInvProRtf(rtf::TemplateFiller& filler, fb::Database& db, const TInvProRow& row);
// The whole action: the warning when the template is missing, otherwise the document written
// and opened. False when nothing was written.
bool PrintInvProRtf(fb::Database& db, const TInvProRow& row, const QString& folder = QString());
// TIO of the institution and the logged-in employee.
void FillInstitutionRecord();

}  // namespace invpro
