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

// A read that meets a lost connection is run again on a new connection only when its
// transaction can have changed nothing: a statement that runs a procedure or a block may have
// written (a number drawn, a row raised), and starting again without it would lose that quietly.
TEST(LostConnection, OnlyATransactionThatChangedNothingReadsAgainAfterTheConnectionWasLost) {
    const QString path = testsupport::freshDatabase(QStringLiteral("lostread"));
    {
        fb::Database db;
        db.open(testsupport::connectParams(path));
        fb::Transaction ddl(db);
        ddl.start();
        for (const char* create :
             {"create procedure ZV_ADD_BIN returns (N integer) as begin insert into BINES (BIN, PARBIN, "
              "NAME) values ('2', '22', 'П'); N = 1; suspend; end",
              "create procedure ZV_ADD_BIN_AS (B varchar(4)) returns (N integer) as begin insert into "
              "BINES (BIN, PARBIN, NAME) values (: B, '44', 'П'); N = 1; suspend; end"})
            fb::Query(ddl, QString::fromUtf8(create)).exec();
        ddl.commit();
    }
    struct Case {
        const char* first;  // the transaction's first statement
        bool readsAgain;
    };
    const Case cases[] = {
        {"select count(*) from BINES", true},
        {"select N from RDB$DATABASE left join (select 1 as N from RDB$DATABASE) x on 1 = 1", true},
        {"insert into BINES (BIN, PARBIN, NAME) values ('1', '11', 'Б')", false},
        {"select N from ZV_ADD_BIN", false},
        {"select N from ZV_ADD_BIN_AS ('4')", false},
        {"execute block returns (N integer) as begin insert into BINES (BIN, PARBIN, NAME) "
         "values ('3', '33', 'Б'); N = 1; suspend; end",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        fb::Database db;
        db.open(testsupport::connectParams(path));
        fb::Transaction tr(db);
        tr.start();
        {
            fb::Query first(tr, QString::fromUtf8(c.first));
            first.exec();
            while (first.next()) {
            }
        }
        testsupport::DropAttachment(db);
        fb::Query read(tr, QStringLiteral("select count(*) from BINES"));
        if (c.readsAgain) {
            EXPECT_EQ(read.scalar().toInt(), 0);
        } else {
            try {
                read.scalar();
                ADD_FAILURE() << "read again after a lost connection, without what it wrote";
            } catch (const fb::Error& e) {
                EXPECT_TRUE(e.isConnectionLost()) << e.message().toStdString();
            }
        }
    }
}

}  // namespace
