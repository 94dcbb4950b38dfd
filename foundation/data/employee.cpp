/*
 * Holds the logged-in employee's details and data rights as globals and fills them from the Empl
 * table through the data module's shared transaction. LoginEmployee sets the CurUser globals only
 * after exactly one row matches. LoadEmplRights resets EmplRights and refills it for an id.
 * MenuAccessGrants tests a component name against an access text. Both loaders commit any work
 * still open on Datam->Transaction, start their own transaction and commit it when done.
 */
#include "foundation/data/employee.h"

#include "foundation/data/datam.h"
#include "platform/fb/query.h"

QString CurUserName;
QString CurUserPassw;
QString CurUserShortName;
int CurUserId = 0;
int CurUserAccessLv = 0;
QString CurUserMenuAccess;
TEmplRights EmplRights;

void ClearCurrentUser() {
    CurUserName.clear();
    CurUserPassw.clear();
    CurUserShortName.clear();
    CurUserId = 0;
    CurUserAccessLv = 0;
    CurUserMenuAccess.clear();
}

namespace {
// ShortUName and Passw of Empl hold this many characters.
constexpr int kLoginTextWidth = 20;
}  // namespace

bool LoginEmployee(const QString& shortName, const QString& password) {
    // A longer text matches no row; the server would refuse it as a parameter.
    if (shortName.size() > kLoginTextWidth || password.size() > kLoginTextWidth)
        return false;
    fb::Transaction& tr = Datam->Transaction;
    // Work left open on the shared transaction is committed first, so the lookup runs in a fresh
    // transaction.
    tr.commitIfActive();
    tr.start();
    // Both texts only ever travel as parameters; neither is logged.
    fb::Query q(tr, QStringLiteral("Select * from Empl where ShortUName=:ps1 and Passw=:ps2"));
    q.bind(QStringLiteral("ps1"), shortName).bind(QStringLiteral("ps2"), password).exec();
    if (!q.next()) {
        q.close();
        tr.commit();
        return false;
    }
    // The columns are copied before the second next() moves the cursor, because the uniqueness
    // check reads past this row.
    const QString name = q.value(QStringLiteral("Name")).toString();
    const QString passw = q.value(QStringLiteral("Passw")).toString();
    const QString shortUName = q.value(QStringLiteral("ShortUName")).toString();
    const int id = q.value(QStringLiteral("Id")).toInt();
    const int accessLv = q.value(QStringLiteral("AccessLv")).toInt();
    const QString menuAccess = q.value(QStringLiteral("MenuAccess")).toString();
    // Two employees with the same name and password cannot be told apart: no login.
    const bool single = !q.next();
    q.close();
    tr.commit();
    // The globals are assigned only after the query is closed, the transaction committed and the
    // match found unique, so a refused login leaves the previous user's values in place.
    if (!single)
        return false;
    CurUserName = name;
    CurUserPassw = passw;
    CurUserShortName = shortUName;
    CurUserId = id;
    CurUserAccessLv = accessLv;
    CurUserMenuAccess = menuAccess;
    return true;
}

void LoadEmplRights(int id) {
    // The reset comes first, so an id with no row leaves every right at 0.
    EmplRights = TEmplRights();
    fb::Transaction& tr = Datam->Transaction;
    tr.commitIfActive();
    tr.start();
    fb::Query q(tr, QStringLiteral("Select * from Empl where id=:pId"));
    q.bind(QStringLiteral("pId"), id).exec();
    if (q.next()) {
        EmplRights.Id = static_cast<qint16>(q.value(QStringLiteral("Id")).toInt());
        EmplRights.CanDelete = static_cast<qint16>(q.value(QStringLiteral("CanDelete")).toInt());
        EmplRights.CanModify = static_cast<qint16>(q.value(QStringLiteral("CanModify")).toInt());
        EmplRights.CanRestore = static_cast<qint16>(q.value(QStringLiteral("CanRestore")).toInt());
        EmplRights.CanDoDtDoc = static_cast<qint16>(q.value(QStringLiteral("CanDoDtDoc")).toInt());
    }
    q.close();
    tr.commit();
}

bool MenuAccessGrants(const QString& componentName, const QString& accessText) {
    // An empty name is refused explicitly, since contains() with an empty string matches every
    // text. Example: "frmPay" is granted by the access text "frmRepfrmPay".
    return !componentName.isEmpty() && accessText.contains(componentName, Qt::CaseSensitive);
}
