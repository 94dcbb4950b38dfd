#include <gtest/gtest.h>
#include <ibase.h>

#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "tests/support/fbserver.h"
#include "tests/support/lostconnection.h"
#include "tests/support/rejectinglistener.h"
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

// A code the client gives both for a program's fault and for a server that died mid-request is a
// lost connection only when the attachment no longer answers a fresh request: a live attachment's
// "invalid statement handle" stays the program's fault, with the engine's text for the log. With no
// attachment left (let go after a lost connection) nothing reaches a server: a lost connection.
TEST(LostConnection, AnAmbiguousCodeIsALostConnectionOnlyWhenTheAttachmentNoLongerAnswers) {
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    const QString path = server.freshDatabase(QStringLiteral("ambiguous"));
    fb::Database live, dead;
    live.open(testsupport::connectParams(testsupport::freshDatabase(QStringLiteral("ambiguouslive"))));
    dead.open({server.connectionString(path), QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
    fb::Handle none = 0;
    enum class Attachment { Live, Dead, None };
    struct Case {
        long code;
        Attachment attachment;
        bool lost;
    } cases[] = {
        {isc_bad_stmt_handle, Attachment::Live, false}, {isc_bad_stmt_handle, Attachment::None, true},
        {isc_bad_stmt_handle, Attachment::Dead, true},  {isc_connect_reject, Attachment::Live, false},
        {isc_connect_reject, Attachment::Dead, true},   {isc_bad_trans_handle, Attachment::Live, false},
        {isc_bad_trans_handle, Attachment::Dead, true}, {isc_bad_req_handle, Attachment::Dead, true},
        {isc_network_error, Attachment::Live, true},    {isc_no_dup, Attachment::Dead, false},
    };
    server.kill();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " on " << static_cast<int>(c.attachment));
        const ISC_STATUS status[] = {isc_arg_gds, c.code, isc_arg_end};
        fb::Handle* handle = c.attachment == Attachment::Live   ? live.handlePtr()
                             : c.attachment == Attachment::Dead ? dead.handlePtr()
                                                                : &none;
        const fb::Error e = fb::Error::fromRequest(status, handle);
        EXPECT_EQ(e.isConnectionLost(), c.lost);
        EXPECT_TRUE(e.hasCode(c.code));
        if (c.lost) {
            EXPECT_EQ(e.message(), fb::kConnectionLostText);
            EXPECT_NE(e.engineText(), fb::kConnectionLostText);
        } else {
            EXPECT_EQ(e.message(), e.engineText());
        }
    }
}

// Something that accepts the connection and closes it at once, at the first open as at a
// reconnection: a lost connection in the system's words, the engine's text for the log only.
TEST(LostConnection, AConnectionRejectedAtTheFirstOpenIsALostConnection) {
    testsupport::RejectingListener listener;
    ASSERT_NE(listener.port(), 0);
    fb::Database db;
    try {
        db.open({listener.connectionString(QStringLiteral("/nowhere/rejected.fdb")), QStringLiteral("SYSDBA"),
                 QStringLiteral("masterkey")});
        ADD_FAILURE() << "opened through a listener that rejects every connection";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.isConnectionLost());
        EXPECT_TRUE(e.hasCode(isc_connect_reject));
        EXPECT_EQ(e.message(), fb::kConnectionLostText);
        EXPECT_TRUE(e.engineText().contains(QStringLiteral("rejected"))) << e.engineText().toStdString();
    }
    EXPECT_FALSE(db.isConnected());
    EXPECT_GE(listener.accepted(), 1);

    // Rejected again at the reconnection of its next use: told as a lost connection, and the
    // reconnection's own error, the engine's rejection, reaches the log's hook.
    std::vector<fb::Error> failed;
    db.setOnReconnectFailed([&](fb::Database& of, const fb::Error& e) {
        EXPECT_EQ(&of, &db);
        failed.push_back(e);
    });
    db.markLost();
    try {
        db.ensureAlive();
        ADD_FAILURE() << "reconnected through a listener that rejects every connection";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.isConnectionLost());
        EXPECT_EQ(e.message(), fb::kConnectionLostText);
    }
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(failed[0].hasCode(isc_connect_reject));
    EXPECT_TRUE(failed[0].engineText().contains(QStringLiteral("rejected")))
        << failed[0].engineText().toStdString();
    EXPECT_TRUE(db.isLost());
}

}  // namespace
