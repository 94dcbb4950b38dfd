/*
 * Checks and stores the kinds of penalty income and the provision accounts, warning the user for
 * each refused value. Reads run in the read transaction, committed after every read; changes run
 * in the write transaction through a guard, committed only once the statement has run. A new
 * kind's code is checked by a lookup before the save and again by the unique violation its insert
 * raises if another administrator took the code in between, both ending in the same warning.
 */
#include "administration/penaltykinds.h"

#include "foundation/base/messages.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"

namespace admin {

namespace {

const QString kCodeTaken = QStringLiteral("Изберете друг номер за код");

const QString kInsertKind = QStringLiteral(
    "Insert into PENALTYKIND (ID,NAME,ISENABLED,ISDDSDEAL,ISOLIX,\n"
    "HASLIXDDSDEAL,ACC_R7,ACC_L7,DBPATH,DBUSERNAME,\n"
    "DBUSERPASS)\n"
    "values(:ID,:NAME,:ISENABLED,:ISDDSDEAL,:ISOLIX,\n"
    ":HASLIXDDSDEAL,:ACC_R7,:ACC_L7,:DBPATH,:DBUSERNAME,\n"
    ":DBUSERPASS)");
const QString kUpdateKind = QStringLiteral(
    "Update PENALTYKIND set\n"
    "NAME=:NAME,\n"
    "ISENABLED=:ISENABLED,\n"
    "ISDDSDEAL=:ISDDSDEAL,\n"
    "ISOLIX=:ISOLIX,\n"
    "HASLIXDDSDEAL=:HASLIXDDSDEAL,\n"
    "ACC_R7=:ACC_R7,\n"
    "ACC_L7=:ACC_L7,\n"
    "DBPATH=:DBPATH,\n"
    "DBUSERNAME=:DBUSERNAME,\n"
    "DBUSERPASS=:DBUSERPASS  where id=:id;");

}  // namespace

void TPenaltyKindRules::LoadList(grid::RowModel& rows) {
    // Commits a read left active by an earlier call so that start begins a fresh transaction.
    read_.commitIfActive();
    read_.start();
    fb::Query q(read_, QStringLiteral("Select *  from penaltyKind;"));
    q.exec();
    rows.load(q);
    q.close();
    read_.commit();
}

std::optional<TPenaltyKind> TPenaltyKindRules::Read(int id) {
    read_.commitIfActive();
    read_.start();
    std::optional<TPenaltyKind> k = LoadPenaltyKind(read_, id);
    read_.commit();
    return k;
}

// The first failing check stops the save: code range and code taken (new kinds only), income
// account, interest account when isOLix is 1, then name, path, user and password, each after
// trimming. The VAT-on-interest warning does not stop it.
bool TPenaltyKindRules::Save(bool isNew, const TPenaltyKind& k) {
    auto refuse = [](const QString& text) {
        ShowWarning(text);
        return false;
    };
    if (isNew) {
        if (k.id < 0 || k.id > kLastPenaltyKindCode)
            return refuse(QStringLiteral("Кодът трябва да бъде число от 0 до 24"));
        read_.commitIfActive();
        read_.start();
        fb::Query q(read_, QStringLiteral("Select Id from PenaltyKind where id=:id;"));
        q.bind(QStringLiteral("id"), k.id);
        q.exec();
        // Any row means taken; this read is committed before the write starts, hence the second
        // check on insert.
        const bool taken = q.next();
        q.close();
        read_.commit();
        if (taken)
            return refuse(kCodeTaken);
    }
    if (k.accR7 <= 0)
        return refuse(QStringLiteral("Не сте избрали счетоводна с-ка за отчитане на прихода"));
    if (k.isOLix == 1 && k.accL7 <= 0)
        return refuse(QStringLiteral("Не сте избрали счетоводна с-ка за отчитане на прихода от лихви"));
    if (k.hasLixDdsDeal == 1)
        ShowWarning(QStringLiteral(
            "Не е коректно да е облагаема сделка начислената лихва! Помислете внимателно дали желаете да "
            "остане опцията избрана"));
    if (k.name.trimmed().isEmpty())
        return refuse(QStringLiteral("Сложете все пак някакво име за избрания приход"));
    if (k.dbPath.trimmed().isEmpty())
        return refuse(QStringLiteral("Не сте въвели пълен път за достъп до отдалечената база данни"));
    if (k.dbUserName.trimmed().isEmpty())
        return refuse(QStringLiteral("Въведете име на потребител за достъп до базата данни"));
    if (k.dbUserPass.trimmed().isEmpty())
        return refuse(QStringLiteral(
            "Без парола за достъп на потребителя въведената информация не върши никаква работа"));

    fb::TransactionGuard guard(write_);
    fb::Query q(write_, isNew ? kInsertKind : kUpdateKind);
    // The key parameter is ID in the insert and id in the update, so its name follows the
    // statement; the other parameter names are shared by both.
    q.bind(isNew ? QStringLiteral("ID") : QStringLiteral("id"), k.id);
    q.bind(QStringLiteral("NAME"), k.name.trimmed());
    q.bind(QStringLiteral("ISENABLED"), k.isEnabled);
    q.bind(QStringLiteral("ISDDSDEAL"), k.isDdsDeal);
    q.bind(QStringLiteral("ISOLIX"), k.isOLix);
    q.bind(QStringLiteral("HASLIXDDSDEAL"), k.hasLixDdsDeal);
    q.bind(QStringLiteral("ACC_R7"), k.accR7);
    // An interest account of 0 or below is stored as 0, the value for no account: isOLix 0 with
    // accL7 -1 writes 0.
    q.bind(QStringLiteral("ACC_L7"), k.accL7 > 0 ? k.accL7 : 0);
    q.bind(QStringLiteral("DBPATH"), k.dbPath.trimmed());
    q.bind(QStringLiteral("DBUSERNAME"), k.dbUserName.trimmed());
    q.bind(QStringLiteral("DBUSERPASS"), k.dbUserPass.trimmed());
    try {
        q.exec();
    } catch (const fb::Error& e) {
        // Only a unique violation on an insert is the code race; any other error, and any error of
        // an update, is rethrown.
        if (!isNew || !e.isUniqueViolation())
            throw;
        // Another administrator saved a kind with this code since it was checked.
        guard.rollback();
        return refuse(kCodeTaken);
    }
    guard.commit();
    return true;
}

bool TPenaltyKindRules::Remove(int id) {
    if (!ConfirmYesNo(QStringLiteral("Потвърдете изтриването на записа")))
        return false;
    fb::TransactionGuard guard(write_);
    fb::Query q(write_, QStringLiteral("Delete from penaltykind where id=:id;"));
    q.bind(QStringLiteral("id"), id);
    q.exec();
    guard.commit();
    return true;
}

bool TProvisionRules::Save(TProvisionSettings& s) {
    // Any value other than 1 turns provisions off: it becomes 0 and all four accounts are cleared,
    // and since settings is changed in place the caller sees what is stored.
    if (s.hasProvision != 1) {
        s.hasProvision = 0;
        s.prov1309 = s.prov491 = s.prov671 = s.prov672 = 0;
    } else {
        const std::pair<int, const char*> accounts[] = {{s.prov1309, "Избери сметка 1309"},
                                                        {s.prov491, "Избери сметка 491Х"},
                                                        {s.prov671, "Избери сметка 671Х"},
                                                        {s.prov672, "Избери сметка 672Х"}};
        // Accounts are checked in the order listed; the first one at 0 or below shows its message
        // and nothing is written.
        for (const auto& [code, text] : accounts)
            if (code <= 0) {
                AppMessageBox(QString::fromUtf8(text));
                return false;
            }
    }
    fb::TransactionGuard guard(write_);
    // The update has no condition, so it sets the five columns on every row of Cfg.
    fb::Query q(write_, QStringLiteral("UPdate Cfg set HAsProvision=:HAsProvision,\n"
                                       "Prov1309=:Prov1309,\n"
                                       "Prov491=:Prov491,\n"
                                       "Prov671=:Prov671,\n"
                                       "Prov672=:Prov672;"));
    q.bind(QStringLiteral("HAsProvision"), s.hasProvision);
    q.bind(QStringLiteral("Prov1309"), s.prov1309);
    q.bind(QStringLiteral("Prov491"), s.prov491);
    q.bind(QStringLiteral("Prov671"), s.prov671);
    q.bind(QStringLiteral("Prov672"), s.prov672);
    q.exec();
    guard.commit();
    return true;
}

}  // namespace admin
