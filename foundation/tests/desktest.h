#pragma once
// The shared desk (program folder, settings file, database, data module) as a test
// base, with the message recorder installed before the data module is created.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>
#include <memory>

#include "foundation/data/datam.h"
#include "platform/fb/value.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"
#include "tests/support/testsupport.h"

namespace desktest {

// Processes events until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()>& condition, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class DeskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        desk = std::make_unique<testsupport::DeskFixture>();
        datam = &desk->datam();
        ASSERT_TRUE(datam->db.isConnected()) << rec->lastText().toStdString();
        folder = desk->folder;
        dbPath = desk->dbPath;
        iniPath = folder + QStringLiteral("/Selvaro.ini");
        rec->messages.clear();
    }
    void TearDown() override { desk.reset(); }

    void exec(const QString& sql, testsupport::Params params = {}) { desk->exec(sql, params); }
    fb::Value scalar(const QString& sql) { return desk->scalar(sql); }
    // An account of office "00"; its code.
    int addAccount(const QString& sins, const QString& subAns, const QString& name, int har) {
        exec(QStringLiteral(
                 "insert into Ans (ONR, SINS, SUBANS, ANS, NAME, HAR) values ('00', :s, :sub, :a, :n, :h)"),
             {{QStringLiteral("s"), sins},
              {QStringLiteral("sub"), subAns},
              {QStringLiteral("a"), sins + subAns},
              {QStringLiteral("n"), name},
              {QStringLiteral("h"), har}});
        return desk
            ->scalar(QStringLiteral("select CODE from Ans where ANS = :a"),
                     {{QStringLiteral("a"), sins + subAns}})
            .toInt();
    }

    ui::ScopedRecordingUi rec;
    std::unique_ptr<testsupport::DeskFixture> desk;
    TDatam* datam = nullptr;
    QString folder;
    QString iniPath;
    QString dbPath;
};

}  // namespace desktest
