#pragma once
// The reversals of licence-fee documents issued at the desk, as licence families of the desk's
// reversal engine (cashdesk/reversal.h): an invoice of this month annulled, any other invoice
// credited with a credit note and its protocol, a cash receipt order annulled. Each takes back
// what the payment did outside the ledger: the paid amounts of the fees in LicReg are lowered
// and every fee line's payment is reported negated to the licences database, which is joined to
// the posting's transaction, so that the reversal and its reports are kept or lost together.

#include <QString>
#include <QStringList>

#include "cashdesk/reversal.h"

namespace fb {
class Database;
}

namespace lic {

namespace revtexts {
inline const QString kFailed = QStringLiteral("Грешка при анулиране на документ! Данните не са записани");
inline const QString kBadPkoDate = QStringLiteral("Датата на ПКО не е валидна");
inline const QString kPkoBasis = QStringLiteral("Анулиране на ПКО(Л) ");
inline const QString kLicDbUnreachable = QStringLiteral(
    "Няма връзка с базата данни за лицензи! Документът не е анулиран, защото анулирането не може да бъде "
    "отразено в нея.");
inline const QString kOnlyInvoices = QStringLiteral(
    "Сторнира се само фактура. Кредитното известие и протоколът остават към фактурата, която е сторнирана.");
inline const QString kFeeGone =
    QStringLiteral("Годишната такса на ред %1 \"%2\" е премахната. Редът е сторниран само счетоводно.");
inline const QString kNotAFeeAccount = QStringLiteral(
    "Ред %1 \"%2\" не е по сметка за годишни такси или лихви от настройките. Платеното по таксата не е "
    "намалено.");
// The fee as read under the lock has less paid than the reversed document takes back: its payment
// was taken back already (%1 the year, %2 the fee's document, %3 paid, %4 taken back).
inline const QString kAlreadyTakenBack = QStringLiteral(
    "По годишната такса за %1 г. по документ %2 е платено %3, а документът връща %4: плащането вече е "
    "сторнирано. Документът не е анулиран.");
// The fee changed between its read under the lock and its write (%1 the year, %2 the document).
inline const QString kFeeChanged = QStringLiteral(
    "Годишната такса за %1 г. по документ %2 е променена от друго работно място. Документът не е анулиран.");
inline const QString kPickerTitle = QStringLiteral("Сторниране на документи по годишни такси по лицензии");
inline const QString kPkoPickerTitle = QStringLiteral("ПКО по годишни такси по лиццензии");
}  // namespace revtexts

// The three families; `licDb` is the licences database the reversal reports to (joined to the
// posting's transaction).
TReversalFamily LicInvoiceAnnulment(fb::Database* licDb);
TReversalFamily LicCreditNote(fb::Database* licDb);
TReversalFamily LicCashOrderAnnulment(fb::Database* licDb);

// The searches of issued licence-fee invoices (invoices only: a credit note or a protocol is
// not reversed) and of licence-fee cash orders; values bound.
TDocSearch BuildLicInvoiceSearch(const TDocSearchCriteria& c);
TDocSearch BuildLicPkoSearch(const TDocSearchCriteria& c);

// Inside the reversal's transaction: each fee a line paid read again under a lock, its paid fee
// or interest lowered by the line (fee or interest told by the line's account and the settings
// of the fee's own kind), and every fee line reported negated to the licences database. A
// reversed document that is not an invoice or a cash order is refused. What could not be taken
// back (a fee removed meanwhile, a line on another account) is returned, to be told.
QStringList TakeBackLicPayments(ledger::Poster& poster, const TReversalPosting& posting,
                                const ledger::PostedDocument& doc, fb::Database* licDb);

}  // namespace lic
