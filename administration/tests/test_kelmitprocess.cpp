// The real administration program, started by the desk's item "Администратор": the desk lets
// go of the database while the program works on it and takes it again afterwards.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <functional>
#include <thread>

#include "administration/admindatam.h"
#include "administration/maintenance.h"
#include "administration/tests/dbdigest.h"
#include "db/schema.h"
#include "foundation/base/inifile.h"
#include "foundation/data/datam.h"
#include "foundation/shell/mainmenu.h"
#include "platform/fb/query.h"
#include "platform/fb/script.h"
#include "platform/fb/transaction.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"
#include "tests/support/testsupport.h"

namespace {

// The file's bytes (empty when it cannot be read: a log not yet written, a process gone).
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString readLog(const QString& path) {
    return QString::fromUtf8(readFile(path));
}

// The first other process whose folder under /proc meets `test` (0 when none).
qint64 processWhere(const std::function<bool(const QString& procFolder)>& test) {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && pid != QCoreApplication::applicationPid() && test(QStringLiteral("/proc/") + entry))
            return pid;
    }
    return 0;
}

// The process running the program file given (0 when none).
qint64 processOf(const QString& program) {
    const QString target = QFileInfo(program).canonicalFilePath();
    return processWhere([&](const QString& proc) {
        return QFileInfo(proc + QStringLiteral("/exe")).symLinkTarget() == target;
    });
}

// The process of the restore started by the desk on the folder given (0 when none): the test
// program itself, told by its test filter and the folder in its environment.
qint64 restoringProcess(const QString& folder) {
    const QByteArray mark = "ZV_KELMIT_FOLDER=" + folder.toLocal8Bit();
    return processWhere([&](const QString& proc) {
        return readFile(proc + QStringLiteral("/cmdline"))
                   .contains("DISABLED_RestoreOfTheProgramStartedByTheDesk") &&
               readFile(proc + QStringLiteral("/environ")).split('\0').contains(mark);
    });
}

TEST(KelmitProcess, StartedByTheDeskItWorksOnTheDesksFile) {
    testsupport::DeskFixture desk;
    const QString folder = desk.folder + QStringLiteral("/prog");
    QDir().mkpath(folder);
    const QString program = folder + QStringLiteral("/Kelmit");
    ASSERT_TRUE(QFile::copy(testsupport::binFolder() + QStringLiteral("/Kelmit"), program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString log = folder + QStringLiteral("/Selvaro.log");
    IniFile ini(desk.folder + QStringLiteral("/Selvaro.ini"));
    ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("LogFileName"), log);
    ASSERT_TRUE(ini.save(folder + QStringLiteral("/Selvaro.ini")));
    sys::setProgramFolder(folder);

    // While the desk waits for the program: find it, see its attachment to the desk's file
    // (named by its process) and the desk's own let go, then end it as a session's end would.
    fb::Database db;
    db.open(testsupport::connectParams(desk.dbPath));
    const auto count = [&db](const QString& sql, qint64 process) {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query q(tr, sql);
        q.bind(QStringLiteral("P"), process);
        const int n = q.scalar().toInt();
        tr.commit();
        return n;
    };
    auto attachments = [&count](qint64 process) {
        return count(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 and "
                                    "MON$REMOTE_PID = :P and MON$ATTACHMENT_ID <> CURRENT_CONNECTION"),
                     process);
    };
    // Attached and past its start: its reading transaction runs. An attachment is listed while
    // it is still being made, and a signal then would fail the connection.
    auto started = [&count](qint64 process) {
        return count(QStringLiteral("select count(*) from MON$ATTACHMENTS a where a.MON$SYSTEM_FLAG = 0 and "
                                    "a.MON$REMOTE_PID = :P and exists (select 1 from MON$TRANSACTIONS t "
                                    "where t.MON$ATTACHMENT_ID = a.MON$ATTACHMENT_ID)"),
                     process);
    };
    ASSERT_EQ(attachments(QCoreApplication::applicationPid()), 1);  // the desk's
    std::atomic<bool> attached{false};
    std::atomic<int> deskAttachments{-1};
    std::atomic<qint64> pid{0};
    std::atomic<bool> killed{false};
    std::thread watcher([&] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000 && !attached) {
            if (pid == 0)
                pid = processOf(program);
            if (pid != 0 && started(pid) > 0) {
                deskAttachments = attachments(QCoreApplication::applicationPid());
                attached = true;
            }
            QThread::msleep(100);
        }
        if (pid == 0)
            return;
        ::kill(static_cast<pid_t>(pid.load()), SIGTERM);
        // Ended (its file no longer its process's) within a deadline, or killed: only once the
        // test's look has let go too (the desk lets go while it waits), so that the program,
        // killed, is alone in the engine's lock table and leaves it locked for nobody.
        const QDeadlineTimer deadline(30000);
        while (processOf(program) == pid && !deadline.hasExpired()) QThread::msleep(50);
        if (processOf(program) == pid) {
            db.close();
            ::kill(static_cast<pid_t>(pid.load()), SIGKILL);
            killed = true;
        }
    });
    ui::ScopedRecordingUi ui;
    RunAdministratorItem();
    watcher.join();
    sys::setProgramFolder(desk.folder);
    ASSERT_FALSE(killed) << "the administration program did not end within 30 s of the termination signal";
    EXPECT_NE(pid.load(), 0);
    EXPECT_TRUE(attached);
    EXPECT_EQ(deskAttachments.load(), 0);
    EXPECT_TRUE(desk.datam().db.isConnected());  // taken again
    EXPECT_TRUE(ui->messages.isEmpty()) << ui->texts().join(QLatin1Char('\n')).toStdString();
    const QString text = readLog(log);
    EXPECT_TRUE(text.contains(QStringLiteral("DB Opening...")));
    // The signal may still find the program reading its settings from the base (its reading
    // transaction runs from the start of that read): the start is then cut, and the log says
    // so by the engine's words for a shutdown. Any other failure is a failed connection.
    const bool cutByTheSignal = text.contains(QStringLiteral("DB connecting failed connection shutdown"));
    EXPECT_TRUE(cutByTheSignal || !text.contains(QStringLiteral("DB connecting failed")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(" | == Database Disconneted=======\r\n"))) << text.toStdString();
}

}  // namespace

namespace {

// The administration program's restore in a process of its own, on the settings of the program
// folder it is given: the desk's item starts it in the end-to-end test below. It runs only
// when started so.
TEST(KelmitProcess, DISABLED_RestoreOfTheProgramStartedByTheDesk) {
    const QString folder = qEnvironmentVariable("ZV_KELMIT_FOLDER");
    const QString backup = qEnvironmentVariable("ZV_KELMIT_BACKUP");
    ASSERT_FALSE(folder.isEmpty());
    sys::setProgramFolder(folder);
    admin::TDatam dm;
    ASSERT_TRUE(dm.db.isConnected());
    ui::ScopedRecordingUi ui;
    admin::RunRestore(dm, backup);
    EXPECT_EQ(ui->lastText(), QString::fromUtf8("Процеса завърши"));
}

TEST(KelmitProcess, ARestoreFromTheDesksMenuOnTheDemoDatabase) {
    const QString cwd = QDir::currentPath();
    testsupport::DeskFixture::Options options;
    options.connect = false;
    testsupport::DeskFixture desk(options);
    desk.exec(QStringLiteral("delete from CFG"));  // the demo brings its own
    {
        fb::Database db;
        db.open(testsupport::connectParams(desk.dbPath));
        for (const QString& script : dbschema::demoScripts(testsupport::dbSourceFolder())) {
            QFile f(script);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << script.toStdString();
            fb::ScriptRunner(db).run(QString::fromUtf8(f.readAll()), QFileInfo(script).fileName());
        }
    }
    const QString backup = desk.folder + QStringLiteral("/demo.gbk");
    const admin::ToolRun run =
        admin::RunAndWait(admin::FindGbak(), admin::BackupArguments(desk.dbPath, backup),
                          admin::GbakEnvironment(QStringLiteral("SYSDBA"), QStringLiteral("masterkey")));
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const admintest::Digest atBackup = admintest::TakeDigest(desk.dbPath);

    // The desk at work after the backup.
    desk.connect();
    desk.exec(QString::fromUtf8("update EMPL set NAME = 'След архива' where SHORTUNAME = 'KASA'"));
    ASSERT_NE(admintest::TakeDigest(desk.dbPath), atBackup);

    // The administration program beside the desk: this test program, running the test above.
    const QString program = desk.folder + QStringLiteral("/Kelmit");
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The child runs its one test whole, not the slice of tests this CTest entry runs.
        f.write(QStringLiteral("#!/bin/sh\nunset GTEST_TOTAL_SHARDS GTEST_SHARD_INDEX\n"
                               "ZV_KELMIT_FOLDER='%1' ZV_KELMIT_BACKUP='%2' exec '%3' "
                               "--gtest_filter=KelmitProcess.DISABLED_RestoreOfTheProgramStartedByTheDesk "
                               "--gtest_also_run_disabled_tests > '%1/kelmit.out' 2>&1\n")
                    .arg(desk.folder, backup, QCoreApplication::applicationFilePath())
                    .toLocal8Bit());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The desk waits for the program as long as it works; the test does not: a program still at
    // work after 5 minutes is killed. The desk has let go of the database meanwhile and the test
    // keeps no attachment, so the program is alone in the engine's lock table.
    std::atomic<bool> done{false};
    std::atomic<bool> killed{false};
    std::thread watchdog([&] {
        const QDeadlineTimer deadline(300000);
        while (!done && !deadline.hasExpired()) QThread::msleep(100);
        if (done)
            return;
        if (const qint64 pid = restoringProcess(desk.folder)) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            killed = true;
        }
    });
    ui::ScopedRecordingUi ui;
    RunAdministratorItem();
    done = true;
    watchdog.join();
    QDir::setCurrent(cwd);
    ASSERT_FALSE(killed) << "the administration program did not end within 5 minutes";
    EXPECT_TRUE(ui->messages.isEmpty()) << ui->texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(
        readLog(desk.folder + QStringLiteral("/kelmit.out")).contains(QStringLiteral("[  PASSED  ] 1 test")))
        << readLog(desk.folder + QStringLiteral("/kelmit.out")).toStdString();
    EXPECT_EQ(admintest::TakeDigest(desk.dbPath), atBackup);
    // The desk works on, on the restored database.
    ASSERT_TRUE(desk.datam().db.isConnected());
    fb::Transaction tr(desk.datam().db, fb::Isolation::ReadCommitted);
    tr.start();
    fb::Query q(tr, QStringLiteral("select NAME from EMPL where SHORTUNAME = 'KASA'"));
    EXPECT_NE(q.scalar().toString(), QString::fromUtf8("След архива"));
    tr.commit();
}

}  // namespace
