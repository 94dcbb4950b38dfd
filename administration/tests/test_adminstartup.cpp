// The administration program's start: settings file, connection, configuration, the access
// password, the main window, re-registration and the release of monthly-close locks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "administration/adminservice.h"
#include "administration/adminstartup.h"
#include "administration/frmadminmainf.h"
#include "administration/inputquery.h"
#include "administration/tests/adminfixture.h"
#include "foundation/base/inifile.h"
#include "foundation/base/rulerror.h"
#include "foundation/options/frmdbreg.h"
#include "foundation/shell/startwait.h"
#include "platform/fb/query.h"
#include "platform/fb/service.h"
#include "platform/ui/recordingui.h"
#include "tests/support/cfglimbo.h"
#include "tests/support/fbserver.h"
#include "tests/support/lostconnection.h"
#include "tests/support/rejectinglistener.h"
#include "tests/support/serverkillpoints.h"
#include "tests/support/startreads.h"
#include "tests/support/stoppedholder.h"
#include "tests/support/testsupport.h"

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

QString scratchFile(const QString& name) {
    const QString path = testsupport::scratchDir() + QLatin1Char('/') + name;
    QFile::remove(path);
    return path;
}

// ---------------------------------------------------------------- settings files

TEST(AdminSettings, ReadsTheSevenKeysWithTheirDefaults) {
    const QString path = scratchFile(QStringLiteral("defaults.ini"));
    IniFile ini;
    ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("database_name"),
                    QStringLiteral("/data/main.fdb"));
    ASSERT_TRUE(ini.save(path));
    admin::AdminSettings s;
    admin::ReadAdminSettings(path, s);
    EXPECT_EQ(s.db.databaseName, QStringLiteral("/data/main.fdb"));
    EXPECT_EQ(s.db.serverName, QString());
    EXPECT_EQ(s.db.kindServer, 0);
    EXPECT_EQ(s.db.kindProtocol, -1);
    EXPECT_EQ(s.db.userName, QString());
    EXPECT_EQ(s.db.password, QString());
    EXPECT_EQ(s.db.connectionString, QStringLiteral("/data/main.fdb"));
    EXPECT_FALSE(s.logFileName.isEmpty());
    EXPECT_EQ(LogFileName(), s.logFileName);  // the log follows the settings
    SetLogFileName(QString());
}

TEST(AdminSettings, ConnectionStringByProtocol) {
    struct Case {
        int protocol;
        const char* expected;
    } cases[] = {{-1, "/d/m.fdb"},
                 {0, "srv:/d/m.fdb"},
                 {1, "\\\\srv\\/d/m.fdb"},
                 {2, "srv@/d/m.fdb"},
                 // An unknown protocol keeps what was there (empty at start): the connection fails.
                 {3, "earlier"},
                 {-2, "earlier"}};
    const QString path = scratchFile(QStringLiteral("protocol.ini"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        IniFile ini;
        ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("LogFileName"),
                        scratchFile(QStringLiteral("p.log")));
        ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("database_name"),
                        QStringLiteral("/d/m.fdb"));
        ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("SrvName"), QStringLiteral("srv"));
        ini.writeInteger(QStringLiteral("SELVARO"), QStringLiteral("KindProtocol"), c.protocol);
        ASSERT_TRUE(ini.save(path));
        admin::AdminSettings s;
        s.db.connectionString = QStringLiteral("earlier");
        admin::ReadAdminSettings(path, s);
        EXPECT_EQ(s.db.connectionString, u(c.expected));
    }
    SetLogFileName(QString());
}

TEST(AdminSettings, WritesTheSevenKeysAndKeepsEveryOtherLine) {
    const QString path = scratchFile(QStringLiteral("keep.ini"));
    {
        IniFile ini;
        ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("DiffDays"), QStringLiteral("3"));
        ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("SrvName"), QStringLiteral("old"));
        ini.writeString(QStringLiteral("CASHDEVICE"), QStringLiteral("CashComPort"), QStringLiteral("COM2"));
        ASSERT_TRUE(ini.save(path));
    }
    admin::AdminSettings s;
    s.logFileName = QStringLiteral("/var/log/selvaro.log");
    s.db.databaseName = QStringLiteral("/data/main.fdb");
    s.db.serverName = QStringLiteral("srv");
    s.db.kindServer = 1;
    s.db.kindProtocol = 0;
    s.db.userName = QStringLiteral("SYSDBA");
    s.db.password = QStringLiteral("secret");
    ASSERT_TRUE(admin::WriteAdminSettings(path, s));
    const IniFile ini(path);
    const QString sv = QStringLiteral("SELVARO");
    EXPECT_EQ(ini.readString(sv, QStringLiteral("LogFileName")), s.logFileName);
    EXPECT_EQ(ini.readString(sv, QStringLiteral("database_name")), s.db.databaseName);
    EXPECT_EQ(ini.readString(sv, QStringLiteral("SrvName")), QStringLiteral("srv"));
    EXPECT_EQ(ini.readInteger(sv, QStringLiteral("KindServer")), 1);
    EXPECT_EQ(ini.readInteger(sv, QStringLiteral("KindProtocol")), 0);
    EXPECT_EQ(ini.readString(sv, QStringLiteral("user_name")), QStringLiteral("SYSDBA"));
    EXPECT_EQ(ini.readString(sv, QStringLiteral("Password")), QStringLiteral("secret"));
    EXPECT_EQ(ini.readString(sv, QStringLiteral("DiffDays")), QStringLiteral("3"));
    EXPECT_EQ(ini.readString(QStringLiteral("CASHDEVICE"), QStringLiteral("CashComPort")),
              QStringLiteral("COM2"));

    // A missing file is created.
    const QString fresh = scratchFile(QStringLiteral("fresh.ini"));
    ASSERT_TRUE(admin::WriteAdminSettings(fresh, s));
    EXPECT_EQ(IniFile(fresh).readString(sv, QStringLiteral("database_name")), s.db.databaseName);
}

// ---------------------------------------------------------------- start-up

TEST(AdminStartup, WithoutSettingsFileTheConnectionDialogWritesTheFirstOne) {
    ui::ScopedRecordingUi ui;
    admintest::AdminFixture f(false);
    const QString ini = f.folder() + QStringLiteral("/Selvaro.ini");
    ASSERT_TRUE(QFile::remove(ini));
    // The administrator enters the connection in the dialog.
    ui->dialogHandlers.push_back([&](QDialog& d) {
        auto* dlg = dynamic_cast<TfrmDBRegF*>(&d);
        EXPECT_NE(dlg, nullptr);
        if (!dlg)
            return int(QDialog::Rejected);
        dlg->edDatabase->setText(f.dbPath());
        dlg->edUser->setText(QStringLiteral("SYSDBA"));
        dlg->edPassword->setText(QStringLiteral("masterkey"));
        dlg->btnOk->click();
        return dlg->result();
    });
    f.connect();
    EXPECT_TRUE(AppTerminated());
    EXPECT_FALSE(f.datam().db.isConnected());
    const QStringList texts = ui->texts();
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts.first(), u("Липсва конфигурационен файл Selvaro.ini"));
    EXPECT_EQ(ui->messages.first().caption, u("Изключителна грешка"));
    EXPECT_EQ(texts.last(), u("Моля стартирайте програмата отново"));
    ASSERT_TRUE(QFile::exists(ini));
    EXPECT_EQ(IniFile(ini).readString(QStringLiteral("SELVARO"), QStringLiteral("database_name")),
              f.dbPath());
}

TEST(AdminStartup, AnUnknownProtocolFailsTheConnectionAndOpensTheDialog) {
    ui::ScopedRecordingUi ui;
    admintest::AdminFixture f(false);
    const QString ini = f.folder() + QStringLiteral("/Selvaro.ini");
    IniFile file(ini);
    file.writeInteger(QStringLiteral("SELVARO"), QStringLiteral("KindProtocol"), 3);
    ASSERT_TRUE(file.save(ini));
    f.connect();  // the dialog is cancelled: no handler
    EXPECT_EQ(ui->shownDialogs.size(), 1);
    EXPECT_TRUE(AppTerminated());
    EXPECT_FALSE(f.datam().db.isConnected());
    EXPECT_EQ(ui->lastText(), u("Моля стартирайте програмата отново"));
    // The cancelled dialog writes the values as they were.
    EXPECT_EQ(IniFile(ini).readInteger(QStringLiteral("SELVARO"), QStringLiteral("KindProtocol")), 3);
}

// The server goes away between the connection and the configuration's read: the failed
// connection's path (dialog, settings file, message, end), and a clean end of the program.
TEST(AdminStartup, AServerLostRightAfterTheConnectionEndsTheStartAsAFailedConnection) {
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    ui::ScopedRecordingUi ui;
    admintest::AdminFixture f(false);
    const QString ini = f.folder() + QStringLiteral("/Selvaro.ini");
    IniFile file(ini);
    file.writeString(QStringLiteral("SELVARO"), QStringLiteral("database_name"),
                     server.connectionString(f.dbPath()));
    ASSERT_TRUE(file.save(ini));
    sys::setProgramFolder(f.folder());
    // The program names itself; the tests after this one run under their own name.
    const QString name = QApplication::applicationName(), shown = QApplication::applicationDisplayName();
    int opened = 0;
    {
        fb::ScopedAfterOpenHook killed([&](fb::Database&) {
            if (opened++ == 0)
                server.kill();
        });
        EXPECT_EQ(admin::RunAdminProgram(), 0);
    }
    QApplication::setApplicationName(name);
    QApplication::setApplicationDisplayName(shown);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(AppTerminated());
    EXPECT_EQ(ui->shownDialogs, QStringList{u("Регистрация на база данни")});
    EXPECT_EQ(ui->texts(), QStringList{u("Моля стартирайте програмата отново")});
}

// The settings file of a start through the tests' server.
void PrepareAdminStart(admintest::AdminFixture& f, const QString& ini, const QString& database) {
    IniFile file(ini);
    file.writeString(QStringLiteral("SELVARO"), QStringLiteral("database_name"), database);
    ASSERT_TRUE(file.save(ini));
    sys::setProgramFolder(f.folder());
    ResetAppTerminated();
}

// A start, with the server perhaps killed under it: what it showed. A start that reaches the main
// window is ended there.
testsupport::StartSeen KilledAdminStart() {
    ui::ScopedRecordingUi ui;
    QTimer close;
    QObject::connect(&close, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(w) && w->isVisible() && !QApplication::activeModalWidget())
                w->close();
    });
    close.start(20);
    admin::RunAdminProgram();
    return {ui->texts(), testsupport::StartOutcome(ui->texts(), ui->shownDialogs)};
}

// Something at the server's address accepts the connection and closes it at once: the start ends
// as a failed connection, never with the engine's text.
TEST(AdminStartup, AConnectionRejectedAtTheFirstOpenEndsTheStartAsAFailedConnection) {
    testsupport::RejectingListener listener;
    ASSERT_NE(listener.port(), 0);
    admintest::AdminFixture f(false);
    const QString name = QApplication::applicationName(), shown = QApplication::applicationDisplayName();
    PrepareAdminStart(f, f.folder() + QStringLiteral("/Selvaro.ini"),
                      listener.connectionString(QStringLiteral("/nowhere/selvaro.fdb")));
    const testsupport::StartSeen seen = KilledAdminStart();
    QApplication::setApplicationName(name);
    QApplication::setApplicationDisplayName(shown);
    EXPECT_TRUE(AppTerminated());
    EXPECT_EQ(seen.outcome, testsupport::StartOutcome({u("Моля стартирайте програмата отново")},
                                                      {u("Регистрация на база данни")}));
    testsupport::ExpectNoEngineText(seen.texts, {});
}

// The server dies at one request of the start after another: every start ends in the system's
// words, never the engine's, and without a limbo warning.
TEST(AdminStartup, AServerKilledAtAnyRequestOfTheStartShowsNoEngineTextNorLimbo) {
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    admintest::AdminFixture f(false);
    const QString ini = f.folder() + QStringLiteral("/Selvaro.ini");
    const QString database = server.connectionString(f.dbPath());
    const QString name = QApplication::applicationName(), shown = QApplication::applicationDisplayName();
    testsupport::KillAtEveryRequest(
        server, "Kelmit's start", [&] { PrepareAdminStart(f, ini, database); },
        [&] { return KilledAdminStart().texts; });
    QApplication::setApplicationName(name);
    QApplication::setApplicationDisplayName(shown);
}

// The server dies at random moments of the start: while the attachment is made, 0-1 s after it,
// or within the first requests. Every start ends in the system's words, never the engine's, and
// never says that the sound configuration cannot be read. ZV_STARTUP_KILLS sets the number of
// starts (a long run: 100 and more).
TEST(AdminStartup, AServerKilledAtRandomMomentsOfTheStartShowsNoEngineTextNorAnUntrueOne) {
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    admintest::AdminFixture f(false);
    const QString ini = f.folder() + QStringLiteral("/Selvaro.ini");
    const QString database = server.connectionString(f.dbPath());
    const QString name = QApplication::applicationName(), shown = QApplication::applicationDisplayName();
    testsupport::KillAtRandomMoments(
        server, "Kelmit's start", [&] { PrepareAdminStart(f, ini, database); },
        [] { return KilledAdminStart(); }, testsupport::StartupKills(21));
    QApplication::setApplicationName(name);
    QApplication::setApplicationDisplayName(shown);
}

// The administration program decides a configuration row left in limbo by a desk killed in a
// transaction over several databases before it reads the configuration, and starts as always.
TEST(AdminStartup, AConfigurationLeftInLimboIsRecoveredBeforeTheStartReadsIt) {
    for (const testsupport::CfgLimboCase& c : testsupport::CfgLimboCases(2026, 2027)) {
        SCOPED_TRACE(c.name);
        ui::ScopedRecordingUi ui;
        admintest::AdminFixture f(false);
        const QString outsidePath = testsupport::freshDatabase(QStringLiteral("outside"));
        testsupport::LeaveCfgInLimbo(f.dbPath(), outsidePath, 2027, c.at);
        f.connect();
        EXPECT_FALSE(AppTerminated());
        EXPECT_TRUE(f.datam().db.isConnected());
        EXPECT_EQ(f.datam().InstitutionConfig.RNYear, c.year);
        EXPECT_TRUE(ui->messages.isEmpty()) << ui->texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(ui->shownDialogs.isEmpty());
        for (const QString& path : {f.dbPath(), outsidePath})
            EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(path)).empty()) << path.toStdString();
    }
}

// While the outside database of the commit is out of reach, the administration program's start
// decides the configuration row without it and says nothing; the next start, with it back, decides
// its share too.
TEST(AdminStartup, AConfigurationOfACommitWhoseOutsideDatabaseIsOutOfReachIsDecidedWithoutIt) {
    for (const testsupport::CfgLimboCase& c : testsupport::CfgLimboCases(2026, 2027)) {
        SCOPED_TRACE(c.name);
        admintest::AdminFixture f(false);
        const QString outsidePath = testsupport::freshDatabase(QStringLiteral("outside"));
        testsupport::LeaveCfgInLimbo(f.dbPath(), outsidePath, 2027, c.at);
        ASSERT_TRUE(QFile::rename(outsidePath, outsidePath + QStringLiteral(".away")));
        {
            ui::ScopedRecordingUi ui;
            f.connect();
            EXPECT_FALSE(AppTerminated());
            EXPECT_TRUE(f.datam().db.isConnected());
            EXPECT_EQ(f.datam().InstitutionConfig.RNYear, c.year);
            EXPECT_TRUE(ui->shownDialogs.isEmpty());
            EXPECT_TRUE(ui->messages.isEmpty()) << ui->texts().join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(f.dbPath())).empty());
        }
        ASSERT_TRUE(QFile::rename(outsidePath + QStringLiteral(".away"), outsidePath));
        {
            ui::ScopedRecordingUi ui;
            f.connect();
            EXPECT_EQ(f.datam().InstitutionConfig.RNYear, c.year);
            EXPECT_TRUE(ui->messages.isEmpty()) << ui->texts().join(QLatin1Char('\n')).toStdString();
        }
        for (const QString& path : {f.dbPath(), outsidePath})
            EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(path)).empty()) << path.toStdString();
    }
}

// The database refuses the start's read of the configuration while it answers: the user the
// program connects as has no right to read it, or the configuration is damaged. The start says so
// in the system's words, whole, with what the user can do, offers no connection dialog and ends;
// the engine's words go to the log.
TEST(AdminStartup, AConfigurationTheDatabaseRefusesToReadIsToldInTheSystemsWords) {
    for (const testsupport::StartReadRefusal& r : testsupport::ConfigurationReadRefusals()) {
        SCOPED_TRACE(r.name);
        ui::ScopedRecordingUi ui;
        admintest::AdminFixture f(false);
        testsupport::RefuseStartRead(r, f.dbPath(), f.folder() + QStringLiteral("/Selvaro.ini"));
        f.connect();
        EXPECT_TRUE(AppTerminated());
        EXPECT_TRUE(ui->shownDialogs.isEmpty());
        testsupport::ExpectRefusalTold(
            r, ui->texts(), testsupport::ReadProgramLog(f.folder() + QStringLiteral("/Selvaro.log")));
    }
}

TEST(AdminStartup, NullColumnsOfTheConfigurationLeaveEmptyFields) {
    ui::ScopedRecordingUi ui;
    admintest::AdminFixture f(false);
    f.exec(QStringLiteral("update CFG set INSTITUTION = null, NYEAR = null, ADDRESS = null, PROV491 = 7"));
    f.connect();
    const admin::TOnr& c = f.datam().InstitutionConfig;
    EXPECT_EQ(c.RInstitution, QString());
    EXPECT_EQ(c.RNYear, 0);
    EXPECT_EQ(c.rProv491, 7);
    EXPECT_EQ(c.RDDSRATE, 20.0);
    EXPECT_EQ(c.RRemoteLocationName, u("Централно управление"));
    EXPECT_EQ(f.datam().InstitutionHeader, u("   Централно управление"));
    // Without a configuration row the program still starts: the row is entered here.
    f.exec(QStringLiteral("delete from CFG"));
    f.datam().LoadAdminConfig();
    EXPECT_EQ(f.datam().InstitutionConfig.RRemoteLocationName, QString());
    EXPECT_TRUE(ui->messages.isEmpty());
}

TEST(AdminStartup, UserRightsOfAnEmployeeOrAllZero) {
    admintest::AdminFixture f;
    f.exec(
        QStringLiteral("insert into EMPL (ID, NAME, SHORTUNAME, PASSW, CANDELETE, CANMODIFY) "
                       "values (41, 'A', 'A', 'a', 1, 0)"));
    admin::TDatam& d = f.datam();
    d.LoadUserRights(41);
    EXPECT_EQ(d.UserRights.Id, 41);
    EXPECT_EQ(d.UserRights.CanDelete, 1);
    EXPECT_EQ(d.UserRights.CanModify, 0);
    d.LoadUserRights(0);
    EXPECT_EQ(d.UserRights.Id, 0);
    EXPECT_EQ(d.UserRights.CanDelete, 0);
}

// ---------------------------------------------------------------- access password

TEST(AccessPassword, OnlyTheExactWordPasses) {
    struct Case {
        const char* typed;  // null: cancelled
        bool passes;
        const char* message;
    } cases[] = {{"quorv", true, nullptr},
                 {"quorv ", false, "Невалидна парола за достъп"},
                 {"QUORV", false, "Невалидна парола за достъп"},
                 {"", false, "Невалидна парола за достъп"},
                 {nullptr, false, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "(cancel)");
        ui::ScopedRecordingUi ui;
        bool masked = false;
        ui->dialogHandlers.push_back([&](QDialog& d) {
            auto* box = dynamic_cast<admin::TInputQueryF*>(&d);
            EXPECT_NE(box, nullptr);
            if (!box || !c.typed)
                return int(QDialog::Rejected);
            EXPECT_EQ(d.windowTitle(), u("Парола за достъп"));
            EXPECT_EQ(box->lbPrompt->text(), u("Парола"));
            masked = box->edValue->echoMode() == QLineEdit::Password;
            box->edValue->setText(u(c.typed));
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(admin::AskAccessPassword(), c.passes);
        if (c.typed) {
            EXPECT_TRUE(masked);
        }
        if (c.message)
            EXPECT_EQ(ui->texts(), QStringList{u(c.message)});
        else
            EXPECT_TRUE(ui->messages.isEmpty());
    }
}

TEST(AccessPassword, TheMainWindowEndsTheProgramOnAWrongOne) {
    admintest::AdminFixture f;
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right);
        ResetAppTerminated();
        ui::ScopedRecordingUi ui;
        ui->dialogHandlers.push_back([&](QDialog& d) {
            static_cast<admin::TInputQueryF&>(d).edValue->setText(right ? QStringLiteral("quorv")
                                                                        : QStringLiteral("quorw"));
            return int(QDialog::Accepted);
        });
        admin::TfrmMainf w;
        w.show();
        EXPECT_EQ(AppTerminated(), !right);
        EXPECT_EQ(w.windowTitle(), u("Администратор"));
        for (const char* code : {"N10", "N11", "N13", "N5", "N3", "N4", "N15", "N17", "N19", "N20", "N22"}) {
            ASSERT_NE(w.menuItem(QString::fromLatin1(code)), nullptr) << code;
            EXPECT_TRUE(w.menuItem(QString::fromLatin1(code))->isEnabled()) << code;
        }
        w.hide();
    }
    ResetAppTerminated();
}

// ---------------------------------------------------------------- re-registration

TEST(AdminService, ReregistrationWritesTheSettingsWhateverTheAnswer) {
    ui::ScopedRecordingUi ui;
    admintest::AdminFixture f;
    admin::TDatam& d = f.datam();
    ASSERT_TRUE(QFile::remove(d.iniPath));
    admin::ReregisterDatabase(d);  // "Изход" in the dialog: no handler
    ASSERT_TRUE(QFile::exists(d.iniPath));
    EXPECT_EQ(IniFile(d.iniPath).readString(QStringLiteral("SELVARO"), QStringLiteral("database_name")),
              f.dbPath());
    // On OK the new values are written; the open connection stays as it is.
    ui->dialogHandlers.push_back([](QDialog& dlg) {
        auto& reg = static_cast<TfrmDBRegF&>(dlg);
        reg.edDatabase->setText(QStringLiteral("/elsewhere/main.fdb"));
        reg.btnOk->click();
        return reg.result();
    });
    admin::ReregisterDatabase(d);
    EXPECT_EQ(IniFile(d.iniPath).readString(QStringLiteral("SELVARO"), QStringLiteral("database_name")),
              QStringLiteral("/elsewhere/main.fdb"));
    EXPECT_TRUE(d.db.isConnected());
    EXPECT_EQ(ui->lastText(), u("Промените стават валидни след рестартиране на програмата"));
}

// ---------------------------------------------------------------- lock release

TEST(AdminService, MonthLockRelease) {
    const QString question = u("Потвърдете отблокирането на месечното приключване?");
    for (const admin::MonthLock lock : {admin::MonthLock::Rent, admin::MonthLock::Tax}) {
        const QString table =
            lock == admin::MonthLock::Rent ? QStringLiteral("LOCKRENT") : QStringLiteral("LOCKTAX");
        SCOPED_TRACE(table.toStdString());
        admintest::AdminFixture f;
        admin::TDatam& d = f.datam();
        const QString count = QStringLiteral("select count(*) from ") + table;
        {
            // Empty: the information only.
            ui::ScopedRecordingUi ui;
            admin::ReleaseMonthLock(d, lock);
            EXPECT_EQ(ui->texts(), QStringList{u("Няма данни за блокирани месечни приключвания")});
        }
        // A lock left by some employee's interrupted close.
        f.exec(QStringLiteral("insert into ") + table + QStringLiteral(" (ID) values (77)"));
        for (const ui::Answer answer : {ui::Answer::No, ui::Answer::Cancel}) {
            ui::ScopedRecordingUi ui;
            ui->answers.push_back(answer);
            admin::ReleaseMonthLock(d, lock);
            ASSERT_EQ(ui->messages.size(), 1);
            EXPECT_TRUE(ui->lastText().endsWith(question));
            EXPECT_EQ(ui->messages.first().buttons, ui::Buttons::YesNoCancel);
            EXPECT_EQ(f.scalar(count).toInt(), 1);
        }
        ui::ScopedRecordingUi ui;
        ui->answers.push_back(ui::Answer::Yes);
        admin::ReleaseMonthLock(d, lock);
        EXPECT_EQ(ui->lastText(),
                  u("Разблокирането е извършено! Можете да извършите месечното приключване!"));
        EXPECT_EQ(f.scalar(count).toInt(), 0);
    }
}

// A close in progress holds its lock row for its whole run (as the desks' TCloseLock does): the
// release waits for it a moment only, says that a close runs, and releases nothing. Once that
// desk is gone the row is released. Any other failure says that the release failed.
TEST(AdminService, ALockOfARunningCloseIsNotReleased) {
    const QString running =
        u("В момента се извършва месечно приключване на наеми от работно място, което е свързано с базата "
          "данни: заключването му не е изоставено и ще бъде освободено от самото приключване, когато то "
          "завърши. Нищо не е отблокирано.");
    admintest::AdminFixture f;
    f.exec(QStringLiteral("insert into LOCKRENT (ID) values (5)"));
    admin::TDatam& d = f.datam();
    // The desk of the close: its row held in a transaction open while the close runs.
    fb::Database desk;
    desk.open(testsupport::connectParams(f.dbPath()));
    fb::Transaction holder(desk, fb::Isolation::ReadCommitted);
    holder.start();
    fb::Query(holder, QStringLiteral("update LOCKRENT set ID = ID where ID = 5")).exec();
    for (const fb::Isolation isolation : {fb::Isolation::Snapshot, fb::Isolation::ReadCommittedNoWait}) {
        d.trWrite.setIsolation(isolation);
        try {
            admin::DeleteMonthLocks(d.trWrite, admin::MonthLock::Rent);
            ADD_FAILURE() << "no refusal";
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), running);
        }
        EXPECT_FALSE(d.trWrite.isActive());
        EXPECT_EQ(d.trWrite.lockTimeout(), 0);  // the program's own wait is left as it was
    }
    d.trWrite.setIsolation(fb::Isolation::Snapshot);
    {
        // Through the menu item: the question, then the warning; nothing released.
        ui::ScopedRecordingUi ui;
        ui->answers.push_back(ui::Answer::Yes);
        QElapsedTimer t;
        t.start();
        admin::ReleaseMonthLock(d, admin::MonthLock::Rent);
        EXPECT_LT(t.elapsed(), 30000);  // never waits for the close to end
        ASSERT_EQ(ui->messages.size(), 2);
        EXPECT_EQ(ui->lastText(), running);
        EXPECT_EQ(ui->messages.last().icon, ui::Icon::Warning);
    }
    EXPECT_EQ(f.scalar(QStringLiteral("select count(*) from LOCKRENT")).toInt(), 1);

    // The desk is gone in the middle of its close: its row is left behind and released.
    testsupport::DropAttachment(desk);
    {
        ui::ScopedRecordingUi ui;
        ui->answers.push_back(ui::Answer::Yes);
        admin::ReleaseMonthLock(d, admin::MonthLock::Rent);
        EXPECT_EQ(ui->lastText(),
                  u("Разблокирането е извършено! Можете да извършите месечното приключване!"));
    }
    EXPECT_EQ(f.scalar(QStringLiteral("select count(*) from LOCKRENT")).toInt(), 0);

    // Any other failure of the delete: the release's own words, the lock kept.
    f.exec(QStringLiteral("insert into LOCKTAX (ID) values (5)"));
    f.exec(QStringLiteral("create exception E_NO_RELEASE 'no release'"));
    f.exec(QStringLiteral(
        "create trigger TR_NO_RELEASE for LOCKTAX before delete as begin exception E_NO_RELEASE; end"));
    try {
        admin::DeleteMonthLocks(d.trWrite, admin::MonthLock::Tax);
        ADD_FAILURE() << "no refusal";
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), u("Грешка при разблокиране на месечно приключване!"));
    }
    EXPECT_FALSE(d.trWrite.isActive());
    EXPECT_EQ(f.scalar(QStringLiteral("select count(*) from LOCKTAX")).toInt(), 1);
}

// ---------------------------------------------------------------- a start the engine keeps waiting

using testsupport::StoppedHolder;

using testsupport::HoldingName;
using testsupport::kHoldings;

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A program of this computer stopped inside the engine holds the start's attachment, or, once it
// wrote the configuration row, the start's reads after the attachment: the window says that the
// start waits, then that the database does not answer, with the button that ends the program.
// Nothing is written meanwhile, and once the holder is gone the start goes on with the configuration
// the holder wrote.
TEST(AdminStartup, AStartTheEngineKeepsWaitingSaysSoAndEndsWhenAsked) {
    for (const StoppedHolder::Holding holding : kHoldings) {
        SCOPED_TRACE(HoldingName(holding));
        admintest::AdminFixture f(false);
        const QString iniPath = f.folder() + QStringLiteral("/Selvaro.ini");
        const QByteArray iniBefore = readFile(iniPath);
        StoppedHolder holder(f.dbPath(), holding);
        ASSERT_TRUE(holder.stopped());
        ui::ScopedRecordingUi ui;
        QByteArray iniAtEnd;
        const testsupport::HeldStartSeen seen = testsupport::RunHeldStart(
            holder, [&] { f.connect(); }, [&] { iniAtEnd = readFile(iniPath); });
        EXPECT_EQ(seen.texts, (QStringList{StartWaitingText(f.dbPath()), StartStalledText(f.dbPath())}));
        EXPECT_EQ(seen.attachedBeforeStall, holding == StoppedHolder::ConfigurationRow);
        EXPECT_EQ(seen.ends, 1);
        EXPECT_TRUE(seen.holderEnded) << "the stopped program did not end once let go";
        EXPECT_EQ(iniAtEnd, iniBefore);
        EXPECT_TRUE(ui->messages.isEmpty()) << ui->lastText().toStdString();
        EXPECT_TRUE(ui->shownDialogs.isEmpty());
        EXPECT_FALSE(AppTerminated());
        EXPECT_TRUE(f.datam().db.isConnected());
        if (holding == StoppedHolder::ConfigurationRow) {
            EXPECT_EQ(f.datam().InstitutionConfig.RInstitution, StoppedHolder::writtenInstitution());
        }
    }
}

// The program itself, started while the holder is stopped: its log says that the database does not
// answer, and a termination signal ends it though its call still waits inside the engine; nothing
// is written, and nothing of the holder's work is lost.
TEST(AdminStartup, TheProgramWaitingForTheEngineEndsOnATerminationSignal) {
    for (const StoppedHolder::Holding holding : kHoldings) {
        SCOPED_TRACE(HoldingName(holding));
        admintest::AdminFixture f(false);
        const QString folder = testsupport::DeskProgramFolder(f.folder(), QStringLiteral("Kelmit"));
        ASSERT_FALSE(folder.isEmpty());
        testsupport::ExpectHeldProgramEndsOnSignal(folder, QStringLiteral("Kelmit"), f.dbPath(), holding);
    }
}

// The program sent a termination signal at its first window (the access password), many rounds
// (ZV_FIRSTWINDOW_SIGNALS): it ends through its own shut-down every time.
TEST(AdminStartup, TheProgramEndsCleanlyOnATerminationSignalAtItsFirstWindow) {
    admintest::AdminFixture f(false);
    const QString folder = testsupport::DeskProgramFolder(f.folder(), QStringLiteral("Kelmit"));
    ASSERT_FALSE(folder.isEmpty());
    testsupport::ExpectProgramEndsCleanlyOnSignalAtFirstWindow(
        folder, QStringLiteral("Kelmit"), testsupport::RoundsFrom("ZV_FIRSTWINDOW_SIGNALS", 2));
}

}  // namespace
