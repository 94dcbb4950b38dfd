#pragma once
// A Firebird server of the tests' own on a free port of 127.0.0.1, with its own
// configuration and security database, started for a test and stopped after it.
// Several desk processes connect to it over TCP as they would to an office's server.

#include <QProcess>
#include <QString>
#include <memory>

namespace testsupport {

class FirebirdServer {
  public:
    FirebirdServer();
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer&) = delete;
    FirebirdServer& operator=(const FirebirdServer&) = delete;

    // Runs the server as this user of the computer (an office's server runs as its own user,
    // "firebird"), its folder and databases given to it; before start(). Needs root.
    void runAs(const QString& user) { runAs_ = user; }
    // The user the server runs as; empty for the test's own.
    const QString& user() const { return runAs_; }

    // False (with the reason) when this machine has no server binary.
    bool start(QString* why = nullptr);
    void stop();
    // Ends the server at once (SIGKILL), as a crash of the server would, and waits for it.
    void kill();
    // Starts the stopped or killed server again on the same port and folder; true once a
    // database opens through it.
    bool restart(QString* why = nullptr);
    int port() const { return port_; }
    // The server's process (0 when it does not run): a test that kills it without waiting
    // lets the request under way meet a server that is dying.
    qint64 pid() const { return server_ ? server_->processId() : 0; }
    // The thread that may stop the server through kill() (its process object's).
    QThread* thread() const { return server_ ? server_->thread() : nullptr; }
    // Names a database file by an alias of this server (its databases.conf), as an office may
    // name its database in the settings; after start().
    void addAlias(const QString& alias, const QString& path);
    // The connection string of a database file for this server.
    QString connectionString(const QString& path) const;
    // A fresh main database in the server's data folder.
    QString freshDatabase(const QString& name);

  private:
    bool launch(QString* why);
    // Gives a file, or a folder with all it holds, to the user the server runs as.
    bool giveToServerUser(const QString& path, QString* why = nullptr) const;
    QString runAs_;
    QString dir_;
    int port_ = 0;
    std::unique_ptr<QProcess> server_;
};

// True once the process has ended (gone, or a zombie left for its parent to reap).
bool ProcessEnded(qint64 pid);

}  // namespace testsupport
