#pragma once
// A process of this computer that attached to a database through the embedded engine, made a
// transaction and was then stopped (SIGSTOP), as a program stopped inside the engine: the other
// processes of the lock table wait for what it holds. The test program defines ZV_FBPEER.

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "foundation/shell/startwait.h"
#include "platform/fb/database.h"
#include "tests/support/programfolder.h"

namespace testsupport {

class StoppedHolder {
  public:
    // What the stopped process holds.
    enum Holding {
        // The database's header page: every new attachment waits.
        Attachment,
        // The configuration row it wrote and committed: a new start attaches and then waits in its
        // reads (the header page was taken back from it before it stopped).
        ConfigurationRow,
    };
    // The institution's name the configuration row is given.
    static QString writtenInstitution() { return QStringLiteral("Община Спряна"); }

    explicit StoppedHolder(const QString& database, Holding holding = Attachment) {
        p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{QStringLiteral("hold"), database};
        if (holding == ConfigurationRow)
            arguments << QStringLiteral(
                             "update or insert into CFG (ID, INSTITUTION) values (1, '%1') matching (ID)")
                             .arg(writtenInstitution());
        p_.start(QStringLiteral(ZV_FBPEER), arguments);
        QByteArray said;
        QElapsedTimer t;
        t.start();
        while (!said.contains("held") && p_.state() != QProcess::NotRunning && t.elapsed() < 60000) {
            p_.waitForReadyRead(200);
            said += p_.readAllStandardOutput();
        }
        if (!said.contains("held"))
            return;
        // A look of another process takes the header page (and the transactions' states) from the
        // holder while it still answers; the row it wrote stays in its cache.
        if (holding == ConfigurationRow)
            ProgramAttachments(database);
        stopped_ = ::kill(static_cast<pid_t>(p_.processId()), SIGSTOP) == 0;
    }
    ~StoppedHolder() { release(); }
    StoppedHolder(const StoppedHolder&) = delete;
    StoppedHolder& operator=(const StoppedHolder&) = delete;

    bool stopped() const { return stopped_; }
    // Lets it go on and end, as a program closed by its user; true when it ended by itself in time
    // (its detachment went through the lock table: nothing of it is left held there).
    bool release() {
        if (p_.state() == QProcess::NotRunning)
            return ended_;
        ::kill(static_cast<pid_t>(p_.processId()), SIGCONT);
        p_.closeWriteChannel();
        ended_ = p_.waitForFinished(60000) && p_.exitStatus() == QProcess::NormalExit && p_.exitCode() == 0;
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

// What a start under a start wait showed while a holder was stopped.
struct HeldStartSeen {
    QStringList texts;                 // the waiting window's texts in turn
    int ends = 0;                      // the ends asked for (the window's button pressed)
    bool attachedBeforeStall = false;  // the program had attached before its wait was told as too long
    bool holderEnded = false;          // the holder, let go at the end asked for, ended by itself
};

// Runs `start` under a start wait while `holder` is stopped and presses the window's button once it
// shows: where the program would end, `atEnd` runs and the holder is let go, and the start goes on.
// The wait is told as gone on too long after 5 s, which a call that nothing holds does not take
// even on a busy machine.
inline HeldStartSeen RunHeldStart(StoppedHolder& holder, const std::function<void()>& start,
                                  const std::function<void()>& atEnd = {}) {
    HeldStartSeen seen;
    // Set by whichever thread opens (a worker's own connection too).
    std::atomic<bool> attached{false};
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* f = qobject_cast<TfrmStartWait*>(w);
            if (!f || !f->isVisible())
                continue;
            if (seen.texts.isEmpty() || seen.texts.last() != f->lbText->text())
                seen.texts << f->lbText->text();
            if (f->btnEnd->isVisible() && seen.ends == 0) {
                seen.attachedBeforeStall = attached;
                f->btnEnd->click();
            }
        }
    });
    watch.start();
    {
        const fb::ScopedAfterOpenHook opened([&](fb::Database&) { attached = true; });
        const ScopedStartWait wait({50, 5000}, [&] {
            ++seen.ends;
            if (atEnd)
                atEnd();
            seen.holderEnded = holder.release();
        });
        start();
    }
    watch.stop();
    return seen;
}

// The institution's name in the configuration row, read through an attachment of the test's own.
inline QString InstitutionOf(const QString& dbPath) {
    fb::Database db;
    db.open(connectParams(dbPath));
    fb::Transaction tr(db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    fb::Query q(tr, QStringLiteral("select INSTITUTION from CFG"));
    const QString name = q.scalar().toString();
    q.close();
    tr.commit();
    return name;
}

inline QString ReadProgramLog(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// How a program of the system started while a holder was stopped ended on a termination signal.
struct HeldProgramEnd {
    bool started = false;
    bool stalled = false;  // its log said that the database does not answer, before the signal
    bool ended = false;    // within a minute of the signal
    int exitCode = -1;
    QString log;
};

// Starts `program` of `folder` (DeskProgramFolder) while `holder` is stopped, waits until its log
// says that the database does not answer (the start's window then says so and offers its button),
// and sends it a termination signal. A program that does not end is killed together with the
// holder: every process of the lock table at once.
inline HeldProgramEnd TerminateHeldProgram(const QString& folder, const QString& program,
                                           StoppedHolder& holder) {
    HeldProgramEnd end;
    const QString log = folder + QStringLiteral("/Selvaro.log");
    QProcess p;
    end.started = StartDeskProgram(p, folder, program);
    if (!end.started)
        return end;
    const QString stalled = QStringLiteral("The database does not answer");
    const QDeadlineTimer deadline(180000);
    while (!ReadProgramLog(log).contains(stalled) && p.state() != QProcess::NotRunning &&
           !deadline.hasExpired())
        QThread::msleep(50);
    end.stalled = ReadProgramLog(log).contains(stalled);
    if (p.state() != QProcess::NotRunning)
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    end.ended = p.state() == QProcess::NotRunning || p.waitForFinished(60000);
    if (!end.ended) {
        p.kill();
        holder.kill();
        p.waitForFinished(10000);
    } else {
        end.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    end.log = ReadProgramLog(log);
    return end;
}

// Both ways a stopped program holds a start: before its attachment, or, once it wrote the
// configuration row, in the start's reads after it.
inline constexpr StoppedHolder::Holding kHoldings[] = {StoppedHolder::Attachment,
                                                       StoppedHolder::ConfigurationRow};

inline const char* HoldingName(StoppedHolder::Holding h) {
    return h == StoppedHolder::Attachment ? "the attachment held" : "the configuration row held";
}

// `program` of `folder`, started while a program holding `dbPath` as `holding` is stopped: its log
// says that it waits and then that the database does not answer, and a termination signal ends it
// though its call still waits inside the engine. Its settings are not written, and nothing of the
// stopped program's work is lost once it is let go.
inline void ExpectHeldProgramEndsOnSignal(const QString& folder, const QString& program,
                                          const QString& dbPath, StoppedHolder::Holding holding) {
    const QString ini = folder + QStringLiteral("/Selvaro.ini");
    const auto readIni = [&ini] {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray iniBefore = readIni();
    {
        StoppedHolder holder(dbPath, holding);
        ASSERT_TRUE(holder.stopped());
        const HeldProgramEnd end = TerminateHeldProgram(folder, program, holder);
        ASSERT_TRUE(end.started);
        EXPECT_TRUE(end.stalled) << end.log.toStdString();
        ASSERT_TRUE(end.ended) << "the waiting program did not end";
        EXPECT_EQ(end.exitCode, 1);
        EXPECT_TRUE(end.log.contains(QStringLiteral("Waiting for the database"))) << end.log.toStdString();
        EXPECT_TRUE(end.log.contains(QStringLiteral("Start ended while waiting for the database")))
            << end.log.toStdString();
        EXPECT_FALSE(end.log.contains(QStringLiteral("Database Disconneted")));
        EXPECT_EQ(readIni(), iniBefore);
        ASSERT_TRUE(holder.release()) << "the stopped program did not end once let go";
    }
    if (holding == StoppedHolder::ConfigurationRow) {
        EXPECT_EQ(InstitutionOf(dbPath), StoppedHolder::writtenInstitution());
    }
}

// A new isql of this computer attaches to `dbPath` through the program's engine and answers within a
// minute: nothing holds the database's lock table. Killed when it does not answer, which only a
// test whose other processes of that lock table all ended may ask.
inline bool IsqlAnswers(const QString& dbPath) {
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                QStringLiteral("-password"), QStringLiteral("masterkey"), dbPath});
    if (!isql.waitForStarted(30000))
        return false;
    isql.write("select count(*) from RDB$DATABASE;\n");
    isql.closeWriteChannel();
    if (!isql.waitForFinished(60000)) {
        isql.kill();
        isql.waitForFinished(10000);
        return false;
    }
    const QByteArray said = isql.readAll();
    return isql.exitStatus() == QProcess::NormalExit && isql.exitCode() == 0 && said.contains("COUNT");
}

// The rounds of a many-round test: `variable` when set, else the suite's `fallback`.
inline int RoundsFrom(const char* variable, int fallback) {
    const int n = qEnvironmentVariableIntValue(variable);
    return n > 0 ? n : fallback;
}

// Every core of the machine kept busy while it lives, as on a loaded machine.
class CpuBurner {
  public:
    CpuBurner() {
        const unsigned n = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            threads_.emplace_back([this] {
                volatile unsigned long x = 0;
                while (!stop_) x = x + 1;
            });
    }
    ~CpuBurner() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }
    CpuBurner(const CpuBurner&) = delete;
    CpuBurner& operator=(const CpuBurner&) = delete;

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// `program` of `folder` (DeskProgramFolder), started `rounds` times and sent a termination signal at
// a moment of its first window (its log says that the start is done; the signal comes up to a
// second later): each time it ends by itself, not by the signal, with the exit code of a program
// closed by its user, and its log says that the signal ended it.
inline void ExpectProgramEndsCleanlyOnSignalAtFirstWindow(const QString& folder, const QString& program,
                                                          int rounds) {
    const QString log = folder + QStringLiteral("/Selvaro.log");
    for (int round = 0; round < rounds; ++round) {
        const int delayMs = static_cast<int>(QRandomGenerator::global()->bounded(1000));
        SCOPED_TRACE(QStringLiteral("%1, round %2, the signal %3 ms after the start")
                         .arg(program)
                         .arg(round + 1)
                         .arg(delayMs)
                         .toStdString());
        QFile::remove(log);
        QProcess p;
        ASSERT_TRUE(StartDeskProgram(p, folder, program));
        const QDeadlineTimer started(180000);
        while (!ReadProgramLog(log).contains(QStringLiteral("Start done")) &&
               p.state() != QProcess::NotRunning && !started.hasExpired())
            QThread::msleep(20);
        ASSERT_TRUE(ReadProgramLog(log).contains(QStringLiteral("Start done")))
            << ReadProgramLog(log).toStdString();
        QThread::msleep(static_cast<unsigned long>(delayMs));
        ASSERT_NE(p.state(), QProcess::NotRunning) << ReadProgramLog(log).toStdString();
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        const bool ended = p.waitForFinished(60000);
        if (!ended) {
            // Alone in its database's lock table: the test keeps no attachment.
            p.kill();
            p.waitForFinished(10000);
        }
        ASSERT_TRUE(ended) << "the program did not end within a minute of the signal";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by a signal: " << p.exitCode();
        EXPECT_EQ(p.exitCode(), 0);
        const QString said = ReadProgramLog(log);
        EXPECT_TRUE(said.contains(QStringLiteral("Termination signal: the program ends")))
            << said.toStdString();
        if (::testing::Test::HasFailure())
            return;
    }
}

}  // namespace testsupport
