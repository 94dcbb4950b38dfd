/*
 * Stands in for operating-system services using Qt and POSIX calls. programFolder() can be
 * redirected by tests, and programFile() and configureEmbeddedEngine() build on it. findFileNoCase
 * looks files up without regard to letter case. InstanceLock holds a per-user lock for the life of
 * the process, installQtTexts switches Qt's own texts and dialogs, and readUserValue and
 * writeUserValue share one key normalisation and one INI store. SafeApplication passes any
 * exception that escapes an event handler to reportUncaught, which shows it in a message box.
 */
#include "platform/sys/system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>

#include "platform/fb/error.h"
#include "platform/ui/uiservice.h"

namespace sys {

namespace {
// The folder is a function-local static, created on first use; an empty value means no override is
// set.
QString& folderOverride() {
    static QString folder;
    return folder;
}
}  // namespace

QString programFolder() {
    if (!folderOverride().isEmpty())
        return folderOverride();
    return QCoreApplication::applicationDirPath();
}

void setProgramFolder(const QString& folder) {
    folderOverride() = folder;
}

// Only when the exact spelling is missing are the folder's files, hidden and system ones included,
// compared ignoring case, and the first match is used. With no match the exact-case path is
// returned, a path the caller can still create.
QString findFileNoCase(const QString& folder, const QString& name) {
    QDir dir(folder);
    const QString exact = dir.filePath(name);
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return exact;
}

QString programFile(const QString& name) {
    return findFileNoCase(programFolder(), name);
}

void configureEmbeddedEngine() {
    // An engine root already set in the environment wins. Otherwise the executable's folder is
    // tried before programFolder(), which differ only when an override is set, and the first root
    // holding firebird.conf is exported.
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        return;
    const QString candidates[] = {QCoreApplication::applicationDirPath() + QStringLiteral("/firebird"),
                                  programFolder() + QStringLiteral("/firebird")};
    for (const QString& root : candidates) {
        if (QFileInfo::exists(root + QStringLiteral("/firebird.conf"))) {
            qputenv("FIREBIRD", QFile::encodeName(root));
            return;
        }
    }
}

InstanceLock::InstanceLock(const QString& name) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    const QString path = dir + QStringLiteral("/") + name + QStringLiteral("-") + QString::number(getuid()) +
                         QStringLiteral(".lock");
    // The user id in the name keeps different users from blocking each other, and O_CLOEXEC keeps
    // the descriptor, and with it the lock, out of child processes.
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting; the file is then closed
    // and fd_ set to -1, so acquired() is false. A failed open leaves fd_ negative as well.
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0)
        ::close(fd_);  // closing releases the lock
}

bool installQtTexts(const QString& language) {
    // QPointer turns null if the translator was destroyed with its parent application, so a
    // destroyed translator is not removed again.
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    // Native dialogs come back on first, so an empty language or a failed load leaves the
    // desktop's dialogs; they are turned off only after Qt's translation is installed.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false);
    if (language.isEmpty())
        return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_") + language,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    return true;
}

namespace {
// Turns a registry-style path into a QSettings key: "\\A\\B" with name "X" gives "A/B/X", and an
// empty path gives just "X".
QString userKey(const QString& keyPath, const QString& name) {
    QString k = keyPath;
    k.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (k.startsWith(QLatin1Char('/'))) k.remove(0, 1);
    if (!k.isEmpty() && !k.endsWith(QLatin1Char('/')))
        k += QLatin1Char('/');
    return k + name;
}
// A new QSettings object on every call, all on the same per-user INI file under a fixed
// organization and application name.
QSettings userStore() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Selvaro"),
                     QStringLiteral("registry"));
}
}  // namespace

QVariant readUserValue(const QString& keyPath, const QString& name, const QVariant& defaultValue) {
    return userStore().value(userKey(keyPath, name), defaultValue);
}

void writeUserValue(const QString& keyPath, const QString& name, const QVariant& value) {
    QSettings s = userStore();
    s.setValue(userKey(keyPath, name), value);
    // sync() flushes the value to the file at once, so a later readUserValue, which opens its own
    // store, reads it back.
    s.sync();
}

SafeApplication::SafeApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// Every exception is caught and shown, and the event is then reported as not handled (false), so
// the event loop carries on instead of the program ending.
bool SafeApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const fb::Error& e) {
        // A row in limbo that a window's or a report's read met is refused in the data layer's
        // words, naming the database it waits for: a refusal, not a fault.
        reportUncaught(e.message(), e.isInLimbo());
    } catch (const std::exception& e) {
        reportUncaught(QString::fromUtf8(e.what()));
    } catch (...) {
        reportUncaught(QStringLiteral("Неочаквана грешка"));
    }
    return false;
}

void reportUncaught(const QString& text, bool refusal) {
    ui::MessageRequest r;
    // activeWindow() is null when no window of the application is active; the message then has no
    // owner.
    r.owner = QApplication::activeWindow();
    r.caption = refusal ? QStringLiteral("Внимание") : QStringLiteral("Грешка");
    r.text = text;
    r.icon = refusal ? ui::Icon::Warning : ui::Icon::Error;
    ui::UiService::instance().message(r);
}

}  // namespace sys
