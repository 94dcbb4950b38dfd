// A start that the embedded engine keeps waiting (another program of this computer stopped inside
// the engine, holding what the attachment needs) never stands without a window: it says that it
// waits, then what may hold it, and ends when the user asks; once the other program is gone, the
// start goes on.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "foundation/data/datam.h"
#include "foundation/shell/startwait.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"
#include "tests/support/programfolder.h"
#include "tests/support/testsupport.h"

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Waits until `done` holds or the deadline passes; the result of `done`.
template <class Done>
bool waitFor(Done done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) QThread::msleep(20);
    return done();
}

// A process of this computer that attached to the database through the embedded engine, made a
// transaction and was then stopped (SIGSTOP): every new attachment of the lock table waits for it.
class StoppedHolder {
  public:
    explicit StoppedHolder(const QString& database) {
        p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p_.start(QStringLiteral(ZV_FBPEER), {QStringLiteral("hold"), database});
        QByteArray said;
        QElapsedTimer t;
        t.start();
        while (!said.contains("held") && p_.state() != QProcess::NotRunning && t.elapsed() < 30000) {
            p_.waitForReadyRead(200);
            said += p_.readAllStandardOutput();
        }
        if (said.contains("held"))
            stopped_ = ::kill(static_cast<pid_t>(p_.processId()), SIGSTOP) == 0;
    }
    ~StoppedHolder() { release(); }
    bool stopped() const { return stopped_; }
    // Lets it go on and end, as a program closed by its user; true when it ended by itself in time
    // (its detachment went through the lock table: nothing of it is left held there).
    bool release() {
        if (p_.state() == QProcess::NotRunning)
            return ended_;
        ::kill(static_cast<pid_t>(p_.processId()), SIGCONT);
        p_.closeWriteChannel();
        ended_ = p_.waitForFinished(30000) && p_.exitStatus() == QProcess::NormalExit && p_.exitCode() == 0;
        if (!ended_) {
            // Left alone it keeps the lock table held; killed alone it may leave it held for ever
            // while this test's own attachment waits there. Every process of the lock table goes
            // together, as in a power cut: the holder, then this test program, failing.
            std::fprintf(stderr,
                         "FAILED: the stopped program did not end once let go; it and this test end\n");
            std::fflush(stderr);
            ::kill(static_cast<pid_t>(p_.processId()), SIGKILL);
            std::_Exit(1);
        }
        return ended_;
    }

    // Killed with every other process of the lock table; only while the test keeps no attachment.
    void kill() {
        p_.kill();
        p_.waitForFinished(10000);
    }

  private:
    QProcess p_;
    bool stopped_ = false;
    bool ended_ = false;
};

// The start of the desk's data module while the holder is stopped: the window says that the start
// waits, then the text of a wait gone on too long with the button that ends the program; pressed,
// the program would end (here the test's own ending lets the holder go instead), and nothing was
// written meanwhile: no connection dialog, the settings file as it was. The start then goes on,
// and the next start needs no window.
TEST(StartWait, AStartTheEngineKeepsWaitingSaysSoAndEndsWhenAsked) {
    testsupport::DeskFixture::Options o;
    o.connect = false;
    testsupport::DeskFixture desk(o);
    const QString iniPath = desk.folder + QStringLiteral("/Selvaro.ini");
    const QByteArray iniBefore = readFile(iniPath);
    StoppedHolder holder(desk.dbPath);
    ASSERT_TRUE(holder.stopped());

    ui::ScopedRecordingUi rec;
    QStringList seen;
    int ends = 0;
    bool endedInTime = false;
    QByteArray iniAtEnd;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* f = qobject_cast<TfrmStartWait*>(w);
            if (!f || !f->isVisible())
                continue;
            if (seen.isEmpty() || seen.last() != f->lbText->text())
                seen << f->lbText->text();
            if (f->btnEnd->isVisible() && ends == 0)
                f->btnEnd->click();
        }
    });
    watch.start();
    {
        const ScopedStartWait wait({50, 400}, [&] {
            ++ends;
            iniAtEnd = readFile(iniPath);
            endedInTime = holder.release();
        });
        desk.connect();
    }
    watch.stop();
    EXPECT_EQ(seen, (QStringList{StartWaitingText(desk.dbPath), StartStalledText(desk.dbPath)}));
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(endedInTime) << "the stopped program did not end once let go";
    EXPECT_EQ(iniAtEnd, iniBefore);
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
    EXPECT_TRUE(rec->shownDialogs.isEmpty());
    EXPECT_TRUE(desk.datam().db.isConnected());

    desk.disconnect();
    seen.clear();
    watch.start();
    {
        // A busy machine may still make it wait a moment; nothing holds it any more.
        const ScopedStartWait wait({50, 30000}, [&] { ++ends; });
        desk.connect();
    }
    watch.stop();
    EXPECT_FALSE(seen.contains(StartStalledText(desk.dbPath))) << seen.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(desk.datam().db.isConnected());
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

// The desk program itself: started while the holder is stopped, it says in its log that it waits,
// and a termination signal ends it though its attachment still waits inside the engine; nothing is
// written. Once the holder is gone, the next start reaches the login and ends through its own
// shut-down.
TEST(StartWait, TheDeskProgramWaitingForTheEngineEndsAndStartsAgainOnceTheHolderIsGone) {
    testsupport::DeskFixture::Options o;
    o.connect = false;
    testsupport::DeskFixture desk(o);
    const QString folder = testsupport::DeskProgramFolder(desk.folder);
    ASSERT_FALSE(folder.isEmpty());
    const QString log = folder + QStringLiteral("/Selvaro.log");
    const QByteArray iniBefore = readFile(folder + QStringLiteral("/Selvaro.ini"));
    const auto start = [&](QProcess& p) { return testsupport::StartDeskProgram(p, folder); };
    const auto logSays = [&](const char* text) {
        return QString::fromUtf8(readFile(log)).contains(QString::fromUtf8(text));
    };

    StoppedHolder holder(desk.dbPath);
    ASSERT_TRUE(holder.stopped());
    {
        QProcess zorvan;
        ASSERT_TRUE(start(zorvan));
        EXPECT_TRUE(waitFor([&] { return logSays("Waiting for the database"); }, 30000))
            << readFile(log).constData();
        ::kill(static_cast<pid_t>(zorvan.processId()), SIGTERM);
        const bool ended = zorvan.waitForFinished(30000);
        if (!ended) {
            // Every process of the lock table goes together, the desk with the holder.
            zorvan.kill();
            holder.kill();
            zorvan.waitForFinished(10000);
        }
        ASSERT_TRUE(ended) << "the waiting desk did not end";
        EXPECT_EQ(zorvan.exitCode(), 1);
        EXPECT_TRUE(logSays("Start ended while waiting for the database")) << readFile(log).constData();
        EXPECT_FALSE(logSays("Database Disconneted"));
    }
    EXPECT_EQ(readFile(folder + QStringLiteral("/Selvaro.ini")), iniBefore);
    ASSERT_TRUE(holder.release()) << "the stopped program did not end once let go";

    QFile::remove(log);
    QProcess zorvan;
    ASSERT_TRUE(start(zorvan));
    // The login dialog comes up once the desk is attached and has read its configuration.
    EXPECT_TRUE(waitFor([&] { return testsupport::ProgramAttachments(desk.dbPath) > 0; }, 30000));
    ::kill(static_cast<pid_t>(zorvan.processId()), SIGTERM);
    ASSERT_TRUE(zorvan.waitForFinished(30000)) << "the desk did not end";
    EXPECT_TRUE(logSays("== Database Disconneted")) << readFile(log).constData();
    // It may have waited a moment on a busy machine, never as long as a held start.
    EXPECT_FALSE(logSays("The database does not answer"));
}

}  // namespace
