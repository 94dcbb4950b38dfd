#pragma once
// One attachment to a Firebird database (main, licences, penalty, or a worker's own).

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace fb {

class Error;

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
    // How long a connection to a server waits for it to answer, when not the client's own default.
    std::optional<int> connectTimeoutSeconds;
};

// Asks the client library, when a termination signal (SIGTERM, SIGINT) reaches the process,
// not to shut the database connections down behind the program's back but to call
// `onSignal` instead (on the user-interface thread), so that the program ends through
// its own shut-down and detaches cleanly. A signal before the first connection is taken the
// same way. `onSignal` may run more than once.
void handleTerminationSignals(std::function<void()> onSignal);
// True once a termination signal has reached the process. The program then stays quiet about
// a call its start's end cancelled, and offers no correction of its connection settings.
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
    // Has an attachment (which may have been lost since: see isLost).
    bool isConnected() const { return handle_ != 0; }

    // The connection of the last open is gone, or may be: a statement, a start, a commit or a
    // rollback on it failed with a lost connection (Error::isConnectionLost). Transactions and
    // queries mark it; its next use (a transaction's start) connects again first.
    void markLost();
    bool isLost() const { return lost_; }
    // Makes a lost attachment usable before it is used: asks the server whether the attachment
    // still answers (a mark may be a suspicion only: a transaction over two databases cannot
    // tell which one broke); when not, lets it go and opens again with the same parameters,
    // once, and has the server end the lost attachment if it still keeps it (a link broken near
    // the program), before anything else uses the new one: its transaction, perhaps prepared in
    // a commit over several databases, neither holds rows nor passes for a living program's. Throws the error
    // of that open (a lost connection) when the server cannot be reached; the attachment then stays lost and
    // the next use tries again. Does nothing when not lost.
    void ensureAlive();
    // Lets the attachment go with a transaction prepared on it, which the program must neither
    // commit nor roll back (the decision of its commit over several databases may have been
    // taken and its answer lost): the server keeps a prepared transaction whose attachment ends,
    // in limbo, and the recovery decides it by the desk's database. Marked lost: its next use
    // connects again. Never throws.
    void leavePrepared() noexcept;
    // Called after each reconnection made by ensureAlive (a log line; the limbo of an outside
    // database). Not called by open().
    void setOnReconnected(std::function<void(Database&)> hook) { onReconnected_ = std::move(hook); }
    // Called when a reconnection of ensureAlive fails, with the error of that attempt as the engine
    // gave it (a log line: what its caller meets is told as a lost connection, and the caller may
    // know only the error of the statement that found the connection gone).
    void setOnReconnectFailed(std::function<void(Database&, const Error&)> hook) {
        onReconnectFailed_ = std::move(hook);
    }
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
    bool answers();
    // Lets the handle of a lost attachment go; the server may still keep the attachment (a link
    // broken near the program is not seen by the server) and is told to end it at the next
    // attachment to the same database (endLostAttachment).
    void letLostGo();
    // Keeps the server's number of this attachment, let go, for endLostAttachment.
    void rememberLost();
    // Ends, through this attachment, the attachment of this program that was lost, when the
    // server still keeps it: its transaction would otherwise be taken for one a living program
    // runs (so left in limbo by the recovery) and hold the rows it wrote. Waits a bounded time
    // for the server to let it go.
    void endLostAttachment();
    Handle handle_ = 0;  // isc_db_handle
    quint64 attachment_ = 0;
    qint64 serverAttachment_ = 0;  // the server's number of this attachment (0 unknown)
    qint64 lostServerAttachment_ = 0;
    QString lostDatabase_;  // the database of lostServerAttachment_
    bool endingLost_ = false;
    bool lost_ = false;
    ConnectParams params_;
    std::function<void(Database&)> onReconnected_;
    std::function<void(Database&, const Error&)> onReconnectFailed_;
};

// Runs `hook` after every attachment the program makes, by an open or by a reconnection, before
// anything else uses it (the recovery of the transactions in limbo: RecoverAtEveryAttachment).
// One for the process; empty removes it.
void SetOnEveryAttachment(std::function<void(Database&)> hook);

// Makes the engine's calls that may wait: an attachment and the requests on it (a prepare, an
// execution, a fetch, a transaction's start and end, a blob's read or write, the service manager's
// list of the transactions in limbo); `call` makes one. A program's start sets a runner that makes
// the calls of its window's thread off that thread and keeps a window answering meanwhile: on the
// embedded engine a call may wait without end (a program of this computer stopped inside the
// engine holds the lock table that all of them share, or a page the call needs). `call` may use
// its caller's stack: the runner returns only once `call` has run (or ends the program).
using EngineRunner = std::function<void(const ConnectParams& params, const std::function<void()>& call)>;
class ScopedEngineRunner {
  public:
    explicit ScopedEngineRunner(EngineRunner runner);
    ~ScopedEngineRunner();
    ScopedEngineRunner(const ScopedEngineRunner&) = delete;
    ScopedEngineRunner& operator=(const ScopedEngineRunner&) = delete;

  private:
    EngineRunner saved_;
};
// Makes `call` through the runner set, at once when none is; what `call` throws is thrown here.
// `params` name the database the call waits for.
void RunEngineCall(const ConnectParams& params, const std::function<void()>& call);

// True when the connection string names a database that the program's own engine opens (a file
// of this computer, no server in between).
bool IsEmbeddedConnection(const QString& connection);

// For tests only: runs `hook` after every successful open of a database by the program (not
// after a reconnection), as a server that goes away at that moment would leave it.
class ScopedAfterOpenHook {
  public:
    explicit ScopedAfterOpenHook(std::function<void(Database&)> hook);
    ~ScopedAfterOpenHook();
    ScopedAfterOpenHook(const ScopedAfterOpenHook&) = delete;
    ScopedAfterOpenHook& operator=(const ScopedAfterOpenHook&) = delete;

  private:
    std::function<void(Database&)> saved_;
};

}  // namespace fb
