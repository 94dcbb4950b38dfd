// Measures the test run of the monthly rent close against its floor on one desk database of
// many contracts (some ended, some without a rent partida, some with an invalid account):
//   the engine: RunRentTestClose, which rebuilds Mtest under the close lock;
//   the floor:  the same Mtest rows from one joined read, inserted by one prepared statement
//               in one transaction.
// Both sides produce the same rows (checked); they run in alternate rounds and the median
// rates and their ratio are printed.
//   bench_rentclose [contracts] [rounds]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/system.h"
#include "rent/close/closemoney.h"
#include "rent/close/rentcloserun.h"
#include "tests/support/benchrounds.h"
#include "tests/support/deskfixture.h"

namespace {

// April 2026 is the close month; the end dates in fill fall either side of it (March 31 and
// September 30) to exercise the due-in-month check.
const QDate kCloseDate(2026, 4, 30);
// The contract kind under test: it matches the VIDNA row with CODE 5, every DOGRENT row's
// CODENAEM, and the floor's "in (5)" filter.
constexpr int kKind = 5;
// Contracts cycle over customers and objects through 1 + i % kCustomers and 1 + i % kObjects, so
// many contracts share a tenant or object.
constexpr int kCustomers = 300;
constexpr int kObjects = 500;

// Runs one literal statement inside the caller's transaction.
void run(fb::Transaction& tr, const char* sql) {
    fb::Query(tr, QString::fromUtf8(sql)).exec();
}

// The chart, the kind, tenants and objects, then the contracts with their plans and partidas.
void fill(fb::Database& db, int contracts) {
    fb::Transaction tr(db);
    tr.start();
    // Partida kinds 11 and 12 are what the ANS rows' PARTID and the PART and PARTY rows' PARTID
    // point to.
    run(tr, "insert into KINDPART (ID, NUM, NAME) values (11, '11', 'Наематели')");
    run(tr, "insert into KINDPART (ID, NUM, NAME) values (12, '12', 'Лихви')");
    // Accounts 101 and 102 are the receivables for rent and interest; 701 and 702 below are the
    // revenue accounts used as CODE_GR and CODE_GL.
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
    // Kind 5 ties rent to accounts 101 and 701 and interest to 102 and 702.
    run(tr,
        "insert into VIDNA (CODE, NAME, AR, PR, HASL, AL, PL, AR7, AL7) "
        "values (5, 'Наем', 101, 11, 1, 102, 12, 701, 702)");
    {
        // Prepared once and rebound for each row; the EGN is "80" followed by i padded to eight
        // digits, so i = 7 gives "8000000007".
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
    // Every contract is valid and unblocked and runs from 2026-01-01 to 2027-12-31; what varies is
    // bound per contract below.
    fb::Query dog(
        tr, QStringLiteral(
                "insert into DOGRENT (ID, N_DOG, DATE_OK, DATE_DO, DATE_ZAK, CODENAEM, CUST_ID, OBJ_ID, "
                "RENT, ISOLIX, CODEANSR, CODEANSL, CODE_GR, CODE_GL, PARTIDR, PARTIDL, ISVALID, ISEND, "
                "ISBLOCKED, ISDDS) values (:id, :n, '2026-01-01', '2027-12-31', :zak, 5, :cust, :obj, "
                ":rent, :olix, 101, :ansl, :gr, :gl, :pr, :pl, 1, :isend, 0, :dds)"));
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
    // Writes a PART row and a PARTY row with the same id; the PARTY balance is credit minus debit.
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
    for (int i = 1; i <= contracts; ++i) {
        // Case mix by contract number: even i has interest, every 25th has no rent partida, i % 40
        // == 7 (7, 47, 87…) has no revenue account, and i % 10 == 3 has ended.
        const int cust = 1 + i % kCustomers;
        const bool interest = i % 2 == 0;
        const bool noPartida = i % 25 == 0;
        const bool badAccount = i % 40 == 7;
        // Of the ended ones, i % 20 == 3 (3, 23…) ends 2026-03-31, before the close month, and i %
        // 20 == 13 (13, 33…) ends 2026-09-30, after it.
        const int ended = i % 10 == 3 ? 1 : 0;  // half of them before the close month
        // Rent ranges from 50 to 449.
        const double rent = 50 + i % 400;
        // Rent partidas get id 2i and interest partidas 2i + 1, so ids never collide between
        // contracts; 0 means the contract names no partida.
        const int pr = noPartida ? 0 : 2 * i;
        const int pl = interest ? 2 * i + 1 : 0;
        // DATE_ZAK is bound as null for contracts that have not ended.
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
            addPartida(pr, 101, 11, cust, 100 + i % 300, i % 7 * 60);
        if (pl)
            addPartida(pl, 102, 12, cust, i % 5 * 3.5, 0);
        // i % 50 == 1 has no DEPT row, i % 50 == 2 has a 2025 plan, and i % 97 == 0 plans a
        // negative amount, e.g. i = 97 plans -147 for March to May.
        if (i % 50 != 1) {  // a few without a plan, a few with last year's
            plan.bind(QStringLiteral("id"), i)
                .bind(QStringLiteral("y"), i % 50 == 2 ? 2025 : 2026)
                .bind(QStringLiteral("m"), i % 97 == 0 ? -rent : rent);
            plan.exec();
        }
    }
    // All seeding commits in one transaction.
    tr.commit();
}

// The floor: one joined read, the same money and checks, one prepared insert per row.
int floorRun(fb::Database& db) {
    // The floor reads and rewrites Mtest in one read-committed transaction, committed only after
    // the rebuild.
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    std::vector<TMtestRow> rows;
    // Left joins keep contracts that lack a customer, object, plan or PARTY row, with nulls in
    // those columns. Ordering by ID gives rows in contract order.
    fb::Query q(
        tr, QStringLiteral(
                "select d.ID, d.N_DOG, d.DATE_OK, d.DATE_DO, d.CODENAEM, d.CUST_ID, c.NAME as CNAME, "
                "c.EGN, c.BULSTAT, d.PARTIDR, d.PARTIDL, d.CODE_GR, d.CODE_GL, d.CODEANSR, d.CODEANSL, "
                "d.ISOLIX, d.ISVALID, d.ISEND, d.DATE_ZAK, m.OBJ_N, d.OBJ_ID, d.ISDDS, p.NY, p.M04, "
                "r.PART_ID as RPART, r.NDEBIT, r.NKREDIT, r.NSALDO, l.PART_ID as LPART, l.NSALDO as LSALDO "
                "from DOGRENT d left join CUSTOMERS c on c.CUST_ID = d.CUST_ID "
                "left join MOBJ m on m.ID = d.OBJ_ID left join DEPT p on p.DOGRENT_ID = d.ID "
                "left join PARTY r on r.PART_ID = d.PARTIDR left join PARTY l on l.PART_ID = d.PARTIDL "
                "where d.ISVALID = 1 and d.ISBLOCKED = 0 and d.CODENAEM in (5) order by d.ID"));
    q.exec();
    while (q.next()) {
        TMtestRow r;
        r.dogRentId = q.value(QStringLiteral("ID")).toInt();
        r.nDog = q.value(QStringLiteral("N_DOG")).toString();
        r.dateOk = q.value(QStringLiteral("DATE_OK")).toDate();
        r.dateDo = q.value(QStringLiteral("DATE_DO")).toDate();
        // Every row is stamped with the close date, not a date read from the database.
        r.mDate = kCloseDate;
        r.codeNaem = q.value(QStringLiteral("CODENAEM")).toInt();
        r.custId = q.value(QStringLiteral("CUST_ID")).toInt();
        r.custName = q.value(QStringLiteral("CNAME")).toString();
        r.custEgn = q.value(QStringLiteral("EGN")).toString();
        r.custBulstat = q.value(QStringLiteral("BULSTAT")).toString();
        r.partidR = q.value(QStringLiteral("PARTIDR")).toInt();
        r.partidL = q.value(QStringLiteral("PARTIDL")).toInt();
        r.codeGR = q.value(QStringLiteral("CODE_GR")).toInt();
        r.codeGL = q.value(QStringLiteral("CODE_GL")).toInt();
        r.isEnd = q.value(QStringLiteral("ISEND")).toInt();
        r.objN = q.value(QStringLiteral("OBJ_N")).toString();
        r.objId = q.value(QStringLiteral("OBJ_ID")).toInt();
        r.isDds = q.value(QStringLiteral("ISDDS")).toInt();

        TCloseMoneyInput in;
        // The amount due comes only from M04, the close month's column, and only when the plan's
        // year equals WorkYear; otherwise in.due keeps its default.
        const fb::Value year = q.value(QStringLiteral("NY"));
        if (!year.isNull() && year.toInt() == WorkYear)
            in.due = Round2(q.value(QStringLiteral("M04")).toDouble());
        // Found means the PARTY join matched, which is separate from the contract naming a partida
        // id.
        const bool rentFound = !q.value(QStringLiteral("RPART")).isNull();
        const bool interestFound = !q.value(QStringLiteral("LPART")).isNull();
        // Balances are read only when the contract names a partida; in.interestBalance likewise
        // only when it names an interest one.
        if (r.partidR >= 1) {
            in.hasPartida = true;
            in.debit = q.value(QStringLiteral("NDEBIT")).toDouble();
            in.credit = q.value(QStringLiteral("NKREDIT")).toDouble();
            in.balance = q.value(QStringLiteral("NSALDO")).toDouble();
        }
        if (r.partidL >= 1)
            in.interestBalance = q.value(QStringLiteral("LSALDO")).toDouble();
        const QDate ended = q.value(QStringLiteral("DATE_ZAK")).toDate();
        // Due in the month unless the contract has ended before April 2026. An end of 2026-03-31
        // gives false and 2026-09-30 gives true. An ended contract with no valid DATE_ZAK gives
        // false.
        in.dueInMonth =
            r.isEnd == 0 || (r.isEnd == 1 && ended.isValid() &&
                             (ended.year() > kCloseDate.year() ||
                              (ended.year() == kCloseDate.year() && ended.month() >= kCloseDate.month())));
        r.money = ComputeCloseMoney(in);
        const bool interest = q.value(QStringLiteral("ISOLIX")).toInt() == 1;
        // The rent side needs a receivable account, a revenue account, a partida id and an
        // existing PARTY row. Contracts with CODE_GR 0 or PARTIDR 0 therefore get isAccValid 0.
        bool valid = q.value(QStringLiteral("ISVALID")).toInt() == 1 &&
                     q.value(QStringLiteral("CODEANSR")).toInt() >= 1 && r.codeGR >= 1 && r.partidR >= 1 &&
                     rentFound;
        // The interest side is checked only for contracts with ISOLIX 1.
        if (interest)
            valid = valid && q.value(QStringLiteral("CODEANSL")).toInt() >= 1 && r.partidL >= 1 &&
                    r.codeGL >= 1 && interestFound;
        r.isAccValid = valid ? 1 : 0;
        rows.push_back(r);
    }
    // The read is closed before RebuildMtest writes to Mtest in the same transaction.
    q.close();
    RebuildMtest(tr, rows);
    tr.commit();
    return int(rows.size());
}

// Compact fingerprint of Mtest: the row count and ten column sums, each with two decimals, joined
// by spaces. The last sum weights valid rows by contract id, so it changes when different
// contracts are valid even if their number is the same.
QString mtestSums(fb::Database& db) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    fb::Query q(
        tr, QStringLiteral("select count(*), sum(DEPTSUMA), sum(PAIDSUMA), sum(NOPAIDSUMA), "
                           "sum(NEW_DT_SUMA), sum(NEW_SD_SUMA), sum(LSALDO), sum(ALLDUTY), sum(ISACCVALID), "
                           "sum(ISEND), sum(DOGRENT_ID * ISACCVALID) from Mtest"));
    q.exec();
    q.next();
    QStringList parts;
    for (int i = 0; i < 11; ++i) parts << QString::number(q.value(i).toDouble(), 'f', 2);
    q.close();
    tr.commit();
    return parts.join(QLatin1Char(' '));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    sys::configureEmbeddedEngine();
    const QStringList args = app.arguments();
    // Defaults to 20000 contracts. The round count never drops below 3, so "bench_rentclose 5000
    // 1" runs 3 measured rounds plus the warm-up.
    const int contracts = args.size() > 1 ? args[1].toInt() : 20000;
    const int rounds = args.size() > 2 ? std::max(3, args[2].toInt()) : 3;
    QTextStream out(stdout);

    // The fixture is created before fill, which writes through Datam->db.
    testsupport::DeskFixture desk;
    CurUserId = 5;
    QElapsedTimer t;
    t.start();
    fill(Datam->db, contracts);
    out << "contracts: " << contracts << " (filled in " << t.elapsed() << " ms)\n";

    std::vector<double> engineRates, floorRates, ratios;
    // Round 0 is printed but left out of the medians.
    for (int round = 0; round < rounds + 1; ++round) {  // the first round warms up
        t.restart();
        // Each round runs the engine and then the floor. Each side rebuilds Mtest, and its
        // fingerprint is read right after it runs.
        const int engineRows = RunRentTestClose({kKind}, kCloseDate);
        // Elapsed time is clamped to at least 1 ms, so a rate never divides by zero.
        const double engineMs = std::max<qint64>(1, t.elapsed());
        const QString engineSums = mtestSums(Datam->db);
        t.restart();
        const int floorRows = floorRun(Datam->db);
        const double floorMs = std::max<qint64>(1, t.elapsed());
        const QString floorSums = mtestSums(Datam->db);
        // Any difference in row count or fingerprint stops the program with exit code 1, since
        // timings of different results would not be comparable.
        if (engineRows != floorRows || engineSums != floorSums) {
            out << "the two sides differ:\n  engine " << engineRows << ": " << engineSums << "\n  floor  "
                << floorRows << ": " << floorSums << "\n";
            return 1;
        }
        // Rows per second: 18000 rows in 900 ms gives 20000 rows/s.
        const double engineRate = engineRows * 1000.0 / engineMs;
        const double floorRate = floorRows * 1000.0 / floorMs;
        out << QStringLiteral(
                   "round %1: engine %2 rows in %3 ms (%4 rows/s), floor %5 ms (%6 rows/s), ratio %7\n")
                   .arg(round)
                   .arg(engineRows)
                   .arg(engineMs, 0, 'f', 0)
                   .arg(engineRate, 0, 'f', 0)
                   .arg(floorMs, 0, 'f', 0)
                   .arg(floorRate, 0, 'f', 0)
                   .arg(engineRate / floorRate, 0, 'f', 2);
        out.flush();
        if (round == 0)
            continue;
        engineRates.push_back(engineRate);
        floorRates.push_back(floorRate);
        // A ratio above 1 means the engine was faster than the floor in that round.
        ratios.push_back(engineRate / floorRate);
    }
    // Medians are taken over the measured rounds only.
    out << QStringLiteral("median: engine %1 rows/s, floor %2 rows/s, ratio %3 (target >= 0.50)\n")
               .arg(testsupport::Median(engineRates), 0, 'f', 0)
               .arg(testsupport::Median(floorRates), 0, 'f', 0)
               .arg(testsupport::RatioText(ratios));
    return 0;
}
