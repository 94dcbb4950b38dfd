// Measures the year end's plan update and the month end against their floors. Through the
// program's own code: the plan update over 20 000 contracts (the copy of the old plans into
// DeptHist and every plan recomputed for the new year) and the month end over 5 000 accounts
// (the history of every account and the mark), each one transaction; the floor: the same
// DeptHist rows (copied on the server, as the program copies them) and Dept updates, and the same
// AnsHist and Mend updates, by plain prepared
// statements in one commit, the rows read and the values computed on the clock, as the program
// must. Each side runs on its own copy of the same database, read through once before it is
// timed; what both leave is compared every round. Printed: rows per second of each round and
// the median of the ratios.
//   bench_yearend [contracts] [accounts] [rounds]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "closing/monthend.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/employee.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "rent/contract/mass/rentmass.h"
#include "tests/support/benchrounds.h"
#include "tests/support/benchscratch.h"

namespace {

// Times two closing steps of the program against hand-written floors, each run on a fresh copy of
// one prepared database. buildBase makes the base file once from the template: contracts with
// their 2026 plans, and accounts with their turnovers and history rows. For every run, openWork
// replaces the work file with a copy of the base and reads its tables through before the clock
// starts. The plan update is timed as the program's UpdateFinPlansForNewYear against floorPlans,
// and the month end as RunMonthEnd against floorMonth. After each run, Written sums what was left
// into one string, handed back through the pointer so the two sides can be compared.
constexpr int kYear = 2026;
constexpr int kNewYear = 2027;

// Built once by buildBase; removed only at the end of main.
QString base() {
    return testsupport::BenchScratchDir() + QStringLiteral("/yearend_base.fdb");
}
// Overwritten by openWork before every run, so each side starts from the same rows as the base.
QString work() {
    return testsupport::BenchScratchDir() + QStringLiteral("/yearend_work.fdb");
}

fb::ConnectParams params(const QString& path) {
    return {path, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")};
}

void exec(fb::Database& db, const QString& sql) {
    fb::Transaction tr(db);
    tr.start();
    fb::Query(tr, sql).exec();
    tr.commit();
}

// Gives "M01,M02,...,M12", or "d.M01,...,d.M12" with a prefix. Used for column lists, and in
// Written, with the commas turned into '+', as the sum of all twelve months.
QString monthNames(const QString& prefix = QString()) {
    QStringList names;
    for (int m = 1; m <= 12; ++m) names << prefix + QStringLiteral("M%1").arg(m, 2, 10, QLatin1Char('0'));
    return names.join(QLatin1Char(','));
}

// Contracts 1..n of kind 5 from 2025 with their plans of 2026: a fifth end within 2027, a tenth
// ended already, the rest run on.
void addContracts(fb::Database& db, int n) {
    fb::Transaction tr(db);
    tr.start();
    fb::Query contract(
        tr,
        QStringLiteral("insert into DogRent (ID, N_DOG, DATE_OK, DATE_DO, RENT, MONTHPAY, CUST_ID, CODENAEM, "
                       "ISVALID, ISEND, ISBLOCKED, VAL, MODIFYLEVEL) values (:ID, :N, '2025-03-01', :DO, "
                       ":RENT, 1, 3, 5, 1, :END, 0, 'BGL', 1)"));
    // The twelve month columns all take the rent :R and Y_DUTY takes :Y, so every 2026 plan is
    // flat.
    fb::Query plan(tr,
                   QStringLiteral("insert into Dept (DOGRENT_ID, NY, %1, Y_DUTY, ONR, MODIFYLEVEL, LASTUSER) "
                                  "values (:ID, 2026, :R, :R, :R, :R, :R, :R, :R, :R, :R, :R, :R, :R, :Y, "
                                  "'00', 1, 5)")
                       .arg(monthNames()));
    for (int i = 1; i <= n; ++i) {
        // For example, i = 100 gives 100 % 97 = 3, so rent = 100 + 4.11 = 104.11 and Y_DUTY =
        // 1249.32.
        const double rent = Round2(100 + (i % 97) * 1.37);
        // When i % 5 == 0, the end date is 2027-02-01 plus i % 300 days, at latest 2027-11-27. For
        // example, i = 5 ends on 2027-02-06 and i = 300 on 2027-02-01. Contracts with i % 10 == 3
        // (3, 13, 23, ...) are marked ended.
        contract.bind(QStringLiteral("ID"), i)
            .bind(QStringLiteral("N"), QStringLiteral("%1/2025").arg(i))
            .bind(QStringLiteral("DO"), i % 5 == 0 ? QDate(2027, 2, 1).addDays(i % 300) : QDate(2029, 12, 31))
            .bind(QStringLiteral("RENT"), rent)
            .bind(QStringLiteral("END"), i % 10 == 3 ? 1 : 0)
            .exec();
        plan.bind(QStringLiteral("ID"), i)
            .bind(QStringLiteral("R"), rent)
            .bind(QStringLiteral("Y"), rent * 12)
            .exec();
    }
    tr.commit();
}

// Accounts 1..n with turnovers of the year and their history rows of the year.
void addAccounts(fb::Database& db, int n) {
    fb::Transaction tr(db);
    tr.start();
    fb::Query account(
        tr, QStringLiteral("insert into Ans (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, NDEBIT, NKREDIT, "
                           "NSALDO) values (:C, '00', :S, :SUB, :A, :NAME, 2, :D, :K, :K - :D)"));
    // SINS runs over 100..999 and SUBANS is six digits, so i = 7 gives ANS "107000007". NSALDO is
    // K - D, which is -0.46 for i = 1.
    for (int i = 1; i <= n; ++i) {
        const QString sins = QString::number(100 + i % 900);
        const QString sub = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
        account.bind(QStringLiteral("C"), i)
            .bind(QStringLiteral("S"), sins)
            .bind(QStringLiteral("SUB"), sub)
            .bind(QStringLiteral("A"), sins + sub)
            .bind(QStringLiteral("NAME"), QStringLiteral("Сметка %1").arg(i))
            .bind(QStringLiteral("D"), Round2(i * 3.17))
            .bind(QStringLiteral("K"), Round2(i * 2.71))
            .exec();
    }
    // Run after the inserts, in the same transaction, it gives the accounts their 2026 history
    // rows. The floor's AnsHist update only changes rows that already exist.
    fb::Query(tr, QStringLiteral("execute procedure PROC_ENDMONTH(2026)")).exec();
    tr.commit();
}

// The copy is made writable by its owner before the engine opens it.
void buildBase(int contracts, int accounts) {
    QFile::remove(base());
    QFile::copy(QStringLiteral(ZV_TEMPLATE_DB), base());
    QFile::setPermissions(base(), QFile::ReadOwner | QFile::WriteOwner);
    fb::Database db;
    db.open(params(base()));
    // Update or insert matching ID, so the statement holds whether or not the template already has
    // the '00' row.
    exec(db, QStringLiteral("update or insert into RML (ID, NAME) values ('00', 'Централно управление') "
                            "matching (ID)"));
    exec(db, QStringLiteral("insert into CFG (ID, INSTITUTION, NYEAR, DDSRATE, ISDDS, REMOTELOCATIONID, "
                            "ADDRESS) values (1, 'Община Тестово', 2026, 20, 1, '00', 'ул. Първа 1')"));
    exec(db, QStringLiteral("insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, ADDR) values (3, 0, "
                            "'8001010008', 'ИВАН ПЕТРОВ', 'ул. Главна 5')"));
    exec(db, QStringLiteral("insert into VIDNA (CODE, NAME) values (5, 'Наем')"));
    addContracts(db, contracts);
    addAccounts(db, accounts);
    db.close();
}

// The four reads touch every table the sides use, so the first reading of their pages falls
// outside the timed part. Their results are discarded.
void openWork(fb::Database& db) {
    QFile::remove(work());
    QFile::copy(base(), work());
    QFile::setPermissions(work(), QFile::ReadOwner | QFile::WriteOwner);
    db.open(params(work()));
    fb::Transaction tr(db);
    tr.start();
    fb::Query(tr, QStringLiteral("select count(*), sum(RENT) from DogRent")).scalar();
    fb::Query(tr, QStringLiteral("select count(*), sum(Y_DUTY) from Dept")).scalar();
    fb::Query(tr, QStringLiteral("select count(*), sum(NDEBIT) from Ans")).scalar();
    fb::Query(tr, QStringLiteral("select count(*), sum(D1) from AnsHist")).scalar();
    tr.commit();
}

// What a side leaves, summed: the plans' history and the plans (with their change counts), the
// month's mark and the accounts' history. Taken after the commit, off the clock.
QString Written(fb::Database& db) {
    fb::Transaction tr(db);
    tr.start();
    fb::Query q(tr,
                QStringLiteral("select (select count(*) from DeptHist), (select sum(Y_DUTY) from DeptHist), "
                               "(select sum(Y_DUTY) from Dept), (select sum(%1) from Dept), (select "
                               "sum(MODIFYLEVEL) from Dept), (select count(*) from Dept where NY = 2027), "
                               "(select sum(M1) from Mend where NY = 2026), (select sum(D1) from AnsHist "
                               "where NY = 2026), (select sum(K1) from AnsHist where NY = 2026) from "
                               "RDB$DATABASE")
                    .arg(monthNames().replace(QLatin1Char(','), QLatin1Char('+'))));
    q.exec();
    q.next();
    QStringList parts;
    for (int i = 0; i < 9; ++i) parts << QString::number(q.value(i).toDouble(), 'f', 2);
    tr.commit();
    return parts.join(QLatin1Char(' '));
}

// The clock stops as soon as the call returns. Written reads in its own transaction afterwards,
// off the clock.
double programPlans(QString* written) {
    fb::Database db;
    openWork(db);
    fb::Transaction tr(db);
    QElapsedTimer t;
    t.start();
    UpdateFinPlansForNewYear(tr, kNewYear);
    const double s = t.nsecsElapsed() / 1e9;
    *written = Written(db);
    return s;
}

// The clock starts before the transaction, so its start and commit are counted, as they are inside
// the program's call.
double floorPlans(QString* written) {
    fb::Database db;
    openWork(db);
    QElapsedTimer t;
    t.start();
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    // The insert-select runs before any Dept update, so DeptHist receives the 2026 plans with
    // their old change counts.
    const QDate today = sys::today();
    // The old plans copied on the server, as the program copies them.
    fb::Query(tr, QStringLiteral("insert into DeptHist (DOGRENT_ID, %1, Y_DUTY, NY, ONR, MODIFYLEVEL, CRC, "
                                 "LASTUSER, LASTDATE) select d.DOGRENT_ID, %2, d.Y_DUTY, d.NY, d.ONR, "
                                 "d.MODIFYLEVEL, d.CRC, d.LASTUSER, :D from Dept d")
                      .arg(monthNames(), monthNames(QStringLiteral("d."))))
        .bind(QStringLiteral("D"), today)
        .exec();
    // Every new plan is computed first, then written by one prepared update rebound for each
    // contract.
    std::vector<std::pair<int, MassPlan>> plans;
    {
        fb::Query q(tr,
                    QStringLiteral("select r.ID, r.DATE_OK, r.DATE_DO, r.ISEND, r.RENT from DogRent r join "
                                   "Dept d on d.DOGRENT_ID = r.ID"));
        q.exec();
        while (q.next()) {
            FinPlanTerms terms;
            terms.id = q.value(0).toInt();
            terms.dateOk = q.value(1).toDate();
            terms.dateDo = q.value(2).toDate();
            terms.isEnd = q.value(3).toInt();
            terms.rent = q.value(4).toDouble();
            // Matches MONTHPAY = 1, which addContracts gives every contract.
            terms.monthPay = 1;
            plans.emplace_back(terms.id, NewYearPlan(terms, kNewYear));
        }
    }
    QString sets;
    // Builds "M01=:M01,...,M12=:M12,". The trailing comma joins it to Y_DUTY in the statement.
    for (int m = 1; m <= 12; ++m) sets += QStringLiteral("M%1=:M%1,").arg(m, 2, 10, QLatin1Char('0'));
    fb::Query plan(tr, QStringLiteral("update Dept set %1Y_DUTY=:Y, NY=2027, MODIFYLEVEL=MODIFYLEVEL+1, "
                                      "LASTUSER=5, LASTDATE=:D where DOGRENT_ID=:ID")
                           .arg(sets));
    for (const auto& [id, p] : plans) {
        for (int m = 1; m <= 12; ++m)
            plan.bind(QStringLiteral("M%1").arg(m, 2, 10, QLatin1Char('0')), p.months[m - 1]);
        plan.bind(QStringLiteral("Y"), p.yDuty)
            .bind(QStringLiteral("D"), today)
            .bind(QStringLiteral("ID"), id)
            .exec();
    }
    tr.commit();
    const double s = t.nsecsElapsed() / 1e9;
    *written = Written(db);
    return s;
}

double programMonth(QString* written) {
    fb::Database db;
    openWork(db);
    fb::Transaction tr(db);
    QElapsedTimer t;
    t.start();
    monthend::RunMonthEnd(tr, 1, kYear);
    const double s = t.nsecsElapsed() / 1e9;
    *written = Written(db);
    return s;
}

// The turnovers are read in a transaction committed before the writing one starts. Both lie inside
// the timed part, as the program must read them too.
double floorMonth(QString* written) {
    fb::Database db;
    openWork(db);
    QElapsedTimer t;
    t.start();
    std::vector<std::tuple<int, double, double>> rows;
    {
        fb::Transaction tr(db);
        tr.start();
        fb::Query q(tr, QStringLiteral("select CODE, NDEBIT, NKREDIT from Ans order by CODE"));
        q.exec();
        while (q.next())
            rows.emplace_back(q.value(0).toInt(), Round2(q.value(1).toDouble()),
                              Round2(q.value(2).toDouble()));
        tr.commit();
    }
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    // Sets the mark of month 1 of 2026, the same month and year the program's RunMonthEnd(tr, 1,
    // kYear) closes.
    fb::Query(tr, QStringLiteral("update Mend set M1 = 1 where NY = 2026")).exec();
    fb::Query history(tr,
                      QStringLiteral("update AnsHist set D1 = :D, K1 = :K where CODE = :C and NY = 2026"));
    // Each account's rounded debit and credit go into its 2026 history row. An account with no
    // such row is left unchanged.
    for (const auto& [code, d, k] : rows)
        history.bind(QStringLiteral("D"), d)
            .bind(QStringLiteral("K"), k)
            .bind(QStringLiteral("C"), code)
            .exec();
    tr.commit();
    const double s = t.nsecsElapsed() / 1e9;
    *written = Written(db);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    sys::configureEmbeddedEngine();
    const int contracts = argc > 1 ? std::atoi(argv[1]) : 20000;
    // Contracts and accounts are taken as given. Only the rounds have a floor, of 3.
    const int accounts = argc > 2 ? std::atoi(argv[2]) : 5000;
    const int rounds = argc > 3 ? std::max(3, std::atoi(argv[3])) : 3;
    // User 5 matches LASTUSER = 5, which the floor writes into Dept.
    CurUserId = 5;
    QTextStream out(stdout);
    out << contracts << " contracts with plans, " << accounts << " accounts, " << rounds << " rounds"
        << Qt::endl;
    buildBase(contracts, accounts);
    const QString left =
        QStringLiteral("plans' history, plans, change counts, month's mark, accounts' history");
    // The bitwise & runs the month-end comparison even when the plan update already differs.
    // Either difference makes main return 1.
    const bool same = testsupport::AlternateRoundsLeavingTheSame(
                          out, QStringLiteral("plan update of the new year"), rounds, contracts,
                          QStringLiteral("contracts"), left, programPlans, floorPlans) &
                      testsupport::AlternateRoundsLeavingTheSame(out, QStringLiteral("month end"), rounds,
                                                                 accounts, QStringLiteral("accounts"), left,
                                                                 programMonth, floorMonth);
    QFile::remove(work());
    QFile::remove(base());
    return same ? 0 : 1;
}
