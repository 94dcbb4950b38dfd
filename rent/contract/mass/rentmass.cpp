/*
 * Computes and writes the mass changes of rents and financial plans: pure calculations of the new
 * rent and of the twelve plan months, and database runs that apply them. Each write run goes
 * through fb::RunWriteTransaction, and its body clears its results first, so a body run more than
 * once reports only its last pass. The rent and plan runs first claim the request token and write
 * nothing when the claim fails. Contracts are selected from ViewDogRent with the kinds bound as
 * parameters, and plans are read and written as the twelve month columns of Dept through prepared
 * queries. Also copies the old year's plans to DeptHist and recomputes plans for a new year.
 */
#include "rent/contract/mass/rentmass.h"

#include <QStringList>

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "ledger/postingtoken.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "platform/sys/clock.h"
#include "rent/contract/deed/finplancalc.h"

namespace {

// The month columns of Dept, written here (never composed from a value).
const char* const kMonthColumns[12] = {"M01", "M02", "M03", "M04", "M05", "M06",
                                       "M07", "M08", "M09", "M10", "M11", "M12"};

// The month must be 1..12; month 3 gives "M03".
QString monthColumn(int month) {
    return QString::fromLatin1(kMonthColumns[month - 1]);
}

// Gives "M01,M02,...,M12" in month order, which readPlan relies on when it reads values by
// position.
QString monthList() {
    QStringList cols;
    for (int m = 1; m <= 12; ++m) cols << monthColumn(m);
    return cols.join(QLatin1Char(','));
}

// How often the progress is reported: the bar moves without slowing a long run.
constexpr int kStepEvery = 25;

// With 60 contracts the callback fires at 25 and 50 only, so callers set the bar to its end after
// the run.
void reportStep(const std::function<void(int)>& step, int done) {
    if (step && done % kStepEvery == 0)
        step(done);
}

// A null column gives an invalid QDate rather than a default date.
QDate dateOf(const fb::Query& q, const char* column) {
    const fb::Value v = q.value(QString::fromLatin1(column));
    return v.isNull() ? QDate() : v.toDate();
}

// The running, valid contracts of the ticked kinds; the kinds go in as parameters, only their
// markers are composed.
QString contractsSql(const MassChangeRequest& request, bool rentChange) {
    // Kinds {2, 5} give the markers ":K0,:K1". An empty list would give "in ()", but
    // CheckMassRequest refuses that before any query runs.
    QStringList marks;
    for (int i = 0; i < request.kinds.size(); ++i) marks << QStringLiteral(":K%1").arg(i);
    QString sql = QStringLiteral("Select * from ViewDogRent where RIsEnd=0 and RIsValid=1");
    // The rent change also needs the contract to end after the change date; the plan form takes
    // every running valid contract of the kinds, whatever its end date.
    if (rentChange)
        sql += QStringLiteral(" and RDate_Do>:FROMDATE");
    sql += QStringLiteral(" and RCodeNaem in (%1)").arg(marks.join(QLatin1Char(',')));
    if (rentChange)
        sql += QStringLiteral(" Order by Rn_dog");
    return sql;
}

void bindKinds(fb::Query& q, const MassChangeRequest& request) {
    // The binding order matches the markers built in contractsSql, so K0 is always the first
    // ticked kind.
    for (int i = 0; i < request.kinds.size(); ++i) q.bind(QStringLiteral("K%1").arg(i), request.kinds[i]);
}

// A result row together with the end date and the months per rent, which only the plan
// recalculation needs.
struct ReadContract {
    RentChangeRow row;
    QDate dateDo;
    int monthPay = 1;
};

std::vector<ReadContract> readRentContracts(fb::Transaction& tr, const MassChangeRequest& request) {
    tr.ensureStarted();
    fb::Query q(tr, contractsSql(request, true));
    q.bind(QStringLiteral("FROMDATE"), request.from);
    bindKinds(q, request);
    q.exec();
    std::vector<ReadContract> out;
    while (q.next()) {
        ReadContract c;
        RentChangeRow& r = c.row;
        r.dogRentId = q.value(QStringLiteral("RID")).toInt();
        r.nDog = q.value(QStringLiteral("RN_DOG")).toString();
        r.dateOk = dateOf(q, "RDATE_OK");
        // The new rent is computed from the stored value, while the shown old rent is rounded: a
        // stored 100.004 raised by 10 % shows 100.00 and 110.00.
        const double stored = q.value(QStringLiteral("RRENT")).toDouble();
        r.rent = Round2(stored);
        r.sign = DirectionSign(request.raise);
        r.percent = request.percent;
        r.rentNew = MassNewRent(stored, request.percent, request.raise);
        r.name = q.value(QStringLiteral("RCUSTNAME")).toString().trimmed();
        r.egn = q.value(QStringLiteral("RCUSTEGN")).toString().trimmed();
        r.bulstat = q.value(QStringLiteral("RCUSTBULSTAT")).toString().trimmed();
        r.datePr = request.from;
        // One above the stored level, matching the ModifyLevel+1 that ApplyRentChange writes.
        r.modifyLevel = q.value(QStringLiteral("RMODIFYLEVEL")).toInt() + 1;
        c.dateDo = dateOf(q, "RDATE_DO");
        const fb::Value mp = q.value(QStringLiteral("RMONTHPAY"));
        // The rent refers to MONTHPAY months, as the plan window counts it.
        c.monthPay = (mp.isNull() || mp.toInt() <= 0) ? 1 : mp.toInt();
        out.push_back(c);
    }
    return out;
}

struct StoredPlan {
    bool found = false;
    std::array<double, 12> months{};
};

StoredPlan readPlan(fb::Transaction& tr, int contractId) {
    // The query is prepared once and reused per contract; values are taken by position in the
    // M01..M12 order of monthList.
    fb::Query& q = tr.prepared(QStringLiteral("Select %1 from Dept where DOGRENT_ID=:ID").arg(monthList()));
    q.bind(QStringLiteral("ID"), contractId);
    q.exec();
    StoredPlan p;
    // found stays false when the contract has no Dept row, and callers then leave the contract
    // without a plan.
    if (q.next()) {
        p.found = true;
        for (int m = 1; m <= 12; ++m) p.months[m - 1] = q.value(m - 1).toDouble();
    }
    // Closed so that the same prepared query can run again for the next contract.
    q.close();
    return p;
}

// MODIFYLEVEL rises by the number of changed months. The return value tells whether a row was
// updated, which RecalcFinPlans uses to decide whether the row must be created.
bool writePlan(fb::Transaction& tr, int contractId, const MassPlan& plan, int workYear) {
    // Composed once: the runs write a plan per contract.
    static const QString sql = [] {
        QString sets;
        for (int m = 1; m <= 12; ++m) sets += QStringLiteral("%1=:%1,").arg(monthColumn(m));
        return QStringLiteral(
                   "Update Dept set %1Y_DUTY=:Y_DUTY,NY=:NY,"
                   "MODIFYLEVEL=MODIFYLEVEL+:CHANGED,LASTUSER=:LASTUSER,"
                   "LASTDATE=:LASTDATE where DOGRENT_ID=:ID")
            .arg(sets);
    }();
    fb::Query& q = tr.prepared(sql);
    for (int m = 1; m <= 12; ++m) q.bind(monthColumn(m), plan.months[m - 1]);
    q.bind(QStringLiteral("Y_DUTY"), plan.yDuty)
        .bind(QStringLiteral("NY"), workYear)
        .bind(QStringLiteral("CHANGED"), plan.changedMonths)
        .bind(QStringLiteral("LASTUSER"), CurUserId)
        .bind(QStringLiteral("LASTDATE"), sys::today())
        .bind(QStringLiteral("ID"), contractId);
    q.exec();
    return q.rowsAffected() > 0;
}

double sumMonths(const std::array<double, 12>& months) {
    double total = 0;
    for (double v : months) total += v;
    // Rounding once after summing keeps the yearly total from gathering the errors of twelve
    // separate roundings.
    return Round2(total);
}

}  // namespace

QString DirectionWord(bool raise) {
    return raise ? QStringLiteral("Увеличава") : QStringLiteral("Намалява");
}

QChar DirectionSign(bool raise) {
    return raise ? QLatin1Char('+') : QLatin1Char('-');
}

double MassNewRent(double rent, double percent, bool raise) {
    // For a rent of 200 at 5 % the change is 10, giving 210.00 for a raise and 190.00 for a
    // reduction.
    const double change = percent * rent / 100.0;
    return Round2(raise ? rent + change : rent - change);
}

// For each month of the year, the new monthly rent is prorated over the days from the change date
// to the contract end, plus the old rent for the days before a change that falls inside that
// month. A month whose amount is not positive keeps its stored value and is not counted in
// changedMonths.
MassPlan RentChangePlan(const std::array<double, 12>& stored, double oldMonthly, double newMonthly,
                        bool raise, const QDate& end, const QDate& change, int year) {
    MassPlan plan;
    plan.months = stored;
    for (int m = 1; m <= 12; ++m) {
        const int n = MonthDaysFixed(m);
        const QDate first(year, m, 1);
        const QDate last(year, m, n);
        const int newDays = DaysCoveredInMonth(change, end, first, last);
        double oldPart = 0;
        // The days before a change within the month stay at the old rent, a change on the
        // last day included.
        if (change > first && change <= last) {
            const int oldDays = DaysCoveredInMonth(first, change.addDays(-1), first, last);
            // With an old monthly rent of 300, nine old days and a 30-day month, the old part is
            // 90.00.
            oldPart = Round2(oldMonthly * oldDays / n);
        }
        const double amount = Round2(Round2(newMonthly * newDays / n) + oldPart);
        if (amount <= 0)
            continue;
        double& month = plan.months[m - 1];
        if (raise)
            month = amount;
        else
            month = month >= amount ? amount : 0.0;
        ++plan.changedMonths;
    }
    // The yearly total covers all twelve months, the unchanged ones included.
    plan.yDuty = sumMonths(plan.months);
    return plan;
}

MassPlan PlanPercentChange(const std::array<double, 12>& stored, double percent, bool raise,
                           const QDate& from, const QDate& to, int year) {
    MassPlan plan;
    plan.months = stored;
    // Each month changes by its own share of the percentage, weighted by the days of [from, to]
    // that fall in it: a month of 300 at 10 % with 15 of 30 days covered changes by 15.00,
    // becoming 315.00 for a raise or 285.00 for a reduction.
    const double q = Round2(percent);
    for (int m = 1; m <= 12; ++m) {
        const int n = MonthDaysFixed(m);
        const int days = DaysCoveredInMonth(from, to, QDate(year, m, 1), QDate(year, m, n));
        double& month = plan.months[m - 1];
        const double d = Round2(month * q / 100.0 * days / n);
        // A month with a stored 0 or no covered days gives 0 here and stays unchanged and
        // uncounted.
        if (d <= 0)
            continue;
        const double changed = Round2(raise ? month + d : month - d);
        // A reduction larger than the month is floored at 0 instead of going negative.
        month = changed < 0 ? 0.0 : changed;
        ++plan.changedMonths;
    }
    plan.yDuty = sumMonths(plan.months);
    return plan;
}

QString CheckMassRequest(const MassChangeRequest& request, bool planForm, const QDate& today, int workYear) {
    // The first failing rule wins, and its message is what collect shows.
    if (request.kinds.isEmpty())
        return QStringLiteral("Не сте маркирали нито един вид договор");
    for (int code : request.kinds) {
        // Without Datam every kind is refused.
        if (!Datam || !Datam->UserMayUseVidNa(code, CurUserId))
            return QStringLiteral("Изберете само наемни отношения за които имате дефинирани права за достъп");
    }
    if (request.percent == 0)
        return QStringLiteral("Избери процент! ");
    if (planForm) {
        if (!request.from.isValid())
            return QStringLiteral("Невалидна начална дата");
        if (!request.to.isValid())
            return QStringLiteral("Невалидна крайна дата");
        if (request.to < request.from)
            return QStringLiteral("Виж оправи началната и крайна дати за актуализация на финансови планове");
    } else if (!request.from.isValid()) {
        return QStringLiteral("Невалидна дата");
    }
    // Plans belong to the financial year: another calendar year would compute its months.
    if (planForm || request.withPlans)
        return PlanSaveYearWarning(today, workYear);
    return QString();
}

QString NoMassContractsText() {
    return QStringLiteral("Няма договори за наем отговорящи на въведените условия");
}

// Read-only: these are the rows a run would write if no contract changed in the meantime.
std::vector<RentChangeRow> PreviewRentChange(fb::Transaction& read, const MassChangeRequest& request) {
    std::vector<RentChangeRow> rows;
    for (const ReadContract& c : readRentContracts(read, request)) rows.push_back(c.row);
    return rows;
}

std::vector<RentChangeRow> ApplyRentChange(fb::Transaction& write, const MassChangeRequest& request,
                                           int workYear, const std::function<void(int)>& step) {
    std::vector<RentChangeRow> rows;
    // Per contract the run inserts a DogRentCh history row with the old and new rent, updates the
    // rent and modify level in DogRent and, when asked, rebuilds the plan.
    fb::RunWriteTransaction(write, [&](int) {
        rows.clear();
        // A run whose answer was lost and that was written all the same is not applied again.
        if (!ledger::ClaimRunToken(write, request.token))
            return;
        // Read again inside the write: a rent another desk changed meanwhile is the base.
        const std::vector<ReadContract> contracts = readRentContracts(write, request);
        int done = 0;
        for (const ReadContract& c : contracts) {
            const RentChangeRow& r = c.row;
            fb::Query& ins = write.prepared(
                QStringLiteral("Insert into DogRentCh(DOGRENT_ID,N_DOG,DATE_OK,RENT,SIGN,PR,RENTNEW,DATE_PR) "
                               "values (:DOGRENT_ID,:N_DOG,:DATE_OK,:RENT,:SIGN,:PR,:RENTNEW,:DATE_PR)"));
            ins.bind(QStringLiteral("DOGRENT_ID"), r.dogRentId)
                .bind(QStringLiteral("N_DOG"), r.nDog)
                .bind(QStringLiteral("DATE_OK"), r.dateOk.isValid() ? fb::Value(r.dateOk) : fb::Value())
                .bind(QStringLiteral("RENT"), r.rent)
                .bind(QStringLiteral("SIGN"), QString(r.sign))
                .bind(QStringLiteral("PR"), r.percent)
                .bind(QStringLiteral("RENTNEW"), r.rentNew)
                .bind(QStringLiteral("DATE_PR"), r.datePr);
            ins.exec();
            fb::Query& upd = write.prepared(
                QStringLiteral("Update DogRent set Rent=:RENT, ModifyLevel=ModifyLevel+1 where Id=:ID"));
            upd.bind(QStringLiteral("RENT"), r.rentNew).bind(QStringLiteral("ID"), r.dogRentId);
            upd.exec();
            if (request.withPlans) {
                const StoredPlan stored = readPlan(write, r.dogRentId);
                if (stored.found) {
                    const MassPlan plan =
                        RentChangePlan(stored.months, r.rent / c.monthPay, r.rentNew / c.monthPay,
                                       request.raise, c.dateDo, request.from, workYear);
                    // A contract without a Dept row, or with no changed month, keeps its plan as
                    // it was.
                    if (plan.changedMonths > 0)
                        writePlan(write, r.dogRentId, plan, workYear);
                }
            }
            rows.push_back(r);
            reportStep(step, ++done);
        }
    });
    return rows;
}

int CountPlanChangeContracts(fb::Transaction& read, const MassChangeRequest& request) {
    read.ensureStarted();
    // The same selection wrapped in a count; the plan form's SQL has no FROMDATE, so only the
    // kinds are bound.
    fb::Query q(read, QStringLiteral("Select count(*) from (%1)").arg(contractsSql(request, false)));
    bindKinds(q, request);
    return q.scalar().toInt();
}

int ApplyPlanChange(fb::Transaction& write, const MassChangeRequest& request, int workYear,
                    const std::function<void(int)>& step) {
    int changed = 0;
    fb::RunWriteTransaction(write, [&](int) {
        changed = 0;
        if (!ledger::ClaimRunToken(write, request.token))
            return;
        std::vector<int> ids;
        {
            // The ids are collected and the query closed before any plan is read or written on the
            // same transaction.
            fb::Query q(write, contractsSql(request, false));
            bindKinds(q, request);
            q.exec();
            while (q.next()) ids.push_back(q.value(QStringLiteral("RID")).toInt());
        }
        int done = 0;
        for (int id : ids) {
            const StoredPlan stored = readPlan(write, id);
            if (stored.found) {
                const MassPlan plan = PlanPercentChange(stored.months, request.percent, request.raise,
                                                        request.from, request.to, workYear);
                // changed counts only the contracts whose plan was written, while the progress
                // counts every contract looked at.
                if (plan.changedMonths > 0) {
                    writePlan(write, id, plan, workYear);
                    ++changed;
                }
            }
            reportStep(step, ++done);
        }
    });
    return changed;
}

int RecalcFinPlans(fb::Transaction& write, const QDate& today, int workYear,
                   const std::function<void(int)>& step) {
    const QString yearWarning = PlanSaveYearWarning(today, workYear);
    // The year rule is enforced here too, as a RuleError, for callers that skipped the check.
    if (!yearWarning.isEmpty())
        throw RuleError(yearWarning);
    int written = 0;
    fb::RunWriteTransaction(write, [&](int) {
        written = 0;
        std::vector<FinPlanTerms> contracts;
        {
            // Every running valid contract is taken, whatever its kind; a MONTHPAY that is null
            // leaves FinPlanTerms' own default.
            fb::Query q(write, QStringLiteral("Select ID,DATE_OK,DATE_DO,DATE_ANEKS,ISEND,RENT,MONTHPAY "
                                              "from DogRent where ISEND=0 and ISVALID=1 order by ID"));
            q.exec();
            while (q.next()) {
                FinPlanTerms t;
                t.id = q.value(QStringLiteral("ID")).toInt();
                t.dateOk = dateOf(q, "DATE_OK");
                t.dateDo = dateOf(q, "DATE_DO");
                t.dateAneks = dateOf(q, "DATE_ANEKS");
                t.isEnd = q.value(QStringLiteral("ISEND")).toInt();
                t.rent = q.value(QStringLiteral("RENT")).toDouble();
                const fb::Value mp = q.value(QStringLiteral("MONTHPAY"));
                if (!mp.isNull())
                    t.monthPay = mp.toInt();
                contracts.push_back(t);
            }
        }
        int done = 0;
        for (const FinPlanTerms& t : contracts) {
            const ProposalResult proposal = ProposeFinPlan(t, today, workYear);
            reportStep(step, ++done);
            // Contracts for which ProposeFinPlan gives no proposal are skipped and not counted.
            if (!proposal.proposal)
                continue;
            MassPlan plan;
            plan.months = proposal.proposal->months;
            plan.yDuty = proposal.proposal->yDuty;
            // Counted as one change, so MODIFYLEVEL rises by exactly one per written plan.
            plan.changedMonths = 1;
            // The plan row is made (InsDept) only where the update finds none: most contracts
            // have theirs, and each of them is spared a request.
            if (!writePlan(write, t.id, plan, workYear)) {
                fb::Query& ins = write.prepared(QStringLiteral("Execute procedure InsDept(:ID)"));
                ins.bind(QStringLiteral("ID"), t.id);
                ins.exec();
                // Written again once InsDept has made the row the first update found missing.
                writePlan(write, t.id, plan, workYear);
            }
            ++written;
        }
    });
    return written;
}

// Tells whether DeptHist already holds the contract's plan for that year.
bool HasDeptHistRow(fb::Transaction& tr, int contractId, int year) {
    fb::Query& q =
        tr.prepared(QStringLiteral("select 1 from DeptHist where dogrent_id=:dogrent_id and ny=:ny"));
    q.bind(QStringLiteral("dogrent_id"), contractId).bind(QStringLiteral("ny"), year);
    q.exec();
    const bool found = q.next();
    q.close();
    return found;
}

MassPlan NewYearPlan(const FinPlanTerms& terms, int newYear) {
    MassPlan plan;
    plan.changedMonths = 1;
    // Ended contracts, and those without a proposal, get the default MassPlan with changedMonths
    // 1, and RecomputeFinancialPlan writes it as it is.
    if (terms.isEnd != 0)
        return plan;
    // The proposal is computed as if today were 1 January of the new year.
    const ProposalResult proposal = ProposeFinPlan(terms, QDate(newYear, 1, 1), newYear);
    if (!proposal.proposal)
        return plan;
    plan.months = proposal.proposal->months;
    plan.yDuty = proposal.proposal->yDuty;
    return plan;
}

bool RecomputeFinancialPlan(fb::Transaction& write, const FinPlanTerms& terms, int newYear) {
    // NY becomes the new year even for the default plan of an ended contract; the result tells
    // whether a Dept row was updated.
    return writePlan(write, terms.id, NewYearPlan(terms, newYear), newYear);
}

NewYearPlansResult UpdateFinPlansForNewYear(fb::Transaction& write, int newYear,
                                            const std::function<void(int)>& step) {
    NewYearPlansResult result;
    fb::RunWriteTransaction(write, [&](int) {
        result = NewYearPlansResult{};
        // Only the plans of the years before: a plan already moved to the new year is no old plan.
        fb::Query copy(
            write, QStringLiteral("insert into DeptHist (DOGRENT_ID, %1, Y_DUTY, NY, ONR, MODIFYLEVEL, "
                                  "CRC, LASTUSER, LASTDATE) select d.DOGRENT_ID, %2, d.Y_DUTY, d.NY, "
                                  "d.ONR, d.MODIFYLEVEL, d.CRC, d.LASTUSER, :today from Dept d where "
                                  "d.NY < :newyear and not exists (select 1 from DeptHist h where "
                                  "h.DOGRENT_ID = d.DOGRENT_ID and h.NY = d.NY)")
                       .arg(monthList(), QStringLiteral("d.") +
                                             monthList().replace(QLatin1Char(','), QStringLiteral(",d."))));
        copy.bind(QStringLiteral("today"), sys::today()).bind(QStringLiteral("newyear"), newYear);
        copy.exec();
        result.copied = copy.rowsAffected();

        std::vector<FinPlanTerms> contracts;
        {
            // Every contract with a Dept row is recomputed, whatever its end or valid flags;
            // NewYearPlan decides what an ended one gets.
            fb::Query q(write,
                        QStringLiteral("Select r.ID, r.DATE_OK, r.DATE_DO, r.DATE_ANEKS, r.ISEND, r.RENT, "
                                       "r.MONTHPAY from DogRent r join Dept d on d.DOGRENT_ID = r.ID "
                                       "order by r.ID"));
            q.exec();
            while (q.next()) {
                FinPlanTerms t;
                // The id, flag, rent and months per rent are read by position, in the order of the
                // select list above; the dates are read by column name.
                t.id = q.value(0).toInt();
                t.dateOk = dateOf(q, "DATE_OK");
                t.dateDo = dateOf(q, "DATE_DO");
                t.dateAneks = dateOf(q, "DATE_ANEKS");
                t.isEnd = q.value(4).toInt();
                t.rent = q.value(5).toDouble();
                const fb::Value mp = q.value(6);
                if (!mp.isNull())
                    t.monthPay = mp.toInt();
                contracts.push_back(t);
            }
        }
        for (const FinPlanTerms& t : contracts) {
            RecomputeFinancialPlan(write, t, newYear);
            // recomputed counts every contract, whether or not its row was updated.
            reportStep(step, ++result.recomputed);
        }
    });
    return result;
}

QString MassFilterText(const MassChangeRequest& request, const QStringList& kindNames) {
    QString text = QStringLiteral("Договори за актуализация от %1 %2 с процент %3")
                       .arg(request.from.toString(QStringLiteral("dd.MM.yyyy")), DirectionWord(request.raise),
                            FormatSum(request.percent) + QStringLiteral(" %"));
    QStringList names;
    // Each name is followed by a line break and then joined by commas, so names A and B give "
    // За: A\n,B\n", one per line in the report.
    for (const QString& n : kindNames) names << n + QLatin1Char('\n');
    text += QStringLiteral("  За: ") + names.join(QLatin1Char(','));
    return text;
}
