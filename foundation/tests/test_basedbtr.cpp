/*
 * Checks the record-count worker against the shared desk database. It counts on a connection of
 * its own and sees only committed rows. Its signals reach the window's thread in order, and after
 * a failed statement it still serves the next one. The caller's events go on while it waits. The
 * resume notice is optional, the base worker emits nothing, and a missing database makes the
 * constructor throw.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "foundation/data/basedbtr.h"
#include "foundation/tests/desktest.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

using desktest::waitUntil;

namespace {

// What reached the window, in order, as the window's thread saw it.
struct Received {
    QStringList events;
    // Holds the thread of the last handler that ran, so the test can check where delivery
    // happened.
    Qt::HANDLE thread = nullptr;
    // Giving the window as each connection's context makes the lambdas run on the window's thread,
    // even when the worker emits from its own.
    void attach(TBaseDb_Thread& w, QObject* window) {
        QObject::connect(&w, &TBaseDb_Thread::RecCountStatus, window, [this](const QString& s) {
            events << QStringLiteral("status:") + s;
            thread = QThread::currentThreadId();
        });
        QObject::connect(&w, &TBaseDb_Thread::RecCountResult, window, [this](qint64 n) {
            events << QStringLiteral("result:%1").arg(n);
            thread = QThread::currentThreadId();
        });
        QObject::connect(&w, &TBaseDb_Thread::RecCountError, window, [this](const QString& s) {
            events << QStringLiteral("error:") + s;
            thread = QThread::currentThreadId();
        });
    }
};

class RecordCountTest : public desktest::DeskTest {
  protected:
    // Region codes are 100 plus the index, so from 0 with count 3 inserts 100, 101 and 102. With a
    // transaction, the rows stay uncommitted until it commits.
    void addRegions(int from, int count, fb::Transaction* tr = nullptr) {
        for (int i = from; i < from + count; ++i) {
            const QString sql = QStringLiteral("insert into EK_OBL (OLDREGIONCODE, NAME) values (:c, :n)");
            const QString code = QString::number(100 + i);
            if (tr) {
                fb::Query q(*tr, sql);
                q.bind(QStringLiteral("c"), code).bind(QStringLiteral("n"), QStringLiteral("Област"));
                q.exec();
            } else {
                exec(sql, {{QStringLiteral("c"), code}, {QStringLiteral("n"), QStringLiteral("Област")}});
            }
        }
    }
    const QString countSql = QStringLiteral("select count(*) from EK_OBL");
};

TEST_F(RecordCountTest, CountsOnItsOwnConnection) {
    addRegions(0, 3);
    QObject window;
    TGetRecordCount_Thread worker(fb::Isolation::ReadCommitted, MainDatabaseParams(), &window);
    Received got;
    got.attach(worker, &window);
    EXPECT_EQ(worker.database().params().database, dbPath);
    // Different handles show that the worker counts on its own connection, not on the data
    // module's.
    EXPECT_NE(*worker.database().handlePtr(), *datam->db.handlePtr());

    EXPECT_EQ(WaitForRecordCount(worker, countSql), 3);
    // A row the data module has not committed is not seen by the worker's own transaction.
    fb::Transaction& tr = datam->trWrite;
    tr.ensureStarted();
    addRegions(3, 1, &tr);
    // The worker's read-committed transaction still counts 3 while the fourth row is uncommitted.
    EXPECT_EQ(WaitForRecordCount(worker, countSql), 3);
    tr.commit();
    EXPECT_EQ(WaitForRecordCount(worker, countSql), 4);

    // Each count yields a result and then "status:suspend", so three counts give six events.
    ASSERT_TRUE(waitUntil([&] { return got.events.size() >= 6; }));
    EXPECT_EQ(got.events, (QStringList{QStringLiteral("result:3"), QStringLiteral("status:suspend"),
                                       QStringLiteral("result:3"), QStringLiteral("status:suspend"),
                                       QStringLiteral("result:4"), QStringLiteral("status:suspend")}));
    // The window was created on the test's thread, so delivery has to land there.
    EXPECT_EQ(got.thread, QThread::currentThreadId());
}

TEST_F(RecordCountTest, BadStatementReportsAnErrorAndTheWorkerServesTheNext) {
    addRegions(0, 2);
    QObject window;
    TGetRecordCount_Thread worker(fb::Isolation::ReadCommitted, MainDatabaseParams());
    Received got;
    got.attach(worker, &window);
    // A failed count gives no value.
    EXPECT_EQ(WaitForRecordCount(worker, QStringLiteral("select count(*) from NO_SUCH_TABLE")), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return got.events.size() >= 2; }));
    // The error text is fixed and does not carry the engine's message.
    EXPECT_EQ(got.events, (QStringList{QStringLiteral("error:Error in Thread Execution"),
                                       QStringLiteral("status:suspend")}));
    // Cleared so that only the second request's events are compared.
    got.events.clear();
    EXPECT_EQ(WaitForRecordCount(worker, countSql), 2);
    ASSERT_TRUE(waitUntil([&] { return got.events.size() >= 2; }));
    EXPECT_EQ(got.events, (QStringList{QStringLiteral("result:2"), QStringLiteral("status:suspend")}));
}

TEST_F(RecordCountTest, WindowKeepsProcessingEventsWhileTheServerCounts) {
    TGetRecordCount_Thread worker(fb::Isolation::ReadCommitted, MainDatabaseParams());
    // The cross join of rdb$fields with itself gives fields squared rows. With 200 fields, that is
    // 40000.
    const qint64 fields = scalar(QStringLiteral("select count(*) from rdb$fields")).toInt64();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A 1 ms timer only ticks if events are processed while WaitForRecordCount waits.
    timer.start(1);
    const auto count =
        WaitForRecordCount(worker, QStringLiteral("select count(*) from rdb$fields a, rdb$fields b"));
    timer.stop();
    EXPECT_EQ(count, fields * fields);
    EXPECT_GT(ticks, 0);
}

TEST_F(RecordCountTest, ReportProgramWorkerAnnouncesResumeAndBaseWorkerOnlySleeps) {
    QObject window;
    TGetRecordCount_Thread worker(fb::Isolation::ReadCommitted, MainDatabaseParams());
    // With the notice on, "status:Resume" comes before the result.
    worker.setAnnounceResume(true);
    Received got;
    got.attach(worker, &window);
    // No regions were added in this test, so the count is 0.
    EXPECT_EQ(WaitForRecordCount(worker, countSql), 0);
    ASSERT_TRUE(waitUntil([&] { return got.events.size() >= 3; }));
    EXPECT_EQ(got.events, (QStringList{QStringLiteral("status:Resume"), QStringLiteral("result:0"),
                                       QStringLiteral("status:suspend")}));

    auto base = std::make_unique<TBaseDb_Thread>(fb::Isolation::Snapshot, MainDatabaseParams());
    Received none;
    none.attach(*base, &window);
    base->Request(countSql);
    // Waits a little, then delivers anything queued, to show that the base worker emits nothing
    // for a request.
    QThread::msleep(50);
    QCoreApplication::processEvents();
    EXPECT_TRUE(none.events.isEmpty());
    base.reset();  // ends promptly
}

TEST_F(RecordCountTest, WorkerWithoutItsDatabaseFailsInItsConstructor) {
    fb::ConnectParams p = MainDatabaseParams();
    p.database = folder + QStringLiteral("/nosuch.fdb");
    // Attaching happens in the constructor, so a missing database file throws fb::Error before any
    // request is made.
    EXPECT_THROW(TGetRecordCount_Thread(fb::Isolation::ReadCommitted, p), fb::Error);
}

}  // namespace
