// A start that the embedded engine keeps waiting (another program of this computer stopped inside
// the engine, holding what the attachment or the start's reads need) never stands without a window:
// it says that it waits, then what may hold it, and ends when the user asks or a termination signal
// comes; once the other program is gone, the start goes on.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>

#include "foundation/data/datam.h"
#include "foundation/shell/startwait.h"
#include "platform/fb/database.h"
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
        // The login dialog comes up once the desk is attached and has read its configuration, which
        // its log says. A loaded machine may take long to start the program: the deadline only
        // keeps a start that never comes from waiting without end.
        const QDeadlineTimer deadline(180000);
        while (!logSays("Start done") && zorvan.state() != QProcess::NotRunning && !deadline.hasExpired())
            QThread::msleep(50);
        EXPECT_TRUE(logSays("Start done")) << readFile(log).constData();
        if (zorvan.state() != QProcess::NotRunning)
            ::kill(static_cast<pid_t>(zorvan.processId()), SIGTERM);
        ASSERT_TRUE(zorvan.state() == QProcess::NotRunning || zorvan.waitForFinished(60000))
            << "the desk did not end";
        EXPECT_TRUE(logSays("== Database Disconneted")) << readFile(log).constData();
        // It may have waited a moment on a busy machine, never as long as a held start.
        EXPECT_FALSE(logSays("The database does not answer"));
    }
}

// A start that waits in two calls: the wait is told as gone on too long counted from the start's
// first wait, not from the call that waits now, and once told, the text and the button stay while the
// start waits again and goes on, until it is done.
TEST(StartWait, AStartWaitingInTwoCallsKeepsTheStalledTextAndTheButton) {
    const fb::ConnectParams params{QStringLiteral("/srv/selvaro/main.fdb"), QStringLiteral("SYSDBA"),
                                   QStringLiteral("masterkey")};
    struct Look {
        QString text;
        bool button;
    };
    QList<Look> looks;
    QElapsedTimer clock;
    clock.start();
    std::atomic<bool> windowSeen{false};
    std::atomic<qint64> stalledAt{-1};
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* f = qobject_cast<TfrmStartWait*>(w);
            if (!f || !f->isVisible())
                continue;
            windowSeen = true;
            const Look look{f->lbText->text(), f->btnEnd->isVisible()};
            if (looks.isEmpty() || looks.last().text != look.text || looks.last().button != look.button)
                looks << look;
            if (look.button && stalledAt < 0)
                stalledAt = clock.elapsed();
        }
    });
    const auto waitUntil = [](const std::atomic<bool>& condition) {
        const QDeadlineTimer deadline(60000);
        while (!condition && !deadline.hasExpired()) QThread::msleep(5);
    };
    std::atomic<bool> stalled{false};
    qint64 secondBegan = 0;
    int ends = 0;
    watch.start();
    {
        const ScopedStartWait wait({50, 3000}, [&] { ++ends; });
        // The first call waits until the window has said so for a second.
        fb::RunEngineCall(params, [&] {
            waitUntil(windowSeen);
            QThread::msleep(1000);
        });
        // The second waits until the wait is told as gone on too long, and a moment more.
        secondBegan = clock.elapsed();
        fb::RunEngineCall(params, [&] {
            const QDeadlineTimer deadline(60000);
            while (stalledAt < 0 && !deadline.hasExpired()) QThread::msleep(5);
            stalled = stalledAt >= 0;
            QThread::msleep(500);
        });
        // The start goes on with a call merely slow.
        fb::RunEngineCall(params, [] { QThread::msleep(300); });
    }
    watch.stop();
    ASSERT_TRUE(stalled);
    QStringList texts;
    for (const Look& l : looks)
        if (texts.isEmpty() || texts.last() != l.text)
            texts << l.text;
    EXPECT_EQ(texts, (QStringList{StartWaitingText(params.database), StartStalledText(params.database)}));
    bool told = false;
    for (const Look& l : looks) {
        told = told || l.button;
        EXPECT_TRUE(!told || (l.button && l.text == StartStalledText(params.database)));
    }
    // Counted from the first call, the wait was told as gone on too long before the second call
    // alone had waited that long (or already while the first one waited, on a loaded machine).
    EXPECT_LT(stalledAt - secondBegan, 3000);
    EXPECT_EQ(ends, 0);
}

// A start held by a stopped program, ended by a termination signal at a moment of its wait (before or
// after it is told as gone on too long) and by the window's button, while every core of the machine
// is busy: the program ends by itself with its own exit code, its log saying so, the stopped program
// goes on once let go and ends, and a new isql answers: nothing of the ended program is left held in
// the engine's lock table. ZV_HELDSTART_ROUNDS sets the rounds.
TEST(StartWait, AHeldStartEndedBySignalOrButtonLeavesNothingHeld) {
    const int rounds = testsupport::RoundsFrom("ZV_HELDSTART_ROUNDS", 1);
    const testsupport::CpuBurner burner;
    int endings = 0;
    int failed = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const char* way : {"signal", "button"}) {
            for (const StoppedHolder::Holding holding : kHoldings) {
                const int delayMs = static_cast<int>(QRandomGenerator::global()->bounded(4000));
                SCOPED_TRACE(QStringLiteral("round %1, %2, %3, the signal %4 ms after the wait began")
                                 .arg(round + 1)
                                 .arg(QString::fromLatin1(way), QString::fromLatin1(HoldingName(holding)))
                                 .arg(delayMs)
                                 .toStdString());
                const QString db = testsupport::freshDatabase(QStringLiteral("heldstart"));
                const QString log = testsupport::scratchDir() + QStringLiteral("/heldstart.log");
                QFile::remove(log);
                StoppedHolder holder(db, holding);
                ASSERT_TRUE(holder.stopped());
                QProcess p;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
                p.setProcessEnvironment(env);
                p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                p.start(QStringLiteral(ZV_HELDSTART), {db, log, QString::fromLatin1(way)});
                ASSERT_TRUE(p.waitForStarted(30000));
                if (QByteArray(way) == "signal") {
                    const QDeadlineTimer deadline(180000);
                    while (!testsupport::ReadProgramLog(log).contains(
                               QStringLiteral("Waiting for the database")) &&
                           p.state() != QProcess::NotRunning && !deadline.hasExpired())
                        QThread::msleep(20);
                    QThread::msleep(static_cast<unsigned long>(delayMs));
                    if (p.state() != QProcess::NotRunning)
                        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
                }
                ++endings;
                if (!p.waitForFinished(180000)) {
                    // Every process of the lock table together.
                    ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
                    holder.kill();
                    p.waitForFinished(10000);
                    ADD_FAILURE() << "the held start did not end";
                    ++failed;
                    continue;
                }
                const QString said = testsupport::ReadProgramLog(log);
                const bool normal = p.exitStatus() == QProcess::NormalExit;
                const bool ownCode = normal && p.exitCode() == 1;
                const bool told = said.contains(QStringLiteral("Start ended while waiting for the database"));
                const bool holderEnded = holder.release();
                const bool isql = testsupport::IsqlAnswers(db);
                EXPECT_TRUE(normal) << "ended by a signal: " << p.exitCode();
                EXPECT_TRUE(ownCode) << p.exitCode() << " " << said.toStdString();
                EXPECT_TRUE(told) << said.toStdString();
                EXPECT_TRUE(holderEnded) << "the stopped program did not end once let go";
                EXPECT_TRUE(isql) << "a new isql does not answer";
                if (!(ownCode && told && holderEnded && isql))
                    ++failed;
            }
        }
    }
    std::printf("held starts ended: %d, failed: %d\n", endings, failed);
}

// The desk program sent a termination signal at its first window (the login), many rounds
// (ZV_FIRSTWINDOW_SIGNALS): it ends through its own shut-down every time.
TEST(StartWait, TheDeskProgramEndsCleanlyOnATerminationSignalAtItsFirstWindow) {
    testsupport::DeskFixture::Options o;
    o.connect = false;
    testsupport::DeskFixture desk(o);
    const QString folder = testsupport::DeskProgramFolder(desk.folder);
    ASSERT_FALSE(folder.isEmpty());
    testsupport::ExpectProgramEndsCleanlyOnSignalAtFirstWindow(
        folder, QStringLiteral("Zorvan"), testsupport::RoundsFrom("ZV_FIRSTWINDOW_SIGNALS", 2));
}

}  // namespace
