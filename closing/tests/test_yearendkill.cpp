// The month end, the year end and the plan update killed midway by the loss of their desk: the
// killed run leaves nothing of itself, and the run made again does the work once. The desk works
// on a server of the test's own, so that the test keeps its attachment while the desk is killed.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include "foundation/base/toolbox.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "tests/support/deskfixture.h"
#include "tests/support/killdesk.h"
#include "tests/support/testsupport.h"

namespace {

// Enough rows that the run is still writing when it is killed.
constexpr int kRows = 2000;

enum class Kill { AtStart, OnceWaiting, Never };

// Runs the desk; returns its output. A killed desk's attachment is let go by the server before
// it returns.
QByteArray runDesk(const testsupport::DeskFixture& desk, fb::Database& db, const QStringList& work,
                   Kill kill) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(ZV_YEARENDDESK),
            QStringList{desk.folder} + work +
                QStringList{kill == Kill::Never ? QStringLiteral("run") : QStringLiteral("slow")});
    EXPECT_TRUE(p.waitForStarted(10000));
    QByteArray out;
    QElapsedTimer t;
    t.start();
    if (kill != Kill::Never) {
        while (!out.contains("started") && t.elapsed() < 60000 && p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(200);
            out += p.readAllStandardOutput();
        }
        EXPECT_TRUE(out.contains("started")) << out.toStdString();
        // A desk that waits for a row the test holds is killed while it waits.
        if (kill == Kill::OnceWaiting) {
            EXPECT_TRUE(testsupport::waitForRunningStatement(testsupport::connectParams(desk.dbPath)));
        }
        testsupport::KillDesk(p);
        testsupport::WaitForOtherAttachmentsToEnd(db);
        out += p.readAllStandardOutput();
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        EXPECT_FALSE(out.contains("done")) << "the run ended before it was killed";
        return out;
    }
    EXPECT_TRUE(p.waitForFinished(120000));
    out += p.readAllStandardOutput();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    return out;
}

class YearEndKillTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QString why;
        if (!server.start(&why))
            GTEST_SKIP() << why.toStdString();
        testsupport::DeskFixture::Options o;
        o.connect = false;
        o.database = server.connectionString(server.freshDatabase(QStringLiteral("yearend")));
        desk = std::make_unique<testsupport::DeskFixture>(o);
        desk->exec(QStringLiteral(
            "insert into Empl (ID, NAME, SHORTUNAME, CANMODIFY) values (5, 'Мария', 'МИ', 1)"));
        db.open(testsupport::connectParams(desk->dbPath));
    }
    int count(const QString& sql) { return desk->scalar(sql).toInt(); }
    // Accounts 1..n with turnovers of the year.
    void addAccounts(int n) {
        fb::Transaction tr(db);
        tr.start();
        fb::Query q(
            tr, QStringLiteral("insert into Ans (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, NDEBIT, NKREDIT, "
                               "NSALDO) values (:C, '00', :S, :SUB, :A, 'Сметка', 2, :D, :K, :K - :D)"));
        for (int i = 1; i <= n; ++i) {
            const QString sins = QString::number(100 + i % 900);
            const QString sub = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
            q.bind(QStringLiteral("C"), i)
                .bind(QStringLiteral("S"), sins)
                .bind(QStringLiteral("SUB"), sub)
                .bind(QStringLiteral("A"), sins + sub)
                .bind(QStringLiteral("D"), i * 1.25)
                .bind(QStringLiteral("K"), i * 0.5)
                .exec();
        }
        tr.commit();
    }
    QByteArray work(const QStringList& args, Kill kill) { return runDesk(*desk, db, args, kill); }
    testsupport::FirebirdServer server;
    std::unique_ptr<testsupport::DeskFixture> desk;
    fb::Database db;
};

// Killed, the month end leaves the month open and no history; run again, it closes the month
// once with the history of every account; a third run is refused.
TEST_F(YearEndKillTest, AKilledMonthEndLeavesTheMonthOpenAndTheRerunClosesItOnce) {
    addAccounts(kRows);
    work({QStringLiteral("month"), QStringLiteral("2")}, Kill::AtStart);
    EXPECT_EQ(count(QStringLiteral("select coalesce(M2, 0) from Mend where NY = 2026")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from AnsHist")), 0);

    const QByteArray out = work({QStringLiteral("month"), QStringLiteral("2")}, Kill::Never);
    EXPECT_TRUE(out.contains(QByteArray("done ") + QByteArray::number(kRows))) << out.toStdString();
    EXPECT_EQ(count(QStringLiteral("select M2 from Mend where NY = 2026")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from AnsHist where NY = 2026")), kRows);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from AnsHist h join Ans a on a.CODE = h.CODE where "
                             "abs(h.D2 - round(a.NDEBIT, 2)) > 0.001 or abs(h.K2 - round(a.NKREDIT, 2)) > "
                             "0.001 or h.D1 <> 0 or h.D3 <> 0")),
        0);
    EXPECT_TRUE(work({QStringLiteral("month"), QStringLiteral("2")}, Kill::Never).contains("refused"));
}

// Killed while it waits inside its transaction (the procedures done, the marks of the kinds of
// rent relation held by the test), the year end leaves the old year whole; run again, it opens
// the new year once, and a third run is refused.
TEST_F(YearEndKillTest, AKilledYearEndLeavesTheOldYearAndTheRerunOpensTheNewOnce) {
    addAccounts(50);
    desk->exec(QStringLiteral("insert into VIDNA (CODE, NAME, M1) values (5, 'Наем', '31.01.2026')"));
    {
        fb::Transaction holder(db, fb::Isolation::ReadCommitted);
        holder.setLockTimeout(10);
        holder.start();
        fb::Query(holder, QStringLiteral("update VIDNA set NAME = NAME where CODE = 5")).exec();
        work({QStringLiteral("yearend"), QStringLiteral("2027")}, Kill::OnceWaiting);
        // The killed desk's locks went with its attachment: the rollback does not wait for them.
        QElapsedTimer rollback;
        rollback.start();
        holder.rollback();
        EXPECT_LT(rollback.elapsed(), 8000) << "the killed desk's locks were kept too long";
    }
    EXPECT_EQ(count(QStringLiteral("select NYEAR from Cfg")), 2026);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Mend where NY = 2027")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from AnsHist")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Ans where DTS <> 0 or KTS <> 0")), 0);

    const QByteArray out = work({QStringLiteral("yearend"), QStringLiteral("2027")}, Kill::Never);
    EXPECT_TRUE(out.contains("done 1")) << out.toStdString();
    EXPECT_EQ(count(QStringLiteral("select NYEAR from Cfg")), 2027);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Mend where NY = 2027")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from AnsHist where NY = 2027")), 50);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Ans where abs(NDEBIT - DTS) > 0.001 or abs(KTS - "
                                   "NKREDIT) > 0.001 or abs(NSALDO - (KTS - DTS)) > 0.001")),
              0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from VIDNA where M1 is not null")), 0);
    EXPECT_TRUE(work({QStringLiteral("yearend"), QStringLiteral("2027")}, Kill::Never).contains("refused"));
    EXPECT_EQ(count(QStringLiteral("select NYEAR from Cfg")), 2027);
}

// Killed, the plan update leaves every plan and no copy; run again, each old plan is copied
// once and every plan is of the new year; a third run copies nothing more.
TEST_F(YearEndKillTest, AKilledPlanUpdateCopiesNothingAndTheRerunCopiesEachPlanOnce) {
    desk->exec(QStringLiteral("insert into Customers (CUST_ID, NAME) values (3, 'ИВАН')"));
    desk->exec(QStringLiteral("insert into VIDNA (CODE, NAME) values (5, 'Наем')"));
    {
        fb::Transaction tr(db);
        tr.start();
        fb::Query contract(tr,
                           QStringLiteral("insert into DogRent (ID, N_DOG, DATE_OK, DATE_DO, RENT, MONTHPAY, "
                                          "CUST_ID, CODENAEM, ISVALID, ISEND) values (:ID, :N, '2025-03-01', "
                                          "'2029-01-01', :R, 1, 3, 5, 1, 0)"));
        fb::Query plan(
            tr, QStringLiteral("insert into Dept (DOGRENT_ID, NY, M01, Y_DUTY, ONR) values (:ID, 2026, "
                               ":R, :R, '00')"));
        for (int i = 1; i <= kRows; ++i) {
            const double rent = Round2(100 + (i % 97) * 1.37);
            contract.bind(QStringLiteral("ID"), i)
                .bind(QStringLiteral("N"), QStringLiteral("%1/2025").arg(i))
                .bind(QStringLiteral("R"), rent)
                .exec();
            plan.bind(QStringLiteral("ID"), i).bind(QStringLiteral("R"), rent).exec();
        }
        tr.commit();
    }
    work({QStringLiteral("plans"), QStringLiteral("2027")}, Kill::AtStart);
    EXPECT_EQ(count(QStringLiteral("select count(*) from DeptHist")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Dept where NY <> 2026 or M02 <> 0")), 0);

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const QByteArray out = work({QStringLiteral("plans"), QStringLiteral("2027")}, Kill::Never);
        EXPECT_TRUE(out.contains(QByteArray("done ") + QByteArray::number(kRows))) << out.toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from DeptHist where NY = 2026")), kRows);
        EXPECT_EQ(count(QStringLiteral("select count(distinct DOGRENT_ID) from DeptHist")), kRows);
        EXPECT_EQ(
            count(QStringLiteral("select count(*) from DeptHist h join Dept d on d.DOGRENT_ID = h.DOGRENT_ID "
                                 "where h.M02 <> 0 or abs(d.M12 - h.M01) > 0.001 or abs(h.Y_DUTY - h.M01) > "
                                 "0.001")),
            0);
        EXPECT_EQ(
            count(QStringLiteral("select count(*) from Dept where NY <> 2027 or abs(Y_DUTY - 12 * M01) > "
                                 "0.02")),
            0);
    }
}

}  // namespace
