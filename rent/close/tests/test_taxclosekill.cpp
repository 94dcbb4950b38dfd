#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include "ledger/tests/ledgercheck.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "rent/close/tests/taxclosedata.h"
#include "tests/support/fbserver.h"
#include "tests/support/testsupport.h"

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

fb::Value scalar(fb::Database& db, const QString& sql) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, sql);
    const fb::Value v = q.scalar();
    guard.commit();
    return v;
}

std::unique_ptr<QProcess> StartCloseDesk(const QString& folder, const QString& connection) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u("QT_QPA_PLATFORM"), u("offscreen"));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral(ZV_REALCLOSEDESK), {folder, connection, u("tax")});
    return p;
}

// A real close of contract obligations is killed midway, the lock it left is removed as the
// administration program does, and the close is run again: every due obligation then has
// exactly one document for the month, the books add up and the kind is marked.
TEST(TaxCloseKill, RerunAfterAKilledRunPostsExactlyWhatIsMissing) {
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    const QString connection = server.connectionString(server.freshDatabase(u("taxclose")));
    fb::Database db;
    db.open({connection, u("SYSDBA"), u("masterkey")});
    taxclosedata::WriteSetup(db);
    const std::map<int, double> dues = taxclosedata::WriteObligations(db, 2000);
    const int due = static_cast<int>(dues.size());
    const QString docs = u("select count(*) from Norders where TYPE_O = 10");

    const QString folder = testsupport::scratchDir() + u("/taxclosedesk");
    auto first = StartCloseDesk(folder, connection);
    ASSERT_TRUE(first->waitForStarted());
    QElapsedTimer t;
    t.start();
    while (scalar(db, docs).toInt() < due / 3 && first->state() != QProcess::NotRunning &&
           t.elapsed() < 120000)
        QThread::msleep(20);
    ASSERT_NE(first->state(), QProcess::NotRunning) << "the run ended before it was killed";
    first->kill();
    first->waitForFinished();
    // A commit the killed desk had already sent is still carried out: count once the server
    // has let the killed desk's attachment go.
    t.restart();
    while (scalar(db, u("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 and "
                        "MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
                   .toInt() > 0 &&
           t.elapsed() < 30000)
        QThread::msleep(50);
    const int atKill = scalar(db, docs).toInt();
    ASSERT_GT(atKill, 0);
    ASSERT_LT(atKill, due);
    EXPECT_EQ(scalar(db, u("select count(*) from MCLOSEDONE where CLOSEKIND = 'T'")).toInt(), atKill);
    EXPECT_EQ(scalar(db, u("select M4 from VidTaxDone where VIDTAXCODE = 3")).toInt(), 0);
    EXPECT_EQ(scalar(db, u("select count(*) from LockTax")).toInt(), 1);  // left behind
    {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        fb::Query(tr, u("delete from LockTax")).exec();
        guard.commit();
    }

    auto second = StartCloseDesk(folder, connection);
    ASSERT_TRUE(second->waitForFinished(300000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(second->readAllStandardOutput()).trimmed(),
              u("posted %1 already %2").arg(due - atKill).arg(atKill));

    EXPECT_EQ(scalar(db, docs).toInt(), due);
    EXPECT_EQ(scalar(db, u("select count(*) from (select REGID from Norders where TYPE_O = 10 group by REGID "
                           "having count(*) <> 1)"))
                  .toInt(),
              0);
    EXPECT_EQ(scalar(db, u("select count(*) from MCLOSEDONE where CLOSEKIND = 'T' and NY = 2026 and NM = 4"))
                  .toInt(),
              due);
    double total = 0;
    for (const auto& d : dues) total += d.second;
    EXPECT_NEAR(scalar(db, u("select sum(AMAUNT_TOTAL) from Norders where TYPE_O = 10")).toDouble(), total,
                0.005);
    EXPECT_EQ(scalar(db, u("select M4 from VidTaxDone where VIDTAXCODE = 3")).toInt(), 1);
    EXPECT_EQ(scalar(db, u("select D4 from VidTaxDone where VIDTAXCODE = 3")).toDate(), QDate(2026, 4, 30));
    EXPECT_EQ(scalar(db, u("select count(*) from LockTax")).toInt(), 0);
    {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        ledgertest::LedgerCheck check;
        check.operMDocuments = u("n.TYPE_O <> 10");
        EXPECT_EQ(ledgertest::LedgerFaults(tr, check), QStringList());
        guard.commit();
    }
    db.close();
    QDir(folder).removeRecursively();
}

}  // namespace
