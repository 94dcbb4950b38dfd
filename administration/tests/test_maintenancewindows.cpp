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
#include "platform/ui/recordingui.h"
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
    restore.btnBrowse->click();
    EXPECT_EQ(restore.edSource->text(), f.folder() + QStringLiteral("/old.GBK"));
    restore.btnRestore->click();
    EXPECT_EQ(ui->texts(), QStringList{u("Избери база данни с разширение GBK")});
    QDir::setCurrent(currentDir);
}

TEST(MaintenanceWindows, TheScriptWindowLoadsAFileAndRunsIt) {
    admintest::AdminFixture f;
    const QString file = f.folder() + QStringLiteral("/add_column.sql");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(u("/* Нова таблица */\ncreate table T_NOTES (ID integer, TXT varchar(20));\ncommit;\n"
                    "insert into T_NOTES values (1, 'Бележка');\n")
                      .toUtf8());
    }
    ui::ScopedRecordingUi ui;
    admin::TfrmRestF w(f.datam());
    EXPECT_EQ(w.windowTitle(), u("Реструктуриране на базата"));
    EXPECT_NE(w.edSql->document()->findChild<QSyntaxHighlighter*>(), nullptr);
    // "Старт" with nothing loaded.
    w.btnStart->click();
    EXPECT_EQ(ui->texts(), QStringList{u("Не сте въвели sql script file")});
    ui->messages.clear();

    ui->fileNames.push_back(file);
    w.btnChoose->click();
    EXPECT_EQ(w.edPath->text(), file);
    EXPECT_TRUE(w.edSql->toPlainText().contains(u("'Бележка'")));
    EXPECT_EQ(joined(testsupport::CheckWindow(w, QStringLiteral("kelmit-script"))), QString());
    w.btnStart->click();
    EXPECT_EQ(ui->texts(), QStringList{u("Sql скрипта е изпълнен!")});
    EXPECT_EQ(f.scalar(QStringLiteral("select TXT from T_NOTES where ID = 1")).toString(), u("Бележка"));
    EXPECT_TRUE(w.edSql->toPlainText().isEmpty());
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
    EXPECT_EQ(f.scalar(QStringLiteral("select count(*) from T_NOTES")).toInt(), 1);

    // A cancelled chooser empties the editor and keeps the path.
    w.edPath->setText(file);
    w.btnChoose->click();
    EXPECT_TRUE(w.edSql->toPlainText().isEmpty());
    EXPECT_EQ(w.edPath->text(), file);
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
    admin::modules::ShowScriptRunner.reset();
}

}  // namespace
