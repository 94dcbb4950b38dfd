// "Калкулатори" -> "Обикновен" starts the desktop's calculator, or says that there is none.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>

#include "foundation/shell/frmmainf.h"
#include "foundation/tests/desktest.h"
#include "platform/ui/recordingui.h"
#include "tests/support/testsupport.h"

namespace {

// Each test gets a fresh, empty scratch folder as the whole of PATH, so a calculator is found only
// if the test writes one there; TearDown puts the saved PATH back so later tests search the real
// folders again.
class CalculatorItem : public ::testing::Test {
  protected:
    void SetUp() override {
        savedPath_ = qgetenv("PATH");
        bin = testsupport::scratchDir() + QStringLiteral("/calc-bin");
        // Emptying the folder first keeps a script left by an earlier run from making the warning
        // test find a calculator.
        QDir(bin).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(bin));
        // Only the programs of this folder can be found.
        qputenv("PATH", QFile::encodeName(bin));
    }
    void TearDown() override { qputenv("PATH", savedPath_); }

    // rec records every message box the code would show, so caption, icon and text can be checked
    // without a window.
    ui::ScopedRecordingUi rec;
    QString bin;

  private:
    QByteArray savedPath_;
};

TEST_F(CalculatorItem, NoCalculatorInstalledIsSaidInAWarning) {
    TfrmMainf w;
    w.menuItem(QStringLiteral("N45"))->trigger();
    ASSERT_EQ(rec->messages.size(), 1);
    EXPECT_EQ(rec->messages[0].caption, QStringLiteral("Внимание"));
    EXPECT_EQ(rec->messages[0].icon, ui::Icon::Warning);
    EXPECT_TRUE(rec->messages[0].text.startsWith(QStringLiteral("Не намирам инсталиран калкулатор")));
    EXPECT_TRUE(rec->messages[0].text.contains(QStringLiteral("galculator")));
}

TEST_F(CalculatorItem, AnInstalledCalculatorIsStarted) {
    const QString marker = bin + QStringLiteral("/started");
    const QString program = bin + QStringLiteral("/galculator");
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script does nothing but create the marker file, so the marker appearing proves that the
    // menu item ran the program found on PATH.
    script.write(QByteArray("#!/bin/sh\n: > '") + QFile::encodeName(marker) + "'\n");
    script.close();
    // Without the owner's execute bit the script could not be started as a program.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    TfrmMainf w;
    w.menuItem(QStringLiteral("N45"))->trigger();
    // The program runs apart from the test, so the marker is polled for rather than checked once.
    EXPECT_TRUE(desktest::waitUntil([&] { return QFile::exists(marker); }));
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
}

}  // namespace
