/*
 * Two tests of concurrent posting. The first uses two attachments to one desk database: desk B
 * starts its snapshot, desk A posts and commits, and B's posting of the same document must fail as
 * a transient update conflict that leaves nothing behind. B is then repeated through
 * RunWriteTransaction and adds to A's balances. The second starts a Firebird server, or skips if
 * it cannot, creates the chart and runs four desk processes at once. It sums the counts each
 * process prints, then checks the ledger with SQL queries. The helpers value and count read the
 * single scalar a query returns.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include "foundation/data/datam.h"
#include "ledger/posting.h"
#include "ledger/tests/ledgerfixture.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "tests/support/deskfixture.h"
#include "tests/support/fbserver.h"
#include "tests/support/testsupport.h"

namespace {

using ledgertest::MakeArticle;

double value(fb::Transaction& tr, const QString& sql) {
    return fb::Query(tr, sql).scalar().toDouble();
}
int count(fb::Transaction& tr, const QString& sql) {
    return fb::Query(tr, sql).scalar().toInt();
}

// A desk whose snapshot began before another desk's committed posting fails on the
// shared rows and rolls back whole; the write routine repeats it in a new transaction,
// which adds to the other desk's balances.
TEST(Concurrency, UpdateConflictRollsBackWholeAndTheRepeatPosts) {
    testsupport::DeskFixture desk;
    ledgertest::Chart chart;
    chart.create(desk);
    // Two separate attachments let each desk hold its own transaction on the same file.
    fb::Database a, b;
    a.open(testsupport::connectParams(desk.dbPath));
    b.open(testsupport::connectParams(desk.dbPath));
    fb::Transaction trA(a), trB(b);
    // Both posters share one context and post the same article, so they touch the same counter and
    // balance rows.
    const ledger::PostingContext ctx{QStringLiteral("00"), 2026, 1, QDate(2026, 3, 5)};
    ledger::Poster first(trA, ctx), second(trB, ctx);
    const std::vector<ledger::Article> articles = {MakeArticle(chart.cash.side(), chart.revenue.side(), 10)};
    ledger::DocumentHeader h;
    h.dateO = QDate(2026, 3, 5);

    trB.start();  // desk B opened its snapshot first
    trA.start();
    // A commits after B's snapshot has begun, so B's snapshot does not see A's writes to the
    // shared rows.
    first.postDocument(h, articles, 3, ledger::PostingProfile::ManualEntry());
    trA.commit();
    try {
        second.postDocument(h, articles, 3, ledger::PostingProfile::ManualEntry());
        FAIL() << "expected an update conflict";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.isUpdateConflict()) << e.message().toStdString();
        EXPECT_TRUE(fb::IsTransientConflict(e));
        // The rollback ends B's failed transaction, so the repeat below starts a new one.
        trB.rollback();
    }
    // Each count of 1 is A's document alone, so B's failed attempt left neither a document nor an
    // article.
    EXPECT_EQ(desk.scalar(QStringLiteral("select count(*) from Norders")).toInt(), 1);
    EXPECT_EQ(desk.scalar(QStringLiteral("select count(*) from Oper")).toInt(), 1);
    ledger::PostedDocument doc;
    int attempts = 0;
    // The lambda ignores its int argument, and attempts counts the calls: one call shows the new
    // transaction posts at once, because A has committed.
    fb::RunWriteTransaction(trB, [&](int) {
        ++attempts;
        doc = second.postDocument(h, articles, 3, ledger::PostingProfile::ManualEntry());
    });
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(trB.isolation(), fb::Isolation::Snapshot);  // the desk's own parameters come back
    // B's document takes the id after A's.
    EXPECT_EQ(doc.orderId, 2);
    // 20 is A's 10 plus B's 10, so the repeat added to the committed balance rather than
    // overwriting it.
    EXPECT_DOUBLE_EQ(desk.scalar(QStringLiteral("select NDEBIT from Ans where CODE = 1")).toDouble(), 20);
}

// Several desk processes post random documents into one database on a server for a
// bounded time; afterwards the ledger must add up exactly.
TEST(Concurrency, SeveralDesksOnAServerKeepTheLedgerConsistent) {
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    const QString path = server.freshDatabase(QStringLiteral("desks"));
    const QString connection = server.connectionString(path);
    {
        fb::Database db;
        db.open({connection, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
        ledgertest::Chart chart;
        // Each statement runs in its own transaction, with the named parameters from p bound, and
        // is committed at once.
        chart.create([&db](const QString& sql, testsupport::Params p) {
            fb::Transaction tr(db);
            tr.start();
            fb::Query q(tr, sql);
            for (const auto& x : p) q.bind(x.first, x.second);
            q.exec();
            tr.commit();
        });
    }
    constexpr int kDesks = 4;
    std::vector<std::unique_ptr<QProcess>> desks;
    for (int i = 0; i < kDesks; ++i) {
        auto p = std::make_unique<QProcess>();
        // Each process gets the connection string, "6" and a third argument that differs for each
        // desk, 1000 + i.
        p->start(QStringLiteral(ZV_POSTDESK), {connection, QStringLiteral("6"), QString::number(1000 + i)});
        desks.push_back(std::move(p));
    }
    int posted = 0, conflicts = 0;
    // Each desk must print "posted N conflicts M", and those numbers are summed across desks.
    static const QRegularExpression line(QStringLiteral("posted (\\d+) conflicts (\\d+)"));
    for (auto& p : desks) {
        // A desk still running after 120 seconds stops the test here.
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        const auto m = line.match(QString::fromLatin1(p->readAllStandardOutput()));
        ASSERT_TRUE(m.hasMatch());
        posted += m.captured(1).toInt();
        conflicts += m.captured(2).toInt();
    }
    std::cout << "[          ] " << kDesks << " desks posted " << posted << " documents, " << conflicts
              << " postings repeated after a conflict\n";
    // More documents than desks means that in total the desks posted more than one document each.
    ASSERT_GT(posted, kDesks);

    fb::Database db;
    db.open({connection, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
    fb::Transaction tr(db);
    tr.start();
    // The document count must equal the sum the desks reported: nothing posted was lost and
    // nothing extra appeared.
    EXPECT_EQ(count(tr, QStringLiteral("select count(*) from Norders")), posted);
    // Every document has its articles, and no article lacks its document.
    EXPECT_EQ(count(tr, QStringLiteral("select count(*) from Norders n where not exists "
                                       "(select 1 from Oper o where o.ORDER_ID = n.ORDER_ID)")),
              0);
    EXPECT_EQ(count(tr, QStringLiteral("select count(*) from Oper o where not exists "
                                       "(select 1 from Norders n where n.ORDER_ID = o.ORDER_ID)")),
              0);
    // Numbers are unique (the internal documents number from order kind 7, the others from
    // the orders numbers, each with its own letters).
    EXPECT_EQ(count(tr, QStringLiteral("select count(*) - count(distinct REF) from Norders")), 0);
    // No two articles may share an (NM, OMN) pair.
    EXPECT_EQ(count(tr, QStringLiteral("select count(*) from (select NM, OMN from Oper group by NM, OMN "
                                       "having count(*) > 1)")),
              0);
    // Debit equals credit, and every stored turnover equals what its articles sum to.
    EXPECT_NEAR(value(tr, QStringLiteral("select sum(NDEBIT) - sum(NKREDIT) from Ans")), 0, 1e-6);
    // For each account, NDEBIT and NKREDIT must match the sums of its debit and credit articles,
    // and NSALDO must be NKREDIT minus NDEBIT. coalesce makes an account with no articles expect
    // 0, and 0.001 is the rounding tolerance.
    EXPECT_EQ(
        count(
            tr,
            QStringLiteral(
                "select count(*) from Ans a where abs(a.NDEBIT - coalesce((select sum(NVALUE) from Oper "
                "where "
                "DTCODEANS = a.CODE), 0)) > 0.001 or abs(a.NKREDIT - coalesce((select sum(NVALUE) from Oper "
                "where KTCODEANS = a.CODE), 0)) > 0.001 or abs(a.NSALDO - (a.NKREDIT - a.NDEBIT)) > 0.001")),
        0);
    // The twelve D columns of each Ansy row must add up to the account's NDEBIT, and the twelve K
    // columns to its NKREDIT.
    EXPECT_EQ(count(tr, QStringLiteral("select count(*) from Ans a join Ansy y on y.CODEANS = a.CODE where "
                                       "abs(y.D1+y.D2+y.D3+y.D4+y.D5+"
                                       "y.D6+y.D7+y.D8+y.D9+y.D10+y.D11+y.D12 - a.NDEBIT) > 0.001 or "
                                       "abs(y.K1+y.K2+y.K3+y.K4+y.K5+y.K6+"
                                       "y.K7+y.K8+y.K9+y.K10+y.K11+y.K12 - a.NKREDIT) > 0.001")),
              0);
    // At most one Ansy row may exist for each (CODEANS, NY, ONR).
    EXPECT_EQ(
        count(tr, QStringLiteral("select count(*) from (select CODEANS, NY, ONR from Ansy group by 1, 2, 3 "
                                 "having count(*) > 1)")),
        0);
    // The partida's balance equals the articles posted on it through the partida families.
    EXPECT_EQ(count(tr, QStringLiteral("select count(*) from Party p where abs(p.NDEBIT - coalesce((select "
                                       "sum(o.NVALUE) from Oper o "
                                       "join Norders n on n.ORDER_ID = o.ORDER_ID where o.DTPARTY_ID = "
                                       "p.PART_ID and n.REF not starting "
                                       "with 'F'), 0)) > 0.001")),
              0);
}

}  // namespace
