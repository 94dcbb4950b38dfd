// Measures the mass changes of a whole register against their floor. 20 000 running contracts
// with their plans; through the program's own code: the rent change with the plans rewritten
// and the recalculation of every plan, each one transaction; the floor: the same DogRentCh
// inserts and DogRent and Dept updates (the Dept updates alone for the recalculation) by plain
// prepared statements in one commit, the contracts read and the values computed on the clock, as the
// program must (one joined read of the columns the computation needs). Each
// side runs on its own copy of the same database, read through once before it is timed.
// Printed: contracts per second of each round and the median of the ratios.
//   bench_rentmass [contracts] [rounds]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "foundation/base/toolbox.h"
#include "foundation/data/employee.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/system.h"
#include "rent/contract/deed/finplancalc.h"
#include "rent/contract/mass/rentmass.h"
#include "tests/support/benchrounds.h"
#include "tests/support/benchscratch.h"

namespace {

constexpr int kYear = 2026;
const QDate kChange(2026, 4, 15);
const QDate kToday(2026, 5, 20);
QString base() {
    return testsupport::BenchScratchDir() + QStringLiteral("/rentmass_base.fdb");
}
QString work() {
    return testsupport::BenchScratchDir() + QStringLiteral("/rentmass_work.fdb");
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

// Contracts 1..n of kind 5 from the 1st of January of 2026, of many rents, a fifth of them
// ending within the year; each with a plan of its rent in every month.
void addContracts(fb::Database& db, int n) {
    fb::Transaction tr(db);
    tr.start();
    fb::Query contract(
        tr, QStringLiteral("insert into DogRent (ID, N_DOG, DATE_OK, DATE_DO, RENT, MONTHPAY, "
                           "CUST_ID, CODENAEM, ISVALID, ISEND, ISBLOCKED, VAL, MODIFYLEVEL) values "
                           "(:ID, :N, '2026-01-01', :DO, :RENT, 1, 3, 5, 1, 0, :BLOCKED, 'BGL', "
                           ":LEVEL)"));
    fb::Query plan(tr,
                   QStringLiteral("insert into Dept (DOGRENT_ID, NY, M01, M02, M03, M04, M05, M06, M07, M08, "
                                  "M09, M10, M11, M12, Y_DUTY, MODIFYLEVEL) values (:ID, 2026, :R, :R, :R, "
                                  ":R, :R, :R, :R, :R, :R, :R, :R, :R, :Y, 1)"));
    for (int i = 1; i <= n; ++i) {
        const double rent = Round2(100 + (i % 97) * 1.37);
        contract.bind(QStringLiteral("ID"), i)
            .bind(QStringLiteral("N"), QStringLiteral("%1/2026").arg(i))
            .bind(QStringLiteral("DO"), i % 5 == 0 ? QDate(2026, 5, 1).addDays(i % 200) : QDate(2027, 12, 31))
            .bind(QStringLiteral("RENT"), rent)
            .bind(QStringLiteral("BLOCKED"), 0)
            .bind(QStringLiteral("LEVEL"), 1)
            .exec();
        plan.bind(QStringLiteral("ID"), i)
            .bind(QStringLiteral("R"), rent)
            .bind(QStringLiteral("Y"), rent * 12)
            .exec();
    }
    tr.commit();
}

// The template with the office, a tenant, a kind and n running contracts with plans of their
// rent in every month; a fifth of them end within the year.
void buildBase(int n) {
    QFile::remove(base());
    QFile::copy(QStringLiteral(ZV_TEMPLATE_DB), base());
    QFile::setPermissions(base(), QFile::ReadOwner | QFile::WriteOwner);
    fb::Database db;
    db.open(params(base()));
    exec(db, QStringLiteral("update or insert into RML (ID, NAME) values ('00', 'Централно управление') "
                            "matching (ID)"));
    exec(db, QStringLiteral("insert into CFG (ID, INSTITUTION, NYEAR, DDSRATE, ISDDS, REMOTELOCATIONID, "
                            "ADDRESS) values (1, 'Община Тестово', 2026, 20, 1, '00', 'ул. Първа 1')"));
    exec(db, QStringLiteral("insert into Empl (ID, NAME, SHORTUNAME, CANMODIFY) values (5, 'Мария Иванова', "
                            "'МИ', 1)"));
    exec(db, QStringLiteral("insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, ADDR) values (3, 0, "
                            "'8001010008', 'ИВАН ПЕТРОВ', 'ул. Главна 5')"));
    exec(db, QStringLiteral("insert into VIDNA (CODE, NAME) values (5, 'Наем')"));
    addContracts(db, n);
    db.close();
}

// A fresh copy of the base, opened and read through so that both sides start warm.
void openWork(fb::Database& db) {
    QFile::remove(work());
    QFile::copy(base(), work());
    QFile::setPermissions(work(), QFile::ReadOwner | QFile::WriteOwner);
    db.open(params(work()));
    fb::Transaction tr(db);
    tr.start();
    fb::Query(tr, QStringLiteral("select count(*), sum(RENT) from DogRent")).scalar();
    fb::Query(tr, QStringLiteral("select count(*), sum(Y_DUTY) from Dept")).scalar();
    tr.commit();
}

struct Contract {
    int id;
    QString nDog;
    QDate dateOk, dateDo;
    double rent;
    std::array<double, 12> months;
};

std::vector<Contract> readContracts(fb::Database& db) {
    fb::Transaction tr(db);
    tr.start();
    fb::Query q(tr,
                QStringLiteral("select r.ID, r.N_DOG, r.DATE_OK, r.DATE_DO, r.RENT, d.M01, d.M02, d.M03, "
                               "d.M04, d.M05, d.M06, d.M07, d.M08, d.M09, d.M10, d.M11, d.M12 from DogRent r "
                               "join Dept d on d.DOGRENT_ID = r.ID order by r.N_DOG"));
    q.exec();
    std::vector<Contract> out;
    while (q.next()) {
        Contract c;
        c.id = q.value(0).toInt();
        c.nDog = q.value(1).toString();
        c.dateOk = q.value(2).toDate();
        c.dateDo = q.value(3).toDate();
        c.rent = q.value(4).toDouble();
        for (int m = 0; m < 12; ++m) c.months[m] = q.value(5 + m).toDouble();
        out.push_back(c);
    }
    tr.commit();
    return out;
}

MassChangeRequest rentRequest() {
    MassChangeRequest r;
    r.from = kChange;
    r.percent = 10;
    r.raise = true;
    r.kinds = {5};
    r.withPlans = true;
    return r;
}

QString planSet() {
    QString s;
    for (int m = 1; m <= 12; ++m) s += QStringLiteral("M%1=:M%1,").arg(m, 2, 10, QLatin1Char('0'));
    return s;
}

// What a side leaves: the rent changes written, the rents, and the plans with their change
// counts, summed. Taken after the commit, off the clock.
QString Written(fb::Database& db) {
    fb::Transaction tr(db);
    tr.start();
    fb::Query q(
        tr, QStringLiteral("select (select count(*) from DogRentCh), (select sum(RENTNEW) from DogRentCh), "
                           "(select sum(RENT) from DogRent), (select sum(Y_DUTY) from Dept), (select "
                           "sum(M01+M02+M03+M04+M05+M06+M07+M08+M09+M10+M11+M12) from Dept), (select "
                           "sum(MODIFYLEVEL) from Dept) from RDB$DATABASE"));
    q.exec();
    q.next();
    QStringList parts;
    for (int i = 0; i < 6; ++i) parts << QString::number(q.value(i).toDouble(), 'f', 2);
    tr.commit();
    return parts.join(QLatin1Char(' '));
}

void bindMonths(fb::Query& q, const std::array<double, 12>& months) {
    for (int m = 1; m <= 12; ++m)
        q.bind(QStringLiteral("M%1").arg(m, 2, 10, QLatin1Char('0')), months[m - 1]);
}

// Seconds of each side; `n` contracts.
double programRentChange(QString* written) {
    fb::Database db;
    openWork(db);
    fb::Transaction tr(db);
    QElapsedTimer t;
    t.start();
    ApplyRentChange(tr, rentRequest(), kYear);
    const double s = t.nsecsElapsed() / 1e9;
    *written = Written(db);
    return s;
}

double floorRentChange(QString* written) {
    fb::Database db;
    openWork(db);
    // The contracts and their plans are read and the new plans computed on the clock, as the
    // program must.
    QElapsedTimer t;
    t.start();
    const std::vector<Contract> contracts = readContracts(db);
    struct Row {
        const Contract* c;
        double rentNew;
        MassPlan plan;
    };
    std::vector<Row> rows;
    for (const Contract& c : contracts) {
        const double rentNew = MassNewRent(c.rent, 10, true);
        rows.push_back(
            {&c, rentNew, RentChangePlan(c.months, c.rent, rentNew, true, c.dateDo, kChange, kYear)});
    }
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    fb::Query ins(
        tr, QStringLiteral("insert into DogRentCh (DOGRENT_ID, N_DOG, DATE_OK, RENT, SIGN, PR, RENTNEW, "
                           "DATE_PR) values (:ID, :N, :OK, :RENT, '+', 10, :NEW, :PR)"));
    fb::Query rent(tr,
                   QStringLiteral("update DogRent set RENT=:RENT, MODIFYLEVEL=MODIFYLEVEL+1 where ID=:ID"));
    fb::Query plan(tr, QStringLiteral("update Dept set %1Y_DUTY=:Y, NY=2026, MODIFYLEVEL=MODIFYLEVEL+:CH, "
                                      "LASTUSER=5, LASTDATE=:D where DOGRENT_ID=:ID")
                           .arg(planSet()));
    for (const Row& r : rows) {
        ins.bind(QStringLiteral("ID"), r.c->id)
            .bind(QStringLiteral("N"), r.c->nDog)
            .bind(QStringLiteral("OK"), r.c->dateOk)
            .bind(QStringLiteral("RENT"), Round2(r.c->rent))
            .bind(QStringLiteral("NEW"), r.rentNew)
            .bind(QStringLiteral("PR"), kChange)
            .exec();
        rent.bind(QStringLiteral("RENT"), r.rentNew).bind(QStringLiteral("ID"), r.c->id).exec();
        bindMonths(plan, r.plan.months);
        plan.bind(QStringLiteral("Y"), r.plan.yDuty)
            .bind(QStringLiteral("CH"), r.plan.changedMonths)
            .bind(QStringLiteral("D"), kToday)
            .bind(QStringLiteral("ID"), r.c->id)
            .exec();
    }
    tr.commit();
    const double s = t.nsecsElapsed() / 1e9;
    *written = Written(db);
    return s;
}

double programRecalc(QString* written) {
    fb::Database db;
    openWork(db);
    fb::Transaction tr(db);
    QElapsedTimer t;
    t.start();
    RecalcFinPlans(tr, kToday, kYear);
    const double s = t.nsecsElapsed() / 1e9;
    *written = Written(db);
    return s;
}

double floorRecalc(QString* written) {
    fb::Database db;
    openWork(db);
    // The running contracts read with the columns the plan needs, in the write transaction, and
    // their plans computed on the clock, as the program must.
    QElapsedTimer t;
    t.start();
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    std::vector<std::pair<int, FinPlanProposal>> plans;
    {
        fb::Query q(tr, QStringLiteral("select ID, DATE_OK, DATE_DO, DATE_ANEKS, RENT, MONTHPAY from DogRent "
                                       "where ISEND = 0 and ISVALID = 1"));
        q.exec();
        while (q.next()) {
            FinPlanTerms terms;
            terms.id = q.value(0).toInt();
            terms.dateOk = q.value(1).toDate();
            terms.dateDo = q.value(2).toDate();
            terms.dateAneks = q.value(3).toDate();
            terms.rent = q.value(4).toDouble();
            if (!q.value(5).isNull())
                terms.monthPay = q.value(5).toInt();
            const ProposalResult proposal = ProposeFinPlan(terms, kToday, kYear);
            if (proposal.proposal)
                plans.emplace_back(terms.id, *proposal.proposal);
        }
    }
    fb::Query plan(tr, QStringLiteral("update Dept set %1Y_DUTY=:Y, NY=2026, MODIFYLEVEL=MODIFYLEVEL+1, "
                                      "LASTUSER=5, LASTDATE=:D where DOGRENT_ID=:ID")
                           .arg(planSet()));
    for (const auto& [id, p] : plans) {
        bindMonths(plan, p.months);
        plan.bind(QStringLiteral("Y"), p.yDuty)
            .bind(QStringLiteral("D"), kToday)
            .bind(QStringLiteral("ID"), id)
            .exec();
    }
    tr.commit();
    const double s = t.nsecsElapsed() / 1e9;
    *written = Written(db);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    sys::configureEmbeddedEngine();
    const int n = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int rounds = argc > 2 ? std::max(3, std::atoi(argv[2])) : 3;
    CurUserId = 5;
    QTextStream out(stdout);
    out << n << " running contracts with plans, " << rounds << " rounds" << Qt::endl;
    buildBase(n);
    const QString left =
        QStringLiteral("changes, their rents, rents, plans' years and months, change counts");
    const bool same = testsupport::AlternateRoundsLeavingTheSame(
                          out, QStringLiteral("rent change with plans"), rounds, n,
                          QStringLiteral("contracts"), left, programRentChange, floorRentChange) &
                      testsupport::AlternateRoundsLeavingTheSame(
                          out, QStringLiteral("recalculation of plans"), rounds, n,
                          QStringLiteral("contracts"), left, programRecalc, floorRecalc);
    QFile::remove(work());
    QFile::remove(base());
    return same ? 0 : 1;
}
