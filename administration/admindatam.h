#pragma once
// The administration program's data module: one connection to the main database, its
// reading and writing transactions, the settings values and the configuration row.
// Smaller than the desk's data module and apart from it (namespace admin).

#include <QString>

#include "foundation/base/settings.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"

namespace admin {

// The seven keys of section SELVARO that the administration program reads and writes.
struct AdminSettings {
    QString logFileName;      // LogFileName
    DbConnectionSettings db;  // database_name, SrvName, KindServer, KindProtocol, user_name, Password
};

// Reads the seven keys (defaults for missing ones), builds the connection string (an
// unknown protocol keeps the previous one) and sets the log file name.
void ReadAdminSettings(const QString& path, AdminSettings& s);
// Writes the seven keys, keeping every other line; creates the file when missing.
bool WriteAdminSettings(const QString& path, const AdminSettings& s);

// The configuration row as the administration program reads it from ViewCfg.
struct TOnr {
    QString RInstitution, RDepartName, RREgionCode, RNasmeCode, RAddress, Rtel, RBoss, RDnom, RBulstat, RMol,
        RRemoteLocationName, RRemoteLocationId, ROblastName, REkatteName, RObstinaName, RKmName, RRainame;
    qint32 RNYear = 0;
    double RDDSRATE = 0;
    qint16 RIsDDS = 0, RHasRent = 0, RHasRko = 0, RHasDebtors = 0, ROwnerState = 0;
    qint32 RHasProvision = 0, rProv1309 = 0, rProv491 = 0, rProv671 = 0, rProv672 = 0;
};

// The rights of one employee as LoadUserRights reads them.
struct TUserRights {
    int Id = 0;
    int CanDelete = 0;
    int CanModify = 0;
};

// The statements that release the locks of interrupted monthly closes.
extern const QString QryUnLock;     // every row of LockRent
extern const QString QryUnLockTax;  // every row of LockTax

class TDatam {
  public:
    // Start-up: settings from the program folder (sys::programFolder()), the connection
    // (the connection dialog and the end of the program when it fails), the
    // configuration. Tests point the program folder at a desk folder first.
    TDatam();
    ~TDatam();
    TDatam(const TDatam&) = delete;
    TDatam& operator=(const TDatam&) = delete;

    fb::Database db;
    // The reading transaction, with the server's default parameters.
    fb::Transaction Transaction{db, fb::Isolation::Snapshot};
    // The writing transaction: each save starts it, commits it, or lets it roll back.
    fb::Transaction trWrite{db, fb::Isolation::Snapshot};

    // The settings values.
    AdminSettings settings;
    DbConnectionSettings licSettings;  // the licences connection ("Vorlesk.ini")
    QString programFolder;
    QString iniPath;     // program folder + "Selvaro.ini"
    QString licIniPath;  // program folder + "Vorlesk.ini"
    bool iniRead = false;

    TOnr InstitutionConfig;
    QString InstitutionHeader;
    TUserRights UserRights;

    void ReadAdminSettings() { admin::ReadAdminSettings(iniPath, settings); }
    bool WriteAdminSettings() { return admin::WriteAdminSettings(iniPath, settings); }
    // (Re)connects db; on failure: log, connection dialog, settings file rewritten,
    // "Моля стартирайте програмата отново", the program told to end.
    void ConnectAdminDatabase();
    // The failed connection's path of the start (the log line, the connection dialog, the
    // settings file, "Моля стартирайте програмата отново", the end), taken too when a statement
    // of the start fails after the connection was made.
    void ConnectionFailed(const fb::Error& e);
    // Ends the open transactions (the reading one commits) and closes db.
    void CloseAdminDatabase();
    void ClearAdminConfig();
    void LoadAdminConfig();
    // The rights of the employee id; all 0 when there is no such row.
    void LoadUserRights(int id);
};

// The one data module of the running program (null before it is created).
extern TDatam* Datam;

}  // namespace admin
