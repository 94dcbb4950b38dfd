#pragma once
// The register of issued invoices, credit notes and annulment protocols: the period and
// filter of its dialog as a statement with bound values, the finds by number and by person
// over the rows shown, the removal of a row under the register's password, and the fiscal
// receipt of a row's document.

#include <QString>
#include <optional>

#include "ledger/ledgerreports.h"

namespace fb {
class Database;
}
namespace grid {
class RowModel;
}

namespace invreg {

// The payment kinds of the dialog's box, in its order; the third, empty item is kind 2.
extern const QStringList kPaymentChoices;

struct PeriodFilter {
    int startMonth = 0, startYear = 0;  // month 0: "<Неизбран>"
    int endMonth = 0, endYear = 0;
    bool byKind = false;
    std::optional<int> kindId;  // ID of Viddoc
    QString kindName;           // as the box shows it
    bool byPayment = false;
    int paymentIndex = -1;  // -1: nothing chosen
};

// The invoices dated in the period, optionally of one kind and one payment kind, ordered by
// id, with the caption over them. Nothing while a month is not chosen; a period that ends
// before it starts or starts before 2007 is refused with RuleError and its warning.
std::optional<ledger::ReportQuery> BuildRegisterQuery(const PeriodFilter& filter);

// The lines of one document.
ledger::ReportQuery DocumentOperQuery(int orderId);

// ---------------------------------------------------------------- finds

// The criteria of "Търсене на лице", by index.
enum PersonCriterion { kByEgn = 0, kByDnom = 1, kByBulstat = 2, kByName = 3 };

// The first row whose number is the text; -1 when none.
int FindByNumber(const grid::RowModel& rows, const QString& number);
// The first row from `from` on whose person matches the trimmed text: the personal or tax
// number equal to it, the BULSTAT beginning with it, or the name beginning with it in capitals
// (names are stored in capitals). -1 when none.
int FindByPerson(const grid::RowModel& rows, int criterion, const QString& text, int from);

// ---------------------------------------------------------------- removal

extern const QString kRemovePassword;
// Removes the register's row of the invoice (the accounting document and its lines stay), when
// the employee may delete, the password is right and the removal of that number is confirmed;
// each refusal tells why. The removal is logged. True when the row went.
bool RemoveInvoice(fb::Database& db, int invoiceId, const QString& invoiceNum);

// ---------------------------------------------------------------- fiscal receipt

// The receipt of the document through the MP55 input file, whether or not the device is enabled
// in the settings, the items' texts cut at 18 characters. A document without receipt lines is
// warned of and nothing is written.
bool PrintRegisterMp55Receipt(fb::Database& db, int orderId);

}  // namespace invreg
