// The restore on real databases: each case checks what the office's database holds before and
// after, the message, and that no file is left behind beside the database.
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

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
        {"a file already named like the trial",
         [](Office& o, std::function<void()>& undo) {
             const QString taken = admin::TrialDatabasePath(o.live);
             EXPECT_EQ(QFileInfo(taken).fileName(), QStringLiteral("office_restore.fdb"));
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
            const QString owner = u("%1:%2, 0640").arg(UserName(c.owner.uid), GroupName(c.owner.gid));
            EXPECT_EQ(text, u("Възстановената база данни не може да получи собственика, групата и правата на "
                              "файла, който заменя (") +
                                owner +
                                u("), а без тях сървърът на базата данни може да не успее да я отвори. "
                                  "Изпълнете възстановяването като потребител, който има право да ги даде "
                                  "(например root).") +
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
        if (tried || QDir(o.dataDir).entryList({QStringLiteral("office_restore*")}, QDir::Files).isEmpty())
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

TEST(Backup, ABrokenBackupNeverTakesTheNameOfAWholeOne) {
    Office o;  // holds a whole backup of the database at o.backup
    QFile whole(o.backup);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray before = whole.readAll();
    whole.close();

    // The disk fills while the tool writes the next backup of the same name.
    o.limitTheTool(2048);
    QStringList folder = QDir(o.f.folder()).entryList(QDir::Files, QDir::Name);
    o.exec(QStringLiteral("create table T_BULK (ID integer, TXT varchar(1000))"));
    o.exec(
        QStringLiteral("insert into T_BULK select first 4000 1, lpad('', 1000, uuid_to_char(gen_uuid())) "
                       "from RDB$FIELDS a cross join RDB$FIELDS b"));
    {
        ui::ScopedRecordingUi ui;
        admin::RunBackup(o.f.datam(), o.backup);
        EXPECT_EQ(ui->texts(),
                  QStringList{u("Процеса завърши с грешка! Опитайте отново или се обадете на автора")});
    }
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    EXPECT_EQ(whole.readAll(), before);
    whole.close();
    EXPECT_EQ(QDir(o.f.folder()).entryList(QDir::Files, QDir::Name), folder);  // no partial file left

    // A backup that completes takes the name.
    QFile::remove(o.f.folder() + QStringLiteral("/gbak"));
    folder.removeOne(QStringLiteral("gbak"));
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
QString OwnerText(const QString& path) {
    const struct stat st = StatOf(path);
    return UserName(st.st_uid) + u(":") + GroupName(st.st_gid) +
           QStringLiteral(", %1").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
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
         mine + u(", 0604")},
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
        if (!c.mayChown)
            EXPECT_TRUE(log.contains(u("Backup: the file not given to %1:").arg(UserName(c.uid))))
                << log.right(1500).toStdString();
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

// The office's server runs as a user of its own ("firebird") and writes the backup through its
// service manager: the file gets the database file's owner, group and mode (made so before the
// server writes into it), whatever the umask. A program that may not give files away keeps a
// copy of its own, never more open than the database; where the server's user may not write,
// the refusal names it and the folder.
TEST(Backup, ThroughAServerOfItsOwnUserTheBackupIsAsPrivateAsTheDatabase) {
    const passwd* firebird = ::getpwnam("firebird");
    if (::geteuid() != 0 || !firebird)
        GTEST_SKIP() << "needs root and the server's user firebird";
    ServerOffice o(QStringLiteral("firebird"));
    if (!o.started)
        GTEST_SKIP() << "no Firebird server";
    ASSERT_EQ(UserName(StatOf(QStringLiteral("/proc/%1").arg(o.server.pid())).st_uid), u("firebird"));
    // Root's folder, 0755: the server's user may not write in it. The server's own folder.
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
        bool done;
        QString owner;  // the backup's; empty: the database's
    };
    const std::vector<Case> cases = {
        {"0640, into root's folder", 0640, true, rootFolder, true, QString()},
        {"0600, into root's folder", 0600, true, rootFolder, true, QString()},
        {"0660, into the server's folder", 0660, true, serverFolder, true, QString()},
        {"0640, the program may not give files away, into the server's folder", 0640, false, serverFolder,
         true, mine + u(", 0600")},
        {"0640, the program may not give files away, into root's folder", 0640, false, rootFolder, false,
         QString()},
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
        QStringList after = before;
        if (c.done) {
            EXPECT_EQ(text, u("Процеса завърши")) << log.toStdString();
            EXPECT_EQ(OwnerText(backup), c.owner.isEmpty() ? OwnerText(o.live) : c.owner)
                << log.toStdString();
            after << QFileInfo(backup).fileName();
            after.sort();
        } else {
            EXPECT_EQ(text, BackupRefused(u("firebird"), true, c.folder)) << log.toStdString();
        }
        EXPECT_EQ(QDir(c.folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), after);
    }
}

// The server makes the restored file: a folder its user may not write in is named with that user
// before anything is changed.
TEST(Restore, AFolderTheServersUserMayNotWriteInIsNamedWithThatUser) {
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
    o.exec(u("insert into EMPL (NAME, ACCESSLV, SHORTUNAME, PASSW) values ('След архива', 1, 'AFTER', 'a')"));
    const Digest before = o.digest();
    // The database stays the server's; its folder is root's, 0755.
    const QString folder = QFileInfo(o.live).absolutePath();
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    const QStringList files = o.listing();
    {
        ui::ScopedRecordingUi ui;
        admin::RunRestore(o.f->datam(), o.backup);
        EXPECT_EQ(ui->lastText(),
                  u("Потребителят firebird, с който работи сървърът на базата данни, няма право за "
                    "запис в папката на базата данни ") +
                      folder + u(".") + u(kUnchanged));
    }
    EXPECT_EQ(o.digest(), before);
    EXPECT_EQ(o.shutdownMode(), 0);
    EXPECT_EQ(o.listing(), files);
    EXPECT_TRUE(o.f->datam().db.isConnected());
}

}  // namespace
