#pragma once
// The notification letters about the household-waste fee due under rent contracts: one letter per
// obligation of the garbage-fee kind with a yearly sum above 0, filled into "dutytrash.rtf". It
// writes nothing to the database.

#include <QString>
#include <functional>

#include "rent/reports/rentletters.h"

namespace fb {
class Transaction;
}

namespace trashletters {

inline const QString kTemplate = QStringLiteral("dutytrash.rtf");
inline const QString kOutput = QStringLiteral("dutytrash.Doc");
inline const QString kNoKind =
    QStringLiteral("Не намирам дефинирана такса битови отпадъци по наемни отношения! Прекъсвам обработките");
inline const QString kNoRows = QStringLiteral("Липсват записи за печат!");
inline const QString kTemplateMissing = QStringLiteral("Липсва  файл dutytrash.rtf ");
// The data sets of the template, in the order the letters scan them.
inline const QString kLetterSet = QStringLiteral("mtTrash");
inline const QString kContractSet = QStringLiteral("QryDog");
inline const QString kObjectSet = QStringLiteral("QryObj");
inline const QString kPersonSet = QStringLiteral("QryCust");

// The confirmation the command asks first.
QString ConfirmationText();
// "Намирам N вида такса битови отпадъци! ..." for more than one kind.
QString SeveralKindsText(int count);

// The letter table: one row per obligation of the one garbage-fee kind with a yearly sum above 0,
// in the order the database gives them; RuleError with the warning when there is no such kind,
// more than one, or no obligation. `step` after each row.
rentmail::TRows BuildTrashLetters(fb::Transaction& tr, const std::function<void()>& step = {});

// Fills the letters into kOutput beside the template (the program's folder when empty), each
// letter's contract, object and person read again for it; the warning and false when the
// template is missing.
bool FillTrashLetters(fb::Transaction& tr, const rentmail::TRows& letters, const QString& folder = QString(),
                      bool open = true, const rentmail::RowHook& hook = {});

// "Уведомителни писма за дължима такса битови отпадъци": the confirmation, the table, the letters.
void ShowTrashDutyLetters();

}  // namespace trashletters
