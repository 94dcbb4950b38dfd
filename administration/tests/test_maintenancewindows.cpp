// The backup, restore and script windows offscreen, worked as a new user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSyntaxHighlighter>

#include "administration/adminmodules.h"
#include "administration/frmmaintenance.h"
#include "administration/maintenancemodules.h"
#include "administration/tests/adminfixture.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/ui/recordingui.h"
#include "tests/support/testsupport.h"
#include "tests/support/windowcheck.h"

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

QString joined(const QStringList& faults) {
    return faults.join(QLatin1Char('\n'));
}

TEST(MaintenanceWindows, BackupAndRestoreWindows) {
    const QString currentDir = QDir::currentPath();
    admintest::AdminFixture f;
    ui::ScopedRecordingUi ui;
    admin::TfrmBackUpF backup(f.datam());
    EXPECT_EQ(joined(testsupport::CheckWindow(backup, QStringLiteral("kelmit-backup"))), QString());
    EXPECT_EQ(QApplication::focusWidget(), backup.edTarget);
    EXPECT_EQ(backup.edSourceServer->text(), QStringLiteral("Local Server"));
    EXPECT_EQ(backup.edSource->text(), f.dbPath());
    EXPECT_TRUE(backup.edTarget->text().endsWith(QStringLiteral(".gbk")));

    admin::TfrmDbRestoreF restore(f.datam());
    EXPECT_EQ(joined(testsupport::CheckWindow(restore, QStringLiteral("kelmit-restore"))), QString());
    EXPECT_EQ(QApplication::focusWidget(), restore.edSource);
    EXPECT_EQ(restore.edTarget->text(), f.dbPath());
    // The chooser gives a file of another kind: refused by its extension.
    ui->fileNames.push_back(f.folder() + QStringLiteral("/old.GBK"));
    // The queued file name answers the chooser, and the path goes into the source edit exactly as
    // given, upper-case extension included; only the restore button checks the extension.
    restore.btnBrowse->click();
    EXPECT_EQ(restore.edSource->text(), f.folder() + QStringLiteral("/old.GBK"));
    restore.btnRestore->click();
    // Exactly one message is recorded, the extension warning, so the restore stops at that check
    // and goes no further.
    EXPECT_EQ(ui->texts(), QStringList{u("Избери база данни с разширение GBK")});
    // Puts back the working directory saved at the start, so the tests that run after this one in
    // the same process start from the same folder.
    QDir::setCurrent(currentDir);
}

// Walks the script window through an empty start, a loaded file that runs, a script that fails
// part way, and a cancelled chooser, sharing one recording UI and one window throughout.
TEST(MaintenanceWindows, TheScriptWindowLoadsAFileAndRunsIt) {
    admintest::AdminFixture f;
    const QString file = f.folder() + QStringLiteral("/add_column.sql");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Written as UTF-8 with a block comment, a table, a commit and a Cyrillic value, so
        // reading the row back later shows that the text survives both loading and running.
        out.write(u("/* Нова таблица */\ncreate table T_NOTES (ID integer, TXT varchar(20));\ncommit;\n"
                    "insert into T_NOTES values (1, 'Бележка');\n")
                      .toUtf8());
    }
    ui::ScopedRecordingUi ui;
    admin::TfrmRestF w(f.datam());
    EXPECT_EQ(w.windowTitle(), u("Реструктуриране на базата"));
    // The editor's document must have a syntax highlighter as a child object, which this lookup
    // finds.
    EXPECT_NE(w.edSql->document()->findChild<QSyntaxHighlighter*>(), nullptr);
    // "Старт" with nothing loaded.
    w.btnStart->click();
    EXPECT_EQ(ui->texts(), QStringList{u("Не сте въвели sql script file")});
    // Cleared so that each later texts() comparison sees only the messages of the step that
    // follows.
    ui->messages.clear();

    ui->fileNames.push_back(file);
    // The chooser takes the queued path; the file is read into the editor and its path shown in
    // the edit.
    w.btnChoose->click();
    EXPECT_EQ(w.edPath->text(), file);
    EXPECT_TRUE(w.edSql->toPlainText().contains(u("'Бележка'")));
    EXPECT_EQ(joined(testsupport::CheckWindow(w, QStringLiteral("kelmit-script"))), QString());
    w.btnStart->click();
    EXPECT_EQ(ui->texts(), QStringList{u("Sql скрипта е изпълнен!")});
    EXPECT_EQ(f.scalar(QStringLiteral("select TXT from T_NOTES where ID = 1")).toString(), u("Бележка"));
    EXPECT_TRUE(w.edSql->toPlainText().isEmpty());
    // After a script succeeds, both the editor and the path edit are emptied, ready for the next
    // script.
    EXPECT_TRUE(w.edPath->text().isEmpty());

    // A failing script: the error box names the file and the line; the editor keeps the script.
    ui->messages.clear();
    w.edSql->setPlainText(
        QStringLiteral("insert into T_NOTES values (2, 'x');\ninsert into NO_SUCH values (1);"));
    w.btnStart->click();
    ASSERT_EQ(ui->messages.size(), 1);
    EXPECT_EQ(ui->messages[0].caption, u("Грешка"));
    EXPECT_TRUE(ui->messages[0].text.contains(u("ред 2"))) << ui->messages[0].text.toStdString();
    EXPECT_FALSE(w.edSql->toPlainText().isEmpty());
    // The count stays 1 although the first insert of the failing script was valid: nothing of a
    // script that fails is kept.
    EXPECT_EQ(f.scalar(QStringLiteral("select count(*) from T_NOTES")).toInt(), 1);

    // A cancelled chooser empties the editor and keeps the path.
    w.edPath->setText(file);
    // No file name is queued, so the chooser comes back empty, as if cancelled; the editor is
    // emptied but the path edit keeps its text.
    w.btnChoose->click();
    EXPECT_TRUE(w.edSql->toPlainText().isEmpty());
    EXPECT_EQ(w.edPath->text(), file);
}

// What stops a script is told with the script's name and the line: a row that a desk holds
// (after the lock time-out, which the engine calls a "deadlock"), and a character that
// Windows-1251 cannot hold. Nothing of the script stays.
TEST(MaintenanceWindows, AScriptStoppedByAHeldRowOrAForeignCharacterNamesItsFileAndLine) {
    admintest::AdminFixture f;
    f.exec(QStringLiteral("create table T_HELD (ID integer not null primary key, TXT varchar(40))"));
    f.exec(QStringLiteral("insert into T_HELD values (1, 'едно')"));
    f.exec(QStringLiteral("create table T_READ (ID integer)"));
    // A desk in the middle of its work on row 1, which also reads T_READ (and changes nothing of
    // it: the text claims no change).
    fb::Database desk;
    // A second connection that stays open through every case below, holding an uncommitted update
    // of row 1 and having read T_READ.
    desk.open(testsupport::connectParams(f.dbPath()));
    fb::Transaction tr(desk, fb::Isolation::ReadCommitted);
    tr.start();
    fb::Query(tr, QStringLiteral("update T_HELD set TXT = 'на гишето' where ID = 1")).exec();
    fb::Query(tr, QStringLiteral("select count(*) from T_READ")).scalar();

    const struct {
        const char* file;
        const char* script;
        const char* text;  // the beginning of the error box
    } cases[] = {
        {"held.sql",
         "insert into T_HELD values (2, 'две');\n\nupdate T_HELD set TXT = 'ново' where ID = 1;\n",
         "held.sql, ред 3: Данните, които този ред променя, се ползват в момента от друго работно място. "
         "Опитайте отново, когато то завърши работата си.\nupdate T_HELD"},
        {"drop.sql", "insert into T_HELD values (2, 'две');\ndrop table T_READ;\n",
         "drop.sql, ред 2: Данните, които този ред променя, се ползват в момента от друго работно място. "
         "Опитайте отново, когато то завърши работата си.\ndrop table T_READ"},
        {"chars.sql",
         "insert into T_HELD values (2, 'две');\ninsert into T_HELD (ID, TXT)\n  values (3, 'smile "
         "\xF0\x9F\x98\x80');\n",
         "chars.sql, ред 3: Символът „\xF0\x9F\x98\x80“ (U+1F600) не може да бъде записан в кодова таблица "
         "Windows-1251\ninsert into T_HELD (ID, TXT)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = f.folder() + QStringLiteral("/") + u(c.file);
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.script);
        }
        // A fresh recording UI and window for each case, so each case's message count starts at
        // zero.
        ui::ScopedRecordingUi ui;
        admin::TfrmRestF w(f.datam());
        ui->fileNames.push_back(file);
        w.btnChoose->click();
        w.btnStart->click();
        ASSERT_EQ(ui->messages.size(), 1);
        EXPECT_EQ(ui->messages[0].caption, u("Грешка"));
        EXPECT_TRUE(ui->messages[0].text.startsWith(u(c.text))) << ui->messages[0].text.toStdString();
        EXPECT_FALSE(ui->messages[0].text.contains(QStringLiteral("deadlock")))
            << ui->messages[0].text.toStdString();
        EXPECT_FALSE(w.edSql->toPlainText().isEmpty());
        // One row means the row 2 that the script's first statement inserted is gone as well.
        EXPECT_EQ(f.scalar(QStringLiteral("select count(*) from T_HELD")).toInt(), 1);
    }
    tr.rollback();
    // Rolling back the held transaction brings back the original text of row 1, which the failed
    // scripts never changed.
    EXPECT_EQ(f.scalar(QStringLiteral("select TXT from T_HELD where ID = 1")).toString(), u("едно"));
}

TEST(MaintenanceWindows, TheMenuItemsOpenTheWindows) {
    admintest::AdminFixture f;
    InstallMaintenanceModules();
    ui::ScopedRecordingUi ui;
    QStringList opened;
    for (int i = 0; i < 3; ++i)
        ui->dialogHandlers.push_back([&opened](QDialog& d) {
            opened << d.objectName();
            return int(QDialog::Rejected);
        });
    admin::modules::ShowBackup();
    admin::modules::ShowRestore();
    admin::modules::ShowScriptRunner();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("TfrmBackUpF"), QStringLiteral("TfrmDbRestoreF"),
                                   QStringLiteral("TfrmRestF")}));
    EXPECT_TRUE(ui->messages.isEmpty());
    admin::modules::ShowBackup.reset();
    admin::modules::ShowRestore.reset();
    // The three entries are reset here so that later tests do not find them still installed.
    admin::modules::ShowScriptRunner.reset();
}

}  // namespace
