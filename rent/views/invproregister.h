#pragma once
// The register of the monthly invoices without its windows: the choice of kinds and month, the
// list of the chosen month's invoices (only those of the monthly creation and the duty invoices,
// NOMEND 0) with each invoice's person, the invoice-number filter and the removal of an unpaid
// invoice of the monthly creation. The list reads its persons in the same statement, so the
// prints need no query per invoice.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <vector>

#include "rent/invoice/invprocert.h"

namespace fb {
class Transaction;
}

namespace invreg {

inline const QString kNoRights = QStringLiteral("Нямате предоставени права да изтривате данни");
inline const QString kPaid = QStringLiteral("Платена фактура не може да бъде премахната");
inline const QString kByHand = QStringLiteral(
    "Тази фактура не е от месечно приключване и изтриването и е забранено.Въведена е като издадена "
    "фактура за задължение!");
inline const QString kConfirmRemoval = QStringLiteral("Потвърдете премахването на фактурата");
using invpro::kGone;
inline const QString kBadKinds = QStringLiteral("Невалиден списък на видове договори: %1");

// What "Добре" of the kinds dialog decides: a warning, nothing (no month), or the choice.
struct TKindsChoice {
    bool ok = false;
    QString warning;      // empty with ok and when nothing happens
    QString kinds;        // the ticked codes joined by ", "
    QString description;  // the text shown above the list
};

// The dialog's checks in their order over the ticked codes in list order; month 0 is none.
TKindsChoice CheckInvProKinds(fb::Transaction& tr, const std::vector<int>& ticked, int month, int year,
                              int userId);

// The invoice-number filter: the number compared whole with INVNUM, and its year.
struct TNumberFilter {
    QString number;
    int year = 0;
};

// What the register lists.
struct TRegisterChoice {
    QString kinds;  // codes joined by "," or ", "
    int year = 0;
    int month = 0;
    std::optional<TNumberFilter> filter;
};

// The listed rows: every InvPro column and, from Cust_By_Id, the person's RNAME, RNASMENAME,
// RSTREETNAME, RADDR, RNASMECODE, RBULSTAT, REGN, RVATN, RMOL, and the settlement's postal code
// PKOD; ordered by id.
struct TInvProList {
    QStringList fields;
    std::vector<QVariantList> rows;
    int field(const QString& name) const { return fields.indexOf(name.toUpper()); }
    QVariant value(int row, const QString& name) const;
};

// Reads the list (the kinds text must hold integer codes, else RuleError kBadKinds).
TInvProList LoadInvProRegister(fb::Transaction& tr, const TRegisterChoice& choice);

// The refusal of "Премахни неплатена фактура " for a listed row, in the order of its checks,
// or empty when the question may be asked.
QString RemovalRefusal(int canDelete, int isPaid, int createByHand);

// Deletes the invoice in the data module's write transaction, checking again inside it that it
// is still unpaid and of the monthly creation; only the invoice row goes. A refusal throws
// RuleError (kPaid, kByHand, kGone, and invpro::kPaidMeanwhile for one paid since the list read
// it with `isPaidAsRead`) and changes nothing; a failure of the database passes on.
void RemoveInvPro(int id, int isPaidAsRead);

}  // namespace invreg
