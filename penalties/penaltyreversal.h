#pragma once
// The reversals of penalty documents issued at the desk, as penalty families of the desk's
// reversal engine (cashdesk/reversal.h): an invoice of this month annulled, any other invoice
// credited with a credit note and its protocol, a cash receipt order annulled, in each penalty
// model. Each takes back what the payment did in the penalty database (a negative payment row, the
// decree's paid sum lowered where the model keeps it) and, in the remote model, books a reversing
// document in the remote accounting database; the outside databases are joined to the reversal's
// one transaction, so that everything is kept or lost together.

#include <QString>
#include <QStringList>
#include <optional>

#include "cashdesk/reversal.h"
#include "foundation/data/globalrecords.h"
#include "penalties/penaltymodel.h"
#include "penalties/penaltypayment.h"

namespace fb {
class Database;
}

namespace penalty {

namespace revtexts {
inline const QString kFailed = QStringLiteral(
    "Грешка при анулиране на документ! Данните не са записани! Можете да натиснете бутон \"Анулирай\" "
    "отново!");
inline const QString kPickerTitle = QStringLiteral("Сторниране на документи по глоби,санкции,...");
inline const QString kPkoPickerTitle = QStringLiteral("ПКО по глоби,санкции,...");
inline const QString kPkoBasis = QStringLiteral("Анулиране на ПКО ");
inline const QString kPostedModel1 =
    QStringLiteral("Документът е анулиран! Осчетоводена е операция %1 за месец %2 [ПКО N: %3 ]");
inline const QString kPostedRemote =
    QStringLiteral("Документът е анулиран! Осчетоводена е операция %1 за месец %2 [Документ N: %3 ]");
inline const QString kNoRemoteDbName = QStringLiteral("Не достъпно име на отдалечена база данни");
inline const QString kNoRemotePartida = QStringLiteral("Не разпозната партида ДТ");
inline const QString kNotOfItsBase = QStringLiteral(
    "ПКО не е на база за отдалечен достъп според файла с настройки (вид %1, партида %2). Документът не е "
    "анулиран.");
inline const QString kInvoiceNotOfItsBase = QStringLiteral(
    "Фактурата не е на база за отдалечен достъп според файла с настройки (вид %1, партида %2). Документът не "
    "е анулиран.");
inline const QString kDbUnreachable = QStringLiteral(
    "Няма връзка с базата данни %1! Документът не е анулиран, защото анулирането не може да "
    "бъде отразено в нея.");
inline const QString kOnlyInvoices = QStringLiteral(
    "Сторнира се само фактура. Кредитното известие и протоколът остават към фактурата, която е сторнирана.");
inline const QString kDecreeGone = QStringLiteral(
    "Наказателното постановление на ред %1 \"%2\" липсва в базата данни на глобите. Редът е сторниран само "
    "счетоводно.");
// What the decree has paid, read back under its lock, is below nothing: the payment was taken back.
inline const QString kTakenBack = QStringLiteral(
    "Документ N: %1 вече е анулиран от друго работно място: платеното с него по наказателно постановление "
    "N: %2 вече е върнато в базата данни на глобите. Документът не е анулиран.");
inline const QString kRemoteOsn = QStringLiteral("%1/%2 за Егн: %3,Булстат: %4, %5  ");
inline const QString kMissingFile = QStringLiteral("Липсва файл %1 за процеса");
}  // namespace revtexts

// The kinds of penalty of the desk's documents.
constexpr int kLastPenaltyKind = 24;

// The outside databases of a reversal. The window keeps it and fills it before the press; the
// families read it when they post. `remote` is set only for a document paid in the remote model:
// its lines take back the base's budget partida (`localPartida`); a cash order is booked again in
// the remote accounting database (`remoteDb`), an invoice's reversal leaves that database as it
// was (`remoteDb` null) and writes back into the base's penalty database only.
struct TPenaltyReversalTarget {
    const TPenaltyModel* model = &TPenaltyModel::Model0();
    fb::Database* penaltyDb = nullptr;
    std::optional<TRemotePenaltyTarget> remote;
};

// The three families over `target`, which must outlive them.
TReversalFamily PenaltyInvoiceAnnulment(const TPenaltyReversalTarget* target);
TReversalFamily PenaltyCreditNote(const TPenaltyReversalTarget* target);
TReversalFamily PenaltyCashOrderAnnulment(const TPenaltyReversalTarget* target);

// The searches of issued penalty invoices (kinds 20 to 24, invoices only) and of penalty cash
// orders (kinds 20 to 24); values bound.
TDocSearch BuildPenaltyInvoiceSearch(const TDocSearchCriteria& c);
TDocSearch BuildPenaltyPkoSearch(const TDocSearchCriteria& c);

// The remote model's base of a document: its kind (20 to 23) names the base, whose local
// partida the document must have credited (`kliId`); what the payment stored says so, nothing
// else is recorded. The target without its database, or the refusal (`notOfItsBase` when the
// two disagree).
struct TRemoteBase {
    TRemotePenaltyTarget target;
    QString penaltyDatabase;  // trimmed
    QString refusal;          // not empty: the order is not annulled
};
TRemoteBase RemoteBaseOfOrder(int kind, int kliId, const TRemotePenalty& settings,
                              const QString& notOfItsBase = revtexts::kNotOfItsBase);
// Whether a penalty document was paid in the remote model: only that payment credits a budget
// partida of the main database (`Norders.KLI_ID`); models 0 and 1 leave it 0.
inline bool PaidInRemoteBase(int kliId) {
    return kliId > 0;
}

// Inside the reversal's transaction, on the penalty database: for each reversed line naming a
// decree, the decree read again under a lock, a payment row of the line's value negated and, where
// the model keeps it, the decree's paid sum lowered (duties for kind 21). The remote model books
// the reversing remote document first and names it in the payment rows. What could not be taken
// back (a decree removed meanwhile) is returned, to be told.
QStringList TakeBackPenaltyPayments(ledger::Poster& poster, const TReversalPosting& posting,
                                    const ledger::PostedDocument& doc, const TPenaltyReversalTarget& target);

}  // namespace penalty
