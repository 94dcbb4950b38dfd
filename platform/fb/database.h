#pragma once
// One attachment to a Firebird database (main, licences, penalty, or a worker's own).

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace fb {

// A client-library handle (attachment, transaction, statement, blob).
using Handle = unsigned int;

struct ConnectParams {
    QString database;  // the connection string: a path, "server:path", ...
    QString user;
    QString password;
    QString charset = QStringLiteral("WIN1251");
    // Sets the database's forced writes (synchronous writes) on or off when given; kept
    // by the database file. Only the owner may change it.
    std::optional<bool> forcedWrites;
};

// Asks the client library, when a termination signal (SIGTERM, SIGINT) reaches the process,
// not to shut the database connections down behind the program's back but to call
// `onSignal` instead (on the user-interface thread), so that the program ends through
// its own shut-down and detaches cleanly. A signal before the first connection is taken the
// same way. `onSignal` may run more than once.
void handleTerminationSignals(std::function<void()> onSignal);
// True once a termination signal has reached the process. A signal that arrives while a
// connection is being made fails that connection ("connection shutdown") before `onSignal`
// can run, so the program asks this before it offers to correct its connection settings.
bool terminationSignalled();

class Database {
  public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens with exactly the user, the password and lc_ctype; no prompt, dialect 1.
    void open(const ConnectParams& params);
    void close();
    bool isConnected() const { return handle_ != 0; }
    // The parameters of the last open, whether or not it succeeded.
    const ConnectParams& params() const { return params_; }
    int dialect() const { return 1; }

    // Creates a new dialect-1 database with the given default character set and opens it.
    static void create(const ConnectParams& params, int pageSize = 8192);

    Handle* handlePtr() { return &handle_; }
    // Tells one attachment from the next (0 when closed): statements prepared on an
    // earlier one cannot be used on this.
    quint64 attachmentNumber() const { return handle_ ? attachment_ : 0; }

  private:
    Handle handle_ = 0;  // isc_db_handle
    quint64 attachment_ = 0;
    ConnectParams params_;
};

}  // namespace fb
