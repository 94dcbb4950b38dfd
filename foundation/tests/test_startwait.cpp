// A start that the embedded engine keeps waiting (another program of this computer stopped inside
// the engine, holding what the attachment or the start's reads need) never stands without a window:
// it says that it waits, then what may hold it, and ends when the user asks or a termination signal
// comes; once the other program is gone, the start goes on.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include "foundation/data/datam.h"
#include "foundation/shell/startwait.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"
#include "tests/support/programfolder.h"
#include "tests/support/stoppedholder.h"
#include "tests/support/testsupport.h"

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using testsupport::StoppedHolder;

// What a start waits for, held: its attachment, or its reads after it (the configuration row that
// a program stopped meanwhile had written).
using testsupport::HoldingName;
using testsupport::kHoldings;

// The start of the desk's data module while the holder is stopped: the window says that the start
// waits, then the text of a wait gone on too long with the button that ends the program; pressed,
// the program would end (here the test's own ending lets the holder go instead), and nothing was
// written meanwhile: no connection dialog, the settings file as it was. The start then goes on
// (with the configuration as the stopped program wrote it), and the next start needs no window.
TEST(StartWait, AStartTheEngineKeepsWaitingSaysSoAndEndsWhenAsked) {
    for (const StoppedHolder::Holding holding : kHoldings) {
        SCOPED_TRACE(HoldingName(holding));
        testsupport::DeskFixture::Options o;
        o.connect = false;
        testsupport::DeskFixture desk(o);
        const QString iniPath = desk.folder + QStringLiteral("/Selvaro.ini");
        const QByteArray iniBefore = readFile(iniPath);
        StoppedHolder holder(desk.dbPath, holding);
        ASSERT_TRUE(holder.stopped());

        ui::ScopedRecordingUi rec;
        QByteArray iniAtEnd;
        const testsupport::HeldStartSeen seen = testsupport::RunHeldStart(
            holder, [&] { desk.connect(); }, [&] { iniAtEnd = readFile(iniPath); });
        EXPECT_EQ(seen.texts, (QStringList{StartWaitingText(desk.dbPath), StartStalledText(desk.dbPath)}));
        EXPECT_EQ(seen.attachedBeforeStall, holding == StoppedHolder::ConfigurationRow);
        EXPECT_EQ(seen.ends, 1);
        EXPECT_TRUE(seen.holderEnded) << "the stopped program did not end once let go";
        EXPECT_EQ(iniAtEnd, iniBefore);
        EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
        EXPECT_TRUE(rec->shownDialogs.isEmpty());
        ASSERT_TRUE(desk.datam().db.isConnected());
        if (holding == StoppedHolder::ConfigurationRow) {
            EXPECT_EQ(InstitutionConfig.RInstitution, StoppedHolder::writtenInstitution());
        }

        desk.disconnect();
        QStringList again;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<TfrmStartWait*>(w); f && f->isVisible())
                    again << f->lbText->text();
        });
        watch.start();
        int ends = 0;
        {
            // A busy machine may still make it wait a moment; nothing holds it any more.
            const ScopedStartWait wait({50, 30000}, [&] { ++ends; });
            desk.connect();
        }
        watch.stop();
        EXPECT_FALSE(again.contains(StartStalledText(desk.dbPath)))
            << again.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(ends, 0);
        EXPECT_TRUE(desk.datam().db.isConnected());
    }
}

// The texts name the database; a file of the program's own engine names the other programs of this
// computer, a server's does not.
TEST(StartWait, TheStalledTextNamesWhatMayHoldTheStart) {
    struct Case {
        const char* connection;
        bool embedded;
    } cases[] = {
        {"/srv/selvaro/main.fdb", true},
        {"C:\\Selvaro\\MAIN.FDB", true},
        {"main", true},
        {"localhost:/srv/main.fdb", false},
        {"10.0.0.5/3051:/srv/main.fdb", false},
        {"inet://server/main", false},
        {"xnet://main", false},
        {"\\\\server\\share\\main.fdb", false},
    };
    for (const Case& c : cases) {
        const QString connection = QString::fromUtf8(c.connection);
        SCOPED_TRACE(c.connection);
        EXPECT_EQ(fb::IsEmbeddedConnection(connection), c.embedded);
        const QString text = StartStalledText(connection);
        EXPECT_TRUE(text.contains(connection));
        EXPECT_EQ(text.contains(QString::fromUtf8("друга програма на системата на този компютър")),
                  c.embedded);
        EXPECT_TRUE(StartWaitingText(connection).contains(connection));
    }
}

// The desk program itself, started while the holder is stopped: its log says that it waits and then
// that the database does not answer, and a termination signal ends it though its call still waits
// inside the engine; nothing is written, and nothing of the stopped program's work is lost. Once the
// holder is gone, the next start reaches the login and ends through its own shut-down.
TEST(StartWait, TheDeskProgramWaitingForTheEngineEndsAndStartsAgainOnceTheHolderIsGone) {
    for (const StoppedHolder::Holding holding : kHoldings) {
        SCOPED_TRACE(HoldingName(holding));
        testsupport::DeskFixture::Options o;
        o.connect = false;
        testsupport::DeskFixture desk(o);
        const QString folder = testsupport::DeskProgramFolder(desk.folder);
        ASSERT_FALSE(folder.isEmpty());
        const QString log = folder + QStringLiteral("/Selvaro.log");
        const auto logSays = [&](const char* text) {
            return QString::fromUtf8(readFile(log)).contains(QString::fromUtf8(text));
        };
        testsupport::ExpectHeldProgramEndsOnSignal(folder, QStringLiteral("Zorvan"), desk.dbPath, holding);

        QFile::remove(log);
        QProcess zorvan;
        ASSERT_TRUE(testsupport::StartDeskProgram(zorvan, folder));
        // The login dialog comes up once the desk is attached and has read its configuration. A
        // loaded machine may take long to start the program: what is waited for is the attachment,
        // looked for now and then, and the deadline only keeps a start that never comes from
        // waiting without end.
        const QDeadlineTimer deadline(180000);
        bool attached = false;
        while (!attached && zorvan.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            attached = testsupport::ProgramAttachments(desk.dbPath) > 0;
            if (!attached)
                QThread::msleep(200);
        }
        EXPECT_TRUE(attached) << readFile(log).constData();
        if (zorvan.state() != QProcess::NotRunning)
            ::kill(static_cast<pid_t>(zorvan.processId()), SIGTERM);
        ASSERT_TRUE(zorvan.state() == QProcess::NotRunning || zorvan.waitForFinished(60000))
            << "the desk did not end";
        EXPECT_TRUE(logSays("== Database Disconneted")) << readFile(log).constData();
        // It may have waited a moment on a busy machine, never as long as a held start.
        EXPECT_FALSE(logSays("The database does not answer"));
    }
}

}  // namespace
