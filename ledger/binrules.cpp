/*
 * Keeps the Bines register: a list loaded into a grid model, single rows read in the read
 * transaction, and inserts, updates and deletes run in the write transaction under a transaction
 * guard. Each write path first checks its input or the user's right, shows a message box and
 * returns false when refused. A refused save is rolled back before its warning, and an accepted
 * write is committed before returning true.
 */
#include "ledger/binrules.h"

#include <QApplication>

#include "foundation/base/messages.h"
#include "foundation/data/employee.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"
#include "platform/ui/uiservice.h"

// Works from the text before the keystroke: "1234567" (7 characters) gives "56", the characters at
// indexes 4 and 5, while six or fewer characters give no value.
std::optional<QString> BinParagraphOnKey(const QString& fieldText) {
    if (fieldText.size() > 6)
        return fieldText.mid(4, 2);
    return std::nullopt;
}

void TBinRules::LoadList(fb::Transaction& own, grid::RowModel& rows) {
    // Any open work of this transaction is committed first, so the list is read in a transaction
    // started here and not in one left from an earlier load.
    own.commitIfActive();
    own.start();
    fb::Query q(own, QStringLiteral("Select * from BINES order by BIN"));
    q.exec();
    rows.load(q);
}

std::optional<TBinRow> TBinRules::Read(const QString& bin) {
    read_.ensureStarted();
    fb::Query q(read_, QStringLiteral("Select * from Bines where BIN=:BIN;"));
    q.bind(QStringLiteral("BIN"), bin);
    q.exec();
    if (!q.next())
        return std::nullopt;
    TBinRow r;
    r.BIN = q.value(QStringLiteral("BIN")).toString();
    // PARBIN and PAR are trimmed on reading; BIN and NAME come back as stored.
    r.PARBIN = q.value(QStringLiteral("PARBIN")).toString().trimmed();
    r.NAME = q.value(QStringLiteral("NAME")).toString();
    r.PAR = q.value(QStringLiteral("PAR")).toString().trimmed();
    return r;
}

bool TBinRules::Save(const TBinRow& row, bool isNew) {
    const QString bin = row.BIN.trimmed();
    // BIN, NAME and PARBIN must be non-blank after trimming; PAR may be empty.
    if (bin.isEmpty() || row.NAME.trimmed().isEmpty() || row.PARBIN.trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("Въведете всички реквизити за БИН"));
        return false;
    }
    fb::TransactionGuard guard(write_);
    if (isNew) {
        // The duplicate check runs in the write transaction itself, and its cursor is closed
        // before the insert is prepared on the same transaction.
        fb::Query find(write_, QStringLiteral("Select *  from BINeS Where Bin=:Bin;"));
        find.bind(QStringLiteral("Bin"), bin);
        find.exec();
        const bool exists = find.next();
        find.close();
        if (exists) {
            // The guard is rolled back before the warning, so the refused save leaves the write
            // transaction ended.
            guard.rollback();
            ShowWarning(QStringLiteral("БИН: ") + bin + QStringLiteral(" вече сте разкрили"));
            return false;
        }
        fb::Query ins(write_, QStringLiteral(
                                  "Insert into Bines(Bin,ParBin,Name,par) values(:bin,:ParBin,:Name,:par);"));
        ins.bind(QStringLiteral("bin"), bin)
            .bind(QStringLiteral("ParBin"), row.PARBIN.trimmed())
            .bind(QStringLiteral("Name"), row.NAME.trimmed())
            .bind(QStringLiteral("par"), row.PAR.trimmed());
        ins.exec();
    } else {
        // The update binds NAME, PAR and BIN as passed, without trimming, and never touches PARBIN
        // or the key.
        fb::Query upd(write_, QStringLiteral("Update Bines set Name=:Name,par=:par Where BIN=:BIN;"));
        upd.bind(QStringLiteral("Name"), row.NAME)
            .bind(QStringLiteral("par"), row.PAR)
            .bind(QStringLiteral("BIN"), row.BIN);
        upd.exec();
        // Removed meanwhile at another desk: nothing was saved, and the user must know.
        if (upd.rowsAffected() == 0) {
            guard.rollback();
            ShowWarning(QStringLiteral("БИН: ") + bin + QStringLiteral(" вече не съществува в регистъра"));
            return false;
        }
    }
    guard.commit();
    return true;
}

bool TBinRules::MayModify() {
    if (EmplRights.CanModify != 0)
        return true;
    ShowInfo(QStringLiteral("Нямате предоставени права да коригирате данни"));
    return false;
}

bool TBinRules::Remove(const QString& bin, const QString& name) {
    if (EmplRights.CanDelete == 0) {
        ShowInfo(QStringLiteral("Нямате предоставени права да изтривате данни"));
        return false;
    }
    if (!ConfirmYesNo(QStringLiteral("Потвърдете премахването на ") + name))
        return false;
    fb::TransactionGuard guard(write_);
    fb::Query del(write_, QStringLiteral("delete from Bines where BIN=:BIN;"));
    del.bind(QStringLiteral("BIN"), bin);
    del.exec();
    guard.commit();
    return true;
}
