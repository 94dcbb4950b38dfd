#pragma once
// The server's service manager: taking a database out of use and bringing it back, and the
// transactions a two-phase commit left in limbo.

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/fb/database.h"

namespace fb {

// A transaction prepared in this database whose commit never came (the program or its
// connection died between the two phases of a commit over several databases).
struct LimboTransaction {
    qint64 id = 0;
    bool multiDatabase = false;
    QStringList databases;  // the other databases of the transaction, as the server named them
};

class Service {
  public:
    // `manager` is "service_mgr" for this computer's engine, else written as a connection
    // string with the server ("srv/3051:service_mgr").
    Service(const QString& manager, const QString& user, const QString& password);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Full shutdown: no attachment at all is let in afterwards. Attachments still there after
    // `waitSeconds` make it fail (fb::Error) and leave the database as it was; none is cut.
    void shutDown(const QString& database, int waitSeconds);
    // Lets attachments in again.
    void bringOnline(const QString& database);

    std::vector<LimboTransaction> listLimbo(const QString& database);
    // Resolves the transaction from its state in the other databases (commits it where any of
    // them committed it, else rolls it back), as "gfix -two_phase" does.
    void recoverTwoPhase(const QString& database, qint64 id);
    void commitLimbo(const QString& database, qint64 id);
    void rollbackLimbo(const QString& database, qint64 id);

  private:
    void run(const std::string& request);
    void resolve(const QString& database, char action, char action64, qint64 id);
    Handle handle_ = 0;  // isc_svc_handle
};

// The service manager that serves a connection string's database ("service_mgr" for a path,
// "server:service_mgr" for "server:path"), and the database's name as that manager knows it.
QString ServiceManagerOf(const QString& connection, QString* databaseName = nullptr);

std::vector<LimboTransaction> ListLimbo(const ConnectParams& params);

struct LimboOutcome {
    int resolved = 0;
    // Left in limbo: another database of the transaction could not be reached or did not
    // tell its fate. Named by the databases they wait for.
    std::vector<LimboTransaction> unresolved;
    // Set when the limbo could not even be listed, in the server's words.
    QString failure;
    bool settled() const { return unresolved.empty() && failure.isEmpty(); }
    QString waitsFor() const;  // the databases the unresolved ones name, one per line
};

// Lists the database's limbo transactions and resolves each from the others' states. A
// program runs it for its main database at start and for an outside one on each connection.
LimboOutcome RecoverLimbo(const ConnectParams& params);

}  // namespace fb
