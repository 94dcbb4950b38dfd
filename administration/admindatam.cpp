#include "administration/admindatam.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QRecursiveMutex>

#include "foundation/base/application.h"
#include "foundation/base/inifile.h"
#include "foundation/base/messages.h"
#include "foundation/base/ulog.h"
#include "foundation/data/limborecovery.h"
#include "foundation/options/frmdbreg.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/sys/system.h"

namespace admin {

const QString QryUnLock = QStringLiteral("Delete  from  lockrent;");
const QString QryUnLockTax = QStringLiteral("Delete  from  lockTax;");

TDatam* Datam = nullptr;

namespace {

const QString kSection = QStringLiteral("SELVARO");

// A step of closing down: the connection is going away, so a failure is not reported.
template <class Step>
void quietly(Step step) {
    try {
        step();
    } catch (const fb::Error&) {
    }
}

void take(const fb::Query& q, const char* column, QString& field) {
    const fb::Value v = q.value(QString::fromLatin1(column));
    if (!v.isNull())
        field = v.toString();
}

template <class Int>
void take(const fb::Query& q, const char* column, Int& field) {
    const fb::Value v = q.value(QString::fromLatin1(column));
    if (!v.isNull())
        field = static_cast<Int>(v.toInt64());
}

void take(const fb::Query& q, const char* column, double& field) {
    const fb::Value v = q.value(QString::fromLatin1(column));
    if (!v.isNull())
        field = v.toDouble();
}

}  // namespace

void ReadAdminSettings(const QString& path, AdminSettings& s) {
    QMutexLocker guard(&SettingsLock());
    const IniFile ini(path);
    // Without the key the log goes beside the program, as the desk's does (a drive letter
    // means nothing here).
    s.logFileName = ini.readString(kSection, QStringLiteral("LogFileName"), DefaultLogFileName());
    DbConnectionSettings& c = s.db;
    c.databaseName = ini.readString(kSection, QStringLiteral("database_name"));
    c.serverName = ini.readString(kSection, QStringLiteral("SrvName"));
    c.kindServer = ini.readInteger(kSection, QStringLiteral("KindServer"), 0);
    c.kindProtocol = ini.readInteger(kSection, QStringLiteral("KindProtocol"), -1);
    c.userName = ini.readString(kSection, QStringLiteral("user_name"));
    c.password = ini.readString(kSection, QStringLiteral("Password"));
    c.connectionString =
        BuildConnectionString(c.kindProtocol, c.serverName, c.databaseName, c.connectionString);
    // The database password never reaches the log.
    SetLogSecrets({c.password});
    SetLogFileName(s.logFileName);
}

bool WriteAdminSettings(const QString& path, const AdminSettings& s) {
    QMutexLocker guard(&SettingsLock());
    IniFile ini(path);
    const DbConnectionSettings& c = s.db;
    ini.writeString(kSection, QStringLiteral("LogFileName"), s.logFileName);
    ini.writeString(kSection, QStringLiteral("database_name"), c.databaseName);
    ini.writeString(kSection, QStringLiteral("SrvName"), c.serverName);
    ini.writeInteger(kSection, QStringLiteral("KindServer"), c.kindServer);
    ini.writeInteger(kSection, QStringLiteral("KindProtocol"), c.kindProtocol);
    ini.writeString(kSection, QStringLiteral("user_name"), c.userName);
    ini.writeString(kSection, QStringLiteral("Password"), c.password);
    return ini.save(path);
}

TDatam::TDatam() {
    Datam = this;
    SetLogBuffered(false);
    ClearAdminConfig();
    programFolder = sys::programFolder();
    iniPath = sys::findFileNoCase(programFolder, QStringLiteral("Selvaro.ini"));
    licIniPath = sys::findFileNoCase(programFolder, QStringLiteral("Vorlesk.ini"));
    if (QFileInfo::exists(iniPath)) {
        ReadAdminSettings();
        iniRead = true;
        WriteLog(QStringLiteral("Params readed from ") + iniPath);
    } else {
        iniPath = programFolder + QStringLiteral("/Selvaro.ini");
        settings.logFileName = DefaultLogFileName();
        CaptionedErrorBox(QStringLiteral("Изключителна грешка"),
                          QStringLiteral("Липсва конфигурационен файл Selvaro.ini"));
        AppTerminate();
        // Start-up goes on: the failed connection lets the administrator enter the
        // connection and writes the first settings file.
    }
    // Whatever a death or a cut link left in limbo is decided at each attachment, before the
    // configuration or anything else is read.
    InstallLimboRecovery();
    db.setOnReconnected([](fb::Database&) { WriteLog(QStringLiteral("DB reconnected")); });
    db.setOnReconnectFailed([](fb::Database&, const fb::Error& e) {
        WriteLog(QStringLiteral("DB reconnecting failed ") + e.engineText());
    });
    if (!db.isConnected())
        ConnectAdminDatabase();
    if (db.isConnected() && !AppTerminated()) {
        try {
            ReadAtStart(db, [this] {
                Transaction.ensureStarted();
                LoadAdminConfig();
            });
        } catch (const fb::Error& e) {
            // The server went away after the connection was made (or a termination signal shut
            // the connection under the read): the start ends as a failed connection does.
            if (e.isConnectionLost() || fb::terminationSignalled()) {
                ConnectionFailed(e);
                return;
            }
            // The settings are right: the configuration itself cannot be read.
            WriteLog(QStringLiteral("Configuration not read ") + e.engineText());
            ShowError(UnreadConfigurationText(e));
            AppTerminate();
        }
    }
}

TDatam::~TDatam() {
    InstallLimboRecovery(false);
    CloseAdminDatabase();
    if (iniRead) {
        WriteLog(QStringLiteral("== Database Disconneted======="));
        FlushLog();
    }
    if (Datam == this)
        Datam = nullptr;
}

void TDatam::CloseAdminDatabase() {
    quietly([this] { Transaction.commitIfActive(); });
    Transaction.abandon();
    trWrite.abandon();
    quietly([this] { db.close(); });
}

void TDatam::ConnectAdminDatabase() {
    QMutexLocker guard(&SettingsLock());
    if (db.isConnected())
        CloseAdminDatabase();
    const DbConnectionSettings& c = settings.db;
    WriteLog(QStringLiteral("DB Opening..."));
    try {
        db.open({c.connectionString, c.userName, c.password});
    } catch (const fb::Error& e) {
        ConnectionFailed(e);
    }
}

void TDatam::ConnectionFailed(const fb::Error& e) {
    QMutexLocker guard(&SettingsLock());
    WriteLog(QStringLiteral("DB connecting failed ") + e.engineText());
    CloseAdminDatabase();
    if (fb::terminationSignalled()) {
        AppTerminate();
        return;
    }
    DbConnectionSettings& d = settings.db;
    ShowDBRegDialog(d.serverName, d.databaseName, d.kindServer, d.kindProtocol, settings.logFileName,
                    d.userName, d.password);
    // Written even after Cancel: the first start without a settings file creates it.
    WriteAdminSettings();
    AppMessageBox(QStringLiteral("Моля стартирайте програмата отново"));
    AppTerminate();
}

void TDatam::ClearAdminConfig() {
    InstitutionConfig = TOnr{};
    InstitutionHeader.clear();
}

void TDatam::LoadAdminConfig() {
    ClearAdminConfig();
    // A fresh view: the row may have been saved since the reading transaction began.
    Transaction.commitIfActive();
    Transaction.start();
    // Read as last committed: a desk's commit over several databases broken off while a database
    // it waits for is out of reach leaves the row (its invoice numbers) in limbo until that
    // database is back, and the administration must still start.
    fb::Transaction cfg(db, fb::Isolation::ReadPastLimbo);
    cfg.start();
    fb::Query q(cfg, QStringLiteral("Select * from ViewCfg;"));
    q.exec();
    TOnr& c = InstitutionConfig;
    if (q.next()) {
        take(q, "RInstitution", c.RInstitution);
        take(q, "RDepartName", c.RDepartName);
        take(q, "RREgionCode", c.RREgionCode);
        take(q, "RNasmeCode", c.RNasmeCode);
        take(q, "RAddress", c.RAddress);
        take(q, "Rtel", c.Rtel);
        take(q, "RBoss", c.RBoss);
        take(q, "RDnom", c.RDnom);
        take(q, "RBulstat", c.RBulstat);
        take(q, "RMol", c.RMol);
        take(q, "RRemoteLocationName", c.RRemoteLocationName);
        take(q, "RRemoteLocationId", c.RRemoteLocationId);
        take(q, "ROblastName", c.ROblastName);
        take(q, "REkatteName", c.REkatteName);
        take(q, "RObstinaName", c.RObstinaName);
        take(q, "RKmName", c.RKmName);
        take(q, "RRainame", c.RRainame);
        take(q, "RNYear", c.RNYear);
        take(q, "RDDSRATE", c.RDDSRATE);
        take(q, "RIsDDS", c.RIsDDS);
        take(q, "RHasRent", c.RHasRent);
        take(q, "RHasRko", c.RHasRko);
        take(q, "RHasDebtors", c.RHasDebtors);
        take(q, "ROwnerState", c.ROwnerState);
        take(q, "RHasProvision", c.RHasProvision);
        take(q, "rProv1309", c.rProv1309);
        take(q, "rProv491", c.rProv491);
        take(q, "rProv671", c.rProv671);
        take(q, "rProv672", c.rProv672);
    }
    q.close();
    cfg.commit();
    InstitutionHeader = c.RInstitution.trimmed() + QLatin1Char(' ') + c.RObstinaName.trimmed() +
                        QLatin1Char(' ') + c.RAddress.trimmed() + QLatin1Char(' ') +
                        c.RRemoteLocationName.trimmed();
}

void TDatam::LoadUserRights(int id) {
    Transaction.commitIfActive();
    Transaction.start();
    fb::Query q(Transaction, QStringLiteral("Select * from Empl where id=:pId;"));
    q.bind(QStringLiteral("pId"), id);
    q.exec();
    UserRights = TUserRights{};
    if (q.next() && !q.value(QStringLiteral("Id")).isNull()) {
        UserRights.Id = q.value(QStringLiteral("Id")).toInt();
        UserRights.CanDelete = q.value(QStringLiteral("CanDelete")).toInt();
        UserRights.CanModify = q.value(QStringLiteral("CanModify")).toInt();
    }
}

}  // namespace admin
