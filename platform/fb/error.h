#pragma once
// The one exception type of the data-access layer.

#include <QString>
#include <functional>
#include <stdexcept>
#include <vector>

namespace fb {

class Error : public std::runtime_error {
  public:
    explicit Error(const QString& message, int sqlCode = 0, std::vector<long> gdsCodes = {});

    // Builds the error from a client-library status vector.
    static Error fromStatus(const long* status, const QString& context = QString());
    // The same for a request on an attachment (isc_db_handle). Some codes the client gives both
    // for a fault of the program (a statement used after it was freed) and for a server or link
    // that died in the middle of the request (see mayMeanConnectionLost): a fresh request through
    // the attachment tells which, so that a live attachment's fault stays one. With no attachment
    // left (let go after a lost connection) nothing reaches a server: the connection is lost.
    static Error fromRequest(const long* status, unsigned int* attachment);
    // This error told as a lost connection: the system's text, the engine's kept for the log.
    Error asConnectionLost() const;

    // The text for the user. A lost connection has the system's own text (see
    // kConnectionLostText), never the engine's, which engineText() keeps for the log.
    QString message() const { return message_; }
    QString engineText() const { return engineText_.isEmpty() ? message_ : engineText_; }
    int sqlCode() const { return sqlCode_; }
    const std::vector<long>& gdsCodes() const { return gdsCodes_; }
    bool hasCode(long gds) const;

    // Another transaction committed a change of the row after this one started.
    bool isUpdateConflict() const;
    // Another, still active transaction holds the row and this one would not wait, or
    // waited the whole lock time-out in vain.
    bool isLockConflict() const;
    bool isLockTimeout() const;
    // The server reports both cases with the same codes; the statement knows whether
    // its transaction waits, and tells the error so (a no-wait conflict is a lock).
    void setRaisedWithoutWait(bool noWait) { noWait_ = noWait; }
    // A primary or unique key would be duplicated.
    bool isUniqueViolation() const;
    // The connection to the server broke (network error, lost or shut-down attachment):
    // the server was not heard, so whatever was asked last may or may not have been done.
    bool isConnectionLost() const;
    // A code of a request that means a lost connection when the attachment no longer answers.
    bool mayMeanConnectionLost() const;
    // The same error met while the transaction was being committed: the server may have
    // committed it before the connection broke, so its message says that this is not known.
    Error atCommit() const;
    // Made by atCommit(): the connection broke at the commit itself. A lost connection met
    // anywhere before it leaves nothing written (the server drops the lost attachment's work).
    bool isAtCommit() const { return atCommit_; }
    // The row was written by a transaction prepared in a two-phase commit whose end never
    // came: neither committed nor rolled back until its limbo is resolved.
    bool isInLimbo() const;

  private:
    static Error decode(const long* status, const QString& context);
    QString message_;
    QString engineText_;
    int sqlCode_ = 0;
    std::vector<long> gdsCodes_;
    bool noWait_ = false;
    bool atCommit_ = false;
};

// What the user reads when the server cannot be reached (the server is down, restarted or
// the connection broke): nothing of what was asked has been written.
extern const QString kConnectionLostText;
// The same at a commit, when the server may or may not have kept the work.
extern const QString kConnectionLostAtCommitText;

// For tests only: is shown every error built from a client status (fromStatus, fromRequest),
// on whichever thread, as the program will read it.
class ScopedErrorObserver {
  public:
    explicit ScopedErrorObserver(std::function<void(const Error&)> observer);
    ~ScopedErrorObserver();
    ScopedErrorObserver(const ScopedErrorObserver&) = delete;
    ScopedErrorObserver& operator=(const ScopedErrorObserver&) = delete;

  private:
    std::function<void(const Error&)> saved_;
};

}  // namespace fb
