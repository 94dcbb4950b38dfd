#pragma once
// Ends an attachment from another one, as a server does when it drops a connection:
// every later call on it, a rollback included, fails with "connection shutdown".

#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace testsupport {

inline void DropAttachment(fb::Database& db) {
    int id = 0;
    {
        fb::Transaction own(db);
        own.start();
        id = fb::Query(own, QStringLiteral("select CURRENT_CONNECTION from RDB$DATABASE")).scalar().toInt();
        own.commit();
    }
    fb::Database other;
    other.open(db.params());
    fb::Transaction tr(other);
    tr.start();
    fb::Query q(tr, QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = :id"));
    q.bind(QStringLiteral("id"), id).exec();
    tr.commit();
}

}  // namespace testsupport
