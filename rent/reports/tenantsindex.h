#pragma once
// The alphabetical index of tenants, without its dialog: the persons who hold rent contracts of a
// status, citizens or business entities (with their first representative), sorted by name, and
// the two documents "ABC_0.Doc" and "ABC_1.Doc" filled from them.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "rent/reports/rentletters.h"

namespace fb {
class Transaction;
}

namespace abcidx {

// "Физически лица", "Стопански субекти".
const QStringList& KindLines();
// "За всички договори", "Само действащи договори", "Само прекратени договори".
const QStringList& StatusLines();

// The persons of the contracts of a status (a line of StatusLines), once each, without a null.
std::vector<int> TenantsOfStatus(fb::Transaction& tr, int status);

inline const QString kNoData = QStringLiteral("Няма данни по избраните от Вас критерии");

// The tenants (mtF, the columns of Cust_By_Id) and their representatives (mtO, the columns of
// Oreg_By_Cust).
struct TIndex {
    rentmail::TRows tenants;
    rentmail::TRows representatives;
};

// What the loading tells its progress note: the first line when it changes, and the second line
// (a name, or empty).
struct TProgress {
    std::function<void(const QString&)> text1;
    std::function<void(const QString&)> text2;
};

// The citizens (kind 0 or 3) among the persons, sorted by name.
TIndex LoadCitizens(fb::Transaction& tr, const std::vector<int>& persons, const TProgress& progress = {});
// The business entities (kind 1) among the persons, each with its first representative only,
// sorted by name.
TIndex LoadEntities(fb::Transaction& tr, const std::vector<int>& persons, const TProgress& progress = {});

// Fills "ABC_0.Rtf" (citizens) or "ABC_1.Rtf" (entities, mtO nested under each mtF) from the
// current folder or the program's into its document and opens it; the warning and false when
// the template is missing. `statusText` is the status line chosen.
bool PrintIndex(int kind, const TIndex& index, const QString& statusText, bool open = true);

}  // namespace abcidx
