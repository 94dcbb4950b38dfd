/*
 * Computes the sums of one contract's close result and supplies its inputs. TPlanDues holds the
 * plan rows for a run, PlanDueForMonth reads one month's due from them, IsDueInCloseMonth applies
 * the end rule, and ComputeCloseMoney sets the due against the partida figures.
 */
#include "rent/close/closemoney.h"

#include <cmath>

#include "foundation/base/toolbox.h"
#include "foundation/data/monthcolumn.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

TCloseMoney ComputeCloseMoney(const TCloseMoneyInput& in) {
    TCloseMoney m;
    const double due = in.due < 0 ? 0 : in.due;
    if (in.hasPartida) {
        m.oldDt = in.debit;
        m.oldKt = in.credit;
        m.oldSd = in.balance;
    }
    // The old balance is what the due is set against. With due 60, a balance of 100 pays 60; a
    // balance of 40 pays 40 and leaves 20 unpaid; a balance of 0 or below pays nothing.
    if (m.oldSd <= 0) {
        m.paidSuma = 0;
        m.noPaidSuma = Round2(due);
    } else if (m.oldSd > due) {
        m.paidSuma = Round2(due);
        m.noPaidSuma = 0;
    } else {
        m.paidSuma = Round2(m.oldSd);
        m.noPaidSuma = Round2(due - m.oldSd);
    }
    m.deptSuma = in.dueInMonth ? due : 0;
    m.newDt = Round2(m.oldDt + due);
    m.newKt = m.oldKt;
    m.newSd = Round2(m.newKt - m.newDt);
    m.lSaldo = std::fabs(in.interestBalance);
    // With newSd -20 and interest balance -5, allDuty is 20 + 5 = 25; a non-negative newSd adds
    // only the interest.
    m.allDuty = m.newSd >= 0 ? Round2(m.lSaldo) : Round2(std::fabs(m.newSd) + m.lSaldo);
    return m;
}

namespace {
// The plan's month columns in the order of the months.
const char* const kPlanColumns[12] = {"M01", "M02", "M03", "M04", "M05", "M06",
                                      "M07", "M08", "M09", "M10", "M11", "M12"};
}  // namespace

void TPlanDues::load(fb::Transaction& tr) {
    rows_.clear();
    fb::Query q(tr, QStringLiteral("Select * from Dept"));
    q.exec();
    while (q.next()) {
        const int id = q.value(QStringLiteral("DOGRENT_ID")).toInt();
        // With several plan rows, the first one read decides the year of every lookup, even when a
        // later row is of the close year.
        if (rows_.count(id))
            continue;  // the first row of a contract counts
        Row& row = rows_[id];
        row.year = q.value(QStringLiteral("NY")).toInt();
        for (int i = 0; i < 12; ++i) row.months[i] = q.value(QString::fromLatin1(kPlanColumns[i])).toDouble();
    }
}

void TPlanDues::add(int contractId, int year, const double (&months)[12]) {
    Row& row = rows_[contractId];
    row.year = year;
    for (int i = 0; i < 12; ++i) row.months[i] = months[i];
}

double PlanDueForMonth(const TPlanDues& plans, int contractId, int month, int year) {
    MonthColumn("M", month);  // refuses a month outside 1..12
    const auto it = plans.rows_.find(contractId);
    if (it == plans.rows_.end() || it->second.year != year)
        return 0;
    return Round2(it->second.months[month - 1]);
}

bool IsDueInCloseMonth(fb::Transaction& tr, int contractId, const QDate& closeDate) {
    fb::Query q(tr, QStringLiteral("Select id,IsEnd,DAte_Zak from dogrent where id=:id"));
    q.bind(QStringLiteral("id"), contractId);
    q.exec();
    if (!q.next())
        return false;
    return IsDueInCloseMonth(q.value(QStringLiteral("ISEND")), q.value(QStringLiteral("DATE_ZAK")).toDate(),
                             closeDate);
}

// Flag 0 is always posted. Flag 1 is posted only when the end month is the close month or later:
// an end in month 3 of a close's year is posted in a month 3 close but not in a month 4 close. A
// null flag, any other flag or an invalid date is false.
bool IsDueInCloseMonth(const fb::Value& isEnd, const QDate& ended, const QDate& closeDate) {
    if (isEnd.isNull())
        return false;
    if (isEnd.toInt() == 0)
        return true;
    if (isEnd.toInt() != 1)
        return false;
    if (!ended.isValid())
        return false;
    return ended.year() > closeDate.year() ||
           (ended.year() == closeDate.year() && ended.month() >= closeDate.month());
}
