/*
 * Checks the kinds ticked in the register's dialog, reads the chosen month's invoices together
 * with each row's person and postal code, and removes a single invoice. The kinds become integer
 * codes that are bound as :k0, :k1, ... parameters rather than written into the SQL, so CodeParams
 * and BindCodes must be given the same vector for the names to match. RemoveInvPro reads the row
 * again under lock inside the write transaction and applies RemovalRefusal, the same rules the
 * window applies before it asks.
 */
#include "rent/views/invproregister.h"

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "rent/invoice/rentinvoicecreation.h"

namespace invreg {

namespace {

// ":k0, :k1, ..." for the codes, bound by BindCodes.
QString CodeParams(const std::vector<int>& codes) {
    // Three codes give ":k0, :k1, :k2". An empty vector gives an empty text, but neither caller
    // gets this far with no codes.
    QStringList names;
    for (size_t i = 0; i < codes.size(); ++i) names << QStringLiteral(":k%1").arg(i);
    return names.join(QStringLiteral(", "));
}

// Binds by position, so codes[i] is the value of ":ki" in the text CodeParams built from the same
// vector.
void BindCodes(fb::Query& q, const std::vector<int>& codes) {
    for (size_t i = 0; i < codes.size(); ++i) q.bind(QStringLiteral("k%1").arg(i), codes[i]);
}

// Both a text that does not parse and one that yields no code throw kBadKinds with the text
// itself, so the list statement never runs with an empty "in ()".
std::vector<int> Codes(const QString& kinds) {
    std::vector<int> codes;
    if (!rentinv::ParseKindsText(kinds, &codes) || codes.empty())
        throw RuleError(kBadKinds.arg(kinds));
    return codes;
}

}  // namespace

// Checks in this order, each returning at once: a month outside 1..12 returns the default result
// (not ok, no warning); no ticked code gives kNoKindTicked; the first code the user may not use
// gives kNoKindRights; codes with no name gives kNoKindsFound.
TKindsChoice CheckInvProKinds(fb::Transaction& tr, const std::vector<int>& ticked, int month, int year,
                              int userId) {
    TKindsChoice c;
    if (month < 1 || month > 12)
        return c;
    if (ticked.empty()) {
        c.warning = rentinv::kNoKindTicked;
        return c;
    }
    for (int code : ticked) {
        if (!Datam->UserMayUseVidNa(code, userId)) {
            c.warning = rentinv::kNoKindRights;
            return c;
        }
    }
    // Names come sorted by code and only for codes above zero. Ticked codes that are missing are
    // simply dropped, and only an empty result gives a warning.
    QStringList names;
    {
        fb::Query q(tr, QStringLiteral("Select NAME from VidNa Where code>0 and CODE in (%1) order by CODE")
                            .arg(CodeParams(ticked)));
        BindCodes(q, ticked);
        q.exec();
        while (q.next()) names << q.value(0).toString().trimmed();
    }
    if (names.isEmpty()) {
        c.warning = rentinv::kNoKindsFound;
        return c;
    }
    // The kinds text keeps the ticked order, while the names in the description follow code order.
    QStringList codes;
    for (int code : ticked) codes << QString::number(code);
    // The last day of the chosen month: for February 2024 it is 1 March minus one day, so
    // 29.02.2024.
    const QDate last = QDate(year, month, 1).addMonths(1).addDays(-1);
    c.ok = true;
    c.kinds = codes.join(QStringLiteral(", "));
    QString description = QStringLiteral("Дата на създаване на фактури:") +
                          last.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("    За: ") +
                          names.join(QStringLiteral(", "));
    // Line breaks stored in a kind's name are removed so the description stays on one line.
    c.description = description.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return c;
}

// The name is upper-cased before lookup, and an unknown column gives an invalid QVariant rather
// than a value.
QVariant TInvProList::value(int row, const QString& name) const {
    const int i = field(name);
    return i < 0 ? QVariant() : rows[size_t(row)][i];
}

TInvProList LoadInvProRegister(fb::Transaction& tr, const TRegisterChoice& choice) {
    // Throws before any statement runs when the kinds text is bad.
    const std::vector<int> codes = Codes(choice.kinds);
    // The person of each row comes with it: the prints then read no row of their own.
    QString sql = QStringLiteral(
                      "select i.*, c.RNAME, c.RNASMENAME, c.RSTREETNAME, c.RADDR, c.RNASMECODE, c.RBULSTAT, "
                      "c.REGN, c.RVATN, c.RMOL, a.PKOD from InvPro i "
                      "left join Cust_By_Id(i.CUST_ID) c on 1 = 1 "
                      "left join Ek_atte a on a.EKATTE = c.RNASMECODE "
                      "where i.CODENAEM in (%1) and i.NY = :ny and i.NM = :nm and i.NOMEND = 0")
                      .arg(CodeParams(codes));
    // Both NY conditions apply together, so a filter year that differs from the chosen year finds
    // no row.
    if (choice.filter)
        // Compared whole: a longer text finds no row instead of failing.
        sql += QStringLiteral(" and i.INVNUM = cast(:invnum as varchar(40)) and i.NY = :fny");
    sql += QStringLiteral(" order by i.ID");
    fb::Query q(tr, sql);
    BindCodes(q, codes);
    q.bind(QStringLiteral("ny"), choice.year).bind(QStringLiteral("nm"), choice.month);
    if (choice.filter)
        q.bind(QStringLiteral("invnum"), choice.filter->number.trimmed())
            .bind(QStringLiteral("fny"), choice.filter->year);
    q.exec();
    TInvProList list;
    // Names are upper-cased so that field() finds them whatever case the driver reports.
    for (const QString& name : q.columnNames()) list.fields << name.toUpper();
    const int n = q.columnCount();
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        // Values are stored in column order, so index i of a row belongs to fields[i].
        for (int i = 0; i < n; ++i) row << q.value(i).toVariant();
        list.rows.push_back(std::move(row));
    }
    return list;
}

// Order decides which refusal wins: (0, 1, 1) gives kNoRights, and (1, 1, 1) gives kPaid, not
// kByHand.
QString RemovalRefusal(int canDelete, int isPaid, int createByHand) {
    if (canDelete == 0)
        return kNoRights;
    if (isPaid >= 1)
        return kPaid;
    if (createByHand > 0)
        return kByHand;
    return QString();
}

void RemoveInvPro(int id, int isPaidAsRead) {
    // The check and the delete run in one write transaction, so a refusal throws before anything
    // is deleted.
    fb::RunWriteTransaction(Datam->trWrite, [id, isPaidAsRead](int) {
        fb::Transaction& tr = Datam->trWrite;
        // The row as it stands now: another desk may have certified it since the list was read.
        fb::Query check(
            tr, QStringLiteral("select ISPAID, CREATEBYHAND, INVNUM from InvPro where ID = :id with lock"));
        check.bind(QStringLiteral("id"), id).exec();
        if (!check.next())
            throw RuleError(kGone);
        const int isPaid = check.value(0).toInt();
        // The right to delete is not checked again here: canDelete is passed as 1.
        QString refusal = RemovalRefusal(1, isPaid, check.value(1).toInt());
        // Unpaid as the list read it: another desk has just certified it.
        if (isPaid >= 1 && isPaidAsRead < 1)
            refusal = invpro::kPaidMeanwhile.arg(
                check.value(2).isNull() ? QString() : check.value(2).toString().trimmed());
        // The check cursor is closed before the delete runs in the same transaction.
        check.close();
        if (!refusal.isEmpty())
            throw RuleError(refusal);
        fb::Query del(tr, QStringLiteral("Delete from InvPro where ID = :id"));
        del.bind(QStringLiteral("id"), id).exec();
    });
}

}  // namespace invreg
