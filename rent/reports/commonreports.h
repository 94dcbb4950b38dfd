#pragma once
// The common reports on rent relations, without their dialog: the selections of its four groups
// (active contracts with expired validity, terminated contracts, the preventive control and the
// detailed financial report of expired contracts), the documents of the first two, and the
// check of the date of the fourth against the last closed accounting day.

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "rent/reports/prevent.h"

namespace fb {
class Transaction;
}

namespace commonrep {

// A kind of rent relation as the lookups show it.
struct TKind {
    int code = 0;
    QString name;
};
// Every row of Vidna by code.
std::vector<TKind> LoadKinds(fb::Transaction& tr);

// "Действащи договори с изтекли срокове на валидност": ending on or before today, active.
prevent::TSelection ExpiredSelection(const QDate& today, const std::optional<TKind>& kind);
// "Прекратени договори": every terminated contract, whatever its kind and dates.
prevent::TSelection EndedSelection();
// "Превантивен контрол по договори за наем": active contracts ending from `from` to `to`; the
// caption names the period when it was chosen, else the number of days.
prevent::TSelection PreventSelection(const QDate& from, const QDate& to, bool period, int days,
                                     const std::optional<TKind>& kind);
// "Детайлна финансова справка за договори с изтекли срокове": active, ending up to the date.
prevent::TSelection DetailedSelection(const QDate& date, const std::optional<TKind>& kind);

// The last closed accounting day (DayWorking.LWD without its time), today when none is kept.
QDate LastClosedDay(fb::Transaction& tr, const QDate& today);
inline const QString kBeforeLastClosedDay =
    QStringLiteral("Не се разрешава избор на дата предшестваща последно приключен счетоводен ден!");

// The two documents: the information when no contract is selected, the warning when the template
// is missing; false when nothing was written.
bool PrintExpired(fb::Transaction& tr, const QDate& today, const std::optional<TKind>& kind,
                  bool open = true);
bool PrintEnded(fb::Transaction& tr, const QDate& today, bool open = true);

}  // namespace commonrep
