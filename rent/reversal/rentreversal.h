#pragma once
// The reversals of rent documents issued at the desk, as rent families of the desk's reversal
// engine (cashdesk/reversal.h): an invoice of this month annulled, any other invoice credited
// with a credit note and its protocol, a cash receipt order annulled. They post into the
// invoice's (or cash order's) month, raise the partidas the lines credited and the account
// pair's turnover, and are refused while today's month is closed.

#include <QString>

#include "cashdesk/reversal.h"

namespace rentreversaltexts {
inline const QString kFailed = QStringLiteral(
    "Грешка при анулиране на документ! Данните не са записани! Можете да натиснете бутон \"Анулирай\" "
    "отново!");
inline const QString kBadPkoDate = QStringLiteral("Датата на ПКО не е валидна");
inline const QString kNoCriterion =
    QStringLiteral("Първо укажете критерия си за търсене на лице от регистъра");
inline const QString kUseButtons = QStringLiteral("Изберете бутони \"Анулирай\" или \"КТ-Известие\" ");
}  // namespace rentreversaltexts

ledger::PostingProfile RentReversalProfile();
TReversalFamily RentInvoiceAnnulment();
TReversalFamily RentCreditNote();
TReversalFamily RentCashOrderAnnulment();

// The searches of issued rent invoices (with their credit notes and protocols) and of rent cash
// receipt orders; values bound.
TDocSearch BuildRentInvoiceSearch(const TDocSearchCriteria& c);
TDocSearch BuildRentPkoSearch(const TDocSearchCriteria& c);
// Whether "Търси" has anything to search by.
bool HasSearchCriterion(const TDocSearchCriteria& c);
