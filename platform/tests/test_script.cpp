/*
 * Tests that split a script into statements and run one against a fresh database. The splitting
 * test checks that semicolons inside line comments, block comments and quoted literals do not end
 * a statement, that SET TERM changes the terminator without becoming a statement itself, and that
 * each statement records the line it starts on. The runner test runs DDL and data, then a failing
 * script, and checks that the error names the file and line and that the script's earlier
 * uncommitted insert is gone.
 */
#include <gtest/gtest.h>

#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/script.h"
#include "platform/fb/transaction.h"
#include "tests/support/testsupport.h"

namespace {

TEST(ScriptSplit, TerminatorsCommentsAndLiterals) {
    const auto st =
        fb::splitScript(QStringLiteral("-- comment ; here\n"
                                       "create table a (x varchar(10) default ';');\n"
                                       "/* block ; */ insert into a values ('it''s; fine');\n"
                                       "SET TERM ^ ;\n"
                                       "create procedure p as begin\n  exit; /* inner; */\nend^\n"
                                       "set term ; ^\n"
                                       "commit;"));
    // The input yields four statements: create, insert, procedure and commit. The comment line and
    // both SET TERM lines give none.
    ASSERT_EQ(st.size(), 4);
    EXPECT_EQ(st[0].text, QStringLiteral("create table a (x varchar(10) default ';')"));
    EXPECT_EQ(st[0].line, 2);
    EXPECT_EQ(st[1].text, QStringLiteral("insert into a values ('it''s; fine')"));
    EXPECT_TRUE(st[2].text.startsWith(QStringLiteral("create procedure p as begin")));
    EXPECT_TRUE(st[2].text.contains(QStringLiteral("exit; /* inner; */")));
    EXPECT_EQ(st[2].line, 5);
    EXPECT_EQ(st[3].text, QStringLiteral("commit"));
}

TEST(ScriptRunner, RunsDdlAndDataAndNamesTheFailingLine) {
    fb::Database db;
    db.open(testsupport::connectParams(testsupport::freshDatabase(QStringLiteral("script"))));
    fb::ScriptRunner runner(db);
    runner.run(
        QStringLiteral("create table s1 (id integer, name varchar(20));\n"
                       "insert into s1 values (1, 'Пловдив');\n"
                       "commit;\n"));
    try {
        runner.run(QStringLiteral("insert into s1 values (2, 'две');\n\ninsert into nosuch values (1);\n"),
                   QStringLiteral("x.sql"));
        FAIL();
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("x.sql, ред 3"))) << e.message().toStdString();
    }
    // This is a fresh transaction, so it sees only what the first script committed.
    fb::Transaction tr(db);
    tr.start();
    // The failed script's earlier uncommitted insert was rolled back with it.
    EXPECT_EQ(fb::Query(tr, QStringLiteral("select count(*) from s1")).scalar().toInt(), 1);
    EXPECT_EQ(fb::Query(tr, QStringLiteral("select name from s1")).scalar().toString(),
              QStringLiteral("Пловдив"));
}

}  // namespace
