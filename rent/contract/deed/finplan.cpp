/*
 * Reads and saves a rent contract's financial plan: the Dept row with twelve month amounts and a
 * yearly total. ReadFinPlanContract and ReadStoredFinPlan fill a form from DogRent and Dept.
 * EnsureFinPlanRow and SaveFinPlan both run InsDept first, so the row exists before it is read or
 * updated. The MODIFYLEVEL read with the plan must come back in FinPlanToSave. SaveFinPlan updates
 * only while that level is unchanged and stores it plus one, so when two desks save the same plan
 * the first wins and the second is told to reopen.
 */
#include "rent/contract/deed/finplan.h"

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"

namespace {

// The month columns of Dept, written here (never composed from a value).
const char* const kMonthColumns[12] = {"M01", "M02", "M03", "M04", "M05", "M06",
                                       "M07", "M08", "M09", "M10", "M11", "M12"};

// Precondition: month must be in 1..12, because it indexes kMonthColumns directly.
QString DeptMonthColumn(int month) {
    return QString::fromLatin1(kMonthColumns[month - 1]);
}

const QString kNoRights =
    QStringLiteral("Нямате права да коригирате данни! Моля обърнете се към Администратора на системата");
const QString kChangedElsewhere = QStringLiteral(
    "Финансовият план на договора е променен от друг потребител след отварянето му. Затворете прозореца "
    "и го отворете отново");

void runInsDept(fb::Transaction& tr, int contractId) {
    fb::Query q(tr, QStringLiteral("Execute procedure InsDept(:nDogRent_id)"));
    q.bind(QStringLiteral("nDogRent_id"), contractId);
    q.exec();
}

// A null column gives an invalid QDate, which callers can test with isValid.
QDate dateOf(const fb::Query& q, const char* column) {
    const fb::Value v = q.value(QString::fromLatin1(column));
    return v.isNull() ? QDate() : v.toDate();
}

}  // namespace

std::optional<FinPlanContract> ReadFinPlanContract(fb::Transaction& tr, int contractId) {
    tr.ensureStarted();
    fb::Query q(tr, QStringLiteral("Select * from DogRent  where id=:Id;"));
    q.bind(QStringLiteral("Id"), contractId);
    q.exec();
    if (!q.next())
        return std::nullopt;
    FinPlanContract c;
    c.terms.id = q.value(QStringLiteral("ID")).toInt();
    c.terms.dateOk = dateOf(q, "DATE_OK");
    c.terms.dateDo = dateOf(q, "DATE_DO");
    c.terms.dateAneks = dateOf(q, "DATE_ANEKS");
    c.terms.isEnd = q.value(QStringLiteral("ISEND")).toInt();
    c.terms.rent = q.value(QStringLiteral("RENT")).toDouble();
    // monthPay and custId are set only when their columns are not null; otherwise they keep the
    // struct's defaults.
    const fb::Value monthPay = q.value(QStringLiteral("MONTHPAY"));
    if (!monthPay.isNull())
        c.terms.monthPay = monthPay.toInt();
    c.nDog = q.value(QStringLiteral("N_DOG")).toString();
    c.dateZak = dateOf(q, "DATE_ZAK");
    c.val = q.value(QStringLiteral("VAL")).toString().trimmed();
    c.valRent = q.value(QStringLiteral("VALRENT")).toDouble();
    const fb::Value cust = q.value(QStringLiteral("CUST_ID"));
    if (!cust.isNull())
        c.custId = cust.toInt();
    return c;
}

void EnsureFinPlanRow(fb::Transaction& write, int contractId) {
    fb::TransactionGuard guard(write);
    runInsDept(write, contractId);
    guard.commit();
}

// Without a Dept row it returns found false and every other field at its default, with no user
// lookup.
StoredFinPlan ReadStoredFinPlan(fb::Transaction& tr, int contractId) {
    tr.ensureStarted();
    StoredFinPlan plan;
    int lastUser = 0;
    bool hasLastUser = false;
    {
        fb::Query q(tr, QStringLiteral("Select * from Dept where dogrent_id=:nDogRent_id;"));
        q.bind(QStringLiteral("nDogRent_id"), contractId);
        q.exec();
        if (!q.next())
            return plan;
        plan.found = true;
        for (int m = 1; m <= 12; ++m) plan.months[m - 1] = q.value(DeptMonthColumn(m)).toDouble();
        plan.yDuty = q.value(QStringLiteral("Y_DUTY")).toDouble();
        plan.modifyLevel = q.value(QStringLiteral("MODIFYLEVEL")).toInt();
        const fb::Value last = q.value(QStringLiteral("LASTDATE"));
        if (!last.isNull())
            plan.lastDate = last.toDateTime();
        const fb::Value user = q.value(QStringLiteral("LASTUSER"));
        // The user id is kept so the name lookup runs after the first query's scope has closed.
        hasLastUser = !user.isNull();
        lastUser = user.toInt();
    }
    if (hasLastUser) {
        fb::Query q(tr, QStringLiteral("Select NAme from empl where id=:id;"));
        q.bind(QStringLiteral("id"), lastUser);
        q.exec();
        if (q.next())
            plan.lastUserName = q.value(0).toString().trimmed();
    }
    return plan;
}

QString NegativeFinPlanText(int month, double amount) {
    // Month 0 names the total. For example, (3, -12.5) reports month 3, and (0, -1) reports the
    // total sum.
    const QString where = month == 0 ? QStringLiteral("общата сума") : QStringLiteral("месец %1").arg(month);
    return QStringLiteral("Сумите на финансовия план не могат да бъдат отрицателни! За %1 е въведено %2")
        .arg(where, FormatSum(amount));
}

FinPlanSaveOutcome SaveFinPlan(fb::Transaction& write, const FinPlanToSave& plan, const QDate& today,
                               int workYear) {
    // The checks run in order: year, rights, then negative amounts. Each failure warns and returns
    // before anything is written.
    const QString yearWarning = PlanSaveYearWarning(today, workYear);
    if (!yearWarning.isEmpty()) {
        ShowWarning(yearWarning);
        return FinPlanSaveOutcome::OtherYear;
    }
    if (EmplRights.CanModify == 0) {
        ShowWarning(kNoRights);
        return FinPlanSaveOutcome::NoRights;
    }
    // The amounts as the user sees them: two decimals.
    auto shown = [](double v) { return Round2(TextToFloat(FormatSum(v))); };
    // i runs from 1 to 13 and i % 13 turns 13 into 0, so the twelve months are checked first and
    // the total last. The first negative found is the one reported.
    for (int i = 1; i <= 13; ++i) {  // the months, then the total
        const int m = i % 13;
        const double v = shown(m == 0 ? plan.total : plan.months[m - 1]);
        if (v < 0) {
            ShowWarning(NegativeFinPlanText(m, v));
            return FinPlanSaveOutcome::Negative;
        }
    }
    {
        fb::TransactionGuard guard(write);
        // InsDept runs inside the same transaction, so the update below has a row even for a plan
        // that was never stored.
        runInsDept(write, plan.contractId);
        QString sets;
        for (int m = 1; m <= 12; ++m) sets += QStringLiteral("%1=:%1,").arg(DeptMonthColumn(m));
        // Only the row as it was read is written: a save from another desk meanwhile wins.
        fb::Query q(write, QStringLiteral("Update Dept set %1Y_DUTY=:Y_DUTY,NY=:NY,ONR=:ONR,"
                                          "MODIFYLEVEL=:NEWLEVEL,LASTUSER=:LASTUSER,LASTDATE=:LASTDATE "
                                          "where DOGRENT_ID=:DOGRENT_ID and MODIFYLEVEL=:OLDLEVEL")
                               .arg(sets));
        for (int m = 1; m <= 12; ++m) q.bind(DeptMonthColumn(m), shown(plan.months[m - 1]));
        q.bind(QStringLiteral("Y_DUTY"), shown(plan.total))
            .bind(QStringLiteral("NY"), workYear)
            .bind(QStringLiteral("ONR"), InstitutionConfig.RRemoteLocationId)
            .bind(QStringLiteral("NEWLEVEL"), plan.modifyLevelRead + 1)
            .bind(QStringLiteral("LASTUSER"), CurUserId)
            .bind(QStringLiteral("LASTDATE"), sys::now())
            .bind(QStringLiteral("DOGRENT_ID"), plan.contractId)
            .bind(QStringLiteral("OLDLEVEL"), plan.modifyLevelRead);
        q.exec();
        // If no row was updated, the level moved after the read or no row matched. Everything is
        // rolled back, the InsDept call included, and the user is told to reopen.
        if (q.rowsAffected() != 1) {
            guard.rollback();
            ShowWarning(kChangedElsewhere);
            return FinPlanSaveOutcome::ChangedElsewhere;
        }
        guard.commit();
    }
    ShowInfo(QStringLiteral("Финансовият план е записан"));
    return FinPlanSaveOutcome::Saved;
}
