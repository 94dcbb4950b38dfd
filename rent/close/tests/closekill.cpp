#include "rent/close/tests/closekill.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include "ledger/tests/ledgercheck.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "tests/support/testsupport.h"

namespace closekill {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

void CloseKillTest::SetUp() {
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
}

void CloseKillTest::TearDown() {
    if (db.isConnected())
        db.close();
    if (!folder_.isEmpty())
        QDir(folder_).removeRecursively();
}

void CloseKillTest::open(const TKillCase& c) {
    kase_ = c;
    connection_ = server.connectionString(server.freshDatabase(c.database));
    db.open({connection_, u("SYSDBA"), u("masterkey")});
    folder_ = testsupport::scratchDir() + u("/") + c.deskFolder;
}

fb::Value CloseKillTest::scalar(const QString& sql) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, sql);
    const fb::Value v = q.scalar();
    guard.commit();
    return v;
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
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u("QT_QPA_PLATFORM"), u("offscreen"));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral(ZV_REALCLOSEDESK), QStringList{folder_, connection_} + kase_.deskArgs);
    return p;
}

void CloseKillTest::killMidway(int due, int& atKill) {
    auto first = startDesk();
    ASSERT_TRUE(first->waitForStarted());
    QElapsedTimer t;
    t.start();
    while (documents() < due / 3 && first->state() != QProcess::NotRunning && t.elapsed() < 120000)
        QThread::msleep(20);
    ASSERT_NE(first->state(), QProcess::NotRunning) << "the run ended before it was killed";
    first->kill();
    first->waitForFinished();
    // A commit the killed desk had already sent is still carried out by the server: count only
    // once the server has let the killed desk's attachment go.
    t.restart();
    while (scalar(u("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 and "
                    "MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
                   .toInt() > 0 &&
           t.elapsed() < 30000)
        QThread::msleep(50);
    atKill = documents();
    ASSERT_GT(atKill, 0);
    ASSERT_LT(atKill, due);
}

void CloseKillTest::removeLeftLock() {
    EXPECT_EQ(scalar(u("select count(*) from ") + kase_.lockTable).toInt(), 1);  // left behind
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query(tr, u("delete from ") + kase_.lockTable).exec();
    guard.commit();
}

void CloseKillTest::rerun(int due, int atKill) {
    auto second = startDesk();
    ASSERT_TRUE(second->waitForFinished(300000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(second->readAllStandardOutput()).trimmed(),
              u("posted %1 already %2").arg(due - atKill).arg(atKill));
}

void CloseKillTest::expectCompleteClose(int due, double total) {
    EXPECT_EQ(documents(), due);
    EXPECT_EQ(ofDocuments(u("select count(*) from (select REGID from Norders where TYPE_O = :t group by "
                            "REGID having count(*) <> 1)"))
                  .toInt(),
              0);
    EXPECT_NEAR(ofDocuments(u("select sum(AMAUNT_TOTAL) from Norders where TYPE_O = :t")).toDouble(), total,
                0.005);
    EXPECT_EQ(scalar(u("select count(*) from ") + kase_.lockTable).toInt(), 0);
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    ledgertest::LedgerCheck check;
    check.operMDocuments = kase_.operMDocuments;
    EXPECT_EQ(ledgertest::LedgerFaults(tr, check), QStringList());
    guard.commit();
}

}  // namespace closekill
