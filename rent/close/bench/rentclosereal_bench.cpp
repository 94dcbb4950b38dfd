// Measures the real close of rent contracts against its floor. A desk database gets N
// contracts of a realistic mix; the real close runs over them as the window runs it (the
// rebuild of the result, then one document per due contract, each committed on its own) and
// its posting loop is timed. The books are checked: the debit turnover of the month of the
// rent account adds up to the posted dues and each posted partida's debit rose by its due
// exactly once. The floor then writes the same Norders and Oper rows and makes the same
// turnover calls (ADDANSY, the Ansy month update, UPDATEPARTY_AND_ANS, UPDATEANS) by plain
// prepared statements, one commit per document, on the same database.
//   bench_rentclosereal [contracts]
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTextStream>
#include <cmath>

#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/monthcolumn.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "rent/close/rentcloserealrun.h"
#include "rent/close/tests/realclosedata.h"
#include "tests/support/deskfixture.h"
#include "tests/support/testsupport.h"

namespace {

struct Row {
    int id, partida;
    double due;
    QString name, egn;
};

// The floor: the rows and turnover calls of each document by plain statements.
double Floor(fb::Database& db, const std::vector<Row>& rows, int month) {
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
                ":ref, :egn, :name, :egn, '', :cust, 8, 5, 'Мес.приключване', 0, 0, 1, 1, :cust)"))
            .bind(QStringLiteral("id"), orderId)
            .bind(QStringLiteral("nm"), month)
            .bind(QStringLiteral("day"), QDateTime(QDate::currentDate(), QTime(0, 0)))
            .bind(QStringLiteral("a"), r.due)
            .bind(QStringLiteral("ref"), ref)
            .bind(QStringLiteral("refnum"), refNum)
            .bind(QStringLiteral("egn"), r.egn)
            .bind(QStringLiteral("name"), r.name.left(40))
            .bind(QStringLiteral("cust"), r.id)
            .exec();
        fb::Query& addAnsy = tr.prepared(QStringLiteral("execute procedure ADDANSY '00', :sins, :sub, 2026"));
        fb::Query& upD = tr.prepared(
            QStringLiteral("update Ansy set %1=%1+:a where CodeAns=101 and ny=2026 and Onr='00'").arg(d));
        fb::Query& upK = tr.prepared(
            QStringLiteral("update Ansy set %1=%1+:a where CodeAns=701 and ny=2026 and Onr='00'").arg(k));
        addAnsy.bind(QStringLiteral("sins"), QStringLiteral("411"))
            .bind(QStringLiteral("sub"), QStringLiteral("01"))
            .exec();
        upD.bind(QStringLiteral("a"), r.due).exec();
        tr.prepared(QStringLiteral("execute procedure UPDATEPARTY_AND_ANS :p, :a, 0, '00'"))
            .bind(QStringLiteral("p"), r.partida)
            .bind(QStringLiteral("a"), r.due)
            .exec();
        addAnsy.bind(QStringLiteral("sins"), QStringLiteral("704"))
            .bind(QStringLiteral("sub"), QStringLiteral("42"))
            .exec();
        upK.bind(QStringLiteral("a"), r.due).exec();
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
            .bind(QStringLiteral("day"), QDateTime(QDate::currentDate(), QTime(0, 0)))
            .bind(QStringLiteral("a"), r.due)
            .bind(QStringLiteral("id"), orderId)
            .bind(QStringLiteral("p"), r.partida)
            .exec();
        tr.commit();
    }
    return t.elapsed() / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 20000;
    QTextStream out(stdout);

    testsupport::DeskFixture::Options options;
    options.connect = false;
    testsupport::DeskFixture desk(options);
    fb::Database db;
    db.open(testsupport::connectParams(desk.dbPath));
    realclosedata::WriteSetup(db);
    const std::map<int, double> dues = realclosedata::WriteContracts(db, n);
    desk.connect();
    CurUserId = 5;

    QElapsedTimer t, loop;
    t.start();
    TRentRealCloseHooks hooks;
    hooks.progressStart = [&](int) { loop.start(); };
    const TRentRealCloseOutcome o = RunRentRealClose({5}, QDate(2026, 4, 30), true, hooks);
    const double loopSeconds = loop.elapsed() / 1000.0;
    const double allSeconds = t.elapsed() / 1000.0;

    // The books: the month's debit turnover of the rent account and every partida's debit.
    const int month = QDate::currentDate().month();
    double total = 0;
    for (const auto& d : dues) total += d.second;
    int wrongPartidas = 0;
    std::vector<Row> rows;
    {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query ansy(
            tr,
            QStringLiteral("select %1 from Ansy where CodeAns=101 and ny=2026").arg(MonthColumn("D", month)));
        const double debit = ansy.scalar().toDouble();
        fb::Query party(
            tr,
            QStringLiteral("select p.PART_ID, p.NDEBIT, c.NAME, c.EGN, d.ID from Party p join DogRent d on "
                           "d.PARTIDR = p.PART_ID join Customers c on c.CUST_ID = d.CUST_ID"));
        party.exec();
        while (party.next()) {
            const int id = party.value(4).toInt();
            const auto it = dues.find(id);
            const double expected = it == dues.end() ? 0 : it->second;
            if (std::abs(party.value(1).toDouble() - expected) > 0.001)
                ++wrongPartidas;
            if (it != dues.end())
                rows.push_back({id, party.value(0).toInt(), it->second, party.value(2).toString(),
                                party.value(3).toString()});
        }
        tr.commit();
        out << "contracts " << n << ", due " << dues.size() << ", posted " << o.posted
            << (o.completed ? "" : " (not completed)") << "\n";
        out << "ledger: debit turnover " << QString::number(debit, 'f', 2) << " of dues "
            << QString::number(total, 'f', 2) << (std::abs(debit - total) < 0.005 ? " ok" : " WRONG")
            << "; partidas off: " << wrongPartidas << "\n";
        out.flush();
    }

    const double floorSeconds = Floor(db, rows, month);
    const double rate = o.posted / loopSeconds, floorRate = rows.size() / floorSeconds;
    out << "real close: " << QString::number(allSeconds, 'f', 1) << " s in all, posting loop "
        << QString::number(loopSeconds, 'f', 1) << " s, " << QString::number(rate, 'f', 0)
        << " documents/s\n";
    out << "floor: " << QString::number(floorSeconds, 'f', 1) << " s, " << QString::number(floorRate, 'f', 0)
        << " documents/s\n";
    out << "ratio " << QString::number(rate / floorRate, 'f', 2) << " (target >= 0.50)\n";
    db.close();
    return 0;
}
