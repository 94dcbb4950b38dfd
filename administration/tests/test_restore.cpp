// The restore on real databases: each case checks what the office's database holds before and
// after, the message, and that no file is left behind beside the database.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "administration/maintenance.h"
#include "administration/tests/adminfixture.h"
#include "administration/tests/dbdigest.h"
#include "foundation/base/inifile.h"
#include "platform/fb/error.h"
#include "platform/ui/recordingui.h"
#include "tests/support/fbserver.h"

namespace {

using admintest::Digest;
using admintest::TakeDigest;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

const char* kUnchanged = " Базата данни не е променена.";

class KeepCurrentDir {
  public:
    KeepCurrentDir() : dir_(QDir::currentPath()) {}
    ~KeepCurrentDir() { QDir::setCurrent(dir_); }

  private:
    QString dir_;
};

// An office whose database lies alone in a folder of its own, backed up and changed since.
struct Office {
    KeepCurrentDir keepDir;
    admintest::AdminFixture f{false};
    QString dataDir;
    QString live;
    QString backup;
    Digest atBackup;
    Digest beforeRestore;
    QStringList files;

    Office() {
        dataDir = f.folder() + QStringLiteral("/data");
        QDir().mkpath(dataDir);
        live = dataDir + QStringLiteral("/office.fdb");
        EXPECT_TRUE(QFile::rename(f.dbPath(), live));
        IniFile ini(f.folder() + QStringLiteral("/Selvaro.ini"));
        ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("database_name"), live);
        EXPECT_TRUE(ini.save(f.folder() + QStringLiteral("/Selvaro.ini")));
        f.connect();
        exec(
            u("insert into EMPL (NAME, ACCESSLV, SHORTUNAME, PASSW) values ('Преди архива', 1, 'BEFORE', "
              "'b')"));
        backup = f.folder() + QStringLiteral("/office.gbk");
        {
            ui::ScopedRecordingUi ui;
            admin::RunBackup(f.datam(), backup);
            EXPECT_EQ(ui->texts(), QStringList{u("Процеса завърши")});
        }
        atBackup = TakeDigest(live);
        exec(QStringLiteral("delete from EMPL where SHORTUNAME = 'BEFORE'"));
        exec(u(
            "insert into EMPL (NAME, ACCESSLV, SHORTUNAME, PASSW) values ('След архива', 1, 'AFTER', 'a')"));
        exec(QStringLiteral("set generator GEN_EMPL_ID to 4711"));
        beforeRestore = TakeDigest(live);
        EXPECT_NE(beforeRestore, atBackup);
        files = listing();
    }
    ~Office() { admin::SetFreeSpaceProbe({}); }

    void exec(const QString& sql) {
        fb::Database db;
        db.open(testsupport::connectParams(live));
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query q(tr, sql);
        q.exec();
        tr.commit();
    }
    QStringList listing() const { return QDir(dataDir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    // A file of the backup's first half.
    QString truncatedBackup() {
        const QString path = f.folder() + QStringLiteral("/cut.gbk");
        QFile in(backup);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(in.read(in.size() / 2));
        return path;
    }
    // The tool in the program folder, allowed to write files of at most `kilobytes` (the
    // engine's lock table needs about 1 MB of its own).
    void limitTheTool(int kilobytes) {
        const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
        const QString wrapper = f.folder() + QStringLiteral("/gbak");
        QFile w(wrapper);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly));
        w.write(QStringLiteral("#!/bin/sh\ntrap '' XFSZ\nulimit -f %1\nexec %2 \"$@\"\n")
                    .arg(kilobytes * 2)
                    .arg(gbak)
                    .toLocal8Bit());
        w.close();
        QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_EQ(admin::FindGbak(), wrapper);
    }
    qint64 needed() const { return std::max(QFileInfo(live).size(), QFileInfo(backup).size()); }
};

QString UserName(uid_t uid) {
    const passwd* pw = ::getpwuid(uid);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

QString GroupName(gid_t gid) {
    const group* gr = ::getgrgid(gid);
    return gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(gid);
}

// While it lives, this thread may not give files to other users nor change the mode of files
// not its own, as a user other than root (the capabilities kept, only not in effect).
class NoChown {
  public:
    NoChown() {
        EXPECT_EQ(::syscall(SYS_capget, &header_, saved_), 0);
        __user_cap_data_struct less[2] = {saved_[0], saved_[1]};
        less[0].effective &= ~((1u << CAP_CHOWN) | (1u << CAP_FOWNER));
        EXPECT_EQ(::syscall(SYS_capset, &header_, less), 0);
    }
    ~NoChown() { ::syscall(SYS_capset, &header_, saved_); }
    NoChown(const NoChown&) = delete;
    NoChown& operator=(const NoChown&) = delete;

  private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
};

QString ReadLog(const QString& folder) {
    QFile f(folder + QStringLiteral("/Selvaro.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct Case {
    const char* name;
    // Prepares the case and gives the backup to restore; may leave something to undo.
    std::function<QString(Office&, std::function<void()>& undo)> setup;
    // The message's beginning; empty for the message of a restore that was done.
    QString message;
};

TEST(Restore, EachCaseReplacesTheDatabaseWholeOrLeavesItAsItWas) {
    const QString program = QCoreApplication::applicationName();
    const std::vector<Case> cases = {
        {"good backup", [](Office& o, auto&) { return o.backup; }, QString()},
        {"room for one copy, not for two",
         [](Office& o, auto&) {
             const qint64 room = o.needed() * 3 / 2;
             admin::SetFreeSpaceProbe([room](const QString&) { return room; });
             return o.backup;
         },
         QString()},
        {"free space that cannot be read (a chroot)",
         [](Office& o, auto&) {
             admin::SetFreeSpaceProbe([](const QString&) { return qint64(-1); });
             return o.backup;
         },
         QString()},
        {"no room for the copy",
         [](Office& o, auto&) {
             const qint64 room = o.needed() / 2;
             admin::SetFreeSpaceProbe([room](const QString&) { return room; });
             return o.backup;
         },
         u("Няма достатъчно място на диска за възстановяване на базата данни.")},
        {"the disk fills during the restore",
         [](Office& o, auto&) {
             o.limitTheTool(2048);
             return o.backup;
         },
         u("Няма достатъчно място на диска за възстановяване на базата данни.")},
        {"truncated backup", [](Office& o, auto&) { return o.truncatedBackup(); },
         u("Архивният файл е повреден или не може да бъде прочетен.")},
        {"backup of another system's database",
         [](Office& o, auto&) {
             const QString other = o.f.folder() + QStringLiteral("/licences.gbk");
             const admin::ToolRun run = admin::RunAndWait(
                 admin::FindGbak(),
                 admin::BackupArguments(testsupport::freshExternalDatabase(QStringLiteral("licences")),
                                        other),
                 admin::GbakEnvironment(QStringLiteral("SYSDBA"), QStringLiteral("masterkey")));
             EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
             return other;
         },
         u("Архивният файл не е архив на базата данни на тази система.")},
        {"read-only folder",
         [](Office& o, std::function<void()>& undo) {
             const QString dir = o.dataDir;
             QFile::setPermissions(dir,
                                   QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
             undo = [dir] {
                 QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadGroup | QFile::ExeGroup);
             };
             return o.backup;
         },
         // The embedded tool makes the file as this program's user.
         u("Потребителят ") + UserName(::geteuid()) +
             u(", с който работи програмата, няма право за запис в папката на базата данни ")},
        {"a file already named like the restore's folder",
         [](Office& o, std::function<void()>& undo) {
             const QString taken = admin::RestoreFolderBeside(o.live);
             EXPECT_EQ(QFileInfo(taken).fileName(), QStringLiteral("office_restore"));
             QFile t(taken);
             EXPECT_TRUE(t.open(QIODevice::WriteOnly));
             t.write("somebody's file");
             t.close();
             o.files = o.listing();
             undo = [taken] {
                 QFile t(taken);
                 EXPECT_TRUE(t.open(QIODevice::ReadOnly));
                 EXPECT_EQ(t.readAll(), QByteArray("somebody's file"));
             };
             return o.backup;
         },
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Office o;
        std::function<void()> undo;
        const QString backup = c.setup(o, undo);
        {
            ui::ScopedRecordingUi ui;
            admin::RunRestore(o.f.datam(), backup);
            ASSERT_EQ(ui->messages.size(), 2);
            const QString text = ui->lastText();
            if (c.message.isEmpty()) {
                EXPECT_EQ(text, u("Процеса завърши"));
            } else {
                EXPECT_TRUE(text.startsWith(c.message)) << text.toStdString() << "\n"
                                                        << ReadLog(o.f.folder()).right(3000).toStdString();
                EXPECT_TRUE(text.endsWith(u(kUnchanged))) << text.toStdString();
            }
        }
        if (undo)
            undo();
        EXPECT_TRUE(o.f.datam().db.isConnected());
        EXPECT_EQ(TakeDigest(o.live), c.message.isEmpty() ? o.atBackup : o.beforeRestore);
        EXPECT_EQ(o.listing(), o.files);
        // The database opens for the next program: never left out of use.
        EXPECT_NO_THROW(o.exec(QStringLiteral("update CFG set ID = ID")));
    }
}

TEST(Restore, TheLogKeepsWhatTheToolSaid) {
    Office o;
    ui::ScopedRecordingUi ui;
    admin::RunRestore(o.f.datam(), o.truncatedBackup());
    const QString log = ReadLog(o.f.folder());
    EXPECT_TRUE(log.contains(QStringLiteral("gbak exit code 1"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("incomplete"), Qt::CaseInsensitive)) << log.toStdString();
}

TEST(Restore, ADeskAttachedIsNamedAndNothingIsReplaced) {
    Office o;
    // A desk in the middle of its work: a row written, not committed.
    fb::Database desk;
    desk.open(testsupport::connectParams(o.live));
    fb::Transaction tr(desk, fb::Isolation::ReadCommitted);
    tr.start();
    fb::Query q(
        tr, u("insert into EMPL (NAME, ACCESSLV, SHORTUNAME, PASSW) values ('На гишето', 1, 'DESK', 'd')"));
    q.exec();
    {
        ui::ScopedRecordingUi ui;
        admin::RunRestore(o.f.datam(), o.backup);
        const QString text = ui->lastText();
        EXPECT_TRUE(text.startsWith(u("Базата данни се ползва от: ") + QCoreApplication::applicationName()))
            << text.toStdString();
        EXPECT_TRUE(text.contains(u("процес %1").arg(QCoreApplication::applicationPid())))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(u(kUnchanged))) << text.toStdString();
    }
    // The desk goes on and commits its work into the database it had.
    tr.commit();
    desk.close();
    EXPECT_EQ(o.listing(), o.files);
    // Its row and the number it drew (generators are outside transactions) taken back.
    o.exec(QStringLiteral("delete from EMPL where SHORTUNAME = 'DESK'"));
    o.exec(QStringLiteral("set generator GEN_EMPL_ID to 4711"));
    EXPECT_EQ(TakeDigest(o.live), o.beforeRestore);
}

// The server may run under a user of its own: the restored file is its to open as the old one
// was, with the same owner, group and mode. Where they cannot be given (a user who may not give
// files away), the restore says so and changes nothing.
TEST(Restore, TheRestoredFileKeepsTheOwnerGroupAndModeOfTheDatabase) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    struct Owner {
        uid_t uid;
        gid_t gid;
        mode_t mode;
        bool operator==(const Owner&) const = default;
    };
    const auto ownerOf = [](const QString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        return Owner{st.st_uid, st.st_gid, st.st_mode & 07777};
    };
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const passwd* firebird = ::getpwnam("firebird");  // the server's own user, where it is installed
    struct Case {
        const char* name;
        Owner owner;
        bool asRoot;  // false: the restore may not give files away
    };
    std::vector<Case> cases = {
        {"nobody's, 0640", {nobody->pw_uid, nobody->pw_gid, 0640}, true},
        {"root's, 0600", {0, 0, 0600}, true},
        {"root's with another group, 0664", {0, nobody->pw_gid, 0664}, true},
        {"nobody's, and the restore may not give it away", {nobody->pw_uid, nobody->pw_gid, 0640}, false},
    };
    if (firebird)
        cases.push_back({"the server's user's, 0660", {firebird->pw_uid, firebird->pw_gid, 0660}, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Office o;
        const QByteArray live = QFile::encodeName(o.live);
        ASSERT_EQ(::chown(live.constData(), c.owner.uid, c.owner.gid), 0);
        ASSERT_EQ(::chmod(live.constData(), c.owner.mode), 0);
        ASSERT_EQ(ownerOf(o.live), c.owner);
        QString text;
        {
            std::optional<NoChown> notRoot;
            if (!c.asRoot)
                notRoot.emplace();
            ui::ScopedRecordingUi ui;
            admin::RunRestore(o.f.datam(), o.backup);
            text = ui->lastText();
        }
        EXPECT_EQ(ownerOf(o.live), c.owner);
        EXPECT_EQ(o.listing(), o.files);
        if (c.asRoot) {
            EXPECT_EQ(text, u("Процеса завърши"));
            EXPECT_EQ(TakeDigest(o.live), o.atBackup);
            EXPECT_TRUE(ReadLog(o.f.folder()).contains(u("given %1:").arg(UserName(c.owner.uid))));
        } else {
            // The restore's own copy takes the mode; only root may give it away.
            const QString owner = u("%1:%2, 0640").arg(UserName(c.owner.uid), GroupName(c.owner.gid));
            EXPECT_EQ(text,
                      u("Възстановената база данни не може да получи собственика ") + UserName(c.owner.uid) +
                          u(" и групата ") + GroupName(c.owner.gid) + u(" на файла, който заменя (") + owner +
                          u("): потребителят ") + UserName(0) +
                          u(", с който работи програмата, няма право да дава файлове на друг потребител; "
                            "потребителят ") +
                          UserName(0) + u(", с който работи програмата, не е член на групата ") +
                          GroupName(c.owner.gid) +
                          u(". Изпълнете възстановяването като потребител, който има това право (например "
                            "root).") +
                          u(kUnchanged));
            EXPECT_EQ(TakeDigest(o.live), o.beforeRestore);
        }
        EXPECT_NO_THROW(o.exec(QStringLiteral("update CFG set ID = ID")));
    }
}

// A program that gives no process name (a local tool such as isql-fb) is named by what the server
// knows of it: its user, its address or a local connection, since when it is attached.
TEST(Restore, AnAttachedProgramWithoutANameIsNamedByWhatTheServerKnows) {
    const QDateTime since(QDate(2026, 12, 13), QTime(9, 5, 7));
    struct Case {
        const char* process;
        const char* address;
        int pid;
        const char* protocol;
        const char* user;
        QDateTime since;
        const char* text;
    } cases[] = {
        {"/opt/selvaro/Zorvan", "192.168.1.20", 4711, "TCPv4", "SYSDBA", since,
         "Zorvan (192.168.1.20, процес 4711, потребител SYSDBA, свързана от 13.12.2026 09:05:07)"},
        {"", "", 0, "", "SYSDBA", since,
         "програма, която не съобщава името си (локална връзка, потребител SYSDBA, свързана от 13.12.2026 "
         "09:05:07)"},
        {"", "10.0.0.7", 0, "TCPv4", "KASA", since,
         "програма, която не съобщава името си (10.0.0.7, потребител KASA, свързана от 13.12.2026 09:05:07)"},
        {"C:\\Selvaro\\Kelmit.exe", "", 12, "XNET", "", QDateTime(), "Kelmit.exe (XNET, процес 12)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(admin::AttachmentText(u(c.process), u(c.address), c.pid, u(c.protocol), u(c.user), c.since),
                  u(c.text));
    // The process an embedded engine runs in (MON$SERVER_PID) names a local attachment that gave
    // none of its own, by its program when it runs here; a remote one's is the server's, not told.
    const int own = static_cast<int>(QCoreApplication::applicationPid());
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const struct {
        const char* process;
        const char* address;
        int pid;
        const char* protocol;
        int enginePid;
        QString text;
    } engines[] = {
        {"", "", 0, "", own, program + u(" (локална връзка, процес %1, потребител SYSDBA)").arg(own)},
        {"Zorvan", "", 0, "", own, u("Zorvan (локална връзка, процес %1, потребител SYSDBA)").arg(own)},
        {"", "", 0, "", 0, u("програма, която не съобщава името си (локална връзка, потребител SYSDBA)")},
        {"", "10.0.0.7", 0, "TCPv4", own,
         u("програма, която не съобщава името си (10.0.0.7, потребител SYSDBA)")},
        {"Zorvan", "10.0.0.7", 4711, "TCPv4", own, u("Zorvan (10.0.0.7, процес 4711, потребител SYSDBA)")},
    };
    for (const auto& e : engines)
        EXPECT_EQ(admin::AttachmentText(u(e.process), u(e.address), e.pid, u(e.protocol), u("SYSDBA"),
                                        QDateTime(), e.enginePid),
                  e.text);

    // A local tool attached for real.
    Office o;
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty())
        GTEST_SKIP() << "no isql-fb";
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(isql, {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                      QStringLiteral("-password"), QStringLiteral("masterkey"), o.live});
    ASSERT_TRUE(tool.waitForStarted());
    tool.write("select 'attached' from rdb$database;\n");
    // Attached once the server lists it beside this test's own and the data module's.
    const auto others = [&] {
        fb::Database db;
        db.open(testsupport::connectParams(o.live));
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query q(tr, QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 and "
                                       "MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
        const int n = q.scalar().toInt();
        tr.commit();
        return n;
    };
    QElapsedTimer t;
    t.start();
    while (others() < 2 && tool.state() != QProcess::NotRunning && t.elapsed() < 60000) QThread::msleep(50);
    ASSERT_GE(others(), 2) << tool.readAll().toStdString();
    {
        ui::ScopedRecordingUi ui;
        admin::RunRestore(o.f.datam(), o.backup);
        const QString text = ui->lastText();
        EXPECT_TRUE(text.startsWith(u("Базата данни се ползва от: ")));
        EXPECT_FALSE(text.contains(u("непозната програма"))) << text.toStdString();
        // Named by its program and its process, which the embedded engine runs in.
        const QString toolProgram = QFileInfo(QFileInfo(isql).canonicalFilePath()).fileName();
        EXPECT_TRUE(text.contains(toolProgram + u(" (локална връзка, процес %1, ").arg(tool.processId())))
            << text.toStdString();
        EXPECT_FALSE(text.contains(u("не съобщава името си"))) << text.toStdString();
        EXPECT_TRUE(text.contains(u("потребител SYSDBA, свързана от ") +
                                  QDate::currentDate().toString(u("dd.MM.yyyy"))) ||
                    text.contains(u("потребител SYSDBA, свързана от ") +
                                  QDate::currentDate().addDays(-1).toString(u("dd.MM.yyyy"))))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(u(kUnchanged))) << text.toStdString();
    }
    tool.closeWriteChannel();
    EXPECT_TRUE(tool.waitForFinished(30000)) << "the command-line tool did not end within 30 s";
    EXPECT_EQ(TakeDigest(o.live), o.beforeRestore);
    EXPECT_EQ(o.listing(), o.files);
}

TEST(Restore, ADeskThatComesDuringTheRestoreIsKeptOut) {
    Office o;
    // Once the restored copy is being written, a desk tries to log in and save.
    QString deskError;
    bool tried = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (tried || QDir(o.dataDir + QStringLiteral("/office_restore")).entryList(QDir::Files).isEmpty())
            return;
        tried = true;
        try {
            o.exec(
                u("insert into EMPL (NAME, ACCESSLV, SHORTUNAME, PASSW) values ('По време', 1, 'DURING', "
                  "'d')"));
        } catch (const fb::Error& e) {
            deskError = e.engineText();  // the server's own reason, which the user is not shown
        }
    });
    poll.start(5);
    ui::ScopedRecordingUi ui;
    admin::RunRestore(o.f.datam(), o.backup);
    poll.stop();
    EXPECT_EQ(ui->lastText(), u("Процеса завърши"));
    ASSERT_TRUE(tried);
    EXPECT_TRUE(deskError.contains(QStringLiteral("shutdown"))) << deskError.toStdString();
    EXPECT_EQ(TakeDigest(o.live), o.atBackup);
    EXPECT_EQ(o.listing(), o.files);
}

}  // namespace

namespace {

// Files of this process may grow to `bytes` at most while it lives: a write past that fails
// (EFBIG), its signal ignored.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) : signal_(std::signal(SIGXFSZ, SIG_IGN)) {
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_), 0);
        rlimit less = saved_;
        less.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &less), 0);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*signal_)(int);
};

TEST(Backup, ABrokenBackupNeverTakesTheNameOfAWholeOne) {
    Office o;  // holds a whole backup of the database at o.backup
    QFile whole(o.backup);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray before = whole.readAll();
    whole.close();

    // The disk fills while the program writes the next backup of the same name.
    const QStringList folder = QDir(o.f.folder()).entryList(QDir::Files, QDir::Name);
    o.exec(QStringLiteral("create table T_BULK (ID integer, TXT varchar(1000))"));
    o.exec(
        QStringLiteral("insert into T_BULK select first 4000 1, lpad('', 1000, uuid_to_char(gen_uuid())) "
                       "from RDB$FIELDS a cross join RDB$FIELDS b"));
    {
        // Files of this process past the backup's first 2 MB are refused, as a full disk would refuse
        // them (the database and the engine's lock table are written only below their sizes).
        FileSizeLimit full(2 << 20);
        ui::ScopedRecordingUi ui;
        admin::RunBackup(o.f.datam(), o.backup);
        EXPECT_EQ(ui->texts(), QStringList{u("Няма достатъчно място на диска в папката ") + o.f.folder() +
                                           u(". Архивът не е направен.")});
    }
    EXPECT_TRUE(ReadLog(o.f.folder()).contains(QStringLiteral("File too large")))
        << ReadLog(o.f.folder()).right(2000).toStdString();
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    EXPECT_EQ(whole.readAll(), before);
    whole.close();
    EXPECT_EQ(QDir(o.f.folder()).entryList(QDir::Files, QDir::Name), folder);  // no partial file left

    // A backup that completes takes the name.
    {
        ui::ScopedRecordingUi ui;
        admin::RunBackup(o.f.datam(), o.backup);
        EXPECT_EQ(ui->texts(), QStringList{u("Процеса завърши")});
    }
    EXPECT_GT(QFileInfo(o.backup).size(), 4000 * 1000);
    EXPECT_EQ(QDir(o.f.folder()).entryList(QDir::Files, QDir::Name), folder);
}

}  // namespace

namespace {

// An office whose database is served by a Firebird server on this computer, named through it
// (KindProtocol 0, "127.0.0.1/port" and the path), as a multi-desk office sets its programs up.
struct ServerOffice {
    KeepCurrentDir keepDir;
    testsupport::FirebirdServer server;
    std::unique_ptr<admintest::AdminFixture> f;
    QString live;
    QString backup;
    bool started = false;

    // `user`: the user of the computer the server runs as; empty for the test's own.
    explicit ServerOffice(const QString& user = QString()) {
        QString why;
        if (!user.isEmpty())
            server.runAs(user);
        if (!server.start(&why))
            return;
        started = true;
        f = std::make_unique<admintest::AdminFixture>(false);
        const QString dataDir = f->folder() + QStringLiteral("/data");
        QDir().mkpath(dataDir);
        live = dataDir + QStringLiteral("/office.fdb");
        EXPECT_TRUE(QFile::rename(f->dbPath(), live));
        EXPECT_EQ(::chmod(QFile::encodeName(live).constData(), 0640), 0);
        // The office's database and its folder are the server's user's, as an installation gives them.
        if (const passwd* pw = user.isEmpty() ? nullptr : ::getpwnam(user.toLocal8Bit().constData())) {
            EXPECT_EQ(::chown(QFile::encodeName(dataDir).constData(), pw->pw_uid, pw->pw_gid), 0);
            EXPECT_EQ(::chown(QFile::encodeName(live).constData(), pw->pw_uid, pw->pw_gid), 0);
        }
        IniFile ini(f->folder() + QStringLiteral("/Selvaro.ini"));
        ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("database_name"), live);
        ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("SrvName"),
                        QStringLiteral("127.0.0.1/%1").arg(server.port()));
        ini.writeInteger(QStringLiteral("SELVARO"), QStringLiteral("KindProtocol"), 0);
        EXPECT_TRUE(ini.save(f->folder() + QStringLiteral("/Selvaro.ini")));
        f->connect();
        EXPECT_TRUE(f->datam().db.isConnected());
        backup = f->folder() + QStringLiteral("/office.gbk");
    }
    fb::ConnectParams params() const {
        return {server.connectionString(live), QStringLiteral("SYSDBA"), QStringLiteral("masterkey")};
    }
    void exec(const QString& sql) {
        fb::Database db;
        db.open(params());
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query(tr, sql).exec();
        tr.commit();
    }
    Digest digest() {
        fb::Database db;
        db.open(params());
        return TakeDigest(db);
    }
    // The database takes attachments (not shut down) and answers.
    int shutdownMode() {
        fb::Database db;
        db.open(params());
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        const int mode =
            fb::Query(tr, QStringLiteral("select MON$SHUTDOWN_MODE from MON$DATABASE")).scalar().toInt();
        tr.commit();
        return mode;
    }
    QStringList listing() const {
        return QDir(QFileInfo(live).absolutePath()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

struct stat StatOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st;
}

// The backup and the restore go through the named server: its service manager is given the
// paths as it reads them. The round trip gives the database of the backup exactly, with the
// owner and mode of the file it replaces, online; a desk attached through the server refuses the
// restore and is named.
TEST(Restore, ThroughAServerOnThisComputerTheRoundTripIsExactTheFileKeptAndADeskNamed) {
    ServerOffice o;
    if (!o.started)
        GTEST_SKIP() << "no Firebird server";
    o.exec(
        u("insert into EMPL (NAME, ACCESSLV, SHORTUNAME, PASSW) values ('Преди архива', 1, 'BEFORE', 'b')"));
    {
        ui::ScopedRecordingUi ui;
        admin::RunBackup(o.f->datam(), o.backup);
        ASSERT_FALSE(ui->texts().isEmpty());
        // The warning of a server named in the settings stays; then the tool's success.
        EXPECT_EQ(ui->texts().last(), u("Процеса завърши"))
            << ReadLog(o.f->folder()).right(2000).toStdString();
    }
    ASSERT_TRUE(QFileInfo(o.backup).isFile());
    EXPECT_FALSE(QFileInfo::exists(o.backup + QStringLiteral(".incomplete")));
    const Digest atBackup = o.digest();
    o.exec(QStringLiteral("delete from EMPL where SHORTUNAME = 'BEFORE'"));
    o.exec(u("insert into EMPL (NAME, ACCESSLV, SHORTUNAME, PASSW) values ('След архива', 1, 'AFTER', 'a')"));
    const Digest beforeRestore = o.digest();
    ASSERT_NE(beforeRestore, atBackup);
    const QStringList files = o.listing();
    const struct stat before = StatOf(o.live);

    // A desk attached through the server: named, nothing replaced, the database in use.
    {
        fb::Database desk;
        desk.open(o.params());
        ui::ScopedRecordingUi ui;
        admin::RunRestore(o.f->datam(), o.backup);
        const QString text = ui->lastText();
        // Named by its program and computer, the server's address of it and its process.
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        EXPECT_TRUE(text.startsWith(u("Базата данни се ползва от: ") + program + u("@")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(u(" (127.0.0.1/"))) << text.toStdString();
        EXPECT_TRUE(text.contains(u(", процес %1, ").arg(QCoreApplication::applicationPid())))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(u(kUnchanged))) << text.toStdString();
    }
    EXPECT_EQ(o.digest(), beforeRestore);
    EXPECT_EQ(o.shutdownMode(), 0);
    EXPECT_EQ(o.listing(), files);

    // Nobody attached: restored.
    {
        ui::ScopedRecordingUi ui;
        admin::RunRestore(o.f->datam(), o.backup);
        EXPECT_EQ(ui->lastText(), u("Процеса завърши")) << ReadLog(o.f->folder()).right(3000).toStdString();
    }
    EXPECT_EQ(o.digest(), atBackup);
    EXPECT_EQ(o.shutdownMode(), 0);
    EXPECT_EQ(o.listing(), files);
    const struct stat after = StatOf(o.live);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file in its place
    EXPECT_TRUE(o.f->datam().db.isConnected());
    const QString log = ReadLog(o.f->folder());
    EXPECT_FALSE(log.contains(QStringLiteral("not taken out of use"))) << log.right(2000).toStdString();
}

// A database named through a server on another computer is not restored from here, whatever file
// of the same path this computer has: the message says where it is done, the log why.
TEST(Restore, ADatabaseOnAnotherComputerIsToldSoAndLeftAsItWas) {
    Office o;
    DbConnectionSettings c = o.f.datam().settings.db;
    c.databaseName = o.live;  // a file of that path is here too
    struct {
        const char* server;
        int protocol;
        bool here;
    } cases[] = {
        {"192.0.2.7/3050", 0, false},
        {"192.0.2.7", 0, false},
        {"srv", 1, false},
        {"127.0.0.1/1", 0, true},
        {"127.0.1.1/3050", 0, true},
        {"localhost", 0, true},
        {"[::1]/3050", 0, true},
        {"", 0, true},  // this computer's own name
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.server);
        c.serverName = *k.server ? u(k.server) : QSysInfo::machineHostName();
        c.kindProtocol = k.protocol;
        // An empty backup: a database on this computer goes as far as the backup's check.
        const QString empty = o.f.folder() + QStringLiteral("/empty.gbk");
        QFile(empty).open(QIODevice::WriteOnly);
        const admin::RestoreOutcome r = admin::ReplaceDatabase(c, admin::FindGbak(), empty);
        EXPECT_EQ(r.result, k.here ? admin::RestoreResult::Unreadable : admin::RestoreResult::NotHere);
    }
    EXPECT_EQ(admin::RestoreMessage({admin::RestoreResult::NotHere, QString()}),
              u("Базата данни не е на този компютър: възстановяването се прави на компютъра, на който е "
                "базата данни.") +
                  u(kUnchanged));
    EXPECT_TRUE(ReadLog(o.f.folder())
                    .contains(QStringLiteral("Restore: the server 192.0.2.7/3050 is not on this computer")));
    EXPECT_EQ(TakeDigest(o.live), o.beforeRestore);
    EXPECT_EQ(o.listing(), o.files);
}

// The umask of the scope.
class Umask {
  public:
    explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
    ~Umask() { ::umask(saved_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

  private:
    mode_t saved_;
};

// "root:root, 0640"
QString OwnerText(const struct stat& st) {
    return UserName(st.st_uid) + u(":") + GroupName(st.st_gid) +
           QStringLiteral(", %1").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

QString OwnerText(const QString& path) {
    return OwnerText(StatOf(path));
}

QString BackupRefused(const QString& user, bool server, const QString& folder) {
    return u("Потребителят ") + user + u(", с който работи ") +
           (server ? u("сървърът на базата данни") : u("програмата")) +
           u(", няма право за запис в папката ") + folder + u(". Архивът не е направен.");
}

// The backup holds the whole office's data, the employees' passwords too: made by the embedded
// engine it gets the database file's owner, group and mode whatever the program's umask; a
// program that may not give files away keeps it its own, never more open than the database.
TEST(Backup, TheEmbeddedBackupIsAsPrivateAsTheDatabase) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const QString mine = UserName(0) + u(":") + GroupName(0);
    struct Case {
        const char* name;
        uid_t uid;
        gid_t gid;
        mode_t mode;
        bool mayChown;
        QString owner;  // the backup's; empty: the database's
    };
    const std::vector<Case> cases = {
        {"root's, 0600", 0, 0, 0600, true, QString()},
        {"root's, 0640", 0, 0, 0640, true, QString()},
        {"nobody's, 0640", nobody->pw_uid, nobody->pw_gid, 0640, true, QString()},
        {"root's with nobody's group, 0660", 0, nobody->pw_gid, 0660, true, QString()},
        {"nobody's, 0640, the program may not give it away", nobody->pw_uid, nobody->pw_gid, 0640, false,
         mine + u(", 0600")},
        {"root's with nobody's group, 0644, the program may not give it away", 0, nobody->pw_gid, 0644, false,
         mine + u(", 0600")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Office o;
        const QByteArray live = QFile::encodeName(o.live);
        ASSERT_EQ(::chown(live.constData(), c.uid, c.gid), 0);
        ASSERT_EQ(::chmod(live.constData(), c.mode), 0);
        const QStringList folder = QDir(o.f.folder()).entryList(QDir::Files, QDir::Name);
        {
            Umask wide(022);
            std::optional<NoChown> notRoot;
            if (!c.mayChown)
                notRoot.emplace();
            ui::ScopedRecordingUi ui;
            admin::RunBackup(o.f.datam(), o.backup);
            EXPECT_EQ(ui->texts(), QStringList{u("Процеса завърши")});
        }
        const QString log = ReadLog(o.f.folder());
        EXPECT_EQ(OwnerText(o.backup), c.owner.isEmpty() ? OwnerText(o.live) : c.owner)
            << log.right(1500).toStdString();
        if (!c.mayChown) {
            EXPECT_TRUE(log.contains(u("Backup: the file not given to %1:").arg(UserName(c.uid))))
                << log.right(1500).toStdString();
        }
        EXPECT_EQ(QDir(o.f.folder()).entryList(QDir::Files, QDir::Name), folder);  // nothing beside it
    }
}

// A folder the program's user may not write in is named with that user; nothing is made.
TEST(Backup, AFolderTheProgramMayNotWriteInIsNamedWithItsUser) {
    Office o;
    const QString folder = o.f.folder() + QStringLiteral("/closed");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    {
        ui::ScopedRecordingUi ui;
        admin::RunBackup(o.f.datam(), folder + QStringLiteral("/office.gbk"));
        EXPECT_EQ(ui->texts(), QStringList{BackupRefused(UserName(::geteuid()), false, folder)});
    }
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// The office's server runs as a user of its own ("firebird") and sends the backup through its
// service manager to the program, which writes it: the file gets the database file's owner, group
// and mode, whatever the umask, and the folder needs the program's right alone. A program that
// may not give files away keeps the file its own, never more open than the database.
TEST(Backup, ThroughAServerOfItsOwnUserTheBackupIsAsPrivateAsTheDatabase) {
    const passwd* firebird = ::getpwnam("firebird");
    if (::geteuid() != 0 || !firebird)
        GTEST_SKIP() << "needs root and the server's user firebird";
    ServerOffice o(QStringLiteral("firebird"));
    if (!o.started)
        GTEST_SKIP() << "no Firebird server";
    ASSERT_EQ(UserName(StatOf(QStringLiteral("/proc/%1").arg(o.server.pid())).st_uid), u("firebird"));
    // Root's folder, 0755, where the server's user may not write. The server's own folder.
    const QString rootFolder = o.f->folder() + QStringLiteral("/backups");
    const QString serverFolder = o.f->folder() + QStringLiteral("/shared");
    for (const QString& folder : {rootFolder, serverFolder}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    }
    ASSERT_EQ(::chown(QFile::encodeName(serverFolder).constData(), firebird->pw_uid, firebird->pw_gid), 0);
    const QString mine = UserName(0) + u(":") + GroupName(0);
    struct Case {
        const char* name;
        mode_t mode;
        bool mayChown;
        QString folder;
        QString owner;  // the backup's; empty: the database's
    };
    const std::vector<Case> cases = {
        {"0640, into root's folder", 0640, true, rootFolder, QString()},
        {"0600, into root's folder", 0600, true, rootFolder, QString()},
        {"0660, into the server's folder", 0660, true, serverFolder, QString()},
        {"0640, the program may not give files away, into the server's folder", 0640, false, serverFolder,
         mine + u(", 0600")},
        {"0640, the program may not give files away, into root's folder", 0640, false, rootFolder,
         mine + u(", 0600")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(QFile::encodeName(o.live).constData(), c.mode), 0);
        const QString backup = c.folder + QStringLiteral("/office%1.gbk").arg(++n);
        const QStringList before = QDir(c.folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        QString text;
        {
            Umask wide(022);
            std::optional<NoChown> notRoot;
            if (!c.mayChown)
                notRoot.emplace();
            ui::ScopedRecordingUi ui;
            admin::RunBackup(o.f->datam(), backup);
            ASSERT_FALSE(ui->texts().isEmpty());
            text = ui->texts().last();
        }
        const QString log = ReadLog(o.f->folder()).right(3000);
        EXPECT_EQ(text, u("Процеса завърши")) << log.toStdString();
        EXPECT_EQ(OwnerText(backup), c.owner.isEmpty() ? OwnerText(o.live) : c.owner) << log.toStdString();
        QStringList after = before;
        after << QFileInfo(backup).fileName();
        after.sort();
        EXPECT_EQ(QDir(c.folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), after);
    }
}

// The server makes the restored file in a folder the restore makes for it in the database's folder:
// a database's folder that the server's user may not write in is no hindrance, and the database
// keeps its owner, group and mode.
TEST(Restore, TheServersUserNeedsNoRightToWriteInTheDatabasesFolder) {
    const passwd* firebird = ::getpwnam("firebird");
    if (::geteuid() != 0 || !firebird)
        GTEST_SKIP() << "needs root and the server's user firebird";
    ServerOffice o(QStringLiteral("firebird"));
    if (!o.started)
        GTEST_SKIP() << "no Firebird server";
    {
        ui::ScopedRecordingUi ui;
        admin::RunBackup(o.f->datam(), o.backup);
        ASSERT_EQ(ui->texts().last(), u("Процеса завърши"))
            << ReadLog(o.f->folder()).right(2000).toStdString();
    }
    const Digest atBackup = o.digest();
    o.exec(u("insert into EMPL (NAME, ACCESSLV, SHORTUNAME, PASSW) values ('След архива', 1, 'AFTER', 'a')"));
    // The database stays the server's; its folder is root's, 0755.
    const QString folder = QFileInfo(o.live).absolutePath();
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    const QStringList files = o.listing();
    const struct stat before = StatOf(o.live);
    {
        ui::ScopedRecordingUi ui;
        admin::RunRestore(o.f->datam(), o.backup);
        EXPECT_EQ(ui->lastText(), u("Процеса завърши")) << ReadLog(o.f->folder()).right(3000).toStdString();
    }
    EXPECT_EQ(o.digest(), atBackup);
    EXPECT_EQ(o.shutdownMode(), 0);
    EXPECT_EQ(o.listing(), files);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    const struct stat after = StatOf(o.live);
    EXPECT_EQ(OwnerText(after), OwnerText(before));
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_TRUE(o.f->datam().db.isConnected());
}

}  // namespace

namespace {

// ---------------------------------------------------------------- the program of another user

// The administration program of the settings in the folder ZV_KELMIT_FOLDER, as the user this
// process runs as: its backup or restore (ZV_KELMIT_ACTION) of the file ZV_KELMIT_FILE, and what it
// said, one message a line, in "said.txt" of that folder. Run only by RunProgramAs.
TEST(Backup, DISABLED_TheProgramOfAnotherUser) {
    const QString folder = qEnvironmentVariable("ZV_KELMIT_FOLDER");
    const QString action = qEnvironmentVariable("ZV_KELMIT_ACTION");
    const QString file = qEnvironmentVariable("ZV_KELMIT_FILE");
    ASSERT_FALSE(folder.isEmpty());
    sys::setProgramFolder(folder);
    // A message of the start would otherwise wait for a user who is not there.
    ui::ScopedRecordingUi ui;
    admin::TDatam dm;
    ASSERT_TRUE(dm.db.isConnected()) << ui->texts().join(QLatin1Char('\n')).toStdString();
    if (action == QStringLiteral("backup"))
        admin::RunBackup(dm, file);
    else
        admin::RunRestore(dm, file);
    QFile said(folder + QStringLiteral("/said.txt"));
    ASSERT_TRUE(said.open(QIODevice::WriteOnly));
    said.write(ui->texts().join(QLatin1Char('\n')).toUtf8());
}

// An ordinary user of the computer, in none of the server's groups.
const char* const kOrdinaryUser = "nobody";

// A user's ids, copied: the next look-up overwrites getpwnam's answer.
struct Account {
    uid_t uid = 0;
    gid_t gid = 0;
};
std::optional<Account> AccountOf(const char* name) {
    const passwd* pw = ::getpwnam(name);
    if (!pw)
        return std::nullopt;
    return Account{pw->pw_uid, pw->pw_gid};
}

// A program folder of the user's own with the settings of a database (a path or an alias; through
// the server of `port`, or embedded when 0), as the administration program of that user has it.
QString ProgramFolderOf(const QString& user, const QString& folder, const QString& database, int port) {
    EXPECT_TRUE(QDir().mkpath(folder));
    IniFile ini;
    const QString s = QStringLiteral("SELVARO");
    ini.writeString(s, QStringLiteral("LogFileName"), folder + QStringLiteral("/Selvaro.log"));
    ini.writeString(s, QStringLiteral("database_name"), database);
    ini.writeInteger(s, QStringLiteral("KindProtocol"), port ? 0 : -1);
    if (port)
        ini.writeString(s, QStringLiteral("SrvName"), QStringLiteral("127.0.0.1/%1").arg(port));
    ini.writeString(s, QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    ini.writeString(s, QStringLiteral("Password"), QStringLiteral("masterkey"));
    EXPECT_TRUE(ini.save(folder + QStringLiteral("/Selvaro.ini")));
    const passwd* pw = ::getpwnam(user.toLocal8Bit().constData());
    EXPECT_NE(pw, nullptr);
    for (const QString& path : {folder, folder + QStringLiteral("/Selvaro.ini")})
        EXPECT_EQ(::chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid), 0);
    return folder;
}

struct ProgramRun {
    bool ended = false;
    QStringList said;
    QString output;
};

// This test program run as `user` (its groups its own alone, umask 022) in the test above: the
// administration program of `folder` backs up into, or restores from, `file`. Waited for at most
// five minutes. Its embedded engine keeps a lock table of its own in the folder: the test holds
// no attachment to an embedded database meanwhile.
ProgramRun RunProgramAs(const QString& user, const QString& folder, const QString& action,
                        const QString& file) {
    ProgramRun run;
    const passwd* pw = ::getpwnam(user.toLocal8Bit().constData());
    if (!pw) {
        ADD_FAILURE() << "no user " << user.toStdString();
        return run;
    }
    const uid_t uid = pw->pw_uid;
    const gid_t gid = pw->pw_gid;
    QFile::remove(folder + QStringLiteral("/said.txt"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child runs its one test whole, not the slice of tests this CTest entry runs.
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    env.insert(QStringLiteral("ZV_KELMIT_FOLDER"), folder);
    env.insert(QStringLiteral("ZV_KELMIT_ACTION"), action);
    env.insert(QStringLiteral("ZV_KELMIT_FILE"), file);
    env.insert(QStringLiteral("ZV_TEST_TMP"), folder + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("FIREBIRD_LOCK"), folder + QStringLiteral("/lock"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setChildProcessModifier([uid, gid] {
        if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(126);
        ::umask(022);
    });
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=Backup.DISABLED_TheProgramOfAnotherUser"),
             QStringLiteral("--gtest_also_run_disabled_tests")});
    run.ended = p.waitForFinished(300000);
    if (!run.ended) {
        p.kill();
        p.waitForFinished(30000);
    }
    run.output = QString::fromLocal8Bit(p.readAll());
    EXPECT_TRUE(run.ended) << "the program of " << user.toStdString() << " did not end within 5 minutes";
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test")))
        << run.output.toStdString() << ReadLog(folder).right(3000).toStdString();
    QFile said(folder + QStringLiteral("/said.txt"));
    if (said.open(QIODevice::ReadOnly))
        run.said = QString::fromUtf8(said.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

// Every state that the files of a folder whose names begin with `prefix` take while the watch
// runs, looked at as often as the machine lets it: each change of a file's inode, owner, group or
// mode kept once, in order.
class FileWatch {
  public:
    struct Look {
        QString name;
        ino_t inode = 0;
        uid_t uid = 0;
        gid_t gid = 0;
        mode_t mode = 0;
        bool operator==(const Look&) const = default;
    };
    FileWatch(const QString& folder, const QString& prefix)
        : folder_(QFile::encodeName(folder)),
          prefix_(QFile::encodeName(prefix)),
          thread_([this] { watch(); }) {}
    ~FileWatch() { stop(); }
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;
    std::vector<Look> stop() {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
        return looks_;
    }

  private:
    void watch() {
        std::map<QString, Look> last;
        while (!done_) {
            DIR* dir = ::opendir(folder_.constData());
            if (!dir)
                return;
            while (const dirent* e = ::readdir(dir)) {
                if (std::strncmp(e->d_name, prefix_.constData(), static_cast<size_t>(prefix_.size())) != 0)
                    continue;
                struct stat st {};
                if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                const Look look{QFile::decodeName(e->d_name), st.st_ino, st.st_uid, st.st_gid,
                                st.st_mode & 07777};
                if (last[look.name] != look) {
                    last[look.name] = look;
                    looks_.push_back(look);
                }
            }
            ::closedir(dir);
            std::this_thread::yield();
        }
    }
    QByteArray folder_;
    QByteArray prefix_;
    std::atomic<bool> done_{false};
    std::vector<Look> looks_;
    std::thread thread_;
};

QString LookText(const FileWatch::Look& l) {
    return QStringLiteral("%1 %2:%3 %4 inode %5")
        .arg(l.name, UserName(l.uid), GroupName(l.gid))
        .arg(l.mode, 4, 8, QLatin1Char('0'))
        .arg(l.inode);
}

// Whether the file lets somebody read it whom the database file does not: its owner, unless the
// database's or the program's user; the members of its group, who are others to the database when
// the group is another; the others.
bool MoreOpenThanTheDatabase(const FileWatch::Look& file, const struct stat& database, uid_t program) {
    const mode_t others = database.st_mode & 07;
    const mode_t group = file.gid == database.st_gid ? (database.st_mode >> 3) & 07 : others;
    return (file.uid != database.st_uid && file.uid != program) || (file.mode & 07 & ~others) != 0 ||
           ((file.mode >> 3) & 07 & ~group) != 0;
}

struct Watched {
    QStringList said;
    std::vector<FileWatch::Look> looks;
};

// The backup into a folder made for it, run by `backUp` (which gives what the program said) while
// the folder is watched, under the umask 022 of an office's server.
Watched WatchBackup(const QString& folder, const std::function<QStringList()>& backUp) {
    Watched w;
    Umask wide(022);
    FileWatch watch(folder, QStringLiteral("office.gbk"));
    w.said = backUp();
    w.looks = watch.stop();
    return w;
}

// The backup done, the one file made before its first byte that takes the chosen name at the end,
// seen while it was written and never more open than the database; at the end `owner`'s.
void ExpectNeverMoreOpen(const Watched& w, const QString& backup, const struct stat& database, uid_t program,
                         const QString& owner) {
    ASSERT_FALSE(w.said.isEmpty());
    EXPECT_EQ(w.said.last(), u("Процеса завърши"));
    EXPECT_EQ(OwnerText(backup), owner);
    QStringList seen;
    for (const FileWatch::Look& l : w.looks) seen << LookText(l);
    ASSERT_FALSE(w.looks.empty());
    EXPECT_EQ(w.looks.front().name, u("office.gbk.incomplete")) << seen.join(u("\n")).toStdString();
    for (const FileWatch::Look& l : w.looks) {
        EXPECT_FALSE(MoreOpenThanTheDatabase(l, database, program))
            << LookText(l).toStdString() << "; the database " << OwnerText(database).toStdString();
        EXPECT_EQ(l.inode, w.looks.front().inode) << seen.join(u("\n")).toStdString();
    }
    EXPECT_EQ(QDir(QFileInfo(backup).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{u("office.gbk")});
    EXPECT_GT(QFileInfo(backup).size(), 2000 * 1000);
}

// Rows enough that the backup takes a while to write.
const char* const kBulkTable = "create table T_BULK (ID integer, TXT varchar(1000))";
const char* const kBulkRows =
    "insert into T_BULK select first 2000 1, lpad('', 1000, uuid_to_char(gen_uuid())) "
    "from RDB$FIELDS a cross join RDB$FIELDS b";

// The backup holds the employees' passwords: whoever runs the program and however the settings
// name the database, through the office's server of its own user, the file is never more open
// than the database at any moment of its writing.
TEST(Backup, ThroughTheServerTheFileIsNeverMoreOpenThanTheDatabaseWhileItIsWritten) {
    const std::optional<Account> firebird = AccountOf("firebird");
    const std::optional<Account> ordinary = AccountOf(kOrdinaryUser);
    if (::geteuid() != 0 || !firebird || !ordinary)
        GTEST_SKIP() << "needs root, the server's user firebird and the user " << kOrdinaryUser;
    const QString theOrdinary = QString::fromLatin1(kOrdinaryUser);
    // The ordinary user may not give the file to the server's user, nor the group: the file stays
    // the program's user's alone.
    const QString ordinaryOwns = theOrdinary + u(":") + GroupName(ordinary->gid) + u(", 0600");
    struct Case {
        const char* name;
        bool alias;   // the settings name the database by the server's alias
        bool asRoot;  // else the program runs as the ordinary user
        QString owner;
    };
    const std::vector<Case> cases = {
        {"by its path, the program root", false, true, u("firebird:firebird, 0640")},
        {"by its alias, the program root", true, true, u("firebird:firebird, 0640")},
        {"by its path, the program an ordinary user", false, false, ordinaryOwns},
        {"by its alias, the program an ordinary user", true, false, ordinaryOwns},
    };
    ServerOffice o(QStringLiteral("firebird"));
    if (!o.started)
        GTEST_SKIP() << "no Firebird server";
    o.exec(QString::fromLatin1(kBulkTable));
    o.exec(QString::fromLatin1(kBulkRows));
    o.server.addAlias(QStringLiteral("office_alias"), o.live);
    const struct stat db = StatOf(o.live);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = o.f->folder() + QStringLiteral("/backups%1").arg(++n);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        const QString backup = folder + QStringLiteral("/office.gbk");
        const QString database = c.alias ? QStringLiteral("office_alias") : o.live;
        uid_t program = 0;
        Watched w;
        if (c.asRoot) {
            o.f->datam().settings.db.databaseName = database;
            w = WatchBackup(folder, [&] {
                ui::ScopedRecordingUi ui;
                admin::RunBackup(o.f->datam(), backup);
                return ui->texts();
            });
        } else {
            program = ordinary->uid;
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), ordinary->uid, ordinary->gid), 0);
            const QString programFolder =
                ProgramFolderOf(theOrdinary, folder + QStringLiteral("-program"), database, o.server.port());
            w = WatchBackup(folder, [&] {
                return RunProgramAs(theOrdinary, programFolder, QStringLiteral("backup"), backup).said;
            });
        }
        ExpectNeverMoreOpen(w, backup, db, program, c.owner);
    }
}

// The same with the embedded engine, run by an ordinary user whose database it is.
TEST(Backup, EmbeddedTheFileIsNeverMoreOpenThanTheDatabaseWhileItIsWritten) {
    const std::optional<Account> ordinary = AccountOf(kOrdinaryUser);
    if (::geteuid() != 0 || !ordinary)
        GTEST_SKIP() << "needs root and the user " << kOrdinaryUser;
    const QString theOrdinary = QString::fromLatin1(kOrdinaryUser);
    KeepCurrentDir keepDir;
    // The test holds no attachment while the program works: its engine has a lock table of its own.
    admintest::AdminFixture f(false);
    f.exec(QString::fromLatin1(kBulkTable));
    f.exec(QString::fromLatin1(kBulkRows));
    const QString data = f.folder() + QStringLiteral("/data");
    ASSERT_TRUE(QDir().mkpath(data));
    const QString live = data + QStringLiteral("/office.fdb");
    ASSERT_TRUE(QFile::rename(f.dbPath(), live));
    ASSERT_EQ(::chmod(QFile::encodeName(live).constData(), 0640), 0);
    const QString folder = f.folder() + QStringLiteral("/backups");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& path : {data, live, folder})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), ordinary->uid, ordinary->gid), 0);
    const QString backup = folder + QStringLiteral("/office.gbk");
    const QString programFolder =
        ProgramFolderOf(theOrdinary, f.folder() + QStringLiteral("/program"), live, 0);
    const Watched w = WatchBackup(folder, [&] {
        return RunProgramAs(theOrdinary, programFolder, QStringLiteral("backup"), backup).said;
    });
    ExpectNeverMoreOpen(w, backup, StatOf(live), ordinary->uid,
                        theOrdinary + u(":") + GroupName(ordinary->gid) + u(", 0640"));
}

// Every refusal of the backup and the restore to a program of an ordinary user names the user
// whose right is missing, and the folder or file; nothing is made or changed. The database is on
// this computer, served by the office's server, named by its path or by the server's alias.
TEST(Backup, RefusalsToAnOrdinaryUserNameTheUserAndTheFolder) {
    const std::optional<Account> firebird = AccountOf("firebird");
    const std::optional<Account> ordinary = AccountOf(kOrdinaryUser);
    if (::geteuid() != 0 || !firebird || !ordinary)
        GTEST_SKIP() << "needs root, the server's user firebird and the user " << kOrdinaryUser;
    const QString user = QString::fromLatin1(kOrdinaryUser);
    ServerOffice o(QStringLiteral("firebird"));
    if (!o.started)
        GTEST_SKIP() << "no Firebird server";
    {
        ui::ScopedRecordingUi ui;
        admin::RunBackup(o.f->datam(), o.backup);
        ASSERT_EQ(ui->texts().last(), u("Процеса завърши"))
            << ReadLog(o.f->folder()).right(2000).toStdString();
    }
    o.exec(u("insert into EMPL (NAME, ACCESSLV, SHORTUNAME, PASSW) values ('След архива', 1, 'AFTER', 'a')"));
    o.server.addAlias(QStringLiteral("office_alias"), o.live);
    const Digest before = o.digest();
    const QStringList files = o.listing();
    const QString data = QFileInfo(o.live).absolutePath();
    const QString place = o.f->folder() + QStringLiteral("/places");
    ASSERT_TRUE(QDir().mkpath(place));
    // A folder of the test's (root's) with the mode given; `inside` a folder made in it.
    const auto rootFolder = [&](const QString& name, mode_t mode) {
        const QString folder = place + QLatin1Char('/') + name;
        EXPECT_TRUE(QDir().mkpath(folder));
        EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), mode), 0);
        return folder;
    };
    // The database's folder: the server's and closed to the others, or open to the ordinary user
    // too (the program swaps the files in it).
    const auto dataFolder = [&](bool closed) {
        EXPECT_EQ(::chown(QFile::encodeName(data).constData(), closed ? firebird->uid : ordinary->uid,
                          firebird->gid),
                  0);
        EXPECT_EQ(::chmod(QFile::encodeName(data).constData(), closed ? 0700 : 0770), 0);
    };
    // The backup, readable by the ordinary user or root's alone, at `folder`.
    const auto backupIn = [&](const QString& folder, bool readable) {
        const QString copy = folder + QStringLiteral("/office.gbk");
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(o.backup, copy));
        EXPECT_EQ(::chown(QFile::encodeName(copy).constData(), 0, 0), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(copy).constData(), readable ? 0644 : 0600), 0);
        return copy;
    };
    const QString notMade = u(". Архивът не е направен.");
    const QString unchanged = u(" Базата данни не е променена.");
    const QString who = u("Потребителят ") + user + u(", с който работи програмата, няма право ");
    struct Case {
        const char* name;
        const char* action;
        bool alias;
        // Prepares the case: the file of the action, and the message expected.
        std::function<std::pair<QString, QString>()> setup;
    };
    const std::vector<Case> cases = {
        {"a backup into root's folder 0700", "backup", false,
         [&] {
             const QString f = rootFolder(u("closed"), 0700);
             return std::pair{f + u("/office.gbk"), who + u("за запис в папката ") + f + notMade};
         }},
        {"a backup into root's folder 0750", "backup", false,
         [&] {
             const QString f = rootFolder(u("group"), 0750);
             return std::pair{f + u("/office.gbk"), who + u("за запис в папката ") + f + notMade};
         }},
        {"a backup into a folder inside root's folder 0700", "backup", true,
         [&] {
             const QString f = rootFolder(u("outer"), 0755);
             rootFolder(u("outer/inner"), 0755);
             EXPECT_EQ(::chmod(QFile::encodeName(f).constData(), 0700), 0);
             return std::pair{f + u("/inner/office.gbk"), who + u("за достъп до папката ") + f + notMade};
         }},
        {"a restore into the database's folder closed to the program", "restore", false,
         [&] {
             dataFolder(true);
             return std::pair{backupIn(rootFolder(u("open"), 0755), true),
                              who + u("за достъп до папката ") + data + u(", в която е базата данни ") +
                                  o.live + u(".") + unchanged};
         }},
        {"a restore into the database's folder closed to the program, the database named by its alias",
         "restore", true,
         [&] {
             dataFolder(true);
             return std::pair{backupIn(rootFolder(u("open"), 0755), true),
                              who + u("за достъп до папката ") + data + u(", в която е базата данни ") +
                                  o.live + u(".") + unchanged};
         }},
        {"a restore from a backup the program may not read", "restore", false,
         [&] {
             dataFolder(false);
             const QString f = rootFolder(u("open"), 0755);
             return std::pair{
                 backupIn(f, false),
                 who + u("за четене на архивния файл office.gbk в папката ") + f + u(".") + unchanged};
         }},
        {"a restore from a backup in root's folder 0700, the database named by its alias", "restore", true,
         [&] {
             dataFolder(false);
             const QString f = rootFolder(u("hidden"), 0755);
             const QString copy = backupIn(f, true);
             EXPECT_EQ(::chmod(QFile::encodeName(f).constData(), 0700), 0);
             return std::pair{copy, who + u("за достъп до папката ") + f + u(", в която е архивният файл ") +
                                        copy + u(".") + unchanged};
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [file, message] = c.setup();
        const QStringList around = QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden);
        const QString programFolder =
            ProgramFolderOf(user, o.f->folder() + QStringLiteral("/program%1").arg(++n),
                            c.alias ? QStringLiteral("office_alias") : o.live, o.server.port());
        const ProgramRun run = RunProgramAs(user, programFolder, QString::fromLatin1(c.action), file);
        ASSERT_FALSE(run.said.isEmpty()) << run.output.toStdString();
        EXPECT_EQ(run.said.last(), message) << ReadLog(programFolder).right(2000).toStdString();
        dataFolder(true);
        EXPECT_EQ(::chmod(QFile::encodeName(data).constData(), 0755), 0);
        EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden), around);
        EXPECT_EQ(o.digest(), before);
        EXPECT_EQ(o.shutdownMode(), 0);
        EXPECT_EQ(o.listing(), files);
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------- a target that is a database

QString OverTheDatabase(const QString& target, const QString& live) {
    return u("Файлът ") + target + u(" е самата база данни, която се архивира") +
           (target != live ? u(" (") + live + u(")") : QString()) +
           u(". Изберете друго име на архивния файл. Архивът не е направен.");
}

// A backup whose file is the database itself, by whatever name, or another database, is refused
// before anything is written, naming the file: the database is the same file (its inode and size)
// with the same rows, and nothing is made beside the target. Embedded and through a server.
TEST(Backup, ATargetThatIsADatabaseIsRefusedBeforeAnythingIsWritten) {
    struct Target {
        const char* name;
        QString target;
        QString message;
        QString settings;  // the database's name in the settings; empty: its path
    };
    // The cases of an office whose database is `live` in `data`, its program folder `folder`.
    const auto targets = [](const QString& live, const QString& folder, bool server) {
        const QString data = QFileInfo(live).absolutePath();
        const QString link = folder + QStringLiteral("/link.fdb");
        const QString hard = folder + QStringLiteral("/hard.fdb");
        QFile::remove(link);
        QFile::remove(hard);
        EXPECT_TRUE(QFile::link(live, link));
        EXPECT_EQ(::link(QFile::encodeName(live).constData(), QFile::encodeName(hard).constData()), 0);
        const QString other = testsupport::freshExternalDatabase(QStringLiteral("licences"));
        std::vector<Target> list = {
            {"its path", live, OverTheDatabase(live, live), QString()},
            {"a path through ..", data + QStringLiteral("/../data/office.fdb"),
             OverTheDatabase(data + QStringLiteral("/../data/office.fdb"), live), QString()},
            {"a symbolic link", link, OverTheDatabase(link, live), QString()},
            {"a hard link", hard, OverTheDatabase(hard, live), QString()},
            {"another database", other,
             u("Файлът ") + other +
                 u(" е база данни. Изберете друго име на архивния файл. Архивът не е направен."),
             QString()},
        };
        if (server) {
            list.push_back({"the server's alias", QStringLiteral("office_alias"),
                            OverTheDatabase(QStringLiteral("office_alias"), live), QString()});
            list.push_back({"its path, the settings naming the server's alias", live,
                            OverTheDatabase(live, live), QStringLiteral("office_alias")});
        }
        return list;
    };
    struct State {
        qint64 size;
        ino_t inode;
        Digest rows;
        bool operator==(const State&) const = default;
    };
    // Each target refused with its message; the database and the target's folder as they were.
    const auto refuseEach = [&](admintest::AdminFixture& f, const QString& live, bool server,
                                const std::function<Digest()>& digest) {
        const QString folder = f.folder();
        const auto state = [&] {
            const struct stat st = StatOf(live);
            return State{qint64(st.st_size), st.st_ino, digest()};
        };
        const State before = state();
        const QString name = f.datam().settings.db.databaseName;
        for (const Target& t : targets(live, folder, server)) {
            SCOPED_TRACE(t.name);
            f.datam().settings.db.databaseName = t.settings.isEmpty() ? name : t.settings;
            const QString around =
                QFileInfo(t.target).isRelative() ? folder : QFileInfo(t.target).absolutePath();
            const QStringList files = QDir(around).entryList(QDir::AllEntries | QDir::Hidden, QDir::Name);
            ui::ScopedRecordingUi ui;
            admin::RunBackup(f.datam(), t.target);
            ASSERT_FALSE(ui->texts().isEmpty());
            EXPECT_EQ(ui->texts().last(), t.message) << ReadLog(folder).right(2000).toStdString();
            EXPECT_EQ(state(), before);
            EXPECT_EQ(QDir(around).entryList(QDir::AllEntries | QDir::Hidden, QDir::Name), files);
        }
        f.datam().settings.db.databaseName = name;
    };
    {
        SCOPED_TRACE("embedded");
        Office o;
        refuseEach(o.f, o.live, false, [&] { return TakeDigest(o.live); });
    }
    {
        SCOPED_TRACE("through a server");
        ServerOffice o;
        if (!o.started)
            GTEST_SKIP() << "no Firebird server";
        o.exec(
            u("insert into EMPL (NAME, ACCESSLV, SHORTUNAME, PASSW) values ('На гишето', 1, 'DESK', 'd')"));
        o.server.addAlias(QStringLiteral("office_alias"), o.live);
        refuseEach(*o.f, o.live, true, [&] { return o.digest(); });
    }
}

// ---------------------------------------------------------------- a disk that fills

// A backup onto a disk that fills says so, naming the folder, and leaves nothing of it.
TEST(Backup, ABackupOntoAFullDiskSaysSoNamingTheFolderAndLeavesNothing) {
    Office o;
    const QString disk = o.f.folder() + QStringLiteral("/small");
    ASSERT_TRUE(QDir().mkpath(disk));
    // A file system of 64 KB: the office's backup is far larger.
    if (::mount("zvtest", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no file system may be mounted here: " << std::strerror(errno);
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(disk)};
    const Digest before = TakeDigest(o.live);
    {
        ui::ScopedRecordingUi ui;
        admin::RunBackup(o.f.datam(), disk + QStringLiteral("/office.gbk"));
        EXPECT_EQ(ui->texts(), QStringList{u("Няма достатъчно място на диска в папката ") + disk +
                                           u(". Архивът не е направен.")});
    }
    EXPECT_TRUE(QDir(disk).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_TRUE(ReadLog(o.f.folder()).contains(QStringLiteral("No space left on device")))
        << ReadLog(o.f.folder()).right(2000).toStdString();
    EXPECT_EQ(TakeDigest(o.live), before);
}

// ---------------------------------------------------------------- a monitoring that does not answer

// The programs attached as a monitoring of the test's own lists them while the scope lives.
class ScopedMonitoring {
  public:
    explicit ScopedMonitoring(admin::MonitoringProbe probe) { admin::SetMonitoringProbe(std::move(probe)); }
    ~ScopedMonitoring() { admin::SetMonitoringProbe({}); }
    ScopedMonitoring(const ScopedMonitoring&) = delete;
    ScopedMonitoring& operator=(const ScopedMonitoring&) = delete;
};

// Whether programs are attached is the engine's to decide: a monitoring that lists nothing, or
// fails, never lets a restore replace a database a program is attached to. The program goes on in
// the database, which is the same file. Embedded and through a server.
TEST(Restore, AProgramAttachedKeepsTheDatabaseWhenTheMonitoringDoesNotAnswer) {
    const QString text = u("Базата данни се ползва от други програми (сървърът на базата данни не съобщава "
                           "кои). Затворете ги и опитайте отново.") +
                         u(kUnchanged);
    struct Monitoring {
        const char* name;
        admin::MonitoringProbe probe;
    };
    const std::vector<Monitoring> monitorings = {
        {"listing nothing", [](const auto&) { return QStringList(); }},
        {"failing",
         [](const auto&) -> QStringList { throw fb::Error(QStringLiteral("no monitoring of attachments")); }},
    };
    // A desk attached to `live` through `params` while the restore of `backup` runs.
    const auto refused = [&](admintest::AdminFixture& f, const QString& live, const fb::ConnectParams& params,
                             const QString& backup, const std::function<QStringList()>& listing) {
        const QStringList files = listing();
        for (const Monitoring& m : monitorings) {
            SCOPED_TRACE(m.name);
            const ino_t inode = StatOf(live).st_ino;
            fb::Database desk;
            desk.open(params);
            {
                ScopedMonitoring monitoring(m.probe);
                ui::ScopedRecordingUi ui;
                admin::RunRestore(f.datam(), backup);
                EXPECT_EQ(ui->lastText(), text) << ReadLog(f.folder()).right(2000).toStdString();
            }
            fb::Transaction tr(desk, fb::Isolation::ReadCommitted);
            tr.start();
            fb::Query(tr, u("update EMPL set NAME = 'На гишето' where SHORTUNAME = 'AFTER'")).exec();
            tr.commit();
            desk.close();
            EXPECT_EQ(StatOf(live).st_ino, inode);
            EXPECT_EQ(listing(), files);
            fb::Database later;
            later.open(params);
            fb::Transaction read(later, fb::Isolation::ReadCommitted);
            read.start();
            EXPECT_EQ(fb::Query(read, QStringLiteral("select NAME from EMPL where SHORTUNAME = 'AFTER'"))
                          .scalar()
                          .toString(),
                      u("На гишето"));
            read.commit();
            EXPECT_TRUE(f.datam().db.isConnected());
        }
    };
    {
        SCOPED_TRACE("embedded");
        Office o;
        refused(o.f, o.live, testsupport::connectParams(o.live), o.backup, [&] { return o.listing(); });
    }
    {
        SCOPED_TRACE("through a server");
        ServerOffice o;
        if (!o.started)
            GTEST_SKIP() << "no Firebird server";
        {
            ui::ScopedRecordingUi ui;
            admin::RunBackup(o.f->datam(), o.backup);
            ASSERT_EQ(ui->texts().last(), u("Процеса завърши"));
        }
        o.exec(u(
            "insert into EMPL (NAME, ACCESSLV, SHORTUNAME, PASSW) values ('След архива', 1, 'AFTER', 'a')"));
        refused(*o.f, o.live, o.params(), o.backup, [&] { return o.listing(); });
        EXPECT_EQ(o.shutdownMode(), 0);
    }
}

// ---------------------------------------------------------------- an ordinary administrator

// An ordinary user of the computer (not root, not the server's user) with the rights a restore
// needs (the database's folder its own and the server's group's, the backup readable) restores
// through the office's server of its own user: the database replaced whole, its owner, group and
// mode as before, nothing changed that was as it should be.
TEST(Restore, AnOrdinaryUserWithTheRightsRestoresThroughTheServerOfAnotherUser) {
    const std::optional<Account> firebird = AccountOf("firebird");
    const std::optional<Account> ordinary = AccountOf(kOrdinaryUser);
    if (::geteuid() != 0 || !firebird || !ordinary)
        GTEST_SKIP() << "needs root, the server's user firebird and the user " << kOrdinaryUser;
    const QString user = QString::fromLatin1(kOrdinaryUser);
    ServerOffice o(QStringLiteral("firebird"));
    if (!o.started)
        GTEST_SKIP() << "no Firebird server";
    o.exec(
        u("insert into EMPL (NAME, ACCESSLV, SHORTUNAME, PASSW) values ('Преди архива', 1, 'BEFORE', 'b')"));
    {
        ui::ScopedRecordingUi ui;
        admin::RunBackup(o.f->datam(), o.backup);
        ASSERT_EQ(ui->texts().last(), u("Процеса завърши"));
    }
    const Digest atBackup = o.digest();
    o.exec(QStringLiteral("delete from EMPL where SHORTUNAME = 'BEFORE'"));
    o.exec(u("insert into EMPL (NAME, ACCESSLV, SHORTUNAME, PASSW) values ('След архива', 1, 'AFTER', 'a')"));
    ASSERT_NE(o.digest(), atBackup);
    // The database firebird:firebird 0660 in a folder of the user's and the server's group's, 0770.
    const QString data = QFileInfo(o.live).absolutePath();
    ASSERT_EQ(::chown(QFile::encodeName(data).constData(), ordinary->uid, firebird->gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0770), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(o.live).constData(), 0660), 0);
    const QString shelf = o.f->folder() + QStringLiteral("/shelf");
    ASSERT_TRUE(QDir().mkpath(shelf));
    ASSERT_EQ(::chmod(QFile::encodeName(shelf).constData(), 0755), 0);
    const QString backup = shelf + QStringLiteral("/office.gbk");
    ASSERT_TRUE(QFile::copy(o.backup, backup));
    ASSERT_EQ(::chmod(QFile::encodeName(backup).constData(), 0644), 0);
    const struct stat before = StatOf(o.live);
    const QStringList files = o.listing();
    const QString programFolder =
        ProgramFolderOf(user, o.f->folder() + QStringLiteral("/program"), o.live, o.server.port());
    // The test's own program lets go of the database: the restore of that user is alone.
    o.f->datam().CloseAdminDatabase();
    const ProgramRun run = RunProgramAs(user, programFolder, QStringLiteral("restore"), backup);
    ASSERT_FALSE(run.said.isEmpty()) << run.output.toStdString();
    const QString log = ReadLog(programFolder);
    EXPECT_EQ(run.said.last(), u("Процеса завърши")) << log.right(3000).toStdString();
    EXPECT_EQ(o.digest(), atBackup);
    EXPECT_EQ(o.shutdownMode(), 0);
    EXPECT_EQ(o.listing(), files);
    EXPECT_TRUE(QDir(data).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    const struct stat after = StatOf(o.live);
    EXPECT_EQ(OwnerText(after), OwnerText(before));
    EXPECT_NE(after.st_ino, before.st_ino);
    // Nothing was asked that was already so.
    EXPECT_FALSE(log.contains(QStringLiteral("not given"))) << log.right(3000).toStdString();
}

// ---------------------------------------------------------------- users who may not read the database

// A user as the kernel checks its rights: ids that need no account of the computer.
struct Identity {
    const char* name;
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};

// Whether the user may open the file and read it, as the kernel decides (the folders on the way,
// the file's mode, access lists): asked on the calling thread under the user's file-system ids and
// groups, then as root again. System calls of its own change this thread alone (the C library
// would change every thread's groups).
bool MayRead(const Identity& who, const QByteArray& path) {
    gid_t saved[256];
    const long n = ::syscall(SYS_getgroups, 256, saved);
    ::syscall(SYS_setgroups, who.groups.size(), who.groups.data());
    ::syscall(SYS_setfsgid, who.gid);
    ::syscall(SYS_setfsuid, who.uid);
    bool read = false;
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        char c;
        read = ::read(fd, &c, 1) >= 0;
        ::close(fd);
    }
    ::syscall(SYS_setfsuid, 0);
    ::syscall(SYS_setfsgid, 0);
    ::syscall(SYS_setgroups, n < 0 ? 0 : n, saved);
    return read;
}

// Every file in the folders and in the folders in them, while the watch runs, tried by each of the
// users as often as the machine lets it: the files root saw, and those a user could read.
class ReaderWatch {
  public:
    ReaderWatch(const QString& folder, std::vector<Identity> readers)
        : folder_(QFile::encodeName(folder)), readers_(std::move(readers)), thread_([this] { watch(); }) {}
    ~ReaderWatch() { stop(); }
    ReaderWatch(const ReaderWatch&) = delete;
    ReaderWatch& operator=(const ReaderWatch&) = delete;
    void stop() {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    const QStringList& seen() const { return seen_; }
    const QStringList& read() const { return read_; }

  private:
    static void list(const QByteArray& folder, bool deeper, std::vector<QByteArray>& files) {
        DIR* dir = ::opendir(folder.constData());
        if (!dir)
            return;
        while (const dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                continue;
            const QByteArray path = folder + '/' + e->d_name;
            struct stat st {};
            if (::lstat(path.constData(), &st) != 0)
                continue;
            if (S_ISDIR(st.st_mode) && deeper)
                list(path, false, files);
            else if (S_ISREG(st.st_mode))
                files.push_back(path);
        }
        ::closedir(dir);
    }
    void watch() {
        while (!done_) {
            std::vector<QByteArray> files;
            list(folder_, true, files);
            for (const QByteArray& path : files) {
                const QString name = QFile::decodeName(path);
                if (!seen_.contains(name))
                    seen_ << name;
                for (const Identity& who : readers_) {
                    const QString what = QString::fromUtf8(who.name) + u(": ") + name;
                    if (MayRead(who, path) && !read_.contains(what))
                        read_ << what;
                }
            }
            std::this_thread::yield();
        }
    }
    QByteArray folder_;
    std::vector<Identity> readers_;
    std::atomic<bool> done_{false};
    QStringList seen_;
    QStringList read_;
    std::thread thread_;
};

// Gives the folder an access list that lets the user enter and list it, and a default one that
// gives the user read and write of every file made in it, the mode's rights kept for the others.
void NameInTheFoldersLists(const QString& folder, uid_t uid) {
    const struct stat st = StatOf(folder);
    const auto bits = [&](int shift) { return quint16((st.st_mode >> shift) & 7); };
    const auto list = [&](quint16 user) {
        const quint32 none = 0xffffffffu;
        const struct {
            quint16 tag, perm;
            quint32 id;
        } entries[] = {{0x01, bits(6), none},
                       {0x02, user, quint32(uid)},
                       {0x04, bits(3), none},
                       {0x10, 7, none},
                       {0x20, bits(0), none}};
        QByteArray b(4 + 8 * 5, '\0');
        uchar* p = reinterpret_cast<uchar*>(b.data());
        qToLittleEndian<quint32>(2, p);
        p += 4;
        for (const auto& e : entries) {
            qToLittleEndian<quint16>(e.tag, p);
            qToLittleEndian<quint16>(e.perm, p + 2);
            qToLittleEndian<quint32>(e.id, p + 4);
            p += 8;
        }
        return b;
    };
    const QByteArray f = QFile::encodeName(folder);
    const QByteArray access = list(5);
    const QByteArray inherited = list(6);
    ASSERT_EQ(
        ::setxattr(f.constData(), "system.posix_acl_access", access.constData(), size_t(access.size()), 0), 0)
        << std::strerror(errno);
    ASSERT_EQ(::setxattr(f.constData(), "system.posix_acl_default", inherited.constData(),
                         size_t(inherited.size()), 0),
              0)
        << std::strerror(errno);
}

// The backup and then the restore's copy of the database `live`, whose group is `group`, in each
// case of its folder's and its own mode, while they are written (under the umask 022 of an
// office's server): never readable by a user who cannot read the database, whom the watch
// plays: a user of none of its groups, a member of its group where the database's mode or its
// folder closes it to the group, a user the folders' default access lists name.
void ExpectNeverReadableWhileWritten(admintest::AdminFixture& f, const QString& live, gid_t group) {
    const Identity other{"a user of none of the database's groups", 4243, 4243, {}};
    const Identity member{"a member of the database's group", 4244, 4244, {group}};
    const Identity listed{"a user the folders' default access lists name", 4245, 4245, {}};
    struct Case {
        const char* name;
        mode_t mode;
        mode_t folder;  // the database's folder
        bool lists;     // the database's folder and the backup's with default access lists
    };
    const std::vector<Case> cases = {
        {"0600 in a folder closed to the others", 0600, 0770, false},
        {"0640 in a folder closed to the others", 0640, 0770, false},
        {"0660 in a folder closed to the others", 0660, 0770, false},
        {"0644 in a folder closed to the others", 0644, 0770, false},
        {"0640 in a folder closed to its group too", 0640, 0700, false},
        {"0660 in a folder closed to the others, the folders with default access lists", 0660, 0770, true},
    };
    const QString data = QFileInfo(live).absolutePath();
    const QByteArray file = QFile::encodeName(live);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = f.folder() + QStringLiteral("/backups%1").arg(++n);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), c.folder), 0);
        ASSERT_EQ(::chmod(file.constData(), c.mode), 0);
        if (c.lists) {
            NameInTheFoldersLists(data, listed.uid);
            NameInTheFoldersLists(folder, listed.uid);
        }
        std::vector<Identity> readers;
        for (const Identity& who : {other, member, listed})
            if (!MayRead(who, file))
                readers.push_back(who);
        ASSERT_FALSE(MayRead(other, file));
        const QString backup = folder + QStringLiteral("/office.gbk");
        {
            Umask wide(022);
            ReaderWatch watch(folder, readers);
            ui::ScopedRecordingUi ui;
            admin::RunBackup(f.datam(), backup);
            watch.stop();
            ASSERT_FALSE(ui->texts().isEmpty());
            EXPECT_EQ(ui->texts().last(), u("Процеса завърши"))
                << ReadLog(f.folder()).right(2000).toStdString();
            EXPECT_TRUE(watch.read().isEmpty()) << watch.read().join(u("\n")).toStdString();
            EXPECT_TRUE(watch.seen().contains(backup + QStringLiteral(".incomplete")))
                << watch.seen().join(u("\n")).toStdString();
        }
        const struct stat before = StatOf(live);
        {
            Umask wide(022);
            ReaderWatch watch(data, readers);
            ui::ScopedRecordingUi ui;
            admin::RunRestore(f.datam(), backup);
            watch.stop();
            EXPECT_EQ(ui->lastText(), u("Процеса завърши")) << ReadLog(f.folder()).right(3000).toStdString();
            EXPECT_TRUE(watch.read().isEmpty()) << watch.read().join(u("\n")).toStdString();
            EXPECT_FALSE(watch.seen().filter(data + QStringLiteral("/office_restore/")).isEmpty())
                << watch.seen().join(u("\n")).toStdString();
        }
        const struct stat after = StatOf(live);
        EXPECT_EQ(OwnerText(after), OwnerText(before));
        EXPECT_NE(after.st_ino, before.st_ino);
        if (c.lists)
            ::removexattr(QFile::encodeName(data).constData(), "system.posix_acl_default");
    }
}

// Embedded, the database root's with the group of daemon, restored by the tool as root.
TEST(Backup, EmbeddedNeitherTheBackupNorTheRestoresCopyIsEverReadableByAUserWhoCannotReadTheDatabase) {
    const std::optional<Account> daemon = AccountOf("daemon");
    if (::geteuid() != 0 || !daemon)
        GTEST_SKIP() << "needs root and the user daemon";
    KeepCurrentDir keepDir;
    admintest::AdminFixture f(false);
    f.exec(QString::fromLatin1(kBulkTable));
    f.exec(QString::fromLatin1(kBulkRows));
    const QString data = f.folder() + QStringLiteral("/data");
    ASSERT_TRUE(QDir().mkpath(data));
    const QString live = data + QStringLiteral("/office.fdb");
    ASSERT_TRUE(QFile::rename(f.dbPath(), live));
    IniFile ini(f.folder() + QStringLiteral("/Selvaro.ini"));
    ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("database_name"), live);
    ASSERT_TRUE(ini.save(f.folder() + QStringLiteral("/Selvaro.ini")));
    f.connect();
    ASSERT_TRUE(f.datam().db.isConnected());
    for (const QString& path : {data, live})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 0, daemon->gid), 0);
    ExpectNeverReadableWhileWritten(f, live, daemon->gid);
}

// Through the office's server of its own user, which makes the restore's copy.
TEST(Backup,
     ThroughTheServerNeitherTheBackupNorTheRestoresCopyIsEverReadableByAUserWhoCannotReadTheDatabase) {
    const std::optional<Account> firebird = AccountOf("firebird");
    if (::geteuid() != 0 || !firebird)
        GTEST_SKIP() << "needs root and the server's user firebird";
    ServerOffice o(QStringLiteral("firebird"));
    if (!o.started)
        GTEST_SKIP() << "no Firebird server";
    o.exec(QString::fromLatin1(kBulkTable));
    o.exec(QString::fromLatin1(kBulkRows));
    ExpectNeverReadableWhileWritten(*o.f, o.live, firebird->gid);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- a link on the way that changes

// Switches the link `link` between two folders as fast as the machine lets it until stopped: the
// link and a spare one beside it swapped in one step (renameat2 with RENAME_EXCHANGE), or a new
// link renamed over it.
class LinkSwitcher {
  public:
    enum class Way { Swapped, PutAnew };
    LinkSwitcher(const QString& link, const QString& first, const QString& second, Way way)
        : link_(QFile::encodeName(link)),
          spare_(link_ + ".spare"),
          targets_{QFile::encodeName(first), QFile::encodeName(second)},
          way_(way) {
        ::unlink(link_.constData());
        ::unlink(spare_.constData());
        EXPECT_EQ(::symlink(targets_[0].constData(), link_.constData()), 0);
        EXPECT_EQ(::symlink(targets_[1].constData(), spare_.constData()), 0);
        thread_ = std::thread([this] { run(); });
    }
    ~LinkSwitcher() { stop(); }
    LinkSwitcher(const LinkSwitcher&) = delete;
    LinkSwitcher& operator=(const LinkSwitcher&) = delete;
    // The switches made.
    long stop() {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
        return switches_;
    }

  private:
    void run() {
        for (long n = 1; !done_; ++n) {
            if (way_ == Way::Swapped) {
                if (::renameat2(AT_FDCWD, link_.constData(), AT_FDCWD, spare_.constData(), RENAME_EXCHANGE) ==
                    0)
                    ++switches_;
            } else {
                ::unlink(spare_.constData());
                if (::symlink(targets_[n % 2].constData(), spare_.constData()) == 0 &&
                    ::rename(spare_.constData(), link_.constData()) == 0)
                    ++switches_;
            }
            std::this_thread::yield();
        }
    }
    QByteArray link_;
    QByteArray spare_;
    QByteArray targets_[2];
    Way way_;
    std::atomic<bool> done_{false};
    std::atomic<long> switches_{0};
    std::thread thread_;
};

// The entries of a folder with their inodes.
QStringList EntriesOf(const QString& folder) {
    QStringList entries;
    for (const QString& name : QDir(folder).entryList(
             QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
        struct stat st {};
        ::lstat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &st);
        entries << QStringLiteral("%1 %2").arg(name).arg(st.st_ino);
    }
    return entries;
}

// The files a backup writes while it grows, anywhere in the folder and the folders in it.
QStringList PartialFilesIn(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).fileName().contains(QStringLiteral(".incomplete")))
            found << path;
    }
    return found;
}

// A backup into "ways/via/<the database's name>", while another process keeps switching the link
// "via" between a folder for backups and the database's folder: the folder the program opened holds
// everything it does. The database stays the same file with the same rows, nothing comes to its
// folder, no file that grows is left anywhere; the program says it is done only when the backup is
// in the folder for backups, and otherwise that the file is the database. Embedded and through a
// server, the link swapped with another or put anew; ZV_BACKUP_RACE_ROUNDS backups each (6 unless
// set).
TEST(Backup, ALinkOnTheWayThatChangesDuringTheBackupNeverLeadsItOutOfTheFolderItOpened) {
    const int asked = qEnvironmentVariableIntValue("ZV_BACKUP_RACE_ROUNDS");
    const int rounds = asked > 0 ? asked : 6;
    const struct {
        const char* name;
        LinkSwitcher::Way way;
    } ways[] = {{"the link swapped with another", LinkSwitcher::Way::Swapped},
                {"the link put anew", LinkSwitcher::Way::PutAnew}};
    const auto race = [&](admintest::AdminFixture& f, const QString& live,
                          const std::function<Digest()>& digest) {
        const QString data = QFileInfo(live).absolutePath();
        const QString name = QFileInfo(live).fileName();
        const QString backups = f.folder() + QStringLiteral("/backups");
        const QString way = f.folder() + QStringLiteral("/ways");
        ASSERT_TRUE(QDir().mkpath(backups));
        ASSERT_TRUE(QDir().mkpath(way));
        const QString target = way + QStringLiteral("/via/") + name;
        const ino_t inode = StatOf(live).st_ino;
        const Digest before = digest();
        const QStringList dataBefore = EntriesOf(data);
        for (const auto& w : ways) {
            SCOPED_TRACE(w.name);
            long switches = 0;
            int done = 0;
            for (int round = 0; round < rounds; ++round) {
                SCOPED_TRACE(round);
                QStringList said;
                {
                    LinkSwitcher switcher(way + QStringLiteral("/via"), backups, data, w.way);
                    ui::ScopedRecordingUi ui;
                    admin::RunBackup(f.datam(), target);
                    switches += switcher.stop();
                    said = ui->texts();
                }
                ASSERT_FALSE(said.isEmpty());
                const QString log = ReadLog(f.folder()).right(2000);
                EXPECT_EQ(StatOf(live).st_ino, inode);
                EXPECT_EQ(EntriesOf(data), dataBefore);
                EXPECT_TRUE(PartialFilesIn(f.folder()).isEmpty())
                    << PartialFilesIn(f.folder()).join(u("\n")).toStdString() << "\n"
                    << log.toStdString();
                const QStringList made =
                    QDir(backups).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
                if (said.last() == u("Процеса завърши")) {
                    ++done;
                    EXPECT_EQ(made, QStringList{name}) << made.join(u(" ")).toStdString();
                    EXPECT_GT(QFileInfo(backups + QLatin1Char('/') + name).size(), 0);
                } else {
                    EXPECT_EQ(said.last(), OverTheDatabase(target, live)) << said.last().toStdString() << "\n"
                                                                          << log.toStdString();
                    EXPECT_TRUE(made.isEmpty()) << made.join(u(" ")).toStdString();
                }
                QFile::remove(backups + QLatin1Char('/') + name);
            }
            // The link changed while the backups ran, not once between them.
            EXPECT_GT(switches, rounds);
            std::cout << w.name << ": " << done << " of " << rounds << " backups done, " << rounds - done
                      << " refused, " << switches << " switches of the link\n";
        }
        EXPECT_EQ(digest(), before);
    };
    {
        SCOPED_TRACE("embedded");
        Office o;
        race(o.f, o.live, [&] { return TakeDigest(o.live); });
    }
    {
        SCOPED_TRACE("through a server");
        ServerOffice o;
        if (!o.started)
            GTEST_SKIP() << "no Firebird server";
        race(*o.f, o.live, [&] { return o.digest(); });
    }
}

// ---------------------------------------------------------------- another user's file

// The file of the bytes and inode it has.
struct FileState {
    ino_t inode = 0;
    QByteArray hash;
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return {StatOf(path).st_ino, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)};
}

// A program of an ordinary user, embedded, backs up into a file of another user that it may not read
// in a folder where it may write: neither it nor its engine can tell what the file is, which may be
// that user's database. Refused naming the file; the file and its folder as they were.
TEST(Backup, AFileOfAnotherUserThatTheProgramCannotReadIsNeverReplaced) {
    const std::optional<Account> ordinary = AccountOf(kOrdinaryUser);
    if (::geteuid() != 0 || !ordinary)
        GTEST_SKIP() << "needs root and the user " << kOrdinaryUser;
    const QString theOrdinary = QString::fromLatin1(kOrdinaryUser);
    KeepCurrentDir keepDir;
    admintest::AdminFixture f(false);
    const QString data = f.folder() + QStringLiteral("/data");
    ASSERT_TRUE(QDir().mkpath(data));
    const QString live = data + QStringLiteral("/office.fdb");
    ASSERT_TRUE(QFile::rename(f.dbPath(), live));
    // The ordinary user's folder, where another user (an id of no account) keeps files of its own.
    const QString shared = f.folder() + QStringLiteral("/shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    for (const QString& path : {data, live, shared})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), ordinary->uid, ordinary->gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0755), 0);
    const uid_t other = 4246;
    struct Case {
        const char* name;
        std::function<void(const QString& file)> make;
    };
    const std::vector<Case> cases = {
        {"its database",
         [](const QString& file) {
             ASSERT_TRUE(QFile::copy(testsupport::freshExternalDatabase(QStringLiteral("licences")), file));
         }},
        {"a file that is no database",
         [](const QString& file) {
             QFile text(file);
             ASSERT_TRUE(text.open(QIODevice::WriteOnly));
             text.write("the other user's notes\n");
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = shared + QStringLiteral("/theirs%1.fdb").arg(++n);
        c.make(file);
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), other, other), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
        const FileState before = StateOf(file);
        const QStringList around = EntriesOf(shared);
        const QString programFolder =
            ProgramFolderOf(theOrdinary, f.folder() + QStringLiteral("/program%1").arg(n), live, 0);
        const ProgramRun run = RunProgramAs(theOrdinary, programFolder, QStringLiteral("backup"), file);
        ASSERT_FALSE(run.said.isEmpty()) << run.output.toStdString();
        EXPECT_EQ(run.said.last(), u("Файлът ") + file +
                                       u(" не може да бъде прочетен от програмата и може да е база данни на "
                                         "друг потребител. Изберете друго име на архивния файл. Архивът не е "
                                         "направен."))
            << run.said.last().toStdString() << "\n"
            << ReadLog(programFolder).right(2000).toStdString();
        EXPECT_EQ(StateOf(file), before);
        EXPECT_EQ(EntriesOf(shared), around);
    }
}

// ---------------------------------------------------------------- an ordinary user's restore refused

// An ordinary user restores through the office's server of its own user, which makes the copy as
// that user (firebird:firebird, 0660): a database of another owner or mode cannot be given them by
// the ordinary user. The message names what could not be given and why, the log the error of the
// call; nothing changes.
TEST(Restore, AnOrdinaryUsersRestoreRefusedForTheOwnerOrTheModeSaysWhatAndWhy) {
    const std::optional<Account> firebird = AccountOf("firebird");
    const std::optional<Account> ordinary = AccountOf(kOrdinaryUser);
    if (::geteuid() != 0 || !firebird || !ordinary)
        GTEST_SKIP() << "needs root, the server's user firebird and the user " << kOrdinaryUser;
    const QString user = QString::fromLatin1(kOrdinaryUser);
    ServerOffice o(QStringLiteral("firebird"));
    if (!o.started)
        GTEST_SKIP() << "no Firebird server";
    {
        ui::ScopedRecordingUi ui;
        admin::RunBackup(o.f->datam(), o.backup);
        ASSERT_EQ(ui->texts().last(), u("Процеса завърши"));
    }
    o.exec(u("insert into EMPL (NAME, ACCESSLV, SHORTUNAME, PASSW) values ('След архива', 1, 'AFTER', 'a')"));
    const Digest before = o.digest();
    // The database's folder the user's and the server's group's, 0770; the backup readable.
    const QString data = QFileInfo(o.live).absolutePath();
    ASSERT_EQ(::chown(QFile::encodeName(data).constData(), ordinary->uid, firebird->gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0770), 0);
    const QString shelf = o.f->folder() + QStringLiteral("/shelf");
    ASSERT_TRUE(QDir().mkpath(shelf));
    ASSERT_EQ(::chmod(QFile::encodeName(shelf).constData(), 0755), 0);
    const QString backup = shelf + QStringLiteral("/office.gbk");
    ASSERT_TRUE(QFile::copy(o.backup, backup));
    ASSERT_EQ(::chmod(QFile::encodeName(backup).constData(), 0644), 0);
    const QString program = u("потребителят ") + user + u(", с който работи програмата");
    struct Case {
        const char* name;
        uid_t uid;
        mode_t mode;
        QString missing;
        QString why;
        const char* logged;  // the log's words of the refused call
    };
    const std::vector<Case> cases = {
        {"the user's database", ordinary->uid, 0660, u("собственика ") + user,
         program + u(", няма право да дава файлове на друг потребител"), "not given the owner of "},
        {"the server's user's database, 0640", firebird->uid, 0640, u("правата 0640"),
         u("възстановеният файл е на потребителя firebird, а не на потребителя ") + user +
             u(", с който работи програмата"),
         "not given the mode of "},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chown(QFile::encodeName(o.live).constData(), c.uid, firebird->gid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(o.live).constData(), c.mode), 0);
        const struct stat was = StatOf(o.live);
        const QStringList files = o.listing();
        const QString programFolder = ProgramFolderOf(
            user, o.f->folder() + QStringLiteral("/program%1").arg(++n), o.live, o.server.port());
        o.f->datam().CloseAdminDatabase();
        const ProgramRun run = RunProgramAs(user, programFolder, QStringLiteral("restore"), backup);
        ASSERT_FALSE(run.said.isEmpty()) << run.output.toStdString();
        const QString log = ReadLog(programFolder);
        EXPECT_EQ(run.said.last(), u("Възстановената база данни не може да получи ") + c.missing +
                                       u(" на файла, който заменя (") + OwnerText(was) + u("): ") + c.why +
                                       u(". Изпълнете възстановяването като потребител, който има това право "
                                         "(например root).") +
                                       u(kUnchanged))
            << run.said.last().toStdString() << "\n"
            << log.right(3000).toStdString();
        const QString refused = QString::fromLatin1(c.logged) + OwnerText(was) + u(": ") +
                                QString::fromLocal8Bit(std::strerror(EPERM));
        EXPECT_TRUE(log.contains(refused)) << refused.toStdString() << "\n" << log.right(3000).toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral(": Success"))) << log.right(3000).toStdString();
        EXPECT_EQ(o.digest(), before);
        EXPECT_EQ(o.shutdownMode(), 0);
        EXPECT_EQ(o.listing(), files);
        EXPECT_EQ(OwnerText(o.live), OwnerText(was));
        EXPECT_EQ(StatOf(o.live).st_ino, was.st_ino);
    }
}

}  // namespace
