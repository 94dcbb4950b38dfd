#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "foundation/base/application.h"
#include "foundation/base/inifile.h"
#include "foundation/base/ulog.h"
#include "foundation/data/datam.h"
#include "foundation/options/frmdbreg.h"
#include "foundation/shell/frmmainf.h"
#include "foundation/shell/passworddlg.h"
#include "foundation/shell/startup.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/service.h"
#include "platform/fb/transaction.h"
#include "platform/fb/twophase.h"
#include "platform/fb/writeretry.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "tests/support/cfglimbo.h"
#include "tests/support/fbserver.h"
#include "tests/support/rejectinglistener.h"
#include "tests/support/serverkillpoints.h"
#include "tests/support/startreads.h"
#include "tests/support/testsupport.h"

namespace {

QString readLog(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// A program folder with a settings file pointing at a database.
class StartupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAppTerminated();
        folder = testsupport::scratchDir() + QStringLiteral("/prog-") +
                 QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        sys::setProgramFolder(folder);
        logPath = folder + QStringLiteral("/Selvaro.log");
    }
    void TearDown() override {
        sys::setProgramFolder(QString());
        ResetAppTerminated();
        SetLogFileName(QString());
    }
    void writeIni(const QString& dbPath) {
        IniFile ini;
        ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("LogFileName"), logPath);
        ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("database_name"), dbPath);
        ini.writeInteger(QStringLiteral("SELVARO"), QStringLiteral("KindProtocol"), -1);
        ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
        ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("Password"), QStringLiteral("masterkey"));
        ASSERT_TRUE(ini.save(folder + QStringLiteral("/Selvaro.ini")));
    }
    // With `invoices`, a range of invoice numbers to draw from.
    QString databaseWithConfig(bool invoices = false) {
        const QString path = testsupport::freshDatabase();
        fb::Database db;
        db.open(testsupport::connectParams(path));
        fb::Transaction tr(db);
        tr.start();
        fb::Query(
            tr, QStringLiteral("insert into Cfg (INSTITUTION, NYEAR, DDSRATE, HASLIC, INVFROMNUM, INVTONUM) "
                               "values (:i, :y, 20, 1, :from, :to)"))
            .bind(QStringLiteral("i"), QStringLiteral("Община Тест"))
            .bind(QStringLiteral("y"), 2026)
            .bind(QStringLiteral("from"), invoices ? 1000000001 : 1)
            .bind(QStringLiteral("to"), invoices ? 1000009999 : 100000)
            .exec();
        tr.commit();
        return path;
    }
    // A start whose login is cancelled, with the server perhaps killed under it: what it showed.
    testsupport::StartSeen killedStart() {
        ui::ScopedRecordingUi rec;  // the login is cancelled: the start ends there
        RunDeskProgram();
        for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TfrmMainf*>(w), nullptr);
        return {rec->texts(), testsupport::StartOutcome(rec->texts(), rec->shownDialogs)};
    }
    QString folder;
    QString logPath;
};

TEST_F(StartupTest, GoodStartLogsAndLoadsTheConfiguration) {
    writeIni(databaseWithConfig());
    ui::ScopedRecordingUi rec;
    {
        TDatam datam;
        EXPECT_FALSE(AppTerminated());
        EXPECT_TRUE(datam.db.isConnected());
        EXPECT_EQ(WorkYear, 2026);
        EXPECT_EQ(WorkYearFirstDay, QDate(2026, 1, 1));
        EXPECT_EQ(WorkYearLastDay, QDate(2026, 12, 31));
        EXPECT_TRUE(CfgHasLic);
        EXPECT_TRUE(InstitutionHeader.startsWith(QStringLiteral("Община Тест ")));
    }
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
    const QString log = readLog(logPath);
    EXPECT_TRUE(
        log.contains(QStringLiteral(" | Params readed from ") + folder + QStringLiteral("/Selvaro.ini\r\n")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(" | DB Opening...\r\n")));
    EXPECT_TRUE(log.endsWith(QStringLiteral(" | == Database Disconneted=======\r\n")));
    EXPECT_FALSE(log.contains(QStringLiteral("masterkey")));
}

// A desk killed while it drew a number from the configuration row in a transaction over several
// databases left that row in limbo: the next start decides it before it reads the configuration,
// and starts as always, with nothing left in limbo in either database.
TEST_F(StartupTest, AConfigurationLeftInLimboIsRecoveredBeforeTheStartReadsIt) {
    for (const testsupport::CfgLimboCase& c : testsupport::CfgLimboCases(2026, 2027)) {
        SCOPED_TRACE(c.name);
        const QString mainPath = databaseWithConfig();
        const QString outsidePath = testsupport::freshDatabase(QStringLiteral("outside"));
        testsupport::LeaveCfgInLimbo(mainPath, outsidePath, 2027, c.at);
        writeIni(mainPath);
        ui::ScopedRecordingUi rec;
        {
            TDatam datam;
            EXPECT_FALSE(AppTerminated());
            EXPECT_TRUE(datam.db.isConnected());
            EXPECT_EQ(WorkYear, c.year);
        }
        EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
        EXPECT_TRUE(rec->shownDialogs.isEmpty());
        for (const QString& path : {mainPath, outsidePath})
            EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(path)).empty()) << path.toStdString();
        EXPECT_TRUE(readLog(logPath).contains(QStringLiteral(" | Limbo transactions resolved in ")));
        ResetAppTerminated();
    }
}

// While the outside database of the transaction cannot be reached, the desk database decides
// alone: the start says nothing, reads the configuration as decided, leaves nothing of the desk
// database in limbo, and a number drawn from the row is drawn at once (nothing the office draws
// from waits for the outside database); once it is back, the next start decides its share too.
TEST_F(StartupTest, AConfigurationOfACommitWhoseOutsideDatabaseIsOutOfReachIsDecidedWithoutIt) {
    for (const testsupport::CfgLimboCase& c : testsupport::CfgLimboCases(2026, 2027)) {
        SCOPED_TRACE(c.name);
        const QString mainPath = databaseWithConfig(true);
        const QString outsidePath = testsupport::freshDatabase(QStringLiteral("outside"));
        testsupport::LeaveCfgInLimbo(mainPath, outsidePath, 2027, c.at);
        ASSERT_TRUE(QFile::rename(outsidePath, outsidePath + QStringLiteral(".away")));
        writeIni(mainPath);
        ui::ScopedRecordingUi rec;
        {
            TDatam datam;
            EXPECT_FALSE(AppTerminated());
            EXPECT_TRUE(datam.db.isConnected());
            EXPECT_EQ(WorkYear, c.year);
            EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(mainPath)).empty());
            fb::Transaction tr(datam.db, fb::Isolation::ReadCommitted);
            qint64 drawn = 0;
            fb::RunWriteTransaction(tr, [&](int) { drawn = NumberSource(tr).invoiceNumber(); });
            EXPECT_GE(drawn, 1000000001);
        }
        EXPECT_TRUE(rec->shownDialogs.isEmpty());
        EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
        // Once it is back, the next start decides its share as the desk database decided.
        ASSERT_TRUE(QFile::rename(outsidePath + QStringLiteral(".away"), outsidePath));
        ResetAppTerminated();
        {
            TDatam datam;
            EXPECT_FALSE(AppTerminated());
            EXPECT_EQ(WorkYear, c.year);
        }
        for (const QString& path : {mainPath, outsidePath})
            EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(path)).empty()) << path.toStdString();
        fb::Database outside;
        outside.open(testsupport::connectParams(outsidePath));
        fb::Transaction tr(outside, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        EXPECT_EQ(fb::Query(tr, QStringLiteral("select count(*) from Cfg where INSTITUTION = 'Външна'"))
                      .scalar()
                      .toInt(),
                  c.year == 2027 ? 1 : 0);
        tr.commit();
        ResetAppTerminated();
    }
}

// The log says what a database's transactions in limbo wait for, and of a database the recovery
// could not read that it was not read: never the database itself as what it waits for. (The desk
// database never waits: an outside database's share waits for it while it is away.)
TEST_F(StartupTest, TheLogNamesWhatTheLimboWaitsForAndNeverTheUnreadDatabaseItself) {
    const QString mainPath = databaseWithConfig();
    const QString outsidePath = testsupport::freshDatabase(QStringLiteral("outside"));
    testsupport::LeaveCfgInLimbo(mainPath, outsidePath, 2027, {});
    // Away while the program starts, so that its share is still prepared afterwards.
    ASSERT_TRUE(QFile::rename(outsidePath, outsidePath + QStringLiteral(".away")));
    writeIni(mainPath);
    ui::ScopedRecordingUi rec;
    {
        TDatam datam;
        ASSERT_TRUE(datam.db.isConnected());
        // The main database's file moved away under the attachment: its recovery cannot read it,
        // and the outside database's share, met by an attachment of the program, waits for it.
        ASSERT_TRUE(QFile::rename(mainPath, mainPath + QStringLiteral(".away")));
        ASSERT_TRUE(QFile::rename(outsidePath + QStringLiteral(".away"), outsidePath));
        fb::RecoverAfterLimboRead(datam.db);
        {
            fb::Database outside;
            outside.open(testsupport::connectParams(outsidePath));
        }
        ASSERT_TRUE(QFile::rename(mainPath + QStringLiteral(".away"), mainPath));
    }
    const QString log = readLog(logPath);
    struct Case {
        QString line;
        bool written;
    } cases[] = {
        {QStringLiteral("Limbo transactions left in %1, waiting for %2\r\n").arg(outsidePath, mainPath),
         true},
        {QStringLiteral("Limbo transactions of %1 not read: the database could not be read\r\n")
             .arg(mainPath),
         true},
        {QStringLiteral("Limbo transactions left in %1, waiting for %1\r\n").arg(mainPath), false},
        {QStringLiteral("Limbo transactions left in %1,").arg(mainPath), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(log.contains(c.line), c.written) << c.line.toStdString() << "\n" << log.toStdString();
}

// The database refuses the start's read of the configuration while it answers: the user the desk
// connects as has no right to read it, or the configuration is damaged. The start says so in the
// system's words, whole, with what the user can do, offers no connection dialog and ends; the
// engine's words go to the log.
TEST_F(StartupTest, AConfigurationTheDatabaseRefusesToReadIsToldInTheSystemsWords) {
    for (const testsupport::StartReadRefusal& r : testsupport::ConfigurationReadRefusals()) {
        SCOPED_TRACE(r.name);
        const QString path = databaseWithConfig();
        writeIni(path);
        testsupport::RefuseStartRead(r, path, folder + QStringLiteral("/Selvaro.ini"));
        QFile::remove(logPath);
        ui::ScopedRecordingUi rec;
        {
            TDatam datam;
            EXPECT_TRUE(AppTerminated());
        }
        EXPECT_TRUE(rec->shownDialogs.isEmpty());
        testsupport::ExpectRefusalTold(r, rec->texts(), readLog(logPath));
        ResetAppTerminated();
    }
}

TEST_F(StartupTest, MissingSettingsFileEndsAfterOfferingTheDialog) {
    ui::ScopedRecordingUi rec;
    {
        TDatam datam;
        EXPECT_TRUE(AppTerminated());
        EXPECT_FALSE(datam.db.isConnected());
    }
    ASSERT_GE(rec->messages.size(), 2);
    EXPECT_EQ(rec->messages[0].caption, QStringLiteral("Изключителна грешка"));
    EXPECT_EQ(rec->messages[0].text, QStringLiteral("Липсва конфигурационен файл Selvaro.ini"));
    EXPECT_EQ(rec->shownDialogs, QStringList{QStringLiteral("Регистрация на база данни")});
    EXPECT_EQ(rec->messages.last().text, QStringLiteral("Моля стартирайте програмата отново"));
    // The connection step's failure path writes a new settings file.
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Selvaro.ini")));
    EXPECT_FALSE(readLog(logPath).contains(QStringLiteral("Disconneted")));
}

TEST_F(StartupTest, WrongDatabasePathLogsOffersDialogAndRewritesSettings) {
    writeIni(folder + QStringLiteral("/nosuch.fdb"));
    ui::ScopedRecordingUi rec;
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& dlg = static_cast<TfrmDBRegF&>(d);
        dlg.edDatabase->setText(QStringLiteral("/data/new.fdb"));
        dlg.btnOk->click();
        return dlg.result();
    });
    {
        TDatam datam;
        EXPECT_TRUE(AppTerminated());
    }
    EXPECT_EQ(rec->messages.last().text, QStringLiteral("Моля стартирайте програмата отново"));
    EXPECT_EQ(rec->messages.last().caption, QStringLiteral("Финансово счетоводна информационна система"));
    const QString log = readLog(logPath);
    EXPECT_TRUE(log.contains(QStringLiteral(" | DB Opening...\r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral(" | DB connecting failed ")));
    IniFile ini(folder + QStringLiteral("/Selvaro.ini"));
    EXPECT_EQ(ini.readString(QStringLiteral("SELVARO"), QStringLiteral("database_name")),
              QStringLiteral("/data/new.fdb"));
}

TEST_F(StartupTest, SecondStartIsRefused) {
    sys::InstanceLock first(QStringLiteral("zor_van_mtx"));
    ASSERT_TRUE(first.acquired());
    ui::ScopedRecordingUi rec;
    EXPECT_EQ(RunDeskProgram(), 0);
    ASSERT_EQ(rec->messages.size(), 1);
    EXPECT_EQ(rec->messages[0].caption, QStringLiteral("Zorvan"));
    EXPECT_EQ(rec->messages[0].text, QStringLiteral("Вече съм стартирано"));
    EXPECT_EQ(rec->messages[0].icon, ui::Icon::Information);
    EXPECT_FALSE(QFile::exists(logPath));  // it touched neither settings nor database
}

TEST_F(StartupTest, WholeRunShowsTheMainWindowAndShutsDownInOrder) {
    const QString dbPath = databaseWithConfig();
    {
        fb::Database db;
        db.open(testsupport::connectParams(dbPath));
        fb::Transaction tr(db);
        tr.start();
        fb::Query(tr, QStringLiteral("insert into Empl (Id, ShortUName, Passw, Name) values (1, :s, :p, :n)"))
            .bind(QStringLiteral("s"), QStringLiteral("KASA"))
            .bind(QStringLiteral("p"), QStringLiteral("k1"))
            .bind(QStringLiteral("n"), QStringLiteral("Касиер"))
            .exec();
        tr.commit();
    }
    writeIni(dbPath);
    ui::ScopedRecordingUi rec;
    rec->dialogHandlers.push_back([](QDialog& d) {  // the login
        auto& dlg = static_cast<TPasswordDlg&>(d);
        dlg.edUser->setText(QStringLiteral("KASA"));
        dlg.edPassword->setText(QStringLiteral("k1"));
        dlg.btnOk->click();
        return dlg.result();
    });
    QString status0, status1;
    // Once the main window is up (however long the start takes), read it and close it.
    QTimer poll;
    poll.setInterval(20);
    QDeadlineTimer deadline(60000);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<TfrmMainf*>(w); m && m->isVisible()) {
                poll.stop();
                status0 = m->StatusPanels[0]->text();
                status1 = m->StatusPanels[1]->text();
                m->close();
                return;
            }
        if (deadline.hasExpired()) {  // no main window: end the run rather than wait for ever
            poll.stop();
            QApplication::closeAllWindows();
        }
    });
    poll.start();
    EXPECT_EQ(RunDeskProgram(), 0);
    EXPECT_EQ(status0, QStringLiteral("KASA"));
    EXPECT_EQ(status1, QStringLiteral("Дата: ") + sys::today().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_TRUE(readLog(logPath).endsWith(QStringLiteral(" | == Database Disconneted=======\r\n")));
    EXPECT_EQ(RemotePenaltyIniPath, folder + QStringLiteral("/RemotePenalty.ini"));
}

TEST_F(StartupTest, CancelledLoginEndsTheRunWithoutAWindowLeft) {
    writeIni(databaseWithConfig());
    ui::ScopedRecordingUi rec;  // no login handler: the dialog is cancelled
    EXPECT_EQ(RunDeskProgram(), 0);
    EXPECT_EQ(rec->shownDialogs, QStringList{QStringLiteral("Достъп до системата")});
    EXPECT_TRUE(rec->messages.isEmpty());
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TfrmMainf*>(w), nullptr);
    EXPECT_TRUE(readLog(logPath).endsWith(QStringLiteral(" | == Database Disconneted=======\r\n")));
}

// The server goes away between the connection and the start's next statement (the
// configuration's read): the start ends on its failed connection's path, not on the error.
TEST_F(StartupTest, AServerLostRightAfterTheConnectionEndsTheStartAsAFailedConnection) {
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    writeIni(server.connectionString(databaseWithConfig()));
    ui::ScopedRecordingUi rec;
    int opened = 0;
    {
        fb::ScopedAfterOpenHook killed([&](fb::Database&) {
            if (opened++ == 0)
                server.kill();
        });
        EXPECT_EQ(RunDeskProgram(), 0);
    }
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(AppTerminated());
    EXPECT_EQ(rec->shownDialogs, QStringList{QStringLiteral("Регистрация на база данни")});
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Моля стартирайте програмата отново")});
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TfrmMainf*>(w), nullptr);
    const QString log = readLog(logPath);
    EXPECT_TRUE(log.contains(QStringLiteral(" | DB connecting failed "))) << log.toStdString();
    // The settings file is written again, as after any failed connection.
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Selvaro.ini")));
}

// Something at the server's address accepts the connection and closes it at once: the start ends
// as a failed connection, the engine's text in the log only.
TEST_F(StartupTest, AConnectionRejectedAtTheFirstOpenEndsTheStartAsAFailedConnection) {
    testsupport::RejectingListener listener;
    ASSERT_NE(listener.port(), 0);
    writeIni(listener.connectionString(QStringLiteral("/nowhere/selvaro.fdb")));
    const testsupport::StartSeen seen = killedStart();
    EXPECT_TRUE(AppTerminated());
    EXPECT_EQ(seen.outcome, testsupport::StartOutcome({QStringLiteral("Моля стартирайте програмата отново")},
                                                      {QStringLiteral("Регистрация на база данни")}));
    testsupport::ExpectNoEngineText(seen.texts, {});
    const QString log = readLog(logPath);
    EXPECT_TRUE(log.contains(QStringLiteral(" | DB connecting failed "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("rejected"))) << log.toStdString();
}

// The server dies at one request of the start after another (before it is sent, or on its way):
// every start ends in the system's words, never the engine's, and without a limbo warning
// (nothing is in limbo: the server is gone).
TEST_F(StartupTest, AServerKilledAtAnyRequestOfTheStartShowsNoEngineTextNorLimbo) {
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    const QString database = server.connectionString(databaseWithConfig());
    testsupport::KillAtEveryRequest(
        server, "Zorvan's start",
        [&] {
            ResetAppTerminated();
            writeIni(database);
        },
        [&] { return killedStart().texts; });
}

// The server dies at random moments of the start: while the attachment is made, 0-1 s after it,
// or within the first requests. Every start ends in the system's words (a failed connection when
// the server is gone), never the engine's, and never says that the sound configuration cannot be
// read. ZV_STARTUP_KILLS sets the number of starts (a long run: 100 and more).
TEST_F(StartupTest, AServerKilledAtRandomMomentsOfTheStartShowsNoEngineTextNorAnUntrueOne) {
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    const QString database = server.connectionString(databaseWithConfig());
    testsupport::KillAtRandomMoments(
        server, "Zorvan's start",
        [&] {
            ResetAppTerminated();
            writeIni(database);
        },
        [&] { return killedStart(); }, testsupport::StartupKills(21));
}

}  // namespace
