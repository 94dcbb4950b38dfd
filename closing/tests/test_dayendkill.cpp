// The day end's interest work killed midway and run again, and two desks at the day end, on a
// server of the tests' own.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include "closing/dayend.h"
#include "closing/tests/dayenddata.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "ledger/tests/ledgercheck.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "tests/support/killdesk.h"

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

using testsupport::ScalarOf;
using testsupport::WaitForOtherAttachmentsToEnd;

std::unique_ptr<QProcess> StartDesk(const QString& folder, const QString& connection, const QString& mode) {
    return testsupport::StartKillableDesk(QStringLiteral(ZV_DAYENDDESK), {folder, connection, mode});
}

// Waits for a line of the desk's output; false when it ended first or the time ran out.
bool WaitForLine(QProcess& p, const QString& line, int timeoutMs = 120000) {
    QElapsedTimer t;
    t.start();
    QByteArray seen;
    while (t.elapsed() < timeoutMs) {
        if (p.waitForReadyRead(200))
            seen += p.readAllStandardOutput();
        if (QString::fromUtf8(seen).contains(line))
            return true;
        if (p.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

class DayEndKillTest : public testsupport::KillDeskTest {
  protected:
    void SetUp() override {
        KillDeskTest::SetUp();
        if (IsSkipped())
            return;
        openFresh(u("dayend"), u("dayenddesk"));
        dayenddata::WriteSetup(db);
    }
};

// A booking killed midway and run again books each contract exactly once: every accrued
// interest at 0, one document per contract, each with its line, and the books add up.
TEST_F(DayEndKillTest, ABookingKilledMidwayAndRunAgainBooksEachContractOnce) {
    const int contracts = 2000;
    dayenddata::WriteContracts(db, 1, contracts, QDate(2026, 12, 10), 12.34);
    ledgertest::Opening opening;
    {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        opening = ledgertest::CaptureOpening(tr);
        guard.commit();
    }
    const QString docs = u("select count(*) from Norders where TYPE_O = 7");
    auto first = StartDesk(folder, connection, u("book"));
    ASSERT_TRUE(first->waitForStarted());
    QElapsedTimer t;
    t.start();
    while (ScalarOf(db, docs).toInt() < contracts / 3 && first->state() != QProcess::NotRunning &&
           t.elapsed() < 120000)
        QThread::msleep(20);
    ASSERT_NE(first->state(), QProcess::NotRunning) << "the run ended before it was killed";
    testsupport::KillDesk(*first);
    WaitForOtherAttachmentsToEnd(db);
    const int atKill = ScalarOf(db, docs).toInt();
    ASSERT_GT(atKill, 0);
    ASSERT_LT(atKill, contracts);
    EXPECT_EQ(ScalarOf(db, u("select count(*) from LDOGRENT where LIXVA = 0")).toInt(), atKill);

    auto second = StartDesk(folder, connection, u("book"));
    ASSERT_TRUE(second->waitForFinished(300000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(second->readAllStandardOutput()).trimmed(),
              u("booked %1 passed 0").arg(contracts - atKill));
    EXPECT_EQ(ScalarOf(db, docs).toInt(), contracts);
    EXPECT_EQ(ScalarOf(db, u("select count(distinct REGID) from Norders where TYPE_O = 7")).toInt(),
              contracts);
    EXPECT_EQ(ScalarOf(db, u("select count(*) from LDOGRENT where LIXVA <> 0")).toInt(), 0);
    EXPECT_EQ(ScalarOf(db, u("select count(*) from Norders n where not exists (select 1 from Oper o where "
                             "o.ORDER_ID = n.ORDER_ID)"))
                  .toInt(),
              0);
    EXPECT_NEAR(ScalarOf(db, u("select sum(NDEBIT) from PARTY where PART_ID > 200000 and PART_ID < 300000"))
                    .toDouble(),
                contracts * 12.34, 0.005);
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    ledgertest::LedgerCheck check;
    check.operMDocuments = u("1 = 0");
    check.opening = opening;
    EXPECT_EQ(ledgertest::LedgerFaults(tr, check), QStringList());
    guard.commit();
}

// An accrual killed while it saves leaves all or nothing, and its rerun adds no day twice.
TEST_F(DayEndKillTest, AnAccrualKilledWhileSavingLeavesAllOrNothing) {
    const int contracts = 4000;
    dayenddata::WriteContracts(db, 1, contracts, QDate(2026, 12, 9));
    double oneDay = 0;
    for (int id = 1; id <= contracts; ++id) oneDay += Round2(dayenddata::Owed(id) * 0.001);
    auto first = StartDesk(folder, connection, u("accrue"));
    ASSERT_TRUE(first->waitForStarted());
    ASSERT_TRUE(WaitForLine(*first, u("saving")));
    // Killed once its save has written rows, before it can commit them all.
    QElapsedTimer t;
    t.start();
    while (
        ScalarOf(db, u("select coalesce(sum(r.MON$RECORD_UPDATES), 0) from MON$TRANSACTIONS tx join "
                       "MON$RECORD_STATS r on r.MON$STAT_ID = tx.MON$STAT_ID where tx.MON$ATTACHMENT_ID <> "
                       "CURRENT_CONNECTION"))
                .toInt() < 100 &&
        first->state() != QProcess::NotRunning && t.elapsed() < 60000)
        QThread::msleep(5);
    testsupport::KillDesk(*first);
    WaitForOtherAttachmentsToEnd(db);
    const int moved = ScalarOf(db, u("select count(*) from LDOGRENT where LASTOLIX = '2026-12-10'")).toInt();
    EXPECT_TRUE(moved == 0 || moved == contracts) << moved;
    const double atKill = ScalarOf(db, u("select sum(LIXVA) from LDOGRENT")).toDouble();
    EXPECT_TRUE(atKill == 0 || std::abs(atKill - oneDay) < 0.005) << atKill;

    auto second = StartDesk(folder, connection, u("accrue"));
    ASSERT_TRUE(second->waitForFinished(300000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_NEAR(ScalarOf(db, u("select sum(LIXVA) from LDOGRENT")).toDouble(), oneDay, 0.005);
    EXPECT_EQ(ScalarOf(db, u("select count(*) from LDOGRENT where LASTOLIX = '2026-12-10'")).toInt(),
              contracts);
}

// While one desk runs the day end another is told so; a killed run lets go of it.
TEST_F(DayEndKillTest, TheSecondDeskIsRefusedWhileTheFirstRuns) {
    auto first = StartDesk(folder, connection, u("hold"));
    ASSERT_TRUE(first->waitForStarted());
    ASSERT_TRUE(WaitForLine(*first, u("held")));
    dayend::TDayEndLock lock(db);
    try {
        lock.take();
        ADD_FAILURE() << "taken while the other desk runs";
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), dayend::kBusyText);
    }
    testsupport::KillDesk(*first);
    WaitForOtherAttachmentsToEnd(db);
    lock.take();
    EXPECT_TRUE(lock.held());
}

}  // namespace
