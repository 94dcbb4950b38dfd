#pragma once
// Two invoices on one A4 sheet: the template "invoiceprn.rtf" of the program's folder filled
// with the document, its lines and the parties into "invoiceprn.doc", which is then opened
// with the system's application for such documents.

#include <QString>

#include "platform/rtf/rtftemplate.h"

namespace fb {
class Database;
}

// The variables and the two data sets ("pNorders", "pOper") of the document.
void FillInvoiceRtf(rtf::TemplateFiller& filler, fb::Database& db, int orderId, const QString& caption,
                    int paymentKind);
// The whole action: the warning when the template is missing, otherwise the document written
// and opened. The folder is the program's folder when empty. False when nothing was written.
bool PrintInvoiceRtf(fb::Database& db, int orderId, const QString& caption, int paymentKind,
                     const QString& folder = QString());
