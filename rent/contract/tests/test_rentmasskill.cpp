// The mass rent change killed midway by the loss of its desk: the killed run leaves every
// rent and plan as it was and no history row; the run made again changes each contract once.
// The desk works on a server of the test's own: a desk killed inside the embedded engine could
// leave its lock table held against the test's next attachment.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <cmath>
#include <map>

#include "foundation/base/toolbox.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "rent/contract/mass/rentmass.h"
#include "tests/support/deskfixture.h"
#include "tests/support/killdesk.h"
#include "tests/support/testsupport.h"

namespace {

// Enough contracts that the run is still writing when it is killed.
constexpr int kContracts = 2000;

struct Stored {
    double rent = 0;
    int level = 0;
    QDate dateDo;
    std::array<double, 12> months{};
    double yDuty = 0;
    int planLevel = 0;
    bool operator==(const Stored& o) const {
        const auto same = [](double a, double b) { return std::abs(a - b) < 0.001; };
        for (int m = 0; m < 12; ++m)
            if (!same(months[m], o.months[m]))
                return false;
        return same(rent, o.rent) && level == o.level && dateDo == o.dateDo && same(yDuty, o.yDuty) &&
               planLevel == o.planLevel;
    }
};

std::map<int, Stored> readAll(const QString& dbPath) {
    fb::Database db;
    db.open(testsupport::connectParams(dbPath));
    fb::Transaction tr(db);
    tr.start();
    fb::Query q(tr,
                QStringLiteral("select r.ID, r.RENT, r.MODIFYLEVEL, r.DATE_DO, d.M01, d.M02, d.M03, d.M04, "
                               "d.M05, d.M06, d.M07, d.M08, d.M09, d.M10, d.M11, d.M12, d.Y_DUTY, "
                               "d.MODIFYLEVEL from DogRent r join Dept d on d.DOGRENT_ID = r.ID"));
    q.exec();
    std::map<int, Stored> all;
    while (q.next()) {
        Stored s;
        s.rent = q.value(1).toDouble();
        s.level = q.value(2).toInt();
        s.dateDo = q.value(3).toDate();
        for (int m = 0; m < 12; ++m) s.months[m] = q.value(4 + m).toDouble();
        s.yDuty = q.value(16).toDouble();
        s.planLevel = q.value(17).toInt();
        all[q.value(0).toInt()] = s;
    }
    tr.commit();
    return all;
}

// Contracts 1..n of kind 5 from the 1st of January of 2026, of many rents, a fifth of them
// ending within the year, half of them blocked when the states vary; each with a plan of its
// rent in every month.
void addContracts(fb::Database& db, int n, bool variedStates) {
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
            .bind(QStringLiteral("BLOCKED"), variedStates ? i % 2 : 0)
            .bind(QStringLiteral("LEVEL"), variedStates ? i % 3 : 1)
            .exec();
        plan.bind(QStringLiteral("ID"), i)
            .bind(QStringLiteral("R"), rent)
            .bind(QStringLiteral("Y"), rent * 12)
            .exec();
    }
    tr.commit();
}

// Runs the desk; `killAtStart` kills it once it says it has started writing.
void runDesk(const testsupport::DeskFixture& desk, bool killAtStart) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(ZV_MASSDESK),
            {desk.folder, killAtStart ? QStringLiteral("slow") : QStringLiteral("run")});
    ASSERT_TRUE(p.waitForStarted(10000));
    QByteArray out;
    QElapsedTimer t;
    t.start();
    if (killAtStart) {
        while (!out.contains("started") && t.elapsed() < 60000) {
            p.waitForReadyRead(200);
            out += p.readAllStandardOutput();
            ASSERT_NE(p.state(), QProcess::NotRunning) << out.toStdString();
        }
        ASSERT_TRUE(out.contains("started")) << out.toStdString();
        testsupport::KillDesk(p);
        {
            // A commit the killed desk had already sent is still carried out by the server.
            fb::Database db;
            db.open(testsupport::connectParams(desk.dbPath));
            testsupport::WaitForOtherAttachmentsToEnd(db);
        }
        out += p.readAllStandardOutput();
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        EXPECT_FALSE(out.contains("done")) << "the run ended before it was killed";
        return;
    }
    ASSERT_TRUE(p.waitForFinished(120000));
    out += p.readAllStandardOutput();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(out.contains(QByteArray("done ") + QByteArray::number(kContracts))) << out.toStdString();
}

TEST(RentMassKill, AKilledRunLeavesNothingAndTheRunAgainChangesEachContractOnce) {
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    testsupport::DeskFixture::Options o;
    o.connect = false;
    o.database = server.connectionString(server.freshDatabase(QStringLiteral("masskill")));
    testsupport::DeskFixture desk(o);
    desk.exec(QStringLiteral(
        "insert into Empl (ID, NAME, SHORTUNAME, CANMODIFY) values (5, 'Мария Иванова', 'МИ', 1)"));
    desk.exec(
        QStringLiteral("insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, ADDR) values (3, 0, "
                       "'8001010008', 'ИВАН ПЕТРОВ', 'ул. Главна 5')"));
    desk.exec(QStringLiteral("insert into VIDNA (CODE, NAME) values (5, 'Наем')"));
    // Rents of many amounts, some contracts ending within the year, each with its plan.
    {
        fb::Database db;
        db.open(testsupport::connectParams(desk.dbPath));
        addContracts(db, kContracts, true);
    }
    const std::map<int, Stored> before = readAll(desk.dbPath);
    ASSERT_EQ(before.size(), size_t(kContracts));
    const auto history = [&desk](const char* sql) { return desk.scalar(QString::fromLatin1(sql)).toInt(); };

    runDesk(desk, true);
    EXPECT_EQ(history("select count(*) from DogRentCh"), 0);
    EXPECT_TRUE(readAll(desk.dbPath) == before) << "a rent or plan of the killed run stayed";

    runDesk(desk, false);
    EXPECT_EQ(history("select count(*) from DogRentCh"), kContracts);
    EXPECT_EQ(history("select count(distinct DOGRENT_ID) from DogRentCh"), kContracts);
    const std::map<int, Stored> after = readAll(desk.dbPath);
    const QDate change(2026, 4, 15);
    int wrong = 0;
    for (const auto& [id, was] : before) {
        const Stored& now = after.at(id);
        Stored expected = was;
        expected.rent = MassNewRent(was.rent, 10, true);
        expected.level = was.level + 1;
        const MassPlan plan =
            RentChangePlan(was.months, was.rent, expected.rent, true, was.dateDo, change, 2026);
        expected.months = plan.months;
        expected.yDuty = plan.yDuty;
        expected.planLevel = was.planLevel + plan.changedMonths;
        if (!(now == expected) && ++wrong <= 5)
            ADD_FAILURE() << "contract " << id << ": rent " << now.rent << " for " << expected.rent
                          << ", December " << now.months[11] << " for " << expected.months[11] << ", levels "
                          << now.level << "/" << now.planLevel;
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
