#pragma once
// The server's service manager: taking a database out of use and bringing it back, a backup sent
// to this program, and listing the transactions a two-phase commit left in limbo (their recovery
// is in twophase.h).

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/fb/database.h"
#include "platform/fb/twophase.h"

namespace fb {

class Error;

class Service {
  public:
    // `manager` is "service_mgr" for this computer's engine, else written as a connection
    // string with the server ("srv/3051:service_mgr").
    Service(const QString& manager, const QString& user, const QString& password);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Full shutdown: no attachment at all is let in afterwards. Attachments still there after
    // `waitSeconds` make it fail (fb::Error, refusedForAttachments) and leave the database as it
    // was; none is cut. The engine counts them itself, whatever its monitoring lists.
    void shutDown(const QString& database, int waitSeconds);
    // Whether the shutdown's failure was the engine's refusal because attachments stayed.
    static bool refusedForAttachments(const Error& e);
    // Lets attachments in again.
    void bringOnline(const QString& database);

    std::vector<LimboTransaction> listLimbo(const QString& database);

    // A backup of the database whose bytes the server sends here as it makes them (it writes no
    // file of its own): each piece goes to `sink` in order, and an empty piece whenever the server
    // has had nothing to send for about a second, so that the caller may keep its windows
    // painting. `sink` returns false to stop; the backup is then abandoned and false returned.
    // The server's failure raises fb::Error.
    bool backUpTo(const QString& database, const std::function<bool(QByteArrayView piece)>& sink);

  private:
    void run(const std::string& request);
    Handle handle_ = 0;  // isc_svc_handle
};

// The service manager that serves a connection string's database ("service_mgr" for a path,
// "server:service_mgr" for "server:path"), and the database's name as that manager knows it.
QString ServiceManagerOf(const QString& connection, QString* databaseName = nullptr);

std::vector<LimboTransaction> ListLimbo(const ConnectParams& params);

}  // namespace fb
