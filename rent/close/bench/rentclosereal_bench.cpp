// Measures the real close of rent contracts against its floor. A desk database in the
// temporary folder gets contracts of a realistic mix, in as many kinds as there are rounds for
// the close and as many again for the floor. The real close and the floor alternate: each round
// the real close runs over one kind as the window runs it (the rebuild of the result, then one
// document per due contract, each committed on its own) and its posting loop is timed; the
// floor writes the same rows for the contracts of its own kind by plain prepared statements,
// one commit per document: the numbers drawn through the same procedures, the Norders row and
// its number's update, the turnover calls (the Ansy month update, ADDANSY only when it finds no
// year row, as the posting calls it, UPDATEPARTY_AND_ANS,
// UPDATEANS), the Oper row and the MCLOSEDONE row. The books are checked at the end: the debit
// turnover of the month of the rent account adds up to the posted dues and each posted
// partida's debit rose by its due exactly once. Prints each round and the median ratio.
//   bench_rentclosereal [contracts (20000)] [rounds (5)]
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <cmath>

#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/monthcolumn.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "rent/close/rentcloserealrun.h"
#include "rent/close/tests/realclosedata.h"
#include "tests/support/benchfloor.h"
#include "tests/support/benchrounds.h"
#include "tests/support/deskfixture.h"
#include "tests/support/testsupport.h"

namespace {

struct Row {
    int id, partida;
    double due;
    QString name, egn;
};

// The floor: the rows and turnover calls of each document by plain statements.
double Floor(fb::Database& db, const std::vector<Row>& rows, int month, int closeMonth) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    const QString d = MonthColumn("D", month), k = MonthColumn("K", month);
    QElapsedTimer t;
    t.start();
    for (const Row& r : rows) {
        tr.start();
        fb::Query& id = tr.prepared(QStringLiteral("execute procedure GetNOrdersId"));
        id.exec();
        const int orderId = id.value(0).toInt();
        fb::Query& num = tr.prepared(QStringLiteral("execute procedure GetOrdersNum"));
        num.exec();
        const int refNum = num.value(0).toInt();
        const QString ref = QStringLiteral("N%1/26").arg(refNum);
        tr
            .prepared(QStringLiteral(
                "insert into Norders (ONR, ORDER_ID, NY, NM, DATE_O, DATE_R, AMAUNT_ITEMS, AMAUNT_DDS, "
                "AMAUNT_TOTAL, TAXRATE, DDSRATE, INVOICE_NUM, REF_NUM, REF, EGN, CUSTNAME, DNOM, BULSTAT, "
                "CUST_ID, TYPE_O, UCODE, OSN, KLI_ID, KINDPAIMENT, ARTICLEID, REGTYPE, REGID) values "
                "('00', :id, 2026, :nm, :day, :day, :a, 0, :a, 0, 0, :ref, :refnum, "
                ":ref, :egn, :name, :egn, '', :cust, 7, 5, 'Мес.приключване', 0, 0, 1, 1, :cust)"))
            .bind(QStringLiteral("id"), orderId)
            .bind(QStringLiteral("nm"), month)
            .bind(QStringLiteral("day"), QDateTime(sys::today(), QTime(0, 0)))
            .bind(QStringLiteral("a"), r.due)
            .bind(QStringLiteral("ref"), ref)
            .bind(QStringLiteral("refnum"), refNum)
            .bind(QStringLiteral("egn"), r.egn)
            .bind(QStringLiteral("name"), r.name.left(40))
            .bind(QStringLiteral("cust"), r.id)
            .exec();
        fb::Query& upD = tr.prepared(
            QStringLiteral("update Ansy set %1=%1+:a where CodeAns=101 and ny=2026 and Onr='00'").arg(d));
        fb::Query& upK = tr.prepared(
            QStringLiteral("update Ansy set %1=%1+:a where CodeAns=701 and ny=2026 and Onr='00'").arg(k));
        // The year row is made only when the month's update finds none, as the posting does.
        const auto raise = [&](fb::Query& up, const char* sins, const char* sub) {
            testsupport::RaiseAnsyAsThePostingDoes(tr, up, r.due, sins, sub);
        };
        raise(upD, "411", "01");
        tr.prepared(QStringLiteral("execute procedure UPDATEPARTY_AND_ANS :p, :a, 0, '00'"))
            .bind(QStringLiteral("p"), r.partida)
            .bind(QStringLiteral("a"), r.due)
            .exec();
        raise(upK, "704", "42");
        tr.prepared(QStringLiteral("execute procedure UPDATEANS 701, :a, 1, '00'"))
            .bind(QStringLiteral("a"), r.due)
            .exec();
        fb::Query& omn = tr.prepared(QStringLiteral("execute procedure GetMonthOperNum :m"));
        omn.bind(QStringLiteral("m"), month).exec();
        const int opNum = omn.value(0).toInt();
        tr
            .prepared(QStringLiteral(
                "insert into Oper (ONR, NY, NM, OMN, DTSINS, DTANS, DTCODEANS, KTSINS, KTANS, KTCODEANS, "
                "DATE_R, DATE_D, UCODE, OSN, NVALUE, KINDOPER, ORDER_ID, DTPART, KTPART, DTKINDPART, "
                "KTKINDPART, MEASURE, AMOUNT, PRICE, DTPARTY_ID, KTPARTY_ID) values ('00', 2026, :nm, :omn, "
                "'411', '4111', 101, '704', '7042', 701, :day, :day, 5, 'Мес.Прикл. дог.', "
                ":a, 7, :id, '00;01;000001;01', '', 0, 0, 'Бр.', 1, :a, :p, 0)"))
            .bind(QStringLiteral("nm"), month)
            .bind(QStringLiteral("omn"), opNum)
            .bind(QStringLiteral("day"), QDateTime(sys::today(), QTime(0, 0)))
            .bind(QStringLiteral("a"), r.due)
            .bind(QStringLiteral("id"), orderId)
            .bind(QStringLiteral("p"), r.partida)
            .exec();
        tr.prepared(QStringLiteral("Update Norders set INVOICE_NUM=:ref where ORDER_ID=:id"))
            .bind(QStringLiteral("ref"), ref)
            .bind(QStringLiteral("id"), orderId)
            .exec();
        tr.prepared(QStringLiteral("Insert into MCLOSEDONE (CLOSEKIND, NY, NM, REC_ID, ORDER_ID) "
                                   "values ('R', 2026, :m, :rec, :doc)"))
            .bind(QStringLiteral("m"), closeMonth)
            .bind(QStringLiteral("rec"), r.id)
            .bind(QStringLiteral("doc"), orderId)
            .exec();
        tr.commit();
    }
    return t.elapsed() / 1000.0;
}

void exec(fb::Database& db, const QString& sql, int a, int b = 0, int c = 0) {
    fb::Transaction tr(db);
    tr.start();
    fb::Query q(tr, sql);
    q.bind(QStringLiteral("a"), a);
    if (sql.contains(QStringLiteral(":b")))
        q.bind(QStringLiteral("b"), b);
    if (sql.contains(QStringLiteral(":c")))
        q.bind(QStringLiteral("c"), c);
    q.exec();
    tr.commit();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The project's engine settings (build/bin/firebird), as the programs and the tests use.
    sys::configureEmbeddedEngine();
    const int n = argc > 1 ? std::max(10, std::atoi(argv[1])) : 20000;
    const int rounds = argc > 2 ? std::max(3, std::atoi(argv[2])) : 5;
    const int perRound = std::max(1, n / rounds);
    QTextStream out(stdout);

    testsupport::DeskFixture::Options options;
    options.connect = false;
    testsupport::DeskFixture desk(options);  // its database is a copy in the temporary folder
    fb::Database db;
    {
        // Written without forced writes: the disk would hide the work on both sides.
        fb::ConnectParams params = testsupport::connectParams(desk.dbPath);
        params.forcedWrites = false;
        db.open(params);
    }
    realclosedata::WriteSetup(db);
    const std::map<int, double> dues = realclosedata::WriteContracts(db, 2 * perRound * rounds);
    // Kind 10 + k holds the contracts of slice k: slices 0..rounds-1 close, the others are the floor's.
    for (int k = 0; k < 2 * rounds; ++k) {
        exec(db,
             QStringLiteral(
                 "insert into VIDNA (CODE, NAME, AR, PR, HASL, AL, PL, AR7, AL7) select :a, NAME, AR, "
                 "PR, HASL, AL, PL, AR7, AL7 from VIDNA where CODE = 5"),
             10 + k);
        exec(db, QStringLiteral("update DogRent set CODENAEM = :a where ID between :b and :c"), 10 + k,
             k * perRound + 1, (k + 1) * perRound);
    }
    desk.connect();
    CurUserId = 5;

    std::vector<Row> allRows;
    {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query party(
            tr,
            QStringLiteral("select p.PART_ID, c.NAME, c.EGN, d.ID from Party p join DogRent d on "
                           "d.PARTIDR = p.PART_ID join Customers c on c.CUST_ID = d.CUST_ID order by d.ID"));
        party.exec();
        while (party.next()) {
            const int id = party.value(3).toInt();
            const auto it = dues.find(id);
            if (it != dues.end())
                allRows.push_back({id, party.value(0).toInt(), it->second, party.value(1).toString(),
                                   party.value(2).toString()});
        }
        tr.commit();
    }
    const int month = sys::today().month();
    const QDate closeDate(2026, 4, 30);
    out << "forced writes off; contracts " << perRound * rounds << " closed in " << rounds
        << " rounds (and as many for the floor)\n";
    out.flush();

    int posted = 0;
    // Each side's time scaled to perRound documents: the due contracts of two slices may differ
    // by a few.
    testsupport::AlternateRounds(
        out, QStringLiteral("real close"), rounds, perRound, QStringLiteral("documents"),
        [&](int r) {
            QElapsedTimer loop;
            TRentRealCloseHooks hooks;
            hooks.progressStart = [&](int) { loop.start(); };
            const TRentRealCloseOutcome o = RunRentRealClose({10 + r}, closeDate, true, hooks);
            posted += o.posted;
            return loop.nsecsElapsed() / 1e9 * perRound / std::max(1, o.posted);
        },
        [&](int r) {
            std::vector<Row> floorRows;
            const int floorFirst = (rounds + r) * perRound + 1;
            for (const Row& row : allRows)
                if (row.id >= floorFirst && row.id < floorFirst + perRound)
                    floorRows.push_back(row);
            return Floor(db, floorRows, month, closeDate.month()) * perRound /
                   std::max<size_t>(1, floorRows.size());
        });

    // The books: the month's debit turnover of the rent account and every partida's debit.
    double total = 0;
    for (const Row& row : allRows) total += row.due;
    int wrongPartidas = 0;
    double debit = 0;
    {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query ansy(
            tr,
            QStringLiteral("select %1 from Ansy where CodeAns=101 and ny=2026").arg(MonthColumn("D", month)));
        debit = ansy.scalar().toDouble();
        fb::Query party(tr, QStringLiteral("select p.NDEBIT, d.ID from Party p join DogRent d on d.PARTIDR = "
                                           "p.PART_ID"));
        party.exec();
        while (party.next()) {
            const auto it = dues.find(party.value(1).toInt());
            const double expected = it == dues.end() ? 0 : it->second;
            if (std::abs(party.value(0).toDouble() - expected) > 0.001)
                ++wrongPartidas;
        }
        tr.commit();
        out << "posted by the close " << posted << ", by the floor " << allRows.size() - posted << "\n";
        out << "ledger: debit turnover " << QString::number(debit, 'f', 2) << " of dues "
            << QString::number(total, 'f', 2) << (std::abs(debit - total) < 0.005 ? " ok" : " WRONG")
            << "; partidas off: " << wrongPartidas << "\n";
    }
    db.close();
    return std::abs(debit - total) < 0.005 && wrongPartidas == 0 ? 0 : 1;
}
