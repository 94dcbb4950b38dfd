/*
 * Terminates a rent contract in one write transaction. The row is locked and must be running, and
 * the end must fall on or after the start and in no year after workYear. The contract is then
 * marked ended, and its object is freed unless another running contract uses it. The tenant goes
 * into the object's history once, and the financial plan is cut from the end month on. A RuleError
 * from any step leaves the lambda before later steps run. CutPlanAtEnd is exported and works only
 * on the values it is given.
 */
#include "rent/contract/deed/dogrentend.h"

#include <algorithm>

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "rent/contract/deed/finplancalc.h"

const QString kDogRentEndBeforeStart =
    QStringLiteral("Не се допуска датата на прекратяване да предхожда датата на сключване на договора");
const QString kDogRentEndFutureYear = QStringLiteral(
    "Не е предвидена автоматична корекция на финансов план за бъдеща година! Самият финасов план има смисъл "
    "само за текущата финансова година");
const QString kDogRentEndedAlready =
    QStringLiteral("Този договор е прекратен! Не можете да го прекратявате втори път");
const QString kDogRentGone = QStringLiteral("Договорът е премахнат от регистъра");

namespace {

const char* const kMonthColumns[12] = {"M01", "M02", "M03", "M04", "M05", "M06",
                                       "M07", "M08", "M09", "M10", "M11", "M12"};

// The month must be 1 to 12; 1 gives M01.
QString monthColumn(int month) {
    return QString::fromLatin1(kMonthColumns[month - 1]);
}

struct ContractAtEnd {
    QDate dateOk;
    QDate dateDo;
    fb::Value nDog, codeNaem;
    int objId = 0;
    int custId = 0;
    int isEnd = 0;
};

int intOrZero(const fb::Value& v) {
    return v.isNull() ? 0 : v.toInt();
}

// The contract, held until the commit so that a second termination waits for this one.
ContractAtEnd lockContract(fb::Transaction& tr, int contractId) {
    fb::Query q(tr, QStringLiteral("Select DATE_OK, DATE_DO, N_DOG, CODENAEM, OBJ_ID, CUST_ID, ISEND "
                                   "from Dogrent where Id=:Id with lock"));
    q.bind(QStringLiteral("Id"), contractId).exec();
    if (!q.next())
        throw RuleError(kDogRentGone);
    ContractAtEnd c;
    const fb::Value ok = q.value(0);
    // A null start reads as 1900-01-01, so the check against the end date never refuses it. A null
    // end stays an invalid date.
    c.dateOk = ok.isNull() ? QDate(1900, 1, 1) : ok.toDate();
    const fb::Value to = q.value(1);
    c.dateDo = to.isNull() ? QDate() : to.toDate();
    c.nDog = q.value(2);
    c.codeNaem = q.value(3);
    c.objId = intOrZero(q.value(4));
    c.custId = intOrZero(q.value(5));
    c.isEnd = intOrZero(q.value(6));
    return c;
}

void markEnded(fb::Transaction& tr, const DogRentEnd& end) {
    // Only a running contract: one another desk ended meanwhile is not ended twice.
    fb::Query q(tr, QStringLiteral("Update Dogrent set Date_zak=:Date_zak, EndOsn=:EndOsn, IsEnd=1, "
                                   "ModifyLevel=ModifyLevel+1 where id=:id and IsEnd=0"));
    // The ground is trimmed and cut to 80 characters.
    q.bind(QStringLiteral("Date_zak"), end.date)
        .bind(QStringLiteral("EndOsn"), end.ground.trimmed().left(80))
        .bind(QStringLiteral("id"), end.contractId)
        .exec();
    // No row changed means the contract is already ended, and the same error is raised as for the
    // earlier check.
    if (q.rowsAffected() != 1)
        throw RuleError(kDogRentEndedAlready);
}

// The object is freed only when no other running contract names it. If one does, IsBusy stays
// unchanged.
void freeObject(fb::Transaction& tr, int contractId, int objId) {
    fb::Query q(tr, QStringLiteral("Update Mobj set IsBusy=0, ModifyLevel=ModifyLevel+1 where id=:id and not "
                                   "exists (select 1 from Dogrent d where d.OBJ_ID=:id and d.ID<>:dog and "
                                   "d.ISEND=0)"));
    q.bind(QStringLiteral("id"), objId).bind(QStringLiteral("dog"), contractId).exec();
}

// One history row per object and customer pair. An existing row, even one from an earlier
// contract, means nothing is added.
void addTenantHistory(fb::Transaction& tr, const ContractAtEnd& c) {
    {
        fb::Query q(tr, QStringLiteral("Select Id from Mobjh where mobj_id=:mobj_id and cust_id=:ncust_id;"));
        q.bind(QStringLiteral("mobj_id"), c.objId).bind(QStringLiteral("ncust_id"), c.custId).exec();
        if (q.next())
            return;
    }
    fb::Query q(tr, QStringLiteral("insert into Mobjh (N_DOG, DATE_OK, DATE_DO, CODENAEM, MOBJ_ID, CUST_ID) "
                                   "values (:N_DOG, :DATE_OK, :DATE_DO, :CODENAEM, :MOBJ_ID, :CUST_ID)"));
    q.bind(QStringLiteral("N_DOG"), c.nDog)
        .bind(QStringLiteral("DATE_OK"), c.dateOk)
        .bind(QStringLiteral("DATE_DO"), fb::Value::date(c.dateDo))
        .bind(QStringLiteral("CODENAEM"), c.codeNaem)
        .bind(QStringLiteral("MOBJ_ID"), c.objId)
        .bind(QStringLiteral("CUST_ID"), c.custId)
        .exec();
}

// A contract without a Dept row keeps no plan, and nothing is written.
void cutPlan(fb::Transaction& tr, const DogRentEnd& end) {
    std::array<double, 12> months{};
    {
        fb::Query q(tr, QStringLiteral("Select * from Dept where DOGRENT_ID=:id"));
        q.bind(QStringLiteral("id"), end.contractId).exec();
        if (!q.next())
            return;  // no plan: nothing to cut
        for (int m = 1; m <= 12; ++m) months[m - 1] = q.value(monthColumn(m)).toDouble();
    }
    const PlanCut cut = CutPlanAtEnd(months, end.date, end.dueOnEndDay);
    QString sets;
    for (int m = 1; m <= 12; ++m) sets += QStringLiteral("%1=:%1,").arg(monthColumn(m));
    // Builds M01=:M01, and so on through M12=:M12, before Y_DUTY, then raises MODIFYLEVEL by the
    // number of months from the end month through December.
    fb::Query q(tr, QStringLiteral("Update Dept set %1Y_DUTY=:Y_DUTY,MODIFYLEVEL=MODIFYLEVEL+:written "
                                   "where DOGRENT_ID=:id")
                        .arg(sets));
    for (int m = 1; m <= 12; ++m) q.bind(monthColumn(m), cut.months[m - 1]);
    q.bind(QStringLiteral("Y_DUTY"), cut.yDuty)
        .bind(QStringLiteral("written"), cut.monthsWritten)
        .bind(QStringLiteral("id"), end.contractId)
        .exec();
}

}  // namespace

// Example: every month is 300 and the end is day 15 of month 4, not due that day, so the last day
// owed is day 14. If DaysCoveredInMonth gives 14 and the length is 30, month 4 becomes 140 and
// months 5 to 12 become 0. monthsWritten is 9, and yDuty is 3 × 300 + 140 = 1040.
PlanCut CutPlanAtEnd(const std::array<double, 12>& months, const QDate& endDate, bool dueOnEndDay) {
    PlanCut cut;
    cut.months = months;
    const int month = endDate.month();
    const QDate first(endDate.year(), month, 1);
    const QDate lastOwed = dueOnEndDay ? endDate : endDate.addDays(-1);
    const int length = MonthDaysFixed(month);
    // A lastOwed before the first of the month covers no day: the whole month goes.
    const int days = DaysCoveredInMonth(first, lastOwed, first, QDate(endDate.year(), month, length));
    // Negative results are raised to 0, and the kept part is rounded to two places.
    cut.months[month - 1] = std::max(0.0, Round2(months[month - 1] * days / length));
    for (int m = month + 1; m <= 12; ++m) cut.months[m - 1] = 0;
    cut.monthsWritten = 13 - month;
    for (double v : cut.months) cut.yDuty += v;
    return cut;
}

// The lock and the checks come before any write. An end date in a year after workYear is refused,
// because the plan covers only the work year.
void EndDogRent(fb::Transaction& write, const DogRentEnd& end, int workYear) {
    fb::RunWriteTransaction(write, [&](int) {
        const ContractAtEnd c = lockContract(write, end.contractId);
        if (c.isEnd != 0)
            throw RuleError(kDogRentEndedAlready);
        if (c.dateOk > end.date)
            throw RuleError(kDogRentEndBeforeStart);
        if (end.date.year() > workYear)
            throw RuleError(kDogRentEndFutureYear);
        markEnded(write, end);
        freeObject(write, end.contractId, c.objId);
        addTenantHistory(write, c);
        cutPlan(write, end);
    });
}
