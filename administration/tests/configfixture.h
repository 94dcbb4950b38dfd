#pragma once
// A database with a configuration row, opened as the administration program opens it: a
// reading transaction and a writing one on an attachment of their own, the messages recorded.

#include <gtest/gtest.h>

#include <memory>

#include "platform/fb/database.h"
#include "platform/fb/transaction.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"
#include "tests/support/testsupport.h"

namespace admintest {

class ConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::DeskFixture::Options o;
        o.connect = false;
        desk = std::make_unique<testsupport::DeskFixture>(o);
        db.open(testsupport::connectParams(desk->dbPath));
        read = std::make_unique<fb::Transaction>(db, fb::Isolation::ReadCommittedNoWait);
        write = std::make_unique<fb::Transaction>(db, fb::Isolation::ReadCommitted);
    }
    void TearDown() override {
        read.reset();
        write.reset();
        db.close();
        desk.reset();
    }

    void exec(const QString& sql, testsupport::Params params = {}) { desk->exec(sql, params); }
    fb::Value scalar(const QString& sql, testsupport::Params params = {}) {
        return desk->scalar(sql, params);
    }

    ui::ScopedRecordingUi rec;
    std::unique_ptr<testsupport::DeskFixture> desk;
    fb::Database db;
    std::unique_ptr<fb::Transaction> read;
    std::unique_ptr<fb::Transaction> write;
};

}  // namespace admintest
