#pragma once
// What the tests that kill a desk process midway and run it again share: a server of the test's
// own with a fresh database, the desk started offscreen and killed, a value read in a transaction
// of its own, and the wait until the server has let a killed desk's attachment go. A desk on the
// embedded engine is never killed while another process (the test included) keeps its database:
// killed inside the engine, it may leave their shared lock table locked, and they would wait for
// ever.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <memory>

#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/value.h"
#include "tests/support/fbserver.h"
#include "tests/support/testsupport.h"

namespace testsupport {

// One value of a statement, read and committed in a transaction of its own.
inline fb::Value ScalarOf(fb::Database& db, const QString& sql) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, sql);
    const fb::Value v = q.scalar();
    guard.commit();
    return v;
}

// A desk program started offscreen with its errors on the test's own.
inline std::unique_ptr<QProcess> StartKillableDesk(const QString& program, const QStringList& args) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(program, args);
    return p;
}

// Kills a desk (SIGKILL) and waits for its end; a desk that outlives the kill fails the test.
inline void KillDesk(QProcess& desk) {
    const qint64 pid = desk.processId();
    desk.kill();
    EXPECT_TRUE(desk.state() == QProcess::NotRunning || desk.waitForFinished(30000))
        << "the killed desk (process " << pid << ") did not end within 30 s";
}

// Waits until the server has let go of every attachment but this one: a commit the killed desk
// had already sent is carried out by then. Still kept after 30 s, the test fails, naming them.
inline void WaitForOtherAttachmentsToEnd(fb::Database& db) {
    const QString others = QStringLiteral(
        "select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 and MON$ATTACHMENT_ID <> "
        "CURRENT_CONNECTION");
    const QDeadlineTimer deadline(30000);
    for (int left = ScalarOf(db, others).toInt(); left > 0; left = ScalarOf(db, others).toInt()) {
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "30 s on, the server still kept " << left
                          << " attachment(s) of other processes (a killed desk's not let go)";
            return;
        }
        QThread::msleep(50);
    }
}

// A server of the test's own (the test is skipped when the machine has none), the fresh
// database `db` at `connection` and the desk's folder under the scratch folder, removed after.
class KillDeskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QString why;
        if (!server.start(&why))
            GTEST_SKIP() << why.toStdString();
    }
    void TearDown() override {
        if (db.isConnected())
            db.close();
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
    }
    void openFresh(const QString& database, const QString& deskFolder) {
        connection = server.connectionString(server.freshDatabase(database));
        db.open({connection, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
        folder = scratchDir() + QStringLiteral("/") + deskFolder;
    }

    testsupport::FirebirdServer server;
    fb::Database db;
    QString connection, folder;
};

}  // namespace testsupport
