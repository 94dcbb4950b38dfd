// Desks posting at once on a server while some of them and the server itself are killed:
// the desks that survive carry on, or end cleanly with the failure message, and never crash
// or hang; afterwards the ledger adds up and every posting a desk saw committed is there.
//   ZV_FAULTS_DESKS (8), ZV_FAULTS_SECONDS (16): how many desks post, and for how long.
//   ZV_FAULTS_EXPECT_NO_ERRORS=0: allow postings that fail while the server is there (by
//   default none may: a conflict between desks is waited out, never shown).
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QThread>
#include <algorithm>
#include <iostream>

#include "ledger/tests/faults/deskrun.h"
#include "ledger/tests/ledgercheck.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "tests/support/fbserver.h"
#include "tests/support/testsupport.h"

namespace {

int envInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

void sleepUntil(qint64 ms) {
    while (QDateTime::currentMSecsSinceEpoch() < ms) QThread::msleep(20);
}

int orderIdCounter(const QString& connection) {
    fb::Database db;
    db.open({connection, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
    fb::Transaction tr(db);
    tr.start();
    const int n =
        fb::Query(tr, QStringLiteral("select coalesce(max(NUM), 0) from COUNTERS where NAME = 'ORDER_ID'"))
            .scalar()
            .toInt();
    tr.commit();
    return n;
}

TEST(FaultSuite, DesksSurviveKilledDesksAndAServerRestartAndTheLedgerAddsUp) {
    const int desks = envInt("ZV_FAULTS_DESKS", 8);
    const int seconds = envInt("ZV_FAULTS_SECONDS", 16);
    const bool expectNoErrors = qEnvironmentVariable("ZV_FAULTS_EXPECT_NO_ERRORS") != QStringLiteral("0");
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    const QString connection = server.connectionString(server.freshDatabase(QStringLiteral("faults")));
    faults::PrepareDatabase(connection);

    const QString dir = testsupport::scratchDir() + QStringLiteral("/faults");
    QDir().mkpath(dir);
    faults::DeskGroup group = faults::StartDesks(dir, connection, desks, seconds, 4000, 20);
    std::vector<std::unique_ptr<QProcess>>& procs = group.procs;
    const std::vector<QString>& logs = group.logs;
    const qint64 start = group.startAtMs;

    // A quarter of the desks are killed at moments spread over the run; the server is
    // killed and started again in between.
    const int killed = std::max(1, desks / 4);
    std::vector<bool> wasKilled(static_cast<size_t>(desks), false);
    struct Event {
        qint64 at;
        int desk;  // -1: the server
    };
    std::vector<Event> events;
    for (int k = 0; k < killed; ++k) {
        const int percent = killed == 1 ? 20 : 15 + 55 * k / (killed - 1);  // from 15% to 70% of the run
        events.push_back({start + seconds * 10LL * percent, (2 * k + 1) % desks});
    }
    events.push_back({start + seconds * 1000LL * 35 / 100, -1});
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
    int afterRestart = 0;
    for (const Event& e : events) {
        sleepUntil(e.at);
        if (e.desk >= 0) {
            procs[static_cast<size_t>(e.desk)]->kill();
            wasKilled[static_cast<size_t>(e.desk)] = true;
            continue;
        }
        server.kill();
        QThread::msleep(500);  // the desks meet a server that is not there
        ASSERT_TRUE(server.restart(&why)) << why.toStdString();
        afterRestart = orderIdCounter(connection);
    }

    // Every desk ends in time: one that hangs fails the suite.
    const qint64 deadline = start + seconds * 1000LL + 60000;
    int posted = 0, conflicts = 0, lost = 0, reconnects = 0, endedLost = 0, wrongOutcomes = 0, foundAgain = 0;
    std::vector<ledgertest::SeenPosting> seen;
    std::vector<std::pair<QString, int>> tokens;
    QStringList errorTexts;
    int shown = 0;
    QStringList rawTexts;
    for (int i = 0; i < desks; ++i) {
        SCOPED_TRACE("desk " + std::to_string(i));
        QProcess& p = *procs[static_cast<size_t>(i)];
        const qint64 left = std::max<qint64>(1000, deadline - QDateTime::currentMSecsSinceEpoch());
        if (!p.waitForFinished(static_cast<int>(left))) {
            ADD_FAILURE() << "the desk hangs";
            p.kill();
            p.waitForFinished(5000);
        }
        const faults::DeskLog log = faults::ReadDeskLog(logs[static_cast<size_t>(i)]);
        seen.insert(seen.end(), log.posted.begin(), log.posted.end());
        posted += static_cast<int>(log.posted.size());
        conflicts += log.conflictErrors;
        lost += log.lostErrors;
        reconnects += log.reconnects;
        wrongOutcomes += log.wrongOutcomes;
        foundAgain += log.foundByToken;
        tokens.insert(tokens.end(), log.tokens.begin(), log.tokens.end());
        for (const QString& t : log.errorTexts)
            if (!errorTexts.contains(t))
                errorTexts << t;
        shown += log.shown;
        rawTexts << log.rawTexts;
        EXPECT_EQ(log.otherConflictTexts, 0) << "a failure other than the posting's message: "
                                             << log.errorTexts.join(QStringLiteral(" / ")).toStdString();
        if (wasKilled[static_cast<size_t>(i)])
            continue;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "the desk crashed";
        EXPECT_TRUE(p.exitCode() == faults::kDeskRanItsTime || p.exitCode() == faults::kDeskLostTheServer)
            << "exit code " << p.exitCode();
        EXPECT_EQ(log.endCode, p.exitCode()) << "the desk did not end cleanly";
        EXPECT_TRUE(log.ready);
        if (p.exitCode() == faults::kDeskLostTheServer) {
            ++endedLost;
            EXPECT_GT(log.lostErrors, 0) << "ended for a lost server it never met";
        }
    }
    std::cout << "[          ] " << desks << " desks, " << seconds << " s: " << posted
              << " postings seen committed, " << conflicts << " failed while the server was there, " << lost
              << " failed with the server gone, " << reconnects << " reconnections, " << endedLost
              << " desks ended without a server\n";
    for (const QString& t : errorTexts) std::cout << "[          ] shown: " << t.toStdString() << "\n";
    std::cout << "[          ] " << shown << " messages shown, " << rawTexts.size()
              << " of them the engine's raw text\n";
    // The user reads the system's words, never the engine's, whatever the server did.
    EXPECT_EQ(rawTexts.size(), 0) << rawTexts.join(QStringLiteral(" / ")).toStdString();

    ASSERT_GT(posted, desks) << "the desks hardly posted; the run proves nothing";
    EXPECT_GT(reconnects, 0) << "no desk carried on after the server came back";
    EXPECT_GT(orderIdCounter(connection), afterRestart) << "nothing was posted after the restart";
    if (expectNoErrors) {
        EXPECT_EQ(conflicts, 0) << "postings failed while the server was there";
    }

    fb::Database db;
    db.open({connection, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
    fb::Transaction tr(db);
    tr.start();
    ledgertest::LedgerCheck check;
    check.series.push_back(ledgertest::CashOrderNumbers());
    check.series.push_back(ledgertest::InvoiceNumbers(1));
    check.seen = seen;
    const QStringList faultsFound = ledgertest::LedgerFaults(tr, check);
    EXPECT_TRUE(faultsFound.isEmpty()) << faultsFound.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(fb::Query(tr, QStringLiteral("select count(*) from NORDERS")).scalar().toInt(), posted);

    // No document is stored twice: every one carries its desk's token, each token one document,
    // and a document a desk saw posted is the one stored under its token.
    const int untokened =
        fb::Query(tr, QStringLiteral("select count(*) from NORDERS n where not exists "
                                     "(select 1 from POSTING_TOKEN t where t.ORDER_ID = n.ORDER_ID)"))
            .scalar()
            .toInt();
    const int twice = fb::Query(tr, QStringLiteral("select count(*) from (select ORDER_ID from POSTING_TOKEN "
                                                   "group by ORDER_ID having count(*) > 1)"))
                          .scalar()
                          .toInt();
    int elsewhere = 0;
    fb::Query byToken(tr, QStringLiteral("select ORDER_ID from POSTING_TOKEN where TOKEN = :t"));
    for (const auto& [token, orderId] : tokens) {
        byToken.bind(QStringLiteral("t"), token).exec();
        if (!byToken.next() || byToken.value(0).toInt() != orderId)
            ++elsewhere;
        byToken.close();
    }
    std::cout << "[          ] " << tokens.size() << " documents seen posted by their token (" << foundAgain
              << " found by a later press), " << wrongOutcomes << " outcomes reported wrongly, "
              << untokened + twice + elsewhere << " stored twice or astray\n";
    EXPECT_EQ(untokened, 0) << "documents stored without their desk's token";
    EXPECT_EQ(twice, 0) << "documents stored twice";
    EXPECT_EQ(elsewhere, 0) << "a document seen posted is not the one stored under its token";
    EXPECT_EQ(wrongOutcomes, 0) << "documents said not to be written were found stored";
    tr.commit();
}

}  // namespace
