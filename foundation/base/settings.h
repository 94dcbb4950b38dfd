#pragma once
// The settings files beside the program: "Selvaro.ini" (connection, cashier,
// fiscal device, fonts) and "Vorlesk.ini" (the licences database connection).

#include <QString>
#include <optional>

// The connection values of one database, as both files store them.
struct DbConnectionSettings {
    QString databaseName;   // database_name
    QString serverName;     // SrvName
    int kindServer = 0;     // KindServer: 0 local, 1 remote (presets the dialog only)
    int kindProtocol = -1;  // KindProtocol: -1 local, 0 TCP/IP, 1 NetBEUI, 2 SPX
    QString userName;       // user_name
    QString password;       // Password
    QString connectionString;
};

// A font stored as Name, CharSet, Color, Size and Style (bits: 1 bold, 2 italic,
// 4 underline, 8 strike-out).
struct FontSettings {
    QString name;
    int charSet = 0;
    int color = 0;
    int size = 0;
    int style = 0;
};

struct CashDeviceSettings {
    int cashDeviceEnabled = 0;
    QString cashComPort;
    QString cashModel;
    QString cashBoundRate;
    QString cashFile;
    QString cashSerialNum;
    QString cashLogicalNum = QStringLiteral("1");
    QString cashDdsYes = QStringLiteral("2");
    QString cashDdsNo = QStringLiteral("0");
    QString cashStand = QStringLiteral("1");
    QString cashGroup = QStringLiteral("1");
    QString datecsInstallFolder;
};

// Everything "Selvaro.ini" holds, in memory.
struct IniSettings {
    QString logFileName;
    DbConnectionSettings db;
    int myDosPrn = 0;
    int diffDays = 0;
    int penaltyModel = 0;
    QString selectedKasaAcc;
    QString selectedBankAcc;
    int noInvRentEnabled = 0;
    int hasRemotePenalty = 0;
    CashDeviceSettings cash;
    std::optional<FontSettings> editorsFont;
    std::optional<FontSettings> winPrintFont;
};

class QRecursiveMutex;
// The settings lock: held while a settings file is read or written and around a (re)connect.
QRecursiveMutex& SettingsLock();

// The log file when the settings file names none (the program folder + "Selvaro.log").
QString DefaultLogFileName();

// The path of "RemotePenalty.ini" (the remote penalty model's settings) in the program
// folder; the main window sets it at its first showing.
extern QString RemotePenaltyIniPath;

// The connection string of a server, a path and a protocol; any other protocol
// leaves `previous` as it was.
QString BuildConnectionString(int kindProtocol, const QString& server, const QString& path,
                              const QString& previous = QString());

// Reads every key (missing ones take their defaults), builds the connection string
// and, as its last step, sets the log file name.
void ReadIniSettings(const QString& path, IniSettings& s);
// Writes the connection, cashier, remote-penalty and day-difference keys, nothing else.
bool WriteIniSettings(const QString& path, const IniSettings& s);

void ReadLicIniSettings(const QString& path, DbConnectionSettings& s);
bool WriteLicIniSettings(const QString& path, const DbConnectionSettings& s);
