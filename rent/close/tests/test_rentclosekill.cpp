#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "platform/fb/database.h"
#include "rent/close/closelock.h"
#include "rent/close/tests/closekill.h"
#include "rent/close/tests/realclosedata.h"
#include "tests/support/deskfixture.h"
#include "tests/support/killdesk.h"
#include "tests/support/testsupport.h"

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

using RealCloseKill = closekill::CloseKillTest;

// A real close over a few thousand contracts is killed midway, the lock it left is removed as
// the administration program does, and the close is run again: every due contract then has
// exactly one document for the month, the books add up and the kind is marked.
TEST_F(RealCloseKill, RerunAfterAKilledRunPostsExactlyWhatIsMissing) {
    open({u("realclose"), u("realclosedesk"), {}, 7, u("LockRent"), u("n.TYPE_O <> 7")});
    realclosedata::WriteSetup(db);
    const std::map<int, double> dues = realclosedata::WriteContracts(db, 2000);
    const int due = static_cast<int>(dues.size());

    int atKill = 0;
    ASSERT_NO_FATAL_FAILURE(killMidway(due, atKill));
    EXPECT_EQ(scalar(u("select count(*) from MCLOSEDONE")).toInt(), atKill);
    EXPECT_TRUE(scalar(u("select M4 from VidNa where CODE = 5")).isNull());
    removeLeftLock();

    ASSERT_NO_FATAL_FAILURE(rerun(due, atKill));
    double total = 0;
    for (const auto& d : dues) total += d.second;
    expectCompleteClose(due, total);
    EXPECT_EQ(scalar(u("select count(distinct REGID) from Norders where TYPE_O = 7")).toInt(), due);
    EXPECT_EQ(scalar(u("select count(*) from MCLOSEDONE where NY = 2026 and NM = 4")).toInt(), due);
    EXPECT_EQ(scalar(u("select M4 from VidNa where CODE = 5")).toString().trimmed(), u("30.04.2026"));
}

// On one computer without a server (the programs' own engine, shared by the desks' processes), a
// desk killed in the middle of its close leaves its lock held by a process that is gone: the next
// desk tells it as left behind. The test lets go of the database before the kill, so that the
// killed desk is alone in the engine's lock table, as when every program of the computer ends at
// once: a process that kept the database would wait for ever on a lock table the killed desk may
// have left locked.
TEST(RealCloseKillLocal, ALockLeftByADeskKilledOnThisComputerIsToldAsLeftBehind) {
    testsupport::DeskFixture desk;
    {
        fb::Database db;
        db.open(testsupport::connectParams(desk.dbPath));
        realclosedata::WriteSetup(db);
        realclosedata::WriteContracts(db, 50);
    }
    EXPECT_EQ(TCloseLock(desk.datam().db, TCloseLock::Table::Rent, 5).state(), TCloseLock::State::Free);
    auto close =
        testsupport::StartKillableDesk(QStringLiteral(ZV_REALCLOSEDESK),
                                       {desk.folder + QStringLiteral("/close"), desk.dbPath, u("pauseat=3")});
    ASSERT_TRUE(close->waitForStarted());
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (!out.contains("paused") && close->state() != QProcess::NotRunning && t.elapsed() < 120000) {
        close->waitForReadyRead(200);
        out += close->readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("paused")) << out.toStdString();
    EXPECT_EQ(TCloseLock(desk.datam().db, TCloseLock::Table::Rent, 5).state(), TCloseLock::State::Running);
    desk.disconnect();
    testsupport::KillDesk(*close);
    desk.connect();
    ASSERT_TRUE(desk.datam().db.isConnected());
    EXPECT_EQ(TCloseLock(desk.datam().db, TCloseLock::Table::Rent, 5).state(), TCloseLock::State::Left);
    try {
        TCloseLock(desk.datam().db, TCloseLock::Table::Rent, 5).take();
        ADD_FAILURE() << "taken over a lock left behind";
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), TCloseLock::leftText(TCloseLock::Table::Rent));
    }
}

}  // namespace
