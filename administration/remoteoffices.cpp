/*
 * Lists, reads, saves and removes the remote offices in Rml. Reads run in the read transaction,
 * committed after each one; changes run in the write transaction through a guard, committed only
 * after their statement. A new id is refused when a lookup in the write transaction finds it or,
 * should another administrator insert it meanwhile, when the insert raises a unique violation,
 * both with the same warning.
 */
#include "administration/remoteoffices.h"

#include "foundation/base/messages.h"
#include "foundation/base/ulog.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"

namespace admin {

namespace {
const QString kTaken = QStringLiteral("Този номер на отдалечен офис е въведен вече");
}

// Keeps only ASCII digits and blanks, then the first two: "a1 23" gives "1 23" and then "1 ".
QString OfficeIdText(const QString& typed) {
    QString out;
    for (const QChar ch : typed)
        if (ch == u' ' || (ch >= u'0' && ch <= u'9'))
            out += ch;
    return out.left(2);
}

void TRemoteOfficeRules::LoadList(grid::RowModel& rows) {
    read_.commitIfActive();
    read_.start();
    fb::Query q(read_, QStringLiteral("Select * from Rml\nOrder by Id;"));
    q.exec();
    rows.load(q);
    q.close();
    read_.commit();
}

std::optional<QString> TRemoteOfficeRules::ReadName(const QString& id) {
    read_.commitIfActive();
    read_.start();
    fb::Query q(read_, QStringLiteral("Select * from Rml where id=:Id;"));
    q.bind(QStringLiteral("Id"), id);
    q.exec();
    std::optional<QString> name;
    if (q.next()) {
        const fb::Value v = q.value(QStringLiteral("NAME"));
        // A stored null name reads as an empty string, while no row at all gives none.
        name = v.isNull() ? QString() : v.toString();
    }
    q.close();
    read_.commit();
    return name;
}

bool TRemoteOfficeRules::Save(bool isNew, const QString& id, const QString& name) {
    // Only the emptiness test trims; the id and name are bound exactly as typed. Save does not
    // itself refuse the central office id.
    if (id.trimmed().isEmpty() || name.trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("И двата реквизита са задължителни за въвеждане"));
        return false;
    }
    fb::TransactionGuard guard(write_);
    if (isNew) {
        fb::Query found(write_, QStringLiteral("Select * from Rml where id=:Id;"));
        found.bind(QStringLiteral("Id"), id);
        found.exec();
        if (found.next()) {
            found.close();
            guard.rollback();
            ShowWarning(kTaken);
            return false;
        }
        found.close();
        fb::Query q(write_, QStringLiteral("Insert into Rml(Id,Name)Values(:Id,:Name);"));
        q.bind(QStringLiteral("Id"), id);
        q.bind(QStringLiteral("Name"), name);
        try {
            q.exec();
        } catch (const fb::Error& e) {
            // Any other database error propagates to the caller.
            if (!e.isUniqueViolation())
                throw;
            // Another administrator saved the same office a moment ago.
            guard.rollback();
            ShowWarning(kTaken);
            return false;
        }
    } else {
        fb::Query q(write_, QStringLiteral("Update Rml Set Name=:Name where Id=:Id;"));
        q.bind(QStringLiteral("Name"), name);
        q.bind(QStringLiteral("Id"), id);
        q.exec();
    }
    guard.commit();
    return true;
}

bool TRemoteOfficeRules::MayEdit(const QString& id) {
    // The comparison is exact, so only the text "00" is protected.
    if (id == kCentralOfficeId) {
        ShowWarning(QStringLiteral("Нямате право да редактирате този запис"));
        return false;
    }
    return true;
}

bool TRemoteOfficeRules::Remove(const QString& id, const QString& name) {
    if (id == kCentralOfficeId) {
        ShowWarning(QStringLiteral("Нямате право да премахнете този запис"));
        return false;
    }
    if (!ConfirmYesNo(QStringLiteral("Потвърдете премахването на отдалечен офис: ") + name))
        return false;
    fb::TransactionGuard guard(write_);
    // The log line is written before the delete runs, inside the same guarded transaction.
    WriteLog(QStringLiteral("Record deleted from RML Id=%1 NAme=%2").arg(id, name));
    fb::Query q(write_, QStringLiteral("Delete from Rml where id=:Id;"));
    q.bind(QStringLiteral("Id"), id);
    q.exec();
    guard.commit();
    return true;
}

}  // namespace admin
