/*
 * Smoke test that opens a fresh test database through the fb wrappers and reads its default
 * character set and SQL dialect from the system tables.
 */
#include <gtest/gtest.h>

#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "tests/support/testsupport.h"

// The template database is dialect 1 with Windows-1251 as its default character set.
TEST(Schema, DatabaseIsDialectOneWin1251) {
    fb::Database db;
    db.open(testsupport::connectParams(testsupport::freshDatabase()));
    fb::Transaction tr(db);
    tr.start();
    // The name is trimmed because the system table keeps it padded with blanks.
    EXPECT_EQ(fb::Query(tr, QStringLiteral("select trim(rdb$character_set_name) from rdb$database"))
                  .scalar()
                  .toString(),
              QStringLiteral("WIN1251"));
    EXPECT_EQ(fb::Query(tr, QStringLiteral("select mon$sql_dialect from mon$database")).scalar().toInt(), 1);
}
