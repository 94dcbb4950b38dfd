#pragma once
// Backup and restore of the main database with the server's tool gbak, and SQL scripts run
// against it: what the three windows do, apart from the windows.

#include <QDate>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace admin {

class TDatam;

// "Tamrel" + month + day + ".gbk" in the folder of the database (12 May gives Tamrel512.gbk).
QString DefaultBackupName(const QString& databaseName, const QDate& today);

// A path as the server reads it, by KindProtocol: -1 the path, 0 "srv:path", 1 "\\srv\path",
// 2 "srv@path"; empty for any other protocol.
QString ServerPath(int kindProtocol, const QString& server, const QString& path);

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
// Replaces the database (a plain restore refuses an existing one) with pages of 8192 bytes,
// the size our databases are made with.
QStringList RestoreArguments(const QString& backupFile, const QString& database);
QProcessEnvironment GbakEnvironment(const QString& user, const QString& password);

// The database a backup is first restored into, beside the office's database.
QString TrialDatabasePath(const QString& databaseName);

// "Create Backup Arhive" with the settings of the data module: the missing tool, the warning
// for a named server, the tool, and its result.
void RunBackup(TDatam& dm, const QString& backupFile);
// "Restore Database": the extension, the missing tool, the confirmation, the connection closed
// and reopened in every case. The backup is restored into a trial database first, so that a
// bad file never destroys the database; only then is the database replaced.
void RunRestore(TDatam& dm, const QString& backupFile);

// The script's syntax: its statements split (SET TERM understood), quotes and comments closed,
// the BEGIN / CASE ... END blocks of each statement balanced.
bool ScriptIsValid(const QString& script);
// "Старт" of the script window, up to its end: reconnection, the empty editor, validation, the
// script in one transaction that rolls back whole on an error (raised, naming the line), except
// what the script's own COMMIT statements kept. True when the script ran.
bool RunScript(TDatam& dm, const QString& script, const QString& scriptName);

}  // namespace admin
