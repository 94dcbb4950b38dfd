#pragma once
// The annulment of the invoices the desk payment of obliged persons issued, as a family of the
// desk's reversal engine (cashdesk/reversal.h). Such an invoice is only annulled, never credited:
// in its own month of the financial year, under a new document of kind 5 that keeps its number,
// the lines posted again negated on the partidas they paid, the account pairs' turnover lowered,
// and its register row turned into the annulment (kind 7, or 10 for a taxable invoice of kind 1).
// No closed-month test, no credit note, no protocol.

#include <QDate>
#include <QString>

#include "cashdesk/reversal.h"

namespace taxfreerev {

constexpr int kTaxableInvoice = 1;  // "Фактура по облагаемо задължение"
constexpr int kInvoice = 4;         // "Фактура по задължение"
constexpr int kAnnulTaxable = 10;   // its annulment
constexpr int kAnnul = 7;

namespace texts {
inline const QString kFailed = QStringLiteral("Грешка при анулиране на документ! Данните не са записани");
inline const QString kNotAnnullable =
    QStringLiteral("ИЗбраният от Вас документ към момента неможе да бъде анулиран");
inline const QString kOnlyThisPeriod =
    QStringLiteral("Разрешава се анулиране само за документи издадени в текущия отчетен период!");
inline const QString kYearNotAllowed = QStringLiteral(
    " Избраният от Вас документ е с година на издаване непозволяваща да извършите желаното от Вас действие!");
inline const QString kDateNotAllowed = QStringLiteral(
    " Избраният от Вас документ е с дата непозволяваща да извършите желаното от Вас действие!");
}  // namespace texts

// The annulment of an obliged persons' desk invoice; a taxable one carries `vatRate`.
TReversalFamily TaxFreeInvoiceAnnulment(double vatRate);

// The choice of an invoice row: an annulled row, a row of another kind, an invalid date, a date
// outside the financial year or outside today's calendar month (by its number only) are
// refused; otherwise annulled with kind 10 (taxable) or 7.
TReversalChoice ChooseTaxFreeAnnulment(bool valid, int viddocId, QDate invoiceDate, int workYear,
                                       QDate today);

// The search of the desk invoices of obliged persons; values bound.
TDocSearch BuildTaxFreeInvoiceSearch(const TDocSearchCriteria& c);

}  // namespace taxfreerev
