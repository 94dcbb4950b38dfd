/*
 * Computes the test close of rent contracts. The chosen kinds are checked, and each valid,
 * unblocked contract of those kinds is read with its month's due from the yearly plan and its
 * partidas. Each contract becomes an Mtest row through the shared close-money rules, and then
 * Mtest is emptied and refilled. RunCloseRebuild wraps any such rebuild: it checks the date and
 * kinds, takes the close lock of one table and runs the rebuild in one commit of trWrite.
 * RunRentTestClose plugs the rent build and refill into it, and the tax close uses the same
 * wrapper.
 */
#include "rent/close/rentcloserun.h"

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "rent/close/closelock.h"
#include "rent/register/rentacc.h"

// Splits on commas and drops empty parts, so "1,,3" gives 1 and 3. Each part is trimmed before
// conversion. A text with no number at all, such as "" or ",", ends in the empty-list refusal.
QList<int> ParseCloseKinds(const QString& kinds) {
    QList<int> out;
    for (const QString& part : kinds.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int code = part.trimmed().toInt(&ok);
        if (!ok || code <= 0)
            throw RuleError(QStringLiteral("Невалиден вид договор: %1").arg(part.trimmed()));
        out << code;
    }
    if (out.isEmpty())
        throw RuleError(QStringLiteral("Не сте маркирали нито един вид договор за приключване"));
    return out;
}

namespace {

QString kindsText(const QList<int>& kinds) {
    QStringList parts;
    for (int k : kinds) parts << QString::number(k);  // numbers only: composed into the statement
    return parts.join(QStringLiteral(", "));
}

// Gives the same refusals as ParseCloseKinds, for callers that pass a list they built themselves.
// It runs before kindsText is composed into a statement.
void checkKinds(const QList<int>& kinds) {
    if (kinds.isEmpty())
        throw RuleError(QStringLiteral("Не сте маркирали нито един вид договор за приключване"));
    for (int k : kinds)
        if (k <= 0)
            throw RuleError(QStringLiteral("Невалиден вид договор: %1").arg(k));
}

}  // namespace

std::vector<TMtestRow> BuildRentCloseRows(fb::Transaction& tr, const QList<int>& kinds,
                                          const QDate& closeDate, int planYear,
                                          const std::function<void()>& step) {
    checkKinds(kinds);
    const int month = closeDate.month();

    // The plan is loaded once per run and then asked once per contract, by id, month and plan
    // year.
    TPlanDues plans;
    plans.load(tr);

    // Built once over the run's transaction and asked for every contract in the loop below.
    TClosePartidas partidas(tr);

    std::vector<TMtestRow> rows;
    // The id order fixes the order of the result rows and of the step calls.
    fb::Query q(tr, QStringLiteral("Select * from ViewDogRent Where rIsValid=1 and risBlocked=0 and "
                                   "rCodeNaem in (%1) Order by RID")
                        .arg(kindsText(kinds)));
    q.exec();
    while (q.next()) {
        TMtestRow r;
        ReadCloseResultRow(q, closeDate, r);
        r.dogRentId = q.value(QStringLiteral("RID")).toInt();
        r.codeNaem = q.value(QStringLiteral("RCODENAEM")).toInt();
        r.isEnd = q.value(QStringLiteral("RISEND")).toInt();
        r.objN = q.value(QStringLiteral("ROBJ_N")).toString();
        r.objId = q.value(QStringLiteral("ROBJ_ID")).toInt();

        TCloseMoneyInput in = partidas.input(r.partidR, r.partidL);
        in.due = PlanDueForMonth(plans, r.dogRentId, month, planYear);
        // The end and the accounts as this transaction sees them, from the row already read
        // and statements kept prepared: a close runs over thousands of contracts.
        in.dueInMonth = IsDueInCloseMonth(q.value(QStringLiteral("RISEND")),
                                          q.value(QStringLiteral("RDATE_ZAK")).toDate(), closeDate);
        r.money = ComputeCloseMoney(in);
        // Stored as 0 or 1. The close window's errors list shows running contracts whose value is
        // not 1.
        r.isAccValid = CloseRowAccountsValid(q, partidas) ? 1 : 0;
        rows.push_back(r);
        if (step)
            step();
    }
    return rows;
}

void RebuildMtest(fb::Transaction& tr, const std::vector<TMtestRow>& rows) {
    static const TCloseResultTable<TMtestRow> mtest{
        QStringLiteral("Mtest"), QStringLiteral("DOGRENT_ID, CODENAEM, ISEND, OBJ_N, OBJ_ID"),
        QStringLiteral(":id, :kind, :isend, :objn, :objid"), [](fb::Query& ins, const TMtestRow& r) {
            ins.bind(QStringLiteral("id"), r.dogRentId)
                .bind(QStringLiteral("kind"), r.codeNaem)
                .bind(QStringLiteral("isend"), r.isEnd)
                .bind(QStringLiteral("objn"), r.objN)
                .bind(QStringLiteral("objid"), r.objId);
        }};
    RefillCloseResult(tr, mtest, rows);
}

QString CloseDateRangeText() {
    return QStringLiteral("Работите с финансова ") + QString::number(WorkYear) + QStringLiteral(" г.") +
           QChar(u'\r') + QStringLiteral("Датите могат да бъдат само в диапазона от ") +
           WorkYearFirstDay.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" до ") +
           WorkYearLastDay.toString(QStringLiteral("dd.MM.yyyy"));
}

int RunCloseRebuild(TCloseLock::Table table, const QList<int>& kinds, const QDate& closeDate,
                    const std::function<int(fb::Transaction&)>& rebuild) {
    // Invalid dates are refused like out-of-range ones, and this happens before the lock is taken.
    if (!closeDate.isValid() || closeDate < WorkYearFirstDay || closeDate > WorkYearLastDay)
        throw RuleError(CloseDateRangeText());
    checkKinds(kinds);
    TCloseLock lock(Datam->db, table, CurUserId);
    lock.take();  // refuses when any row is there: a close runs, or one left its lock behind

    fb::Transaction& tr = Datam->trWrite;
    // Pending work in trWrite is committed on its own first, so the guarded transaction holds only
    // the rebuild.
    tr.commitIfActive();
    int count = 0;
    {
        fb::TransactionGuard guard(tr);
        count = rebuild(tr);
        // Reached only when rebuild returns; an exception from it leaves the block before this
        // commit.
        guard.commit();
    }
    lock.release();
    return count;
}

int RunRentTestClose(const QList<int>& kinds, const QDate& closeDate, const std::function<void()>& step) {
    // The plan year is the working year, the same year the close date was checked against.
    return RunCloseRebuild(TCloseLock::Table::Rent, kinds, closeDate, [&](fb::Transaction& tr) {
        std::vector<TMtestRow> rows = BuildRentCloseRows(tr, kinds, closeDate, WorkYear, step);
        RebuildMtest(tr, rows);
        return static_cast<int>(rows.size());
    });
}
