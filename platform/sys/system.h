#pragma once
// Small services of the operating system used in place of the Windows ones.

#include <QApplication>
#include <QString>
#include <QVariant>

namespace sys {

// The folder of the program file; settings, templates and scratch files live there.
// Tests point it at a folder of their own.
QString programFolder();
void setProgramFolder(const QString& folder);
// programFolder() + "/" + name, where an existing file is found without regard to letter case.
QString programFile(const QString& name);
// Finds a file in a folder without regard to letter case; the exact-case path when none exists.
QString findFileNoCase(const QString& folder, const QString& name);

// Points the embedded engine at the project's configuration beside the programs,
// so that several processes of this machine can share one database file.
// Must run before the first database call.
void configureEmbeddedEngine();

// A per-user lock of the given name that dies with the process (in place of a
// named mutex). False when another running process holds it.
class InstanceLock {
  public:
    explicit InstanceLock(const QString& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    bool acquired() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// Qt's own windows and texts (file choosers, print and font dialogs, the buttons of message
// boxes, the edit fields' context menu) in a language: Qt's translation of its texts from its
// translations folder ("qtbase_bg.qm" for "bg"), and Qt's dialogs in place of the desktop's,
// which would speak the desktop's language instead. Called at start by every program.
// False when the translation is not installed: the texts stay English and the desktop's
// dialogs stay. An empty language returns to both.
bool installQtTexts(const QString& language);

// Per-user settings in place of the registry of the current user: a key path such
// as "\\D7\\Selvaro\\Prop" and a value name.
QVariant readUserValue(const QString& keyPath, const QString& name, const QVariant& defaultValue);
void writeUserValue(const QString& keyPath, const QString& name, const QVariant& value);

// An application that shows an exception escaping an event handler in an error box
// instead of ending the program.
class SafeApplication : public QApplication {
  public:
    SafeApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the text of an exception that no handler caught (used by SafeApplication); a refusal
// in the system's words (a row in limbo) as a warning.
void reportUncaught(const QString& text, bool refusal = false);

}  // namespace sys
