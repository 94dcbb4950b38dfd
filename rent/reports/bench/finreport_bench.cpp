// Measures the build of the financial-state report of rent contracts against its floor on one desk
// database of many contracts with partidas, plans and a year's turnovers:
//   the report: the selection of its conditions, the amounts of every contract over Party read
//               once, the debt filter, the in-memory rows and the accounting validity of each;
//   the floor:  one plain joined query that gives the same rows with their owed amounts.
// Both sides must agree on every contract's owed amount; they run in alternate rounds and the
// median rates and their ratio are printed.
//   bench_finreport [contracts] [rounds]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "rent/reports/finreport.h"
#include "tests/support/benchrounds.h"
#include "tests/support/deskfixture.h"

namespace {

// Tenants and objects are reused in a cycle: contract i gets tenant 1 + i % 300 and object 1 + i %
// 500, so each tenant has many contracts.
constexpr int kCustomers = 300;
constexpr int kObjects = 500;

// Runs one fixed statement with no parameters inside the given transaction.
void run(fb::Transaction& tr, const char* sql) {
    fb::Query(tr, QString::fromUtf8(sql)).exec();
}

// The chart, the kind, tenants and objects, then the contracts with their plans and partidas whose
// turnovers are those of a year of postings (some overpaid, some without a principal partida).
void fill(fb::Database& db, int contracts) {
    // All inserts share one transaction that is committed only at the end.
    fb::Transaction tr(db);
    tr.start();
    // Partida kinds 11 and 12 are the values put in ANS.PARTID and in the kind column of PART and
    // PARTY.
    run(tr, "insert into KINDPART (ID, NUM, NAME) values (11, '11', 'Наематели')");
    run(tr, "insert into KINDPART (ID, NUM, NAME) values (12, '12', 'Лихви')");
    // Accounts 101 and 102 carry partidas of kinds 11 and 12. Accounts 701 and 702 carry none, and
    // appear in the kind row and in each contract's CODE_GR and CODE_GL.
    run(tr,
        "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, BIN, BINPAR, PARTID) "
        "values (101, '00', '411', '4111', '01', 'Вземания от наеми', '1000', '01', 11)");
    run(tr,
        "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, BIN, BINPAR, PARTID) "
        "values (102, '00', '411', '4112', '02', 'Вземания за лихви', '2000', '02', 12)");
    run(tr,
        "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME) values (701, '00', '704', '7042', '42', "
        "'Наеми')");
    run(tr,
        "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME) values (702, '00', '704', '7043', '43', "
        "'Лихви')");
    // Kind 5 ties the accounts and partida kinds together. It is the only kind, and every contract
    // uses it as CODENAEM.
    run(tr,
        "insert into VIDNA (CODE, NAME, AR, PR, HASL, AL, PL, AR7, AL7) "
        "values (5, 'Наем', 101, 11, 1, 102, 12, 701, 702)");
    {
        // Prepared once and rebound for each row. The EGN is "80" plus the number padded to eight
        // digits, e.g. tenant 7 gets 8000000007.
        fb::Query q(tr, QStringLiteral("insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, ADDR) "
                                       "values (:id, 0, :egn, :name, 'ул. Главна 5')"));
        for (int i = 1; i <= kCustomers; ++i) {
            q.bind(QStringLiteral("id"), i)
                .bind(QStringLiteral("egn"), QStringLiteral("80%1").arg(i, 8, 10, QLatin1Char('0')))
                .bind(QStringLiteral("name"), QStringLiteral("НАЕМАТЕЛ %1").arg(i));
            q.exec();
        }
        fb::Query o(
            tr, QStringLiteral("insert into MOBJ (ID, OBJ_N, NAME, ISBUSY) values (:id, :n, 'Обект', 1)"));
        for (int i = 1; i <= kObjects; ++i) {
            o.bind(QStringLiteral("id"), i).bind(QStringLiteral("n"), QString::number(i));
            o.exec();
        }
    }
    fb::Query dog(
        tr, QStringLiteral(
                "insert into DOGRENT (ID, N_DOG, DATE_OK, DATE_DO, DATE_ZAK, CODENAEM, CUST_ID, OBJ_ID, "
                "RENT, ISOLIX, CODEANSR, CODEANSL, CODE_GR, CODE_GL, PARTIDR, PARTIDL, ISVALID, ISEND, "
                "ISBLOCKED, ISDDS) values (:id, :n, '2026-01-01', '2027-12-31', :zak, 5, :cust, :obj, "
                ":rent, :olix, 101, :ansl, :gr, :gl, :pr, :pl, 1, :isend, 0, :dds)"));
    // PART and PARTY rows share one id, and PARTY.PART_ID repeats it. The floor query joins on
    // that column to the contract's PARTIDR and PARTIDL.
    fb::Query part(
        tr, QStringLiteral("insert into PART (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, "
                           "CUST_ID) values (:id, :ans, '00', '01', :kind, '000001', :id, '01', 'Наем', "
                           ":cust)"));
    fb::Query party(
        tr, QStringLiteral("insert into PARTY (ID, PART_ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, "
                           "NUM, NAME, CUST_ID, NDEBIT, NKREDIT, NSALDO) values (:id, :id, :ans, '00', "
                           "'01', :kind, '000001', :id, '01', 'Наем', :cust, :d, :k, :s)"));
    fb::Query plan(
        tr, QStringLiteral("insert into DEPT (DOGRENT_ID, NY, M03, M04, M05) values (:id, :y, :m, :m, :m)"));
    // NSALDO is credit minus debit, so an owed partida is negative. For example, a debit of 612
    // and a credit of 51 give -561.
    auto addPartida = [&](int id, int ans, int kind, int cust, double debit, double credit) {
        part.bind(QStringLiteral("id"), id)
            .bind(QStringLiteral("ans"), ans)
            .bind(QStringLiteral("kind"), kind)
            .bind(QStringLiteral("cust"), cust);
        part.exec();
        party.bind(QStringLiteral("id"), id)
            .bind(QStringLiteral("ans"), ans)
            .bind(QStringLiteral("kind"), kind)
            .bind(QStringLiteral("cust"), cust)
            .bind(QStringLiteral("d"), debit)
            .bind(QStringLiteral("k"), credit)
            .bind(QStringLiteral("s"), credit - debit);
        party.exec();
    };
    // One in 25 contracts has no principal partida, even ones carry interest, one in 40 has
    // CODE_GR 0, and every third has DDS set.
    for (int i = 1; i <= contracts; ++i) {
        const int cust = 1 + i % kCustomers;
        const bool interest = i % 2 == 0;
        const bool noPartida = i % 25 == 0;
        const bool badAccount = i % 40 == 7;
        const int ended = i % 10 == 3 ? 1 : 0;  // half of them before the close month
        const double rent = 50 + i % 400;
        // Partida ids 2i and 2i+1 never collide between contracts: contract 4 gets 8 and 9. Id 0
        // means there is no partida.
        const int pr = noPartida ? 0 : 2 * i;
        const int pl = interest ? 2 * i + 1 : 0;
        dog.bind(QStringLiteral("id"), i)
            .bind(QStringLiteral("n"), QStringLiteral("%1/2026").arg(i))
            .bind(
                QStringLiteral("zak"),
                ended ? fb::Value::date(i % 20 == 3 ? QDate(2026, 3, 31) : QDate(2026, 9, 30)) : fb::Value())
            .bind(QStringLiteral("cust"), cust)
            .bind(QStringLiteral("obj"), 1 + i % kObjects)
            .bind(QStringLiteral("rent"), rent)
            .bind(QStringLiteral("olix"), interest ? 1 : 0)
            .bind(QStringLiteral("ansl"), interest ? 102 : 0)
            .bind(QStringLiteral("gr"), badAccount ? 0 : 701)
            .bind(QStringLiteral("gl"), interest ? 702 : 0)
            .bind(QStringLiteral("pr"), pr)
            .bind(QStringLiteral("pl"), pl)
            .bind(QStringLiteral("isend"), ended)
            .bind(QStringLiteral("dds"), i % 3 == 0 ? 1 : 0);
        dog.exec();
        if (pr)
            addPartida(pr, 101, 11, cust, 12 * rent, i % 13 * rent);
        if (pl)
            addPartida(pl, 102, 12, cust, i % 5 * 3.5, i % 9 == 0 ? 20 : 0);
        // Each contract gets one plan row for 2026, with its rent in months 3 to 5.
        plan.bind(QStringLiteral("id"), i).bind(QStringLiteral("y"), 2026).bind(QStringLiteral("m"), rent);
        plan.exec();
    }
    tr.commit();
}

// The floor: the same contracts and their owed amounts from one joined read of the tables whose
// columns the report shows (the contract, its tenant and object, its two partidas).
QHash<int, double> floorRun(fb::Database& db) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    QHash<int, double> owed;
    // Owed is the negative part of the principal saldo plus the negative part of the interest
    // saldo, rounded to cents. Without a principal partida the rent counts as owed, and positive
    // saldos count as 0. Contract 2 owes 520 + 7 = 527, and contract 25 (no partidas) owes its
    // rent of 75.
    fb::Query q(tr, QStringLiteral(
                        "select d.ID, d.N_DOG, d.DATE_OK, d.DATE_DO, c.NAME, c.EGN, m.OBJ_N, "
                        "round(abs(minvalue(case when d.PARTIDR < 1 then -coalesce(d.RENT, 0) "
                        "else coalesce(r.NSALDO, 0) end, 0)) + "
                        "abs(minvalue(case when d.PARTIDL < 1 then 0 else coalesce(l.NSALDO, 0) end, 0)), 2) "
                        "from DOGRENT d left join CUSTOMERS c on c.CUST_ID = d.CUST_ID "
                        "left join MOBJ m on m.ID = d.OBJ_ID left join PARTY r on r.PART_ID = d.PARTIDR "
                        "left join PARTY l on l.PART_ID = d.PARTIDL "
                        "where d.ID > 0 and d.ISVALID = 1 and d.CODENAEM in (5)"));
    q.exec();
    while (q.next()) owed.insert(q.value(0).toInt(), q.value(7).toDouble());
    tr.commit();
    return owed;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    sys::configureEmbeddedEngine();
    const QStringList args = app.arguments();
    // Defaults are 20000 contracts and 5 rounds; a non-numeric argument becomes 0.
    const int contracts = args.size() > 1 ? args[1].toInt() : 20000;
    const int rounds = args.size() > 2 ? args[2].toInt() : 5;
    QTextStream out(stdout);

    testsupport::DeskFixture desk;
    CurUserId = 5;
    QElapsedTimer t;
    t.start();
    // The fill time is measured and printed apart from the rounds.
    fill(Datam->db, contracts);
    out << "contracts: " << contracts << " (filled in " << t.elapsed() << " ms)\n";

    finrep::TReportChoice choice;
    choice.status = 2;
    // Only kind 5 is ticked, the one kind that fill creates.
    choice.ticked = {{QStringLiteral("5"), QStringLiteral("Наем")}};
    const finrep::TRentReportConditions conditions = finrep::BuildConditions(choice, {});
    // If ALLDUTY were not among the fields, indexOf would give -1, value(-1) would read as 0, and
    // every owing contract would count as differing.
    const int owedColumn = int(finrep::ReportFields().indexOf(QStringLiteral("ALLDUTY")));

    // Each call opens and commits its own ReadCommitted transaction, so the timed rounds include
    // the transaction cost, as the floor's do.
    const auto report = [&] {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        std::vector<QVariantList> rows = finrep::BuildReportRows(tr, conditions, sys::today());
        tr.commit();
        return rows;
    };
    // Read through once; the two sides must agree on every contract's owed amount.
    const std::vector<QVariantList> rows = report();
    const QHash<int, double> floor = floorRun(Datam->db);
    // A row-count mismatch counts as one difference. After that, each report row whose id is
    // missing from the floor, or whose owed amount is off by more than 0.001, adds another.
    int differ = int(rows.size() != size_t(floor.size()));
    for (const QVariantList& r : rows) {
        const auto it = floor.constFind(r.value(0).toInt());
        if (it == floor.constEnd() || qAbs(it.value() - r.value(owedColumn).toDouble()) > 0.001)
            ++differ;
    }
    double owed = 0;
    // The printed total comes from the floor's amounts only.
    for (const double v : floor) owed += v;
    out << "rows " << rows.size() << ", owed " << QString::number(owed, 'f', 2) << Qt::endl;
    if (differ) {
        out << "the two sides differ on " << differ << " contracts (" << rows.size() << " and "
            << floor.size() << " rows)\n";
        return 1;
    }
    // The row count is the unit of the printed rates. Both sides ignore the round index, and each
    // round runs one side and then the other.
    testsupport::AlternateRounds(
        out, QStringLiteral("financial-state report"), rounds, double(rows.size()), QStringLiteral("rows"),
        [&](int) { return testsupport::Seconds([&] { report(); }); },
        [&](int) { return testsupport::Seconds([&] { floorRun(Datam->db); }); });
    return 0;
}
