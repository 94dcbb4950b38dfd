#include <gtest/gtest.h>

#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "tests/support/lostconnection.h"
#include "tests/support/testsupport.h"

namespace {

// Once the connection is gone a rollback fails too; the paths that end a transaction
// because of an error must survive that, so that the first error is the one reported.
TEST(LostConnection, GuardAndAbandonEndTheTransactionWithoutThrowing) {
    const QString path = testsupport::freshDatabase(QStringLiteral("lost"));
    fb::Database db;
    db.open(testsupport::connectParams(path));
    fb::Transaction plain(db), abandoned(db), guarded(db), leftToTheGuard(db);
    for (fb::Transaction* t : {&plain, &abandoned, &guarded, &leftToTheGuard}) t->start();
    fb::Query(guarded, QStringLiteral("insert into BINES (BIN, PARBIN, NAME) values ('1', '11', 'Б')"))
        .exec();
    testsupport::DropAttachment(db);

    EXPECT_THROW(plain.rollback(), fb::Error);  // what the error paths must not call
    EXPECT_FALSE(plain.isActive());
    EXPECT_NO_THROW(abandoned.abandon());
    EXPECT_FALSE(abandoned.isActive());
    {
        fb::TransactionGuard guard(guarded);
        EXPECT_NO_THROW(guard.rollback());
        EXPECT_FALSE(guarded.isActive());
    }
    EXPECT_NO_THROW({ fb::TransactionGuard guard(leftToTheGuard); });
    EXPECT_FALSE(leftToTheGuard.isActive());

    // The server dropped the work of the lost attachment.
    fb::Database other;
    other.open(testsupport::connectParams(path));
    fb::Transaction tr(other);
    tr.start();
    EXPECT_EQ(fb::Query(tr, QStringLiteral("select count(*) from BINES")).scalar().toInt(), 0);
}

}  // namespace
