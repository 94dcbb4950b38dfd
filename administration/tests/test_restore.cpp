// The restore on real databases: each case checks what the office's database holds before and
// after, the message, and that no file is left behind beside the database.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <functional>
#include <memory>

#include "administration/maintenance.h"
#include "administration/tests/adminfixture.h"
#include "administration/tests/dbdigest.h"
#include "foundation/base/inifile.h"
#include "platform/fb/error.h"
#include "platform/ui/recordingui.h"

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
         u("Няма право за запис в папката на базата данни ")},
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
