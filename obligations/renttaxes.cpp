/*
 * Reads and changes the obligations of rent contracts, always inside a fb::Transaction passed in
 * by the caller. The checks that refuse a save or a removal use data read again inside the writing
 * transaction, before anything is changed. A refusal is raised as RuleError. The Interactive
 * wrappers run the write on Datam->trWrite through fb::RunWriteTransaction and show the RuleError
 * message as a warning.
 */
#include "obligations/renttaxes.h"

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"

namespace renttax {

const QString kConfirmRemoval = QStringLiteral("Потвърдете изтриването! Действието е необратимо!");
const QString kNoDeleteRight =
    QStringLiteral("Нямате права да премахвате данни! Моля обърнете се към Администратора на системата");
const QString kBalanceNotZero = QStringLiteral(
    "По счетоводната партида за този договор откривам ненулеви обороти! В този случай не се "
    "разрешава премахване на финансовото отношение");
const QString kRemoved = QStringLiteral("Финансовото отношение е премахнато");

namespace {

const QString kGone = QStringLiteral("Това задължение вече не съществува в регистъра");

// The balance of a partida's first Party row; 0 without one.
double PartidaBalance(fb::Transaction& tr, const fb::Value& partida) {
    if (partida.isNull())
        return 0;
    fb::Query q(tr, QStringLiteral("Select Nsaldo from PartY where Part_Id=:Part_Id;"));
    q.bind(QStringLiteral("Part_Id"), partida).exec();
    if (!q.next() || q.value(0).isNull())
        return 0;
    return q.value(0).toDouble();
}

}  // namespace

// A missing contract yields found false with all other fields left at their defaults. A null
// CUST_ID becomes 0.
Contract ReadContract(fb::Transaction& tr, int contractId) {
    Contract c;
    fb::Query q(tr, QStringLiteral("Select * from DogRent where id=:nId;"));
    q.bind(QStringLiteral("nId"), contractId).exec();
    if (!q.next())
        return c;
    c.found = true;
    c.nDog = q.value(QStringLiteral("N_DOG")).toString();
    c.dateOk = q.value(QStringLiteral("DATE_OK")).toDate();
    c.dateDo = q.value(QStringLiteral("DATE_DO")).toDate();
    c.custId = q.value(QStringLiteral("CUST_ID")).isNull() ? 0 : q.value(QStringLiteral("CUST_ID")).toInt();
    return c;
}

// The sums are taken per PART_ID before the join, so each obligation stays one row even when its
// partida has many PARTY rows. coalesce turns a missing partida into zeros, and RRL_SD adds the
// two balances.
void ReadObligations(fb::Transaction& tr, int contractId, grid::RowModel& model) {
    // The balances of both partidas beside the view's columns: the summary's sums and the list.
    fb::Query q(
        tr, QStringLiteral("Select v.*, coalesce(r.NDEBIT, 0) as RR_DT, coalesce(r.NKREDIT, 0) as RR_KT, "
                           "coalesce(r.NSALDO, 0) as RR_SD, coalesce(l.NDEBIT, 0) as RL_DT, "
                           "coalesce(l.NKREDIT, 0) as RL_KT, coalesce(l.NSALDO, 0) as RL_SD, "
                           "coalesce(r.NSALDO, 0) + coalesce(l.NSALDO, 0) as RRL_SD "
                           "from VIEWTAXESBYDOG_ID (:NDOG_ID,:NREGTYPE) v "
                           "left join (select PART_ID, sum(NDEBIT) as NDEBIT, sum(NKREDIT) as NKREDIT, "
                           "sum(NSALDO) as NSALDO from PARTY group by PART_ID) r on r.PART_ID = v.RPARTIDR "
                           "left join (select PART_ID, sum(NDEBIT) as NDEBIT, sum(NKREDIT) as NKREDIT, "
                           "sum(NSALDO) as NSALDO from PARTY group by PART_ID) l on l.PART_ID = v.RPARTIDL "
                           "Order by v.Rid;"));
    q.bind(QStringLiteral("NDOG_ID"), contractId).bind(QStringLiteral("NREGTYPE"), 1).exec();
    model.load(q);
}

// An unknown kind, a null month, or a month on or before 30.12.1899 leaves that month's date
// invalid. With an unknown kind, any due other than 0 will be refused.
DueDates ReadDueDates(fb::Transaction& tr, int kind) {
    DueDates dates;
    fb::Query q(tr, QStringLiteral("Select * from Vidtax where code=:code;"));
    q.bind(QStringLiteral("code"), kind).exec();
    if (!q.next())
        return dates;
    for (int m = 0; m < 12; ++m) {
        const fb::Value v = q.value(QStringLiteral("M%1").arg(m + 1));
        // The zero date (30.12.1899) and earlier stand for no due date.
        if (!v.isNull() && v.toDate() > QDate(1899, 12, 30))
            dates[size_t(m)] = v.toDate();
    }
    return dates;
}

// month must be 1 to 12, because it indexes names[month - 1].
QString NoDueDateText(int month) {
    static const char* const names[] = {"януари", "февруари", "март",      "април",    "май",     "юни",
                                        "юли",    "август",   "септември", "октомври", "ноември", "декември"};
    return QStringLiteral("За м.%1 не е определена дата на падеж").arg(QString::fromUtf8(names[month - 1]));
}

// A month whose due is 0 needs no date. For example, with dues {0, 50, ...} and dates[1] invalid,
// the result is 2.
int FirstMonthWithoutDueDate(const Months& dues, const DueDates& dates) {
    for (int m = 0; m < 12; ++m)
        if (dues[size_t(m)] != 0 && !dates[size_t(m)].isValid())
            return m + 1;
    return 0;
}

// The kind is read, then checked, and only then is the row updated, so a refusal writes nothing.
void SaveDues(fb::Transaction& write, int obligationId, const Months& dues) {
    int kind = 0;
    {
        fb::Query q(write, QStringLiteral("Select VIDTAX from Taxes where id=:id;"));
        q.bind(QStringLiteral("id"), obligationId).exec();
        if (!q.next())
            throw RuleError(kGone);
        // A null VIDTAX gives kind 0, whose due dates are then looked up under code 0.
        kind = q.value(0).isNull() ? 0 : q.value(0).toInt();
    }
    // The kind's due dates may have changed since the window showed them.
    if (const int month = FirstMonthWithoutDueDate(dues, ReadDueDates(write, kind)))
        throw RuleError(NoDueDateText(month));
    fb::Query u(write, QStringLiteral("Update Taxes set d1=:d1, d2=:d2, d3=:d3, d4=:d4, d5=:d5, d6=:d6, "
                                      "d7=:d7, d8=:d8, d9=:d9, d10=:d10, d11=:d11, d12=:d12 where id=:id;"));
    // All twelve months are bound, zeros included, so a month cleared in the window is cleared in
    // Taxes too.
    for (int m = 0; m < 12; ++m) u.bind(QStringLiteral("d%1").arg(m + 1), dues[size_t(m)]);
    u.bind(QStringLiteral("id"), obligationId).exec();
    // No row affected means the obligation was deleted between the read and the update.
    if (u.rowsAffected() == 0)
        throw RuleError(kGone);
}

// Only a RuleError becomes a warning and false; any other exception passes on to the caller.
bool SaveDuesInteractive(int obligationId, const Months& dues) {
    try {
        fb::RunWriteTransaction(Datam->trWrite, [&](int) { SaveDues(Datam->trWrite, obligationId, dues); });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return false;
    }
    return true;
}

void RemoveObligation(fb::Transaction& write, int obligationId) {
    fb::Query q(write, QStringLiteral("Select PARTIDR, PARTIDL from Taxes where id=:id;"));
    q.bind(QStringLiteral("id"), obligationId).exec();
    if (!q.next())
        throw RuleError(kGone);
    // Owed interest refuses as the receivable does: it would stay on a partida nobody lists.
    if (Round2(PartidaBalance(write, q.value(0))) != 0 || Round2(PartidaBalance(write, q.value(1))) != 0)
        throw RuleError(kBalanceNotZero);
    fb::Query d(write, QStringLiteral("Delete from taxes where id=:id;"));
    d.bind(QStringLiteral("id"), obligationId).exec();
}

// The user confirms before the right is checked, so a user without the right is asked first and
// warned afterwards. The success message appears only after the transaction has returned without a
// RuleError.
bool RemoveObligationInteractive(int obligationId) {
    if (!ConfirmDlg(kConfirmRemoval))
        return false;
    if (EmplRights.CanDelete == 0) {
        ShowWarning(kNoDeleteRight);
        return false;
    }
    try {
        fb::RunWriteTransaction(Datam->trWrite, [&](int) { RemoveObligation(Datam->trWrite, obligationId); });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return false;
    }
    ShowInfo(kRemoved);
    return true;
}

}  // namespace renttax
