/*
 * Rules behind the reference registers of the persons module: legal forms (T_rvid), legal bases
 * (ApplyOsn), banks and settlements. Each list loader refreshes the caller's own transaction and
 * fills a grid model through reopen. Single-row reads run in read_. Changes run in write_ inside a
 * TransactionGuard and are committed explicitly once every statement has executed. The rights
 * checks read EmplRights and show a warning when the right is missing, so a caller only needs to
 * test the returned bool.
 */
#include "persons/refregisters.h"

#include "foundation/base/messages.h"
#include "foundation/data/employee.h"
#include "persons/persons.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"

namespace {

// Any transaction still active is committed before a new one starts, so each load sees rows that
// other desks committed since the previous load.
void reopen(fb::Transaction& own, grid::RowModel& rows, const QString& sql) {
    own.commitIfActive();
    own.start();
    fb::Query q(own, sql);
    q.exec();
    rows.load(q);
}

const QString kNoModify = QStringLiteral("Нямате предоставени права за коригиране на данни");
const QString kNoDelete = QStringLiteral("Нямате предоставени права за изтриване на данни");

}  // namespace

// ---------------------------------------------------------------- kinds of business entity

void TEntityKindRules::LoadList(fb::Transaction& own, grid::RowModel& rows) {
    reopen(own, rows, QStringLiteral("Select * from T_rvid order by ID"));
}

// Returns nullopt when no legal form has this id; otherwise the short form F_INI and the full
// name.
std::optional<TEntityKind> TEntityKindRules::Read(int id) {
    read_.ensureStarted();
    fb::Query q(read_, QStringLiteral("Select * from T_rvid where id=:pid"));
    q.bind(QStringLiteral("pid"), id);
    q.exec();
    if (!q.next())
        return std::nullopt;
    return TEntityKind{q.value(QStringLiteral("F_INI")).toString(),
                       q.value(QStringLiteral("NAME")).toString()};
}

int TEntityKindRules::Save(int id, const TEntityKind& kind) {
    fb::TransactionGuard guard(write_);
    // Any id of zero or below means a new legal form. Its id is the largest existing id plus one:
    // a maximum of 7 gives 8.
    if (id <= 0) {
        fb::Query max(write_, QStringLiteral("Select Max(id) n from T_rvid"));
        id = max.scalar().toInt() + 1;  // null (an empty table) gives 1
        fb::Query ins(write_,
                      QStringLiteral("Insert into T_rvid(id, f_ini, name) values (:id, :f_ini, :name)"));
        ins.bind(QStringLiteral("id"), id)
            .bind(QStringLiteral("f_ini"), kind.ini)
            .bind(QStringLiteral("name"), kind.name);
        ins.exec();
    } else {
        fb::Query upd(write_, QStringLiteral("Update T_rvid set f_ini=:f_ini, name=:name where id=:id"));
        upd.bind(QStringLiteral("id"), id)
            .bind(QStringLiteral("f_ini"), kind.ini)
            .bind(QStringLiteral("name"), kind.name);
        upd.exec();
    }
    guard.commit();
    return id;
}

// Id 0 is refused before any question is asked. A form still named by any person in Customers is
// kept, and the user is warned.
bool TEntityKindRules::Remove(int id, const QString& name) {
    if (id == 0)
        return false;  // the form of persons who are not firms
    if (!ConfirmUnlessNo(QStringLiteral("Потвърдете изтриването на ") + name.trimmed()))
        return false;
    fb::TransactionGuard guard(write_);
    fb::Query used(write_, QStringLiteral("Select first 1 Cust_id from Customers where rvid=:pid"));
    used.bind(QStringLiteral("pid"), id);
    used.exec();
    const bool named = used.next();
    used.close();
    // The check and the delete run in the same write transaction, so nothing is written when the
    // form is still in use.
    if (named) {
        // The register lists persons through their legal form: they would vanish from it.
        guard.rollback();
        ShowWarning(
            QStringLiteral("Намирам лица от този вид стопански субект в клиентската картотека! "
                           "Изтриването не е позволено в този случай"));
        return false;
    }
    fb::Query del(write_, QStringLiteral("delete from T_rvid Where id=:pid"));
    del.bind(QStringLiteral("pid"), id);
    del.exec();
    guard.commit();
    return true;
}

// ---------------------------------------------------------------- legal bases

void TApplyOsnRules::LoadList(fb::Transaction& own, grid::RowModel& rows) {
    reopen(own, rows, QStringLiteral("Select * from ApplyOsn order by OSN"));
}

// The key is trimmed for the lookup and again in the result, so padded OSN values in the table
// come back without their padding.
std::optional<TApplyOsn> TApplyOsnRules::Read(const QString& osn) {
    read_.ensureStarted();
    fb::Query q(read_, QStringLiteral("Select * from applyOsn where osn=:osn"));
    q.bind(QStringLiteral("osn"), osn.trimmed());
    q.exec();
    if (!q.next())
        return std::nullopt;
    return TApplyOsn{q.value(QStringLiteral("OSN")).toString().trimmed(),
                     q.value(QStringLiteral("NOTES")).toString()};
}

// An OSN that is empty after trimming is refused and nothing is written. An empty original means
// an insert. Otherwise the row is found by its original key and both columns are rewritten, so the
// key itself may change.
bool TApplyOsnRules::Save(const QString& original, const TApplyOsn& basis) {
    const QString osn = basis.osn.trimmed();
    if (osn.isEmpty())
        return false;
    fb::TransactionGuard guard(write_);
    const bool isNew = original.trimmed().isEmpty();
    fb::Query q(write_, isNew ? QStringLiteral("Insert into ApplyOsn(osn,notes) values (:osn, :notes)")
                              : QStringLiteral("Update ApplyOsn set osn=:osn, notes=:notes where osn=:old"));
    q.bind(QStringLiteral("osn"), osn).bind(QStringLiteral("notes"), basis.notes);
    if (!isNew)
        q.bind(QStringLiteral("old"), original);
    q.exec();
    guard.commit();
    return true;
}

// Any nonzero CanModify allows the change; zero shows the warning and returns false.
bool TApplyOsnRules::MayModify() {
    if (EmplRights.CanModify != 0)
        return true;
    ShowWarning(kNoModify);
    return false;
}

bool TApplyOsnRules::MayDelete() {
    if (EmplRights.CanDelete != 0)
        return true;
    ShowWarning(kNoDelete);
    return false;
}

// The only guard is the user's confirmation: unlike banks and legal forms, no references are
// checked before the delete.
bool TApplyOsnRules::Remove(const QString& osn) {
    if (!ConfirmDlg(QStringLiteral("Потвърдете премахването на ") + osn.trimmed()))
        return false;
    fb::TransactionGuard guard(write_);
    fb::Query q(write_, QStringLiteral("Delete from applyosn where osn=:osn"));
    q.bind(QStringLiteral("osn"), osn);
    q.exec();
    guard.commit();
    return true;
}

// ---------------------------------------------------------------- banks

void TBankRules::LoadList(fb::Transaction& own, grid::RowModel& rows) {
    reopen(own, rows, QStringLiteral("Select * from Banks order by ID"));
}

// Copies one grid row into the bank record, trimming every text column.
void TBankRules::TakeRow(const grid::RowModel& rows, int row, TBanksRec& bank) {
    bank.Id = rows.value(row, QStringLiteral("ID")).toInt();
    bank.Bank = rows.value(row, QStringLiteral("BANK")).toString().trimmed();
    bank.Address = rows.value(row, QStringLiteral("ADDR")).toString().trimmed();
    bank.Bic = rows.value(row, QStringLiteral("BIC")).toString().trimmed();
    bank.Iban = rows.value(row, QStringLiteral("IBAN")).toString().trimmed();
    bank.PayCode = rows.value(row, QStringLiteral("PAYCODE")).toString().trimmed();
}

int TBankRules::Save(const TBanksRec& bank) {
    fb::TransactionGuard guard(write_);
    // A record with Id of zero or below is inserted. The database assigns its ID, which is read
    // back through the returning clause after exec and before close. An update returns the Id it
    // was given.
    const bool isNew = bank.Id <= 0;
    fb::Query q(write_, isNew
                            ? QStringLiteral("Insert into Banks(bank,addr,bic,iban,paycode) values "
                                             "(:bank, :addr, :bic, :iban, :paycode) returning ID")
                            : QStringLiteral("Update Banks set bank=:bank, addr=:addr, bic=:bic, iban=:iban, "
                                             "paycode=:paycode where id=:id"));
    q.bind(QStringLiteral("bank"), bank.Bank.trimmed())
        .bind(QStringLiteral("addr"), bank.Address.trimmed())
        .bind(QStringLiteral("bic"), bank.Bic.trimmed())
        .bind(QStringLiteral("iban"), bank.Iban.trimmed())
        .bind(QStringLiteral("paycode"), bank.PayCode.trimmed());
    if (!isNew)
        q.bind(QStringLiteral("id"), bank.Id);
    q.exec();
    const int id = isNew ? q.value(QStringLiteral("ID")).toInt() : bank.Id;
    q.close();
    guard.commit();
    return id;
}

bool TBankRules::MayModify() {
    if (EmplRights.CanModify != 0)
        return true;
    ShowWarning(kNoModify);
    return false;
}

bool TBankRules::MayDelete() {
    if (EmplRights.CanDelete != 0)
        return true;
    ShowWarning(kNoDelete);
    return false;
}

bool TBankRules::Remove(int id) {
    if (!ConfirmDlg(QStringLiteral("Потвърдете премахването на банковата сметка")))
        return false;
    // The reference check runs in a freshly started read transaction, so it sees documents
    // committed elsewhere up to this moment. That transaction is committed before the delete
    // starts in write_.
    read_.commitIfActive();
    read_.start();
    bool used = false;
    {
        fb::Query q(read_, QStringLiteral("Select first 1 Order_id from Norders where Bank_id=:Bank_id"));
        q.bind(QStringLiteral("Bank_id"), id);
        q.exec();
        used = q.next();
    }
    read_.commit();
    // A single Norders row naming the bank is enough to refuse the delete.
    if (used) {
        ShowWarning(
            QStringLiteral("В базата данни намирам документи, които са свързани с избраната за изтриване "
                           "банкова сметка! Изтриването се прекратява!"));
        return false;
    }
    fb::TransactionGuard guard(write_);
    fb::Query q(write_, QStringLiteral("Delete from Banks where id=:id"));
    q.bind(QStringLiteral("id"), id);
    q.exec();
    guard.commit();
    return true;
}

// ---------------------------------------------------------------- settlements

void LoadSettlements(fb::Transaction& own, grid::RowModel& rows) {
    // The left joins keep settlements whose region or municipality has no matching row; OBLNAME
    // and OBSTNAME are then null.
    reopen(own, rows,
           QStringLiteral("Select A.*, O.NAME as OBLNAME, M.NAME as OBSTNAME from Ek_atte A "
                          "left join Ek_Obl O on O.OLDREGIONCODE = A.OLDREGIONCODE "
                          "left join Ek_Obst M on M.OBSTINA = A.OBSTINA order by A.EKATTE"));
}

// Returns the index of the first row whose NAME starts with the trimmed text, ignoring case, in
// the order the rows were loaded (by EKATTE). Empty text or no match gives -1. With rows "Варна",
// "Видин", the text " ви" trims to "ви" and gives 1.
int FindSettlement(const grid::RowModel& rows, const QString& text) {
    const QString start = text.trimmed();
    if (start.isEmpty())
        return -1;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.value(r, QStringLiteral("NAME")).toString().startsWith(start, Qt::CaseInsensitive))
            return r;
    return -1;
}
