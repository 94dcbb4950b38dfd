// Measures the year end's plan update and the month end against their floors. Through the
// program's own code: the plan update over 20 000 contracts (the copy of the old plans into
// DeptHist and every plan recomputed for the new year) and the month end over 5 000 accounts
// (the history of every account and the mark), each one transaction; the floor: the same
// DeptHist inserts and Dept updates, and the same AnsHist and Mend updates, by plain prepared
// statements in one commit, their values computed before the clock starts. Each side runs on
// its own copy of the same database, read through once before it is timed. Printed: rows per
// second of each round and the median of the ratios.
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

constexpr int kYear = 2026;
constexpr int kNewYear = 2027;

QString base() {
    return testsupport::BenchScratchDir() + QStringLiteral("/yearend_base.fdb");
}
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
    fb::Query plan(tr,
                   QStringLiteral("insert into Dept (DOGRENT_ID, NY, %1, Y_DUTY, ONR, MODIFYLEVEL, LASTUSER) "
                                  "values (:ID, 2026, :R, :R, :R, :R, :R, :R, :R, :R, :R, :R, :R, :R, :Y, "
                                  "'00', 1, 5)")
                       .arg(monthNames()));
    for (int i = 1; i <= n; ++i) {
        const double rent = Round2(100 + (i % 97) * 1.37);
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
    fb::Query(tr, QStringLiteral("execute procedure PROC_ENDMONTH(2026)")).exec();
    tr.commit();
}

void buildBase(int contracts, int accounts) {
    QFile::remove(base());
    QFile::copy(QStringLiteral(ZV_TEMPLATE_DB), base());
    QFile::setPermissions(base(), QFile::ReadOwner | QFile::WriteOwner);
    fb::Database db;
    db.open(params(base()));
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

double programPlans() {
    fb::Database db;
    openWork(db);
    fb::Transaction tr(db);
    QElapsedTimer t;
    t.start();
    UpdateFinPlansForNewYear(tr, kNewYear);
    return t.nsecsElapsed() / 1e9;
}

double floorPlans() {
    fb::Database db;
    openWork(db);
    struct Row {
        int id;
        std::array<double, 12> old;
        double oldYDuty;
        MassPlan plan;
    };
    std::vector<Row> rows;
    {
        fb::Transaction tr(db);
        tr.start();
        fb::Query q(tr,
                    QStringLiteral("select r.ID, r.DATE_OK, r.DATE_DO, r.ISEND, r.RENT, d.Y_DUTY, %1 from "
                                   "DogRent r join Dept d on d.DOGRENT_ID = r.ID order by r.ID")
                        .arg(monthNames(QStringLiteral("d."))));
        q.exec();
        while (q.next()) {
            FinPlanTerms t;
            t.id = q.value(0).toInt();
            t.dateOk = q.value(1).toDate();
            t.dateDo = q.value(2).toDate();
            t.isEnd = q.value(3).toInt();
            t.rent = q.value(4).toDouble();
            t.monthPay = 1;
            Row r{t.id, {}, q.value(5).toDouble(), NewYearPlan(t, kNewYear)};
            for (int m = 0; m < 12; ++m) r.old[m] = q.value(6 + m).toDouble();
            rows.push_back(r);
        }
        tr.commit();
    }
    QString sets;
    for (int m = 1; m <= 12; ++m) sets += QStringLiteral("M%1=:M%1,").arg(m, 2, 10, QLatin1Char('0'));
    QString marks;
    for (int m = 1; m <= 12; ++m) marks += QStringLiteral(":M%1,").arg(m, 2, 10, QLatin1Char('0'));
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    QElapsedTimer t;
    t.start();
    tr.start();
    fb::Query copy(tr,
                   QStringLiteral("insert into DeptHist (DOGRENT_ID, %1, Y_DUTY, NY, ONR, MODIFYLEVEL, CRC, "
                                  "LASTUSER, LASTDATE) values (:ID, %2:Y, 2026, '00', 1, 0, 5, :D)")
                       .arg(monthNames(), marks));
    fb::Query plan(tr, QStringLiteral("update Dept set %1Y_DUTY=:Y, NY=2027, MODIFYLEVEL=MODIFYLEVEL+1, "
                                      "LASTUSER=5, LASTDATE=:D where DOGRENT_ID=:ID")
                           .arg(sets));
    const QDate today = sys::today();
    for (const Row& r : rows) {
        for (int m = 1; m <= 12; ++m)
            copy.bind(QStringLiteral("M%1").arg(m, 2, 10, QLatin1Char('0')), r.old[m - 1]);
        copy.bind(QStringLiteral("ID"), r.id)
            .bind(QStringLiteral("Y"), r.oldYDuty)
            .bind(QStringLiteral("D"), today)
            .exec();
        for (int m = 1; m <= 12; ++m)
            plan.bind(QStringLiteral("M%1").arg(m, 2, 10, QLatin1Char('0')), r.plan.months[m - 1]);
        plan.bind(QStringLiteral("Y"), r.plan.yDuty)
            .bind(QStringLiteral("D"), today)
            .bind(QStringLiteral("ID"), r.id)
            .exec();
    }
    tr.commit();
    return t.nsecsElapsed() / 1e9;
}

double programMonth() {
    fb::Database db;
    openWork(db);
    fb::Transaction tr(db);
    QElapsedTimer t;
    t.start();
    monthend::RunMonthEnd(tr, 1, kYear);
    return t.nsecsElapsed() / 1e9;
}

double floorMonth() {
    fb::Database db;
    openWork(db);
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
    QElapsedTimer t;
    t.start();
    tr.start();
    fb::Query(tr, QStringLiteral("update Mend set M1 = 1 where NY = 2026")).exec();
    fb::Query history(tr,
                      QStringLiteral("update AnsHist set D1 = :D, K1 = :K where CODE = :C and NY = 2026"));
    for (const auto& [code, d, k] : rows)
        history.bind(QStringLiteral("D"), d)
            .bind(QStringLiteral("K"), k)
            .bind(QStringLiteral("C"), code)
            .exec();
    tr.commit();
    return t.nsecsElapsed() / 1e9;
}

void measure(QTextStream& out, const char* what, const char* unit, int n, int rounds,
             const std::function<double()>& program, const std::function<double()>& floor) {
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        double p = 0, f = 0;
        if (r % 2 == 0) {
            p = program();
            f = floor();
        } else {
            f = floor();
            p = program();
        }
        ratios.push_back(f / p);
        out << what << " round " << r + 1 << ": program " << QString::number(n / p, 'f', 0) << " " << unit
            << "/s, floor " << QString::number(n / f, 'f', 0) << " " << unit << "/s, ratio "
            << QString::number(f / p, 'f', 2) << Qt::endl;
    }
    out << what << ": median ratio " << testsupport::RatioText(ratios) << " (target 0.50)" << Qt::endl;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    sys::configureEmbeddedEngine();
    const int contracts = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int accounts = argc > 2 ? std::atoi(argv[2]) : 5000;
    const int rounds = argc > 3 ? std::max(3, std::atoi(argv[3])) : 3;
    CurUserId = 5;
    QTextStream out(stdout);
    out << contracts << " contracts with plans, " << accounts << " accounts, " << rounds << " rounds"
        << Qt::endl;
    buildBase(contracts, accounts);
    measure(out, "plan update of the new year", "contracts", contracts, rounds, programPlans, floorPlans);
    measure(out, "month end", "accounts", accounts, rounds, programMonth, floorMonth);
    QFile::remove(work());
    QFile::remove(base());
    return 0;
}
