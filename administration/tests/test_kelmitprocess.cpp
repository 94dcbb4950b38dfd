// The real administration program, started by the desk's item "Администратор" while the desk
// holds the database open: it attaches to the same file and ends through its shut-down.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <thread>

#include "foundation/base/inifile.h"
#include "foundation/shell/mainmenu.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"
#include "tests/support/testsupport.h"

namespace {

QString readLog(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The process running the program file given (0 when none).
qint64 processOf(const QString& program) {
    const QString target = QFileInfo(program).canonicalFilePath();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number &&
            QFileInfo(QStringLiteral("/proc/") + entry + QStringLiteral("/exe")).symLinkTarget() == target)
            return pid;
    }
    return 0;
}

TEST(KelmitProcess, StartedByTheDeskItWorksOnTheFileTheDeskHolds) {
    testsupport::DeskFixture desk;  // the desk's data module holds the database open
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

    // The attachments to the desk's file before the program starts (the desk's and this one);
    // the embedded engine names no process, so the program shows as one attachment more.
    fb::Database db;
    db.open(testsupport::connectParams(desk.dbPath));
    auto attachments = [&db] {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query q(tr, QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0"));
        const int n = q.scalar().toInt();
        tr.commit();
        return n;
    };
    const int before = attachments();
    // While the desk waits for the program: find it, see its attachment to the desk's file,
    // then end it as a session's end would.
    std::atomic<bool> attached{false};
    std::atomic<qint64> pid{0};
    std::thread watcher([&] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000 && !attached) {
            if (pid == 0)
                pid = processOf(program);
            if (pid != 0)
                attached = attachments() > before;
            QThread::msleep(100);
        }
        if (pid != 0)
            ::kill(static_cast<pid_t>(pid.load()), SIGTERM);
    });
    ui::ScopedRecordingUi ui;
    RunAdministratorItem();
    watcher.join();
    sys::setProgramFolder(desk.folder);
    EXPECT_NE(pid.load(), 0);
    EXPECT_TRUE(attached);
    EXPECT_TRUE(ui->messages.isEmpty()) << ui->texts().join(QLatin1Char('\n')).toStdString();
    const QString text = readLog(log);
    EXPECT_TRUE(text.contains(QStringLiteral("DB Opening...")));
    EXPECT_FALSE(text.contains(QStringLiteral("DB connecting failed"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(" | == Database Disconneted=======\r\n"))) << text.toStdString();
}

}  // namespace
