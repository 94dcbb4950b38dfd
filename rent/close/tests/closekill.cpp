/*
 * Carries out the kill-test fixture's steps against a child process running zv_realclosedesk.
 * killMidway kills the desk partway through its posting, and removeLeftLock checks that the lock
 * left behind makes a new desk refuse and then deletes it. rerun runs the close to its end and
 * checks the counts it prints, and expectCompleteClose checks the documents, their sum, the lock
 * and the ledger. Each read uses a short read-committed transaction on db, so it sees what was
 * committed when it runs. open must come first because kase_ supplies the document type, lock
 * table and desk arguments.
 */
#include "rent/close/tests/closekill.h"

#include <QElapsedTimer>
#include <QThread>

#include "ledger/tests/ledgercheck.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "rent/close/closelock.h"

namespace closekill {

namespace {

// Turns a UTF-8 literal into a QString.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

void CloseKillTest::open(const TKillCase& c) {
    kase_ = c;
    openFresh(c.database, c.deskFolder);
}

fb::Value CloseKillTest::scalar(const QString& sql) {
    return testsupport::ScalarOf(db, sql);
}

fb::Value CloseKillTest::ofDocuments(const QString& sql) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, sql);
    q.bind(u("t"), kase_.typeO);
    const fb::Value v = q.scalar();
    guard.commit();
    return v;
}

std::unique_ptr<QProcess> CloseKillTest::startDesk() {
    return testsupport::StartKillableDesk(QStringLiteral(ZV_REALCLOSEDESK),
                                          QStringList{folder, connection} + kase_.deskArgs);
}

void CloseKillTest::killMidway(int due, int& atKill) {
    auto first = startDesk();
    ASSERT_TRUE(first->waitForStarted());
    QElapsedTimer t;
    t.start();
    // Polls every 20 ms until a third of due is reached (integer division: due 100 stops at 33),
    // the desk exits, or 120 s pass. The assert that follows catches the exit case.
    while (documents() < due / 3 && first->state() != QProcess::NotRunning && t.elapsed() < 120000)
        QThread::msleep(20);
    ASSERT_NE(first->state(), QProcess::NotRunning) << "the run ended before it was killed";
    testsupport::KillDesk(*first);
    // A commit the killed desk had already sent is still carried out by the server: count only
    // once the server has let the killed desk's attachment go.
    testsupport::WaitForOtherAttachmentsToEnd(db);
    // Counted only after the wait, so atKill includes the commits that were still in flight at the
    // kill.
    atKill = documents();
    ASSERT_GT(atKill, 0);
    // A count above 0 and below due proves the desk was killed midway.
    ASSERT_LT(atKill, due);
}

void CloseKillTest::removeLeftLock() {
    EXPECT_EQ(scalar(u("select count(*) from ") + kase_.lockTable).toInt(), 1);  // left behind
    // Nobody's close holds it any more: a desk that starts the close is told so, and where the
    // lock is released, and nothing is written.
    const TCloseLock::Table table = kase_.lockTable.compare(u("LockRent"), Qt::CaseInsensitive) == 0
                                        ? TCloseLock::Table::Rent
                                        : TCloseLock::Table::Tax;
    EXPECT_EQ(TCloseLock(db, table, 5).state(), TCloseLock::State::Left);
    const int before = documents();
    QProcess refused;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Offscreen, so the refused desk needs no display.
    env.insert(u("QT_QPA_PLATFORM"), u("offscreen"));
    refused.setProcessEnvironment(env);
    refused.start(QStringLiteral(ZV_REALCLOSEDESK), QStringList{folder, connection} + kase_.deskArgs);
    // The refusal is checked against the desk's RuleError branch: exit code 1, and stderr reading
    // "refused: " plus leftText for the table.
    ASSERT_TRUE(refused.waitForFinished(120000));
    EXPECT_EQ(refused.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(refused.readAllStandardError()).trimmed(),
              u("refused: ") + TCloseLock::leftText(table));
    EXPECT_EQ(documents(), before);
    EXPECT_EQ(scalar(u("select count(*) from ") + kase_.lockTable).toInt(), 1);
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    // Removes every row of the lock table in its own committed transaction, so the rerun can take
    // the lock.
    fb::Query(tr, u("delete from ") + kase_.lockTable).exec();
    guard.commit();
}

void CloseKillTest::rerun(int due, int atKill) {
    auto second = startDesk();
    ASSERT_TRUE(second->waitForFinished(300000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    // With due 300 and atKill 100, the desk must print "posted 200 already 100".
    EXPECT_EQ(QString::fromUtf8(second->readAllStandardOutput()).trimmed(),
              u("posted %1 already %2").arg(due - atKill).arg(atKill));
}

void CloseKillTest::expectCompleteClose(int due, double total) {
    EXPECT_EQ(documents(), due);
    // Every group has at least one row, so a count(*) other than 1 means a REGID with two or more
    // documents; zero such groups means no obligation was posted twice.
    EXPECT_EQ(ofDocuments(u("select count(*) from (select REGID from Norders where TYPE_O = :t group by "
                            "REGID having count(*) <> 1)"))
                  .toInt(),
              0);
    // The tolerance of 0.005 absorbs the rounding of a sum of doubles.
    EXPECT_NEAR(ofDocuments(u("select sum(AMAUNT_TOTAL) from Norders where TYPE_O = :t")).toDouble(), total,
                0.005);
    EXPECT_EQ(scalar(u("select count(*) from ") + kase_.lockTable).toInt(), 0);
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    ledgertest::LedgerCheck check;
    check.operMDocuments = kase_.operMDocuments;
    // LedgerFaults must return an empty list, with the documents that raise OperM chosen by the
    // case's condition.
    EXPECT_EQ(ledgertest::LedgerFaults(tr, check), QStringList());
    guard.commit();
}

}  // namespace closekill
