// The creation of the monthly invoices killed midway by the loss of its desk, and run again:
// every debtor contract then has exactly one valid invoice, with its VAT document when it bills
// VAT, the invoice numbers are unique and without a gap, the kinds are marked and the books
// add up. The desk works on a server of the test's own, so that a desk killed inside the engine
// never holds up the test's reads.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include "foundation/base/toolbox.h"
#include "foundation/data/monthcolumn.h"
#include "ledger/posting.h"
#include "ledger/tests/ledgercheck.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "tests/support/deskfixture.h"
#include "tests/support/killdesk.h"
#include "tests/support/testsupport.h"

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Enough contracts that the desk is still billing when it is killed.
constexpr int kContracts = 600;

bool HasVat(int contract) {
    return contract % 5 != 0;
}
double Accrual(int contract) {
    return 40 + (contract * 37) % 460 + (contract % 4) * 0.25;
}

void exec(fb::Transaction& tr, const char* sql) {
    fb::Query(tr, u(sql)).exec();
}

// The chart, kinds 5 and 7, the tenant, and contracts 1..n alternating between the kinds, each
// with its rent partida and the month's close document posted on it (the debt it bills).
void WriteContracts(const QString& dbPath, int n, QDate day) {
    fb::Database db;
    db.open(testsupport::connectParams(dbPath));
    fb::Transaction tr(db);
    fb::TransactionGuard guard(tr);
    exec(tr,
         "insert into Empl (ID, NAME, SHORTUNAME, CANMODIFY, CANDELETE) values (5, 'Мария Иванова', 'МИ', 1, "
         "1)");
    exec(tr, "insert into KINDPART (ID, NUM, NAME) values (11, '11', 'Наематели')");
    exec(tr,
         "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, BIN, BINPAR, PARTID) "
         "values (101, '00', '411', '4111', '01', 'Вземания от наеми', '1000', '01', 11)");
    exec(tr,
         "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME) values (701, '00', '704', '7042', '42', "
         "'Приходи от наеми')");
    exec(tr,
         "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, HAR) "
         "values (419, '00', '411', '4119', '19', 'ДДС по месечни фактури', 1)");
    exec(tr,
         "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, HAR) "
         "values (453, '00', '453', '4532', '2', 'Начислен ДДС за продажбите', 0)");
    exec(tr, "insert into VIDNA (CODE, NAME, AR, PR, HASL, AR7) values (5, 'Наем', 101, 11, 0, 701)");
    exec(tr, "insert into VIDNA (CODE, NAME, AR, PR, HASL, AR7) values (7, 'Без лихви', 101, 11, 0, 701)");
    exec(tr,
         "insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, ADDR) "
         "values (3, 0, '8001010008', 'ИВАН ПЕТРОВ', 'ул. Главна 5')");
    exec(tr, "update CFG set INVFROMNUM = 123, INVTONUM = 999999");

    fb::Query part(tr, u("insert into PART (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, CUST_ID) "
                         "values (:id, 101, '00', '01', 11, :num, 1, '01', 'Наем', 3)"));
    fb::Query party(tr, u("insert into PARTY (PART_ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, "
                          "CUST_ID) values (:id, 101, '00', '01', 11, :num, 1, '01', 'Наем', 3)"));
    fb::Query dog(tr, u("insert into DogRent (ID, N_DOG, DATE_OK, DATE_DO, CODENAEM, CUST_ID, OBJ_ID, RENT, "
                        "CODEANSR, PARTIDR, PARTIDL, ISVALID, ISEND, ISBLOCKED, ISDDS, ONR) values (:id, :n, "
                        "'2026-01-01', '2027-12-31', :kind, 3, 0, :rent, 101, :pr, 0, 1, 0, 0, :dds, '00')"));
    ledger::Poster poster(tr, ledger::PostingContext{u("00"), day.year(), 5, day});
    const QString osn = u("Мес.приключване за месец %1/%2 г. ").arg(day.month()).arg(day.year());
    for (int i = 1; i <= n; ++i) {
        const int partida = 100000 + i;
        const QString num = QString::number(i).rightJustified(6, QLatin1Char('0'));
        part.bind(u("id"), partida).bind(u("num"), num).exec();
        party.bind(u("id"), partida).bind(u("num"), num).exec();
        dog.bind(u("id"), i)
            .bind(u("n"), u("%1/2026").arg(i))
            .bind(u("kind"), i % 2 == 0 ? 5 : 7)
            .bind(u("rent"), Accrual(i))
            .bind(u("pr"), partida)
            .bind(u("dds"), HasVat(i) ? 1 : 0)
            .exec();

        ledger::DocumentHeader h;
        h.dateO = h.dateR = day;
        h.refLetters = u("N");
        h.refSource = ledger::DocumentHeader::RefSource::OrdersNum;
        h.typeO = 7;
        h.osn = osn;
        h.custId = 3;
        h.amountItems = h.amountTotal = Accrual(i);
        h.articleId = 1;
        h.regType = 1;
        h.regId = i;
        h.defKont = 0;
        ledger::Article a;
        a.dt.codeAns = 101;
        a.dt.sins = u("411");
        a.dt.ans = u("4111");
        a.dt.subAns = u("01");
        a.dt.kindPart = 11;
        a.dt.partyId = partida;
        a.kt.codeAns = 701;
        a.kt.sins = u("704");
        a.kt.ans = u("7042");
        a.kt.subAns = u("42");
        a.value = Accrual(i);
        a.osn = osn;
        a.kindOper = 7;
        a.measure = u("Бр.");
        a.amount = 1.0;
        poster.postDocument(h, {a}, day.month(), ledger::PostingProfile::ContractDocument());
    }
    // The close of the month finished for both kinds.
    exec(tr,
         qPrintable(u("update VIDNA set M%1 = '%2'").arg(day.month()).arg(day.toString(u("dd.MM.yyyy")))));
    guard.commit();
}

struct DeskRun {
    QByteArray out;
    bool crashed = false;
};

// Runs the desk; with `kill` it is killed once it says it has started billing.
DeskRun RunDesk(testsupport::DeskFixture& desk, bool kill) {
    DeskRun r;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u("QT_QPA_PLATFORM"), u("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(ZV_INVOICEDESK), {desk.folder, kill ? u("slow") : u("run")});
    EXPECT_TRUE(p.waitForStarted(10000));
    QElapsedTimer t;
    t.start();
    if (kill) {
        while (!r.out.contains("started") && p.state() != QProcess::NotRunning && t.elapsed() < 60000) {
            p.waitForReadyRead(200);
            r.out += p.readAllStandardOutput();
        }
        EXPECT_TRUE(r.out.contains("started")) << r.out.toStdString();
        // Some way into the contracts, still billing: a sixth of them billed.
        while (desk.scalar(u("select count(*) from InvPro")).toInt() < kContracts / 6 &&
               p.state() != QProcess::NotRunning && t.elapsed() < 120000)
            QThread::msleep(20);
        testsupport::KillDesk(p);
        // A commit the killed desk had already sent is still carried out by the server.
        fb::Database db;
        db.open(testsupport::connectParams(desk.dbPath));
        testsupport::WaitForOtherAttachmentsToEnd(db);
    } else {
        EXPECT_TRUE(p.waitForFinished(120000));
    }
    r.out += p.readAllStandardOutput();
    r.crashed = p.exitStatus() == QProcess::CrashExit;
    return r;
}

TEST(InvoiceCreationKill, RerunAfterAKilledRunBillsEachDebtorOnce) {
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    testsupport::DeskFixture::Options o;
    o.connect = false;
    o.database = server.connectionString(server.freshDatabase(u("invoicekill")));
    testsupport::DeskFixture desk(o);
    const QDate day = sys::today();
    WriteContracts(desk.dbPath, kContracts, day);
    int withVat = 0;
    double items = 0;
    for (int i = 1; i <= kContracts; ++i) {
        withVat += HasVat(i) ? 1 : 0;
        items += Accrual(i);
    }
    const auto count = [&desk](const QString& sql) { return desk.scalar(sql).toInt(); };
    const QString vatDocs =
        u("select count(*) from Norders where CUSTNAME starting with 'Начислено ДДС по '");
    const QString marks =
        u("select count(*) from VidNa where CODE in (5, 7) and %1 = :d").arg(MonthColumn("I", day.month()));

    const DeskRun first = RunDesk(desk, true);
    EXPECT_TRUE(first.crashed);
    ASSERT_FALSE(first.out.contains("done")) << "the run ended before it was killed";
    const int atKill = count(u("select count(*) from InvPro"));
    const int vatAtKill = count(vatDocs);
    ASSERT_GT(atKill, 0);
    ASSERT_LT(atKill, kContracts);
    EXPECT_EQ(count(u("select count(*) from InvPro where MASTERDEAL = 1")), vatAtKill);
    EXPECT_EQ(desk.scalar(marks, {{u("d"), day.toString(u("dd.MM.yyyy"))}}).toInt(), 0);

    const DeskRun second = RunDesk(desk, false);
    EXPECT_FALSE(second.crashed);
    const QByteArray done =
        u("done %1 %2 %3").arg(kContracts - atKill).arg(withVat - vatAtKill).arg(atKill).toUtf8();
    EXPECT_TRUE(second.out.contains(done)) << second.out.toStdString();

    EXPECT_EQ(count(u("select count(*) from InvPro where ISVALID = 1 and VIDDOCID = 20")), kContracts);
    EXPECT_EQ(count(u("select count(*) from (select DOGRENT_ID from InvPro group by DOGRENT_ID "
                      "having count(*) <> 1)")),
              0);
    EXPECT_EQ(count(u("select count(distinct DOGRENT_ID) from InvPro")), kContracts);
    // Each invoice bills its own contract's close document, in full.
    EXPECT_EQ(count(u("select count(*) from InvPro i join Norders n on n.ORDER_ID = i.ORDER_ID_M "
                      "where n.REGID = i.DOGRENT_ID and n.AMAUNT_ITEMS = i.AMAUNT_ITEMS")),
              kContracts);
    EXPECT_NEAR(desk.scalar(u("select sum(AMAUNT_ITEMS) from InvPro")).toDouble(), items, 0.005);
    // The VAT document of each invoice with VAT, and none for the others.
    EXPECT_EQ(count(u("select count(*) from InvPro where MASTERDEAL = 1")), withVat);
    EXPECT_EQ(count(vatDocs), withVat);
    EXPECT_EQ(
        count(u("select count(*) from InvPro i where (select count(*) from Norders n where n.CUSTNAME = "
                "'Начислено ДДС по ' || trim(i.INVNUM) and n.AMAUNT_TOTAL = i.AMAUNT_DDS) <> "
                "i.MASTERDEAL")),
        0);
    // Numbers unique and without a gap: a killed contract's number went with its transaction.
    EXPECT_EQ(count(u("select count(distinct INVNUM) from InvPro")), kContracts);
    EXPECT_EQ(count(u("select min(cast(INVNUM as integer)) from InvPro")), 123);
    EXPECT_EQ(count(u("select max(cast(INVNUM as integer)) from InvPro")), 123 + kContracts - 1);
    EXPECT_EQ(desk.scalar(marks, {{u("d"), day.toString(u("dd.MM.yyyy"))}}).toInt(), 2);
    {
        fb::Database db;
        db.open(testsupport::connectParams(desk.dbPath));
        fb::Transaction tr(db, fb::Isolation::ReadCommittedNoWait);
        fb::TransactionGuard guard(tr);
        // None of these documents raises the turnover of an account pair.
        ledgertest::LedgerCheck check;
        check.operMDocuments = u("1 = 0");
        EXPECT_EQ(ledgertest::LedgerFaults(tr, check), QStringList());
        guard.commit();
    }
}

}  // namespace
