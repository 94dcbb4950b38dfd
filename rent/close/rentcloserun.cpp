#include "rent/close/rentcloserun.h"

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "rent/close/closelock.h"
#include "rent/register/rentacc.h"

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

    TPlanDues plans;
    plans.load(tr);

    fb::Query party(tr, QStringLiteral("Select * from Party where Part_id=:Id"));
    auto readParty = [&](int id, double& debit, double& credit, double& balance) {
        debit = credit = balance = 0;
        party.bind(QStringLiteral("Id"), id);
        party.exec();
        if (party.next()) {
            debit = party.value(QStringLiteral("NDEBIT")).toDouble();
            credit = party.value(QStringLiteral("NKREDIT")).toDouble();
            balance = party.value(QStringLiteral("NSALDO")).toDouble();
        }
        party.close();
    };

    std::vector<TMtestRow> rows;
    fb::Query q(tr, QStringLiteral("Select * from ViewDogRent Where rIsValid=1 and risBlocked=0 and "
                                   "rCodeNaem in (%1) Order by RID")
                        .arg(kindsText(kinds)));
    q.exec();
    while (q.next()) {
        TMtestRow r;
        r.dogRentId = q.value(QStringLiteral("RID")).toInt();
        r.nDog = q.value(QStringLiteral("RN_DOG")).toString();
        r.dateOk = q.value(QStringLiteral("RDATE_OK")).toDate();
        r.dateDo = q.value(QStringLiteral("RDATE_DO")).toDate();
        r.mDate = closeDate;
        r.codeNaem = q.value(QStringLiteral("RCODENAEM")).toInt();
        r.custId = q.value(QStringLiteral("RCUST_ID")).toInt();
        r.custName = q.value(QStringLiteral("RCUSTNAME")).toString();
        r.custEgn = q.value(QStringLiteral("RCUSTEGN")).toString();
        r.custBulstat = q.value(QStringLiteral("RCUSTBULSTAT")).toString();
        r.partidR = q.value(QStringLiteral("RPARTIDR")).toInt();
        r.partidL = q.value(QStringLiteral("RPARTIDL")).toInt();
        r.codeGR = q.value(QStringLiteral("RCODE_GR")).toInt();
        r.codeGL = q.value(QStringLiteral("RCODE_GL")).toInt();
        r.isEnd = q.value(QStringLiteral("RISEND")).toInt();
        r.objN = q.value(QStringLiteral("ROBJ_N")).toString();
        r.objId = q.value(QStringLiteral("ROBJ_ID")).toInt();
        r.isDds = q.value(QStringLiteral("RISDDS")).toInt();

        TCloseMoneyInput in;
        in.due = PlanDueForMonth(plans, r.dogRentId, month, planYear);
        if (r.partidR >= 1) {
            in.hasPartida = true;
            readParty(r.partidR, in.debit, in.credit, in.balance);
        }
        if (r.partidL >= 1) {
            double d = 0, c = 0;
            readParty(r.partidL, d, c, in.interestBalance);
        }
        // The end and the accounts as this transaction sees them, from the row already read
        // and statements kept prepared: a close runs over thousands of contracts.
        in.dueInMonth = IsDueInCloseMonth(q.value(QStringLiteral("RISEND")),
                                          q.value(QStringLiteral("RDATE_ZAK")).toDate(), closeDate);
        r.money = ComputeCloseMoney(in);
        r.isAccValid = IsDogRentAccValid(tr, r.dogRentId) ? 1 : 0;
        rows.push_back(r);
        if (step)
            step();
    }
    return rows;
}

void RebuildMtest(fb::Transaction& tr, const std::vector<TMtestRow>& rows) {
    fb::Query(tr, QStringLiteral("Delete from Mtest")).exec();
    fb::Query ins(
        tr,
        QStringLiteral(
            "Insert into Mtest (DOGRENT_ID, N_DOG, DATE_OK, DATE_DO, MDATE, CODENAEM, CUST_ID, CUSTNAME, "
            "CUSTEGN, CUSTBULSTAT, PARTIDR, PARTIDL, CODE_GR, CODE_GL, DEPTSUMA, PAIDSUMA, OLD_DT_SUMA, "
            "OLD_KT_SUMA, OLD_SD_SUMA, NEW_DT_SUMA, NEW_KT_SUMA, NEW_SD_SUMA, LSALDO, ALLDUTY, NOPAIDSUMA, "
            "ISACCVALID, ISEND, OBJ_N, OBJ_ID, ISDDS) values (:id, :ndog, :dok, :ddo, :md, :kind, :cust, "
            ":cname, :cegn, :cbul, :pr, :pl, :gr, :gl, :dept, :paid, :odt, :okt, :osd, :ndt, :nkt, :nsd, "
            ":ls, :all, :nopaid, :valid, :isend, :objn, :objid, :dds)"));
    for (const TMtestRow& r : rows) {
        const TCloseMoney& m = r.money;
        ins.bind(QStringLiteral("id"), r.dogRentId)
            .bind(QStringLiteral("ndog"), r.nDog)
            .bind(QStringLiteral("dok"), fb::Value::date(r.dateOk))
            .bind(QStringLiteral("ddo"), fb::Value::date(r.dateDo))
            .bind(QStringLiteral("md"), fb::Value::date(r.mDate))
            .bind(QStringLiteral("kind"), r.codeNaem)
            .bind(QStringLiteral("cust"), r.custId)
            .bind(QStringLiteral("cname"), r.custName)
            .bind(QStringLiteral("cegn"), r.custEgn)
            .bind(QStringLiteral("cbul"), r.custBulstat)
            .bind(QStringLiteral("pr"), r.partidR)
            .bind(QStringLiteral("pl"), r.partidL)
            .bind(QStringLiteral("gr"), r.codeGR)
            .bind(QStringLiteral("gl"), r.codeGL)
            .bind(QStringLiteral("dept"), m.deptSuma)
            .bind(QStringLiteral("paid"), m.paidSuma)
            .bind(QStringLiteral("odt"), m.oldDt)
            .bind(QStringLiteral("okt"), m.oldKt)
            .bind(QStringLiteral("osd"), m.oldSd)
            .bind(QStringLiteral("ndt"), m.newDt)
            .bind(QStringLiteral("nkt"), m.newKt)
            .bind(QStringLiteral("nsd"), m.newSd)
            .bind(QStringLiteral("ls"), m.lSaldo)
            .bind(QStringLiteral("all"), m.allDuty)
            .bind(QStringLiteral("nopaid"), m.noPaidSuma)
            .bind(QStringLiteral("valid"), r.isAccValid)
            .bind(QStringLiteral("isend"), r.isEnd)
            .bind(QStringLiteral("objn"), r.objN)
            .bind(QStringLiteral("objid"), r.objId)
            .bind(QStringLiteral("dds"), r.isDds);
        try {
            ins.exec();
        } catch (const fb::Error& e) {
            // The run's own wording of a failed result row; the guard rolls the run back.
            throw fb::Error(QStringLiteral("Errors found in Inserting New Record ") + e.message(),
                            e.sqlCode(), e.gdsCodes());
        }
    }
}

QString CloseDateRangeText() {
    return QStringLiteral("Работите с финансова ") + QString::number(WorkYear) + QStringLiteral(" г.") +
           QChar(u'\r') + QStringLiteral("Датите могат да бъдат само в диапазона от ") +
           WorkYearFirstDay.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" до ") +
           WorkYearLastDay.toString(QStringLiteral("dd.MM.yyyy"));
}

int RunCloseRebuild(TCloseLock::Table table, const QList<int>& kinds, const QDate& closeDate,
                    const std::function<int(fb::Transaction&)>& rebuild) {
    if (!closeDate.isValid() || closeDate < WorkYearFirstDay || closeDate > WorkYearLastDay)
        throw RuleError(CloseDateRangeText());
    checkKinds(kinds);
    TCloseLock lock(Datam->db, table, CurUserId);
    lock.take();  // refuses with the busy text when any row is there

    fb::Transaction& tr = Datam->trWrite;
    tr.commitIfActive();
    int count = 0;
    {
        fb::TransactionGuard guard(tr);
        count = rebuild(tr);
        guard.commit();
    }
    lock.release();
    return count;
}

int RunRentTestClose(const QList<int>& kinds, const QDate& closeDate, const std::function<void()>& step) {
    return RunCloseRebuild(TCloseLock::Table::Rent, kinds, closeDate, [&](fb::Transaction& tr) {
        std::vector<TMtestRow> rows = BuildRentCloseRows(tr, kinds, closeDate, WorkYear, step);
        RebuildMtest(tr, rows);
        return static_cast<int>(rows.size());
    });
}
