// Backup and restore with the Firebird tool on real databases, and SQL scripts run in one
// transaction.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include "administration/maintenance.h"
#include "administration/tests/adminfixture.h"
#include "foundation/base/rulerror.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/ui/recordingui.h"
#include "tests/support/testsupport.h"

namespace {

// Turns this file's UTF-8 literals into QString, so the Cyrillic texts compare exactly as the
// program writes them.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The last text of a backup or restore that ran to its end; kFailed is the text shown when the
// tool's run fails, as in the named-server case below.
const char* kDone = "Процеса завърши";
const char* kFailed = "Процеса завърши с грешка! Опитайте отново или се обадете на автора";

// Dialect 1 has no quoted names: the schema's names are plain.
// Every table's rows in key order (all columns, when a table has no key), hashed; the page size.
struct Digest {
    // SHA-256 over each table's name followed by its rows, one line per row, cells joined by '|'
    // and NULL written as <null>, with the tables taken in name order.
    QByteArray rows;
    // Read from MON$DATABASE: a restore with another page size changes it even when every row
    // matches.
    int pageSize = 0;
    // Defaulted comparison: two digests are equal only when both the hash and the page size agree.
    bool operator==(const Digest&) const = default;
};

// Opens an attachment of its own as SYSDBA, so it works whatever the fixture's data module holds;
// the attachment ends when db goes out of scope.
Digest TakeDigest(const QString& path) {
    fb::Database db;
    db.open({path, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
    fb::Transaction tr(db);
    tr.start();
    QStringList tables;
    {
        // User tables only: the system flag drops the engine's own tables, and a null view BLR
        // drops views, whose rows would repeat those of their base tables. trim removes the
        // padding of the fixed-width system names, which would otherwise enter the hash and the
        // SQL built below.
        fb::Query q(
            tr, QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS where RDB$SYSTEM_FLAG = 0 "
                               "and RDB$VIEW_BLR is null order by 1"));
        q.exec();
        while (q.next()) tables << q.value(0).toString();
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& table : tables) {
        QStringList key;
        // The primary key's columns in index order, e.g. a key on (A, B) gives ' order by A,B'
        // below; a table without a key yields no rows here.
        fb::Query k(tr,
                    QStringLiteral("select trim(s.RDB$FIELD_NAME) from RDB$RELATION_CONSTRAINTS c "
                                   "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
                                   "where c.RDB$RELATION_NAME = :T and c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                                   "order by s.RDB$FIELD_POSITION"));
        k.bind(QStringLiteral("T"), table);
        k.exec();
        while (k.next()) key << k.value(0).toString();
        // Without a key there is no order by, so the server's order is not fixed and the sort
        // below is what makes the digest repeatable.
        fb::Query q(
            tr, QStringLiteral("select * from %1%2")
                    .arg(table, key.isEmpty() ? QString()
                                              : QStringLiteral(" order by ") + key.join(QLatin1Char(','))));
        q.exec();
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.columnCount(); ++i)
                cells << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            rows << cells.join(QLatin1Char('|'));
        }
        // Rows sorted by their text stand in for key order when the table has no key; with a key
        // the server's order is taken.
        if (key.isEmpty())
            rows.sort();
        // The name goes in before the rows, so an empty table still counts and rows moved from one
        // table to another change the hash.
        hash.addData(table.toUtf8());
        hash.addData(rows.join(QLatin1Char('\n')).toUtf8());
    }
    Digest d;
    d.rows = hash.result();
    // The page size belongs to the database file, not to a table, so it is kept apart from the
    // hash.
    fb::Query p(tr, QStringLiteral("select MON$PAGE_SIZE from MON$DATABASE"));
    d.pageSize = p.scalar().toInt();
    tr.commit();
    return d;
}

// The tools make the program folder the current directory; the next test finds its own again.
class KeepCurrentDir {
  public:
    KeepCurrentDir() : dir_(QDir::currentPath()) {}
    ~KeepCurrentDir() { QDir::setCurrent(dir_); }

  private:
    QString dir_;
};

// The desk's data module closed by every connection of the test: the restore drops the file.
struct RestoreDesk {
    // Declared first, so it is built before the fixture and destroyed after it: the current
    // directory comes back only once the fixture is gone.
    KeepCurrentDir keepDir;
    admintest::AdminFixture f;
    QString backup;
    RestoreDesk() {
        // The backup file sits beside the database, in the folder the restore works in.
        backup = QFileInfo(f.dbPath()).absolutePath() + QStringLiteral("/office.gbk");
        // A row that exists only up to the backup: changeData deletes it, so a restore must bring
        // it back.
        f.exec(
            u("insert into EMPL (NAME, ACCESSLV, SHORTUNAME, PASSW) values ('Преди архива', 1, 'BEFORE', "
              "'b')"));
    }
    Digest digest() { return TakeDigest(f.dbPath()); }
    void backUp() {
        ui::ScopedRecordingUi ui;
        // An ASSERT here ends backUp only, not the test that called it.
        admin::RunBackup(f.datam(), backup);
        ASSERT_EQ(ui->texts(), QStringList{u(kDone)});
    }
    void changeData() {
        // Both a delete and an insert, so the restore must undo either kind of change.
        f.exec(QStringLiteral("delete from EMPL where SHORTUNAME = 'BEFORE'"));
        f.exec(u(
            "insert into EMPL (NAME, ACCESSLV, SHORTUNAME, PASSW) values ('След архива', 1, 'AFTER', 'a')"));
    }
};

TEST(Maintenance, BackupThenChangesThenRestoreGivesTheBackedUpData) {
    RestoreDesk d;
    d.backUp();
    // Taken after the backup, so the comparison also shows that the backup left the data as it
    // was.
    const Digest atBackup = d.digest();
    d.changeData();
    // Without a visible change, equality after the restore would prove nothing.
    ASSERT_NE(d.digest(), atBackup);

    ui::ScopedRecordingUi ui;
    admin::RunRestore(d.f.datam(), d.backup);
    // The confirmation names the backup file and comes before the done text; with no answer queued
    // the restore still goes on.
    ASSERT_EQ(ui->texts(),
              (QStringList{u("Потвърдете възтановяването на базата от архивен файл ") + d.backup, u(kDone)}));
    // The restore drops the database file, so the data module must be connected to the new one.
    EXPECT_TRUE(d.f.datam().db.isConnected());
    // Nothing of the restore is left beside the database.
    EXPECT_TRUE(QDir(QFileInfo(d.f.dbPath()).absolutePath())
                    .entryList({QStringLiteral("*_restore*"), QStringLiteral("*_old*")},
                               QDir::AllEntries | QDir::Hidden)
                    .isEmpty());
    const Digest restored = d.digest();
    // Rows and page size are checked one by one, so a failure shows which differs; 8192 is the
    // page size the restore arguments ask for.
    EXPECT_EQ(restored.rows, atBackup.rows);
    EXPECT_EQ(restored.pageSize, 8192);
}

TEST(Maintenance, DefaultBackupNames) {
    struct Case {
        QDate date;
        const char* name;
    };
    // Tamrel, then month and day with no padding and no year: 2026-12-05 gives 12 and 5, so
    // Tamrel125; 1 December and 21 January both give Tamrel121.
    const Case cases[] = {{QDate(2026, 12, 5), "Tamrel125.gbk"},
                          {QDate(2026, 5, 12), "Tamrel512.gbk"},
                          {QDate(2026, 12, 1), "Tamrel121.gbk"},
                          {QDate(2027, 1, 21), "Tamrel121.gbk"},
                          {QDate(2026, 10, 31), "Tamrel1031.gbk"}};
    for (const Case& c : cases) {
        // The name goes into the database's own folder, with its separator kept as it stands.
        EXPECT_EQ(admin::DefaultBackupName(QStringLiteral("/srv/db/main.fdb"), c.date),
                  QStringLiteral("/srv/db/") + QString::fromLatin1(c.name));
        EXPECT_EQ(admin::DefaultBackupName(QStringLiteral("d:\\db\\main.gdb"), c.date),
                  QStringLiteral("d:\\db\\") + QString::fromLatin1(c.name));
    }
}

TEST(Maintenance, ServerFormsOfThePathsAndTheToolsArguments) {
    struct Case {
        int protocol;
        const char* database;
        const char* backup;
    };
    // Protocol -1 leaves the path alone, 0 writes server:path, 1 a \\server\path share, 2
    // server@path, and protocol 3 gives an empty string.
    const Case cases[] = {{-1, "d:\\db\\main.gdb", "d:\\db\\x.gbk"},
                          {0, "srv:d:\\db\\main.gdb", "srv:d:\\db\\x.gbk"},
                          {1, "\\\\srv\\d:\\db\\main.gdb", "\\\\srv\\d:\\db\\x.gbk"},
                          {2, "srv@d:\\db\\main.gdb", "srv@d:\\db\\x.gbk"},
                          {3, "", ""}};
    const QString db = QStringLiteral("d:\\db\\main.gdb");
    const QString gbk = QStringLiteral("d:\\db\\x.gbk");
    for (const Case& c : cases) {
        const QString sdb = admin::ServerPath(c.protocol, QStringLiteral("srv"), db);
        const QString sgbk = admin::ServerPath(c.protocol, QStringLiteral("srv"), gbk);
        EXPECT_EQ(sdb, QString::fromLatin1(c.database)) << c.protocol;
        EXPECT_EQ(sgbk, QString::fromLatin1(c.backup)) << c.protocol;
        // Whatever form the paths take, the backup's arguments end with database then file after
        // two options, and the restore's end with file then database after five.
        EXPECT_EQ(admin::BackupArguments(sdb, sgbk).mid(2), (QStringList{sdb, sgbk}));
        EXPECT_EQ(admin::RestoreArguments(sgbk, sdb).mid(5), (QStringList{sgbk, sdb}));
    }
    // The password never on the command line; the restore creates (never replaces) with pages
    // of 8192.
    const QStringList restore = admin::RestoreArguments(gbk, db);
    EXPECT_EQ(restore.mid(0, 4), (QStringList{QStringLiteral("-c"), QStringLiteral("-k"),
                                              QStringLiteral("-p"), QStringLiteral("8192")}));
    // The credentials reach the tool through ISC_USER and ISC_PASSWORD, the environment variables
    // the Firebird tools read.
    const QProcessEnvironment env =
        admin::GbakEnvironment(QStringLiteral("SYSDBA"), QStringLiteral("secret"));
    EXPECT_EQ(env.value(QStringLiteral("ISC_PASSWORD")), QStringLiteral("secret"));
    EXPECT_EQ(env.value(QStringLiteral("ISC_USER")), QStringLiteral("SYSDBA"));
    // The extension is cut and _restore added; in '/a.b/main' the dot belongs to a folder, so
    // nothing is cut.
    EXPECT_EQ(admin::RestoreFolderBeside(db), QStringLiteral("d:\\db\\main_restore"));
    EXPECT_EQ(admin::RestoreFolderBeside(QStringLiteral("/a.b/main")), QStringLiteral("/a.b/main_restore"));
}

// The server of the settings is this computer's in every way its name may be written: its paths
// are then this computer's. Only names that need no lookup, besides this computer's own name.
TEST(Maintenance, AServerNamedByLoopbackOrLocalhostInAnyFormIsThisComputer) {
    // Taken at run time, so the cases hold on whichever computer runs the test.
    const QString own = QSysInfo::machineHostName();
    struct Case {
        int protocol;
        QString server;
        bool here;
    };
    const auto s = [](const char* text) { return QString::fromLatin1(text); };
    const std::vector<Case> cases = {
        {-1, s(""), true},  // the embedded engine
        {-1, s("192.0.2.7"), true},
        {1, s("localhost"), false},  // a share names another computer
        {2, s("127.0.0.1"), false},
        {0, s(""), false},
        {0, s("localhost"), true},
        {0, s("LOCALHOST/3050"), true},
        {0, s("localhost:3050"), true},
        {0, own, true},
        {0, own + s("/3050"), true},
        {0, own + s(":3050"), true},
        {0, s("127.0.0.1"), true},
        {0, s(" 127.0.0.1/3050 "), true},
        {0, s("127.0.0.1:3050"), true},
        {0, s("127.1.2.3/3051"), true},
        {0, s("::1"), true},
        {0, s("::1/3050"), true},
        {0, s("::1:3050"), true},
        {0, s("[::1]"), true},
        {0, s("[::1]/3050"), true},
        {0, s("[::1]:3050"), true},
        {0, s("0:0:0:0:0:0:0:1"), true},
        {0, s("::ffff:127.0.0.1"), true},
        {0, s("::ffff:127.0.0.1/3050"), true},
        {0, s("::ffff:127.0.0.1:3050"), true},
        {0, s("[::ffff:127.0.0.1]"), true},
        {0, s("[::ffff:127.0.0.1]/3050"), true},
        {0, s("[::FFFF:127.0.0.1]:3050"), true},
        {0, s("[0:0:0:0:0:ffff:7f00:1]/3050"), true},
        {0, s("192.0.2.7"), false},
        {0, s("192.0.2.7/3050"), false},
        {0, s("192.0.2.7:3050"), false},
        {0, s("128.0.0.1/3050"), false},
        {0, s("::2"), false},
        {0, s("2001:db8::7"), false},
        {0, s("[2001:db8::7]/3050"), false},
        {0, s("::ffff:192.0.2.7"), false},
        {0, s("[::ffff:192.0.2.7]:3050"), false},
    };
    for (const Case& c : cases) {
        // Names the case in a failure, since one loop checks them all.
        SCOPED_TRACE(QStringLiteral("%1 '%2'").arg(c.protocol).arg(c.server).toStdString());
        EXPECT_EQ(admin::ServerOnThisComputer(c.protocol, c.server), c.here);
    }
}

// PATH without the tool for the scope.
class NoToolOnPath {
  public:
    // The old value is kept for the destructor, so the tests after this scope find the tool on
    // PATH again.
    NoToolOnPath() : path_(qgetenv("PATH")) { qputenv("PATH", "/nonexistent"); }
    ~NoToolOnPath() { qputenv("PATH", path_); }

  private:
    QByteArray path_;
};

TEST(Maintenance, TheToolIsLookedForInTheProgramFolderThenOnThePath) {
    admintest::AdminFixture f;
    // The test needs the installed tool: with no copy in the program folder, its path on PATH is
    // the expected answer.
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    ASSERT_FALSE(onPath.isEmpty()) << "gbak (firebird3.0-utils) is not installed";
    EXPECT_EQ(admin::FindGbak(), onPath);
    // A copy in the program folder under the Windows file name is preferred to the one on PATH,
    // and is still found with PATH pointing nowhere.
    const QString own = f.folder() + QStringLiteral("/GBAK.EXE");
    ASSERT_TRUE(QFile::copy(onPath, own));
    EXPECT_EQ(admin::FindGbak(), own);
    NoToolOnPath noPath;
    EXPECT_EQ(admin::FindGbak(), own);
    QFile::remove(own);
    // With neither, the answer is an empty string.
    EXPECT_EQ(admin::FindGbak(), QString());
}

TEST(Maintenance, RefusalsBeforeAnythingIsRun) {
    KeepCurrentDir keepDir;
    admintest::AdminFixture f;
    // Taken first, so the last check can show that none of the refusals touched the data.
    const Digest before = TakeDigest(f.dbPath());
    const QString dir = f.folder();
    {
        NoToolOnPath noPath;
        ui::ScopedRecordingUi ui;
        // A server on another computer writes the backup with the tool; the restore reads the file
        // with it.
        f.datam().settings.db.kindProtocol = 0;
        f.datam().settings.db.serverName = QStringLiteral("192.0.2.7/3050");
        admin::RunBackup(f.datam(), dir + QStringLiteral("/x.gbk"));
        // Back to the embedded engine: the restore still needs the tool.
        f.datam().settings.db.kindProtocol = -1;
        f.datam().settings.db.serverName.clear();
        admin::RunRestore(f.datam(), dir + QStringLiteral("/x.gbk"));
        // The extension is checked before the tool.
        admin::RunRestore(f.datam(), dir + QStringLiteral("/ARCHIVE.GBK"));
        EXPECT_EQ(
            ui->texts(),
            (QStringList{u("Липсва файл gbak.exe! Архивирането е невъзможно без наличието на този файл"),
                         u("Липсва файл gbak.exe! Деархивирането е невъзможно без наличието на този файл"),
                         u("Избери база данни с разширение GBK")}));
        // Refused runs still leave the program folder as the current directory, which
        // KeepCurrentDir undoes at the end.
        EXPECT_EQ(QDir::currentPath(), QDir(f.folder()).absolutePath());
        EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/x.gbk")));
    }
    {
        // The engine on this computer sends the backup to the program, which needs no tool for it.
        NoToolOnPath noPath;
        ui::ScopedRecordingUi ui;
        // With the engine on this computer the backup is written without the tool, so the emptied
        // PATH does not matter.
        admin::RunBackup(f.datam(), dir + QStringLiteral("/own.gbk"));
        EXPECT_EQ(ui->texts(), QStringList{u(kDone)});
        EXPECT_GT(QFileInfo(dir + QStringLiteral("/own.gbk")).size(), 0);
    }
    {
        // An empty field does nothing; a "No" to the confirmation stops with the database open.
        ui::ScopedRecordingUi ui;
        // Empty names return before any message or confirmation.
        admin::RunBackup(f.datam(), QString());
        admin::RunRestore(f.datam(), QString());
        EXPECT_TRUE(ui->messages.isEmpty());
        ui->answers.push_back(ui::Answer::No);
        // The one message is the confirmation; after No the database stays connected.
        admin::RunRestore(f.datam(), dir + QStringLiteral("/x.gbk"));
        EXPECT_EQ(ui->messages.size(), 1);
        EXPECT_TRUE(f.datam().db.isConnected());
    }
    {
        // A named server is warned about first; the tool's failure is reported.
        f.datam().settings.db.kindProtocol = 0;
        // A loopback address with port 1: the warning comes first, then the tool's run fails and
        // the failure text follows.
        f.datam().settings.db.serverName = QStringLiteral("127.0.0.1/1");
        ui::ScopedRecordingUi ui;
        admin::RunBackup(f.datam(), dir + QStringLiteral("/x.gbk"));
        ASSERT_EQ(ui->messages.size(), 2);
        EXPECT_TRUE(ui->messages[0].text.startsWith(u("Внимание!!! Архивирането от този компютър")));
        EXPECT_EQ(ui->messages[1].text, u(kFailed));
    }
    // None of the four blocks changed the database.
    EXPECT_EQ(TakeDigest(f.dbPath()), before);
}

TEST(Maintenance, RunAndWaitReportsAToolThatCannotStart) {
    try {
        // A program that cannot start raises RuleError with the process error code instead of
        // returning a ToolRun.
        admin::RunAndWait(QStringLiteral("/nonexistent/gbak"), {});
        FAIL() << "no error";
    } catch (const RuleError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Failed to execute program.  Error Code ")));
    }
    // Input closed: a program that reads it ends at once. The program already told to end
    // (a failed connection) still waits for its tool.
    AppTerminate();
    const admin::ToolRun run = admin::RunAndWait(QStringLiteral("cat"), {});
    EXPECT_EQ(run.exitCode, 0);
    // The exit code is passed on as the tool gave it.
    EXPECT_EQ(
        admin::RunAndWait(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}).exitCode,
        3);
    // Clears the flag, so the tests after this one do not see a program that is ending.
    ResetAppTerminated();
}

// ---------------------------------------------------------------- scripts

TEST(MaintenanceScripts, Validation) {
    struct Case {
        const char* script;
        bool valid;
    };
    // After SET TERM, ';' may stand inside a body; without it the body ends at its first ';'.
    // Doubled quotes inside strings, a line comment, and END inside a string or a column name are
    // accepted; an open string or comment, or an extra END, makes the script invalid.
    const Case cases[] = {
        {"select 1 from rdb$database;", true},
        {"SET TERM ^ ;\ncreate procedure P as begin if (1 = 1) then begin exit; end end^\nSET TERM ; ^",
         true},
        {"create procedure P as begin exit; end;", false},  // the body cut at its ";"
        {"select 'it''s' from rdb$database;", true},
        {"select 'open from rdb$database;", false},
        {"select 1 /* open comment from rdb$database;", false},
        {"select case when 1 = 1 then 'END' end from rdb$database; -- begin", true},
        {"update X set END_DATE = null;", true},
        {"SET TERM ^ ;\nexecute block as begin end end^", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(admin::ScriptIsValid(QString::fromUtf8(c.script)), c.valid) << c.script;
}

TEST(MaintenanceScripts, RunInOneTransaction) {
    admintest::AdminFixture f;
    admin::TDatam& dm = f.datam();
    {
        // SET TERM and a procedure body.
        ui::ScopedRecordingUi ui;
        // SET TERM switches the terminator to ^ for the procedure and back again, and the
        // procedure can be called after the run.
        EXPECT_TRUE(admin::RunScript(dm,
                                     QStringLiteral("create table T_ONE (ID integer not null primary key);\n"
                                                    "SET TERM ^ ;\n"
                                                    "create procedure P_ONE returns (N integer) as\n"
                                                    "begin\n  N = 7;\n  suspend;\nend^\n"
                                                    "SET TERM ; ^\n"),
                                     QString()));
        EXPECT_EQ(ui->texts(), QStringList{u("Sql скрипта е изпълнен!")});
        EXPECT_EQ(f.scalar(QStringLiteral("select N from P_ONE")).toInt(), 7);
    }
    {
        // The second statement fails: nothing of the script stays; the error names its line.
        ui::ScopedRecordingUi ui;
        try {
            admin::RunScript(
                dm, QStringLiteral("create table T_TWO (ID integer);\n\ninsert into NO_SUCH values (1);\n"),
                QStringLiteral("two.sql"));
            FAIL() << "no error";
        } catch (const fb::Error& e) {
            EXPECT_TRUE(e.message().startsWith(u("two.sql, ред 3"))) << e.message().toStdString();
        }
        // The first statement's create is rolled back with the failed insert, and no message is
        // shown: the error reaches the caller as fb::Error.
        EXPECT_EQ(
            f.scalar(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'T_TWO'"))
                .toInt(),
            0);
        EXPECT_TRUE(ui->messages.isEmpty());
    }
    {
        // The script's own COMMIT keeps what came before it.
        ui::ScopedRecordingUi ui;
        // Each COMMIT in the script ends the transaction so far: T_THREE and row 1 stay, while row
        // 2 goes with the failing insert.
        EXPECT_THROW(admin::RunScript(dm,
                                      QStringLiteral("create table T_THREE (ID integer);\ncommit;\n"
                                                     "insert into T_THREE values (1);\ncommit;\n"
                                                     "insert into T_THREE values (2);\n"
                                                     "insert into NO_SUCH values (1);\n"),
                                      QString()),
                     fb::Error);
        EXPECT_EQ(f.scalar(QStringLiteral("select list(ID) from T_THREE")).toString(), QStringLiteral("1"));
    }
    {
        // An empty editor is refused after the reconnection; an invalid script before it runs.
        const quint64 attachment = dm.db.attachmentNumber();
        ui::ScopedRecordingUi ui;
        // The blank script is refused only after the data module has reconnected, as the changed
        // number shows.
        EXPECT_FALSE(admin::RunScript(dm, QStringLiteral("  \n"), QString()));
        EXPECT_TRUE(dm.db.isConnected());
        EXPECT_NE(dm.db.attachmentNumber(), attachment);
        // The unclosed quote makes the script invalid, so nothing of it runs.
        EXPECT_FALSE(admin::RunScript(dm, QStringLiteral("insert into T_THREE values ('x);"), QString()));
        EXPECT_EQ(ui->texts(),
                  (QStringList{u("Не сте въвели sql script file"), u("SQL Скрипта е невалиден")}));
    }
}

}  // namespace

namespace {

TEST(MaintenanceScripts, ALockedTableEndsTheScriptWithinTheTimeout) {
    admintest::AdminFixture f;
    f.exec(QStringLiteral("create table T_HELD (ID integer not null primary key)"));
    f.exec(QStringLiteral("insert into T_HELD values (1)"));
    // Another desk in the middle of its work on the table.
    fb::Database desk;
    desk.open(testsupport::connectParams(f.dbPath()));
    fb::Transaction tr(desk, fb::Isolation::ReadCommitted);
    tr.start();
    fb::Query q(tr, QStringLiteral("update T_HELD set ID = ID"));
    q.exec();
    QElapsedTimer t;
    t.start();
    ui::ScopedRecordingUi ui;
    try {
        admin::RunScript(
            f.datam(),
            QStringLiteral("insert into T_HELD values (2);\n-- the table goes\ndrop table T_HELD;\n"),
            QStringLiteral("drop.sql"));
        FAIL() << "no error";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.message().startsWith(u("drop.sql, ред 3"))) << e.message().toStdString();
    }
    // The script gives up after ScriptLockSeconds; ten seconds more allow for the connection and
    // the rest of the run.
    EXPECT_LT(t.elapsed(), (admin::ScriptLockSeconds + 10) * 1000);
    // The other desk commits only after the script has ended; row 2 was rolled back with the
    // failed drop.
    tr.commit();
    EXPECT_EQ(f.scalar(QStringLiteral("select list(ID) from T_HELD")).toString(), QStringLiteral("1"));
}

TEST(MaintenanceScripts, DataAfterStructureWithoutCommitIsExplained) {
    admintest::AdminFixture f;
    ui::ScopedRecordingUi ui;
    try {
        admin::RunScript(f.datam(),
                         QStringLiteral("create table T_NEW (ID integer);\ninsert into T_NEW values (1);\n"),
                         QStringLiteral("new.sql"));
        FAIL() << "no error";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.message().startsWith(u("new.sql, ред 2"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(u("поставете COMMIT;"))) << e.message().toStdString();
    }
    // The whole run was rolled back, so the table was never created.
    EXPECT_EQ(f.scalar(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'T_NEW'"))
                  .toInt(),
              0);
}

}  // namespace
