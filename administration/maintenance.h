#pragma once
// Backup and restore of the main database with the server's tool gbak, and SQL scripts run
// against it: what the three windows do, apart from the windows.

#include <QDate>
#include <QDateTime>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

struct DbConnectionSettings;

namespace admin {

class TDatam;

// "Tamrel" + month + day + ".gbk" in the folder of the database (12 May gives Tamrel512.gbk).
QString DefaultBackupName(const QString& databaseName, const QDate& today);

// A path as the server reads it, by KindProtocol: -1 the path, 0 "srv:path", 1 "\\srv\path",
// 2 "srv@path"; empty for any other protocol.
QString ServerPath(int kindProtocol, const QString& server, const QString& path);

// Whether the server named by KindProtocol and the server's name runs on this computer: its paths
// are then this computer's. The embedded engine (-1) always; a TCP/IP server (0) whose name leads
// here: "localhost", this computer's name, a loopback address in any written form (127.x.x.x,
// ::1, ::ffff:127.0.0.1, with or without brackets) or one of this computer's own addresses,
// followed or not by "/port" or ":port". The other protocols never name it here.
bool ServerOnThisComputer(int kindProtocol, const QString& serverName);

// Makes the program folder the current directory unless it already is.
void SetProgramFolderCurrent();

// The tool: in the program folder first (any letter case, with or without ".exe"), then on
// the PATH. Empty when there is none.
QString FindGbak();

struct ToolRun {
    int exitCode = 0;
    QString output;  // standard output and error together
};

// Starts the program with the arguments (no shell), its standard input closed, the variables of
// extra added to this program's environment, and waits for it without limit while the windows
// keep painting. Raises RuleError "Failed to execute program.  Error Code N" when it cannot start.
ToolRun RunAndWait(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& extra = QProcessEnvironment());

// The tool's arguments. The user and password go in its environment (GbakEnvironment), never
// on its command line where every user of the machine can read them.
QStringList BackupArguments(const QString& database, const QString& backupFile);
// Creates a new database (never replacing a file that is there) with pages of 8192 bytes, the
// size our databases are made with.
QStringList RestoreArguments(const QString& backupFile, const QString& database);
QProcessEnvironment GbakEnvironment(const QString& user, const QString& password);

// A name beside the database that no file has yet: the database's name with the tag and, when
// that is taken, a number ("main_restore.fdb", "main_restore1.fdb", ...).
QString FreeNameBeside(const QString& databaseName, const QString& tag);
// The folder beside the database that a backup is restored into before the copy takes the
// database's place: the database's name without its extension, with "_restore" and, when that is
// taken, a number ("main_restore", "main_restore1", ...).
QString RestoreFolderBeside(const QString& databaseName);

// The space left on the disk of a folder. Tests put a disk of their own size in its place;
// an empty function gives the disk's own.
using FreeSpaceProbe = std::function<qint64(const QString& folder)>;
void SetFreeSpaceProbe(FreeSpaceProbe probe);

// The programs attached to the database as the engine's monitoring lists them (AttachedPrograms).
// Tests put a monitoring of their own in its place (one that lists nothing, or fails, as one that
// does not answer); an empty function gives the engine's.
using MonitoringProbe = std::function<QStringList(const DbConnectionSettings& c)>;
void SetMonitoringProbe(MonitoringProbe probe);

// How a restore ended; every outcome but Done leaves the database as it was.
enum class RestoreResult {
    Done,
    NoRoom,                // no room on the disk for the restored copy
    NotOurs,               // the backup is not of this system's database
    Unreadable,            // the backup is damaged or cannot be read
    InUse,                 // programs are attached to the database (named in the detail; empty when the
                           // engine refuses to take it out of use and its monitoring names none)
    Permission,            // no right to write in the database's folder (named in the detail)
    NotHere,               // the database file is not on this computer
    DatabaseFolderClosed,  // this program's user may not enter a folder on the way to the database
                           // (the folder in the detail, the database's file in `file`)
    BackupFolderClosed,    // nor one on the way to the backup (the backup in `file`)
    BackupNotReadable,     // nor read the backup (`file`; its folder in the detail)
    Ownership,             // the restored file cannot be given the owner, group or mode of the file it
                           // replaces (the file's in the detail, what could not be given in `missing`)
    Failed,                // anything else: the general message
};
struct RestoreOutcome {
    RestoreResult result = RestoreResult::Failed;
    QString detail;
    // Permission: the user whose right is missing (empty when unknown), and whether it is the
    // user the server of the database runs as (the server writes the restored file) rather than
    // this program's.
    QString user;
    bool serverUser = false;
    // The file that the refusal is about, where the detail names its folder.
    QString file;
    // Ownership: what the restored file could not be given ("собственика firebird и правата 0640"),
    // and why (the error of each call refused: "потребителят nobody, с който работи програмата, няма
    // право да дава файлове на друг потребител").
    QString missing;
    QString why;
};
// The message of an outcome.
QString RestoreMessage(const RestoreOutcome& outcome);

// The restore without the user: the database's file found as the engine names it (a server's alias
// leads to it; a folder on the way that this program's user may not enter is named with that
// user), the backup's right to be read checked, the database taken out of use by the engine's
// shutdown (refused while any program is attached, whether or not the engine's monitoring lists
// it), the backup restored once into a new file in a folder beside the database that only the
// file's writer may enter (RestoreFolderBeside), checked (it opens, it is this system's database,
// its page size) and given the owner, group and mode of the file it replaces, each only where it
// differs (the server may run under a user of its own: refused, nothing changed, naming what
// cannot be given), then the files swapped by renaming; the old file is removed only once the
// new one opens. The data module's connection must be closed.
RestoreOutcome ReplaceDatabase(const DbConnectionSettings& c, const QString& gbak, const QString& backupFile);

// The programs attached to the database other than the caller's own check, one text each
// (AttachmentText); empty when none.
QStringList AttachedPrograms(const DbConnectionSettings& c);
// One attachment as the server knows it (MON$ATTACHMENTS): its program's name, or words
// saying that it gave none, then its remote address ("локална връзка" for a local one), its
// process, its user and since when it is attached, those the server has. A local attachment
// that gave no process of its own (an embedded engine in a tool) is the process the engine
// runs in (MON$SERVER_PID, `enginePid`), named by its program when it runs on this computer.
QString AttachmentText(const QString& process, const QString& address, int pid, const QString& protocol,
                       const QString& user, const QDateTime& since, int enginePid = 0);

// "Create Backup Arhive" with the settings of the data module: the warning for a named server,
// the backup, and its result. A file that is the database itself (by any path, link or the
// server's alias) or another database is refused before anything is written, naming it, and so is
// one that neither this program nor the engine may read (it may be another user's database). A
// database on this computer (embedded, or through a server here) is backed up by its service
// manager, which sends the backup to this program: the program writes the file, one it made itself
// before the first byte with the database file's owner (where it may give it), group (where it
// may) and mode, never open to others and to the group only where all of it may read the database
// (BackupMode), so that the file is never readable by a user who cannot read the database,
// whoever runs the program, however the settings name the database and whatever default access
// list the folder has. A folder this program's user may not enter or write in is named with that
// user, a disk that has no room with its folder. A server on another computer writes the file
// there, with the tool (missing: said so). The file is written under a temporary name that takes
// the chosen one only when the backup is complete, so a broken backup never looks whole. The
// backup's folder is opened once and every step works in it (the checks, the file, its name, its
// removal), so that no link on its path that changes meanwhile takes any of them elsewhere; the
// name replaces nothing but the file checked just before.
void RunBackup(TDatam& dm, const QString& backupFile);
// "Restore Database": the extension, the missing tool, the confirmation, the connection closed
// and reopened in every case, ReplaceDatabase, and the message of its outcome.
void RunRestore(TDatam& dm, const QString& backupFile);

// The script's syntax: its statements split (SET TERM understood), quotes and comments closed,
// the BEGIN / CASE ... END blocks of each statement balanced.
bool ScriptIsValid(const QString& script);
// "Старт" of the script window, up to its end: reconnection, the empty editor, validation, the
// script in one transaction that rolls back whole on an error (raised, naming the line), except
// what the script's own COMMIT statements kept. The script waits at most ScriptLockSeconds for
// an object or a row another program holds. True when the script ran.
constexpr int ScriptLockSeconds = 5;
bool RunScript(TDatam& dm, const QString& script, const QString& scriptName);

}  // namespace admin
