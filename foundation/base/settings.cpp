/*
 * Settings move between the INI files and in-memory structs through IniFile, with every read and
 * write under the one recursive settings lock. ReadIniSettings fills IniSettings from the SELVARO,
 * SELKASA, RemotePenalty and CASHDEVICE sections, gives missing keys their defaults, reads fonts
 * only when their section exists, and then hands the log file name to SetLogFileName. The write
 * functions put their keys into an IniFile and return whether save succeeded. Connection values go
 * through the shared readConnection and writeConnection helpers, and BuildConnectionString derives
 * the connection string from the protocol.
 */
#include "foundation/base/settings.h"

#include <QApplication>
#include <QFont>
#include <QRecursiveMutex>

#include "foundation/base/inifile.h"
#include "foundation/base/ulog.h"
#include "platform/sys/system.h"

namespace {

// Forwards to SettingsLock, so each reader and writer below locks the same mutex.
QRecursiveMutex& settingsLock() {
    return SettingsLock();
}

// Each key falls back to the matching field of def, so a section that lacks, say, Size keeps def's
// size.
FontSettings readFont(const IniFile& ini, const QString& section, const FontSettings& def) {
    FontSettings f;
    f.name = ini.readString(section, QStringLiteral("Name"), def.name);
    f.charSet = ini.readInteger(section, QStringLiteral("CharSet"), def.charSet);
    f.color = ini.readInteger(section, QStringLiteral("Color"), def.color);
    f.size = ini.readInteger(section, QStringLiteral("Size"), def.size);
    f.style = ini.readInteger(section, QStringLiteral("Style"), def.style);
    return f;
}

// The values of a freshly created default font of this platform.
FontSettings defaultFont() {
    const QFont font = QApplication::font();
    FontSettings f;
    f.name = font.family();
    f.charSet = 1;  // the default character set
    f.color = 0;
    // QFont::pointSize is -1 for a font sized in pixels; 8 points is used then.
    f.size = font.pointSize() > 0 ? font.pointSize() : 8;
    f.style = 0;
    return f;
}

// The connection string is rebuilt from the values just read. c's previous string is passed on, so
// an unknown protocol such as 5 leaves it as c held it before the read.
void readConnection(const IniFile& ini, const QString& sec, DbConnectionSettings& c) {
    c.databaseName = ini.readString(sec, QStringLiteral("database_name"));
    c.serverName = ini.readString(sec, QStringLiteral("SrvName"));
    // The stored values are cut to 16 bits before they land in the int fields, so 65535 reads as
    // -1.
    c.kindServer = static_cast<qint16>(ini.readInteger(sec, QStringLiteral("KindServer"), 0));
    c.kindProtocol = static_cast<qint16>(ini.readInteger(sec, QStringLiteral("KindProtocol"), -1));
    c.userName = ini.readString(sec, QStringLiteral("user_name"));
    c.password = ini.readString(sec, QStringLiteral("Password"));
    c.connectionString =
        BuildConnectionString(c.kindProtocol, c.serverName, c.databaseName, c.connectionString);
}

void writeConnection(IniFile& ini, const QString& sec, const DbConnectionSettings& c) {
    ini.writeString(sec, QStringLiteral("database_name"), c.databaseName);
    ini.writeString(sec, QStringLiteral("SrvName"), c.serverName);
    ini.writeInteger(sec, QStringLiteral("KindServer"), c.kindServer);
    ini.writeInteger(sec, QStringLiteral("KindProtocol"), c.kindProtocol);
    ini.writeString(sec, QStringLiteral("user_name"), c.userName);
    ini.writeString(sec, QStringLiteral("Password"), c.password);
}

}  // namespace

// One lock keeps a settings file from being read while it is rewritten.
QRecursiveMutex& SettingsLock() {
    // A function-local static is built once, on first use, in a thread-safe way. Because it is
    // recursive, a thread that already holds it (around a reconnect) can still read or write the
    // files.
    static QRecursiveMutex m;
    return m;
}

QString RemotePenaltyIniPath;

QString DefaultLogFileName() {
    return sys::programFolder() + QStringLiteral("/Selvaro.log");
}

QString BuildConnectionString(int kindProtocol, const QString& server, const QString& path,
                              const QString& previous) {
    // Example with server srv and path D:/db.fdb: -1 gives D:/db.fdb, 0 gives srv:D:/db.fdb, 1
    // gives \\srv\D:/db.fdb, 2 gives srv@D:/db.fdb.
    switch (kindProtocol) {
        case -1:
            return path;
        case 0:
            return server + QLatin1Char(':') + path;
        case 1:
            return QStringLiteral("\\\\") + server + QLatin1Char('\\') + path;
        case 2:
            return server + QLatin1Char('@') + path;
        default:
            return previous;
    }
}

void ReadIniSettings(const QString& path, IniSettings& s) {
    QMutexLocker guard(&settingsLock());
    const IniFile ini(path);
    const QString sv = QStringLiteral("SELVARO");
    s.logFileName = ini.readString(sv, QStringLiteral("LogFileName"), DefaultLogFileName());
    readConnection(ini, sv, s.db);
    s.myDosPrn = ini.readInteger(sv, QStringLiteral("myDosPrn"), 0);
    s.diffDays = ini.readInteger(sv, QStringLiteral("DiffDays"), 0);
    s.penaltyModel = ini.readInteger(sv, QStringLiteral("PenaltyModel"), 0);
    const QString sk = QStringLiteral("SELKASA");
    s.selectedKasaAcc = ini.readString(sk, QStringLiteral("selectedkasaacc"));
    s.selectedBankAcc = ini.readString(sk, QStringLiteral("selectedBankacc"));
    s.noInvRentEnabled = ini.readInteger(sk, QStringLiteral("NoInvRentEnabled"), 0);
    // This flag lives in its own RemotePenalty section, not under SELKASA.
    s.hasRemotePenalty =
        ini.readInteger(QStringLiteral("RemotePenalty"), QStringLiteral("HasRemotePenalty"), 0);
    const QString cd = QStringLiteral("CASHDEVICE");
    CashDeviceSettings& c = s.cash;
    c.cashDeviceEnabled = ini.readInteger(cd, QStringLiteral("CashDeviceEnabled"), 0);
    c.cashComPort = ini.readString(cd, QStringLiteral("CashComPort"));
    c.cashModel = ini.readString(cd, QStringLiteral("CashModel"));
    c.cashBoundRate = ini.readString(cd, QStringLiteral("CashBoundRate"));
    c.cashFile = ini.readString(cd, QStringLiteral("CashFile"));
    c.cashSerialNum = ini.readString(cd, QStringLiteral("CashSerialNum"));
    c.cashLogicalNum = ini.readString(cd, QStringLiteral("CashLogicalNum"), QStringLiteral("1"));
    c.cashDdsYes = ini.readString(cd, QStringLiteral("CashDDS_yes"), QStringLiteral("2"));
    c.cashDdsNo = ini.readString(cd, QStringLiteral("CashDDS_no"), QStringLiteral("0"));
    c.cashStand = ini.readString(cd, QStringLiteral("CashStand"), QStringLiteral("1"));
    c.cashGroup = ini.readString(cd, QStringLiteral("CashGroup"), QStringLiteral("1"));
    c.datecsInstallFolder = ini.readString(cd, QStringLiteral("DatecsInstallFolder"));
    // Both fonts are cleared first, so a struct read again from a file without those sections does
    // not keep the fonts of an earlier read.
    s.editorsFont.reset();
    s.winPrintFont.reset();
    if (ini.hasSection(QStringLiteral("EditorsFont")))
        s.editorsFont = readFont(ini, QStringLiteral("EditorsFont"), defaultFont());
    if (ini.hasSection(QStringLiteral("WinPrintFont")))
        s.winPrintFont = readFont(ini, QStringLiteral("WinPrintFont"), FontSettings{});
    // Runs while the settings lock is still held.
    SetLogFileName(s.logFileName);
}

bool WriteIniSettings(const QString& path, const IniSettings& s) {
    QMutexLocker guard(&settingsLock());
    IniFile ini(path);
    const QString sv = QStringLiteral("SELVARO");
    ini.writeString(sv, QStringLiteral("LogFileName"), s.logFileName);
    writeConnection(ini, sv, s.db);
    const QString sk = QStringLiteral("SELKASA");
    ini.writeString(sk, QStringLiteral("selectedkasaacc"), s.selectedKasaAcc);
    ini.writeString(sk, QStringLiteral("selectedbankacc"), s.selectedBankAcc);
    ini.writeInteger(sk, QStringLiteral("NoInvRentEnabled"), s.noInvRentEnabled);
    ini.writeInteger(QStringLiteral("RemotePenalty"), QStringLiteral("HasRemotePenalty"), s.hasRemotePenalty);
    ini.writeInteger(sv, QStringLiteral("DiffDays"), s.diffDays);
    // The result is save's own; the caller learns of a failed write only from this bool.
    return ini.save(path);
}

void ReadLicIniSettings(const QString& path, DbConnectionSettings& s) {
    QMutexLocker guard(&settingsLock());
    // The licence file keeps the same connection keys as the main file, but in the Vorlesk
    // section.
    readConnection(IniFile(path), QStringLiteral("Vorlesk"), s);
}

bool WriteLicIniSettings(const QString& path, const DbConnectionSettings& s) {
    QMutexLocker guard(&settingsLock());
    IniFile ini(path);
    writeConnection(ini, QStringLiteral("Vorlesk"), s);
    return ini.save(path);
}
