#pragma once
// What the fee list of a licence payment does besides choosing a row: the removal of a fee, the
// data of the licensed object from the licences database, and the report of licence payments
// (of a fee, or of a person).

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace fb {
class Database;
class Transaction;
}  // namespace fb

namespace lic {

namespace feetexts {
inline const QString kConfirmRemove = QStringLiteral("Потвърдете премахането на годишната такса");
inline const QString kPaidFee =
    QStringLiteral("Годишната такса не може да бъде премахната, защото по нея има плащания.");
inline const QString kRemovedElsewhere =
    QStringLiteral("Годишната такса е премахната от друго работно място.");
inline const QString kNoObject = QStringLiteral(
    "Не мога да покажа информация за обекта по документа! Можете да затворите, отново да отворите тази форма "
    "и да пробвате отново.");
inline const QString kNoFeeOperations = QStringLiteral("Няма данни за финансови операции по документа");
inline const QString kNoPersonPayments = QStringLiteral("Няма данни за платени суми");
}  // namespace feetexts

// Removes a fee in one transaction; a fee with payments (paid amounts, or a document that names
// it), or one already removed by another desk, is refused with RuleError; decided by the fee read
// under its lock.
void RemoveLicFee(fb::Database& db, int feeId);

// The text of the licensed object of a licence document; empty when the document names none.
QString LicObjectText(fb::Transaction& licTr, int docId);

// The report of licence payments over the documents of a fee (feeId > 0) or of a person: the
// lines, or none when there is no document.
QStringList LicPaymentsOfFee(fb::Transaction& tr, int feeId, const QString& docNum, const QString& docDate,
                             const QDateTime& now);
QStringList LicPaymentsOfPerson(fb::Transaction& tr, int custId, const QDateTime& now);

}  // namespace lic
