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
    // The connection string of a database file for this server.
    QString connectionString(const QString& path) const;
    // A fresh main database in the server's data folder.
    QString freshDatabase(const QString& name);

  private:
    bool launch(QString* why);
    QString dir_;
    int port_ = 0;
    std::unique_ptr<QProcess> server_;
};

}  // namespace testsupport
