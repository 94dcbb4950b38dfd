#include "administration/maintenance.h"

#include <ibase.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>

#include "administration/admindatam.h"
#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/settings.h"
#include "foundation/base/ulog.h"
#include "platform/fb/error.h"
#include "platform/fb/script.h"
#include "platform/sys/system.h"

namespace admin {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Where the name of the last folder ends, in either form of separator (the path may be the
// server's, written the Windows way).
qsizetype nameStart(const QString& path) {
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
}

// Reopens the data module's connection when the scope ends, however it ends.
class Reconnect {
  public:
    explicit Reconnect(TDatam& dm) : dm_(dm) {}
    ~Reconnect() { dm_.ConnectAdminDatabase(); }
    Reconnect(const Reconnect&) = delete;
    Reconnect& operator=(const Reconnect&) = delete;

  private:
    TDatam& dm_;
};

// Drops the trial database; a file left half restored attaches and drops like any other.
void DropDatabase(const DbConnectionSettings& c, const QString& path) {
    try {
        fb::Database db;
        db.open({BuildConnectionString(c.kindProtocol, c.serverName, path), c.userName, c.password});
        ISC_STATUS_ARRAY status;
        if (isc_drop_database(status, db.handlePtr()))
            throw fb::Error::fromStatus(status);
    } catch (const fb::Error& e) {
        WriteLog(QStringLiteral("Trial database not dropped: ") + e.message());
    }
}

// The exit code, and on a failure what the tool said.
void LogRun(const ToolRun& run) {
    QString text = QStringLiteral("gbak exit code %1").arg(run.exitCode);
    if (run.exitCode != 0)
        text += QLatin1Char('\n') + run.output.trimmed().right(4000);
    WriteLog(text);
}

}  // namespace

QString DefaultBackupName(const QString& databaseName, const QDate& today) {
    return databaseName.left(nameStart(databaseName)) + QStringLiteral("Tamrel") +
           QString::number(today.month()) + QString::number(today.day()) + QStringLiteral(".gbk");
}

QString ServerPath(int kindProtocol, const QString& server, const QString& path) {
    return BuildConnectionString(kindProtocol, server, path, QString());
}

void SetProgramFolderCurrent() {
    const QString folder = sys::programFolder();
    if (QDir::current() != QDir(folder))
        QDir::setCurrent(folder);
}

QString FindGbak() {
    const QString folder = sys::programFolder();
    for (const QString& name : {QStringLiteral("gbak"), QStringLiteral("gbak.exe")}) {
        const QString path = sys::findFileNoCase(folder, name);
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable())
            return path;
    }
    return QStandardPaths::findExecutable(QStringLiteral("gbak"));
}

ToolRun RunAndWait(const QString& program, const QStringList& arguments, const QProcessEnvironment& extra) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(extra);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A damaged backup makes gbak ask for the next volume on its input: closed, it gives up.
    p.setStandardInputFile(QProcess::nullDevice());
    ToolRun run;
    p.start(program, arguments);
    if (!p.waitForStarted(-1))
        throw RuleError(QStringLiteral("Failed to execute program.  Error Code %1").arg(int(p.error())));
    // The windows keep painting while the tool runs; input to them waits. Waited for in steps,
    // not in an event loop of its own, which a program told to end would leave at once.
    while (p.state() != QProcess::NotRunning) {
        if (!p.waitForFinished(50))
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    run.output += QString::fromLocal8Bit(p.readAll());
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return run;
}

QStringList BackupArguments(const QString& database, const QString& backupFile) {
    return {QStringLiteral("-backup"), QStringLiteral("-v"), database, backupFile};
}

QStringList RestoreArguments(const QString& backupFile, const QString& database) {
    return {QStringLiteral("-rep"),
            QStringLiteral("-k"),
            QStringLiteral("-p"),
            QStringLiteral("8192"),
            QStringLiteral("-v"),
            backupFile,
            database};
}

QProcessEnvironment GbakEnvironment(const QString& user, const QString& password) {
    QProcessEnvironment env;
    env.insert(QStringLiteral("ISC_USER"), user);
    env.insert(QStringLiteral("ISC_PASSWORD"), password);
    return env;
}

QString TrialDatabasePath(const QString& databaseName) {
    const qsizetype start = nameStart(databaseName);
    qsizetype dot = databaseName.lastIndexOf(QLatin1Char('.'));
    if (dot < start)
        dot = databaseName.size();
    return databaseName.left(dot) + QStringLiteral("_restore") + databaseName.mid(dot);
}

void RunBackup(TDatam& dm, const QString& backupFile) {
    const DbConnectionSettings& c = dm.settings.db;
    if (c.databaseName.isEmpty() || backupFile.isEmpty())
        return;
    const QString source = ServerPath(c.kindProtocol, c.serverName, c.databaseName);
    const QString target = ServerPath(c.kindProtocol, c.serverName, backupFile);
    SetProgramFolderCurrent();
    const QString gbak = FindGbak();
    if (gbak.isEmpty()) {
        ShowError(u("Липсва файл gbak.exe! Архивирането е невъзможно без наличието на този файл"));
        return;
    }
    if (c.kindProtocol >= 0)
        ShowWarning(
            u("Внимание!!! Архивирането от този компютър е възможно да не завърши успешно, защото "
              "базата данни е регистрирана на друг компютър\rДобре е да правите Архивни копия и "
              "възстановяване от сървъра на който сте инсталирали базата данни или да ползвате "
              "IBconsole.exe за тези служебни функции"));
    const ToolRun run =
        RunAndWait(gbak, BackupArguments(source, target), GbakEnvironment(c.userName, c.password));
    LogRun(run);
    if (run.exitCode == 0)
        ShowInfo(u("Процеса завърши"));
    else
        ShowError(u("Процеса завърши с грешка! Опитайте отново или се обадете на автора"));
}

void RunRestore(TDatam& dm, const QString& backupFile) {
    const DbConnectionSettings c = dm.settings.db;
    if (c.databaseName.isEmpty() || backupFile.isEmpty())
        return;
    if (QFileInfo(backupFile).suffix() != QStringLiteral("gbk")) {
        ShowWarning(u("Избери база данни с разширение GBK"));
        return;
    }
    const QString source = ServerPath(c.kindProtocol, c.serverName, backupFile);
    const QString target = ServerPath(c.kindProtocol, c.serverName, c.databaseName);
    const QString trialPath = TrialDatabasePath(c.databaseName);
    const QString trial = ServerPath(c.kindProtocol, c.serverName, trialPath);
    SetProgramFolderCurrent();
    const QString gbak = FindGbak();
    if (gbak.isEmpty()) {
        ShowError(u("Липсва файл gbak.exe! Деархивирането е невъзможно без наличието на този файл"));
        return;
    }
    if (!ConfirmYesNo(u("Потвърдете възтановяването на базата от архивен файл ") + backupFile))
        return;
    dm.CloseAdminDatabase();
    if (dm.db.isConnected()) {
        CaptionedErrorBox(u("Грешка при затваряне на базата"),
                          u("Немога да затворя успешо базата данни!Затворете програмата и опитайте "
                            "отново.Може би има работещ потребител освен Вас."));
        return;
    }
    Reconnect reconnect(dm);
    const QProcessEnvironment env = GbakEnvironment(c.userName, c.password);
    // gbak drops the database it replaces before it reads the backup: a damaged file would leave
    // half a database. The trial shows the file whole before the database is touched.
    ToolRun run = RunAndWait(gbak, RestoreArguments(source, trial), env);
    LogRun(run);
    if (run.exitCode == 0) {
        run = RunAndWait(gbak, RestoreArguments(source, target), env);
        LogRun(run);
    }
    DropDatabase(c, trialPath);
    if (run.exitCode == 0)
        ShowInfo(u("Процеса завърши"));
    else
        ShowError(u("Процеса завърши с грешка! Опитайте отново или се обадете на автора"));
}

bool ScriptIsValid(const QString& script) {
    // Quotes and block comments closed over the whole text.
    const qsizetype n = script.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (script.at(j) == c) {
                    if (j + 1 < n && script.at(j + 1) == c) {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            if (j >= n)
                return false;
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            const qsizetype j = script.indexOf(QLatin1Char('\n'), i);
            i = j < 0 ? n : j;
        } else if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
            const qsizetype j = script.indexOf(QStringLiteral("*/"), i + 2);
            if (j < 0)
                return false;
            i = j + 1;
        }
    }
    // Each statement's blocks balanced: a PSQL body cut at a ";" inside it is not.
    static const QRegularExpression literal(
        QStringLiteral("'(?:[^']|'')*'|\"(?:[^\"]|\"\")*\"|/\\*.*?\\*/|--[^\\n]*"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression word(QStringLiteral("\\b(BEGIN|CASE|END)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const fb::ScriptStatement& st : fb::splitScript(script)) {
        QString text = st.text;
        text.replace(literal, QStringLiteral(" "));
        int depth = 0;
        for (auto it = word.globalMatch(text); it.hasNext();) {
            const QString w = it.next().captured(1).toUpper();
            depth += w == QStringLiteral("END") ? -1 : 1;
            if (depth < 0)
                return false;
        }
        if (depth != 0)
            return false;
    }
    return true;
}

bool RunScript(TDatam& dm, const QString& script, const QString& scriptName) {
    dm.ConnectAdminDatabase();
    if (!dm.db.isConnected()) {
        ShowWarning(u("Базата данни не е отворена"));
        return false;
    }
    if (script.trimmed().isEmpty()) {
        ShowWarning(u("Не сте въвели sql script file"));
        return false;
    }
    if (!ScriptIsValid(script)) {
        ShowWarning(u("SQL Скрипта е невалиден"));
        return false;
    }
    fb::ScriptRunner runner(dm.db);
    runner.commitEachDdl = false;
    runner.isolation = fb::Isolation::ReadCommitted;
    runner.run(script, scriptName);
    ShowInfo(u("Sql скрипта е изпълнен!"));
    return true;
}

}  // namespace admin
