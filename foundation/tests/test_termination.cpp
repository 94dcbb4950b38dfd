#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "foundation/base/inifile.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "tests/support/deskfixture.h"
#include "tests/support/programfolder.h"
#include "tests/support/testsupport.h"

namespace {

QString readLog(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// A termination signal (a session logging out, a service stopping the desk) ends the desk
// program through its own shut-down: the connection is closed and the log says so.
TEST(Termination, SigtermEndsTheDeskThroughItsShutDown) {
    testsupport::DeskFixture::Options o;
    o.connect = false;
    testsupport::DeskFixture desk(o);
    // The program finds its settings beside itself, so it runs from a folder of its own.
    const QString folder = testsupport::DeskProgramFolder(desk.folder);
    ASSERT_FALSE(folder.isEmpty());
    const QString log = folder + QStringLiteral("/Selvaro.log");

    // Once while the connection is still being made (the signal fails the attachment), once
    // with the login dialog up.
    for (const bool atLogin : {false, true}) {
        SCOPED_TRACE(atLogin ? "at the login dialog" : "while connecting");
        QFile::remove(log);
        QProcess desk1;
        ASSERT_TRUE(testsupport::StartDeskProgram(desk1, folder));
        // Ends the desk when a wait below fails: asked first, then killed. The test keeps no
        // attachment by then (each look lets go of its own), so the desk, killed, is alone in the
        // engine's lock table and leaves it locked for nobody.
        const auto end = [&desk1] {
            ::kill(static_cast<pid_t>(desk1.processId()), SIGTERM);
            if (!desk1.waitForFinished(20000)) {
                desk1.kill();
                desk1.waitForFinished(20000);
            }
        };
        QElapsedTimer t;
        t.start();
        while (!readLog(log).contains(QStringLiteral("DB Opening...")) && t.elapsed() < 60000)
            QThread::msleep(20);
        if (!readLog(log).contains(QStringLiteral("DB Opening..."))) {
            end();
            FAIL() << "the desk did not start connecting within 60 s: " << readLog(log).toStdString();
        }
        // The login dialog comes up once the desk is attached to its database. Each look is an
        // attachment of this test that every other one must answer, so it looks only now and then;
        // a loaded machine may keep the desk's start long.
        QElapsedTimer attaching;
        attaching.start();
        while (atLogin && testsupport::ProgramAttachments(desk.dbPath) == 0 && attaching.elapsed() < 180000)
            QThread::msleep(200);
        if (atLogin && testsupport::ProgramAttachments(desk.dbPath) == 0) {
            end();
            FAIL() << "the desk did not attach to its database within 180 s: " << readLog(log).toStdString();
        }
        ::kill(static_cast<pid_t>(desk1.processId()), SIGTERM);
        if (!desk1.waitForFinished(20000)) {
            desk1.kill();
            desk1.waitForFinished(20000);
            FAIL() << "the desk did not end within 20 s of the termination signal";
        }
        EXPECT_TRUE(readLog(log).endsWith(QStringLiteral(" | == Database Disconneted=======\r\n")))
            << readLog(log).toStdString();
    }
}

}  // namespace
