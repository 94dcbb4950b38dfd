#pragma once
// The objects let under rent contracts, one row per contract: those on one street under chosen
// kinds of rent relation ("streetSpr.rtf"), and those of a kind of object, activity and use with
// the turnovers of each contract's rent partida ("mobjspr.rtf"). Everything here only reads.

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

#include "rent/reports/finreport.h"

namespace fb {
class Transaction;
}

namespace objrep {

inline const QString kNoKindTicked = QStringLiteral("Не сте маркирали нито един вид договор за приключване");
inline const QString kNoStreet = QStringLiteral("Изберете улица, бул....");

// A statement over Mobj and Dogrent with its bound values, and its caption.
struct TObjectsQuery {
    QString sql;
    QVariantList values;  // :V1, :V2, ... in order
    QString caption;
};

// The street's id (0: none chosen) and shown name, and the ticked kinds; RuleError with the
// dialog's warning when no kind is ticked or no street is chosen.
TObjectsQuery StreetQuery(int streetId, const QString& streetName,
                          const std::vector<finrep::TKindLine>& ticked);

// A condition of the activity report: the key and shown name of a ticked box's lookup (no key:
// the box adds nothing).
struct TLookupChoice {
    std::optional<int> key;
    QString name;
};
TObjectsQuery ActivityQuery(const TLookupChoice& kindEstate, const TLookupChoice& activity,
                            const TLookupChoice& use);

// The rows of the statement (every column of the object, then the contract's).
rentmail::TRows ObjectRows(fb::Transaction& tr, const TObjectsQuery& q);

// The texts of a record: the tenant (street report c4, activity report c3), the object's kinds
// (street report c5) and the object (activity report c5, beginning with a blank).
QString TenantText(fb::Transaction& tr, int custId);
QString ObjectKindText(fb::Transaction& tr, int objectId);
QString ObjectText(fb::Transaction& tr, int objectId);

// The partida's debit and credit turnovers (0 when there is no row) and the absolute difference.
struct TPartidaSums {
    double debit = 0, credit = 0, balance = 0;
};
TPartidaSums PartidaSums(fb::Transaction& tr, int partidaId);

inline const QString kStreetTemplate = QStringLiteral("streetSpr.rtf");
inline const QString kActivityTemplate = QStringLiteral("mobjspr.rtf");
// "Липсва файл <path> за изготвяне на справка".
QString MissingTemplateText(const QString& templateName, const QString& folder = QString());

// Fill the template over the rows into its document beside it (the program's folder when empty)
// and open it; the message and false when the template is missing.
bool PrintStreetObjects(fb::Transaction& tr, const rentmail::TRows& rows, const QString& caption,
                        const QString& folder = QString(), bool open = true);
bool PrintActivityObjects(fb::Transaction& tr, const rentmail::TRows& rows, const QString& caption,
                          const QString& folder = QString(), bool open = true);

}  // namespace objrep
