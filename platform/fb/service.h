#pragma once
// The server's service manager: taking a database out of use and bringing it back, and listing the
// transactions a two-phase commit left in limbo (their recovery is in twophase.h).

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/fb/database.h"
#include "platform/fb/twophase.h"

namespace fb {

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

  private:
    void run(const std::string& request);
    Handle handle_ = 0;  // isc_svc_handle
};

// The service manager that serves a connection string's database ("service_mgr" for a path,
// "server:service_mgr" for "server:path"), and the database's name as that manager knows it.
QString ServiceManagerOf(const QString& connection, QString* databaseName = nullptr);

std::vector<LimboTransaction> ListLimbo(const ConnectParams& params);

}  // namespace fb
