/*
 * Tests the log writer and the tick clock through their public calls. Each log test points the log
 * at its own scratch folder, writes lines, and then checks the file text or the text still pending
 * in memory. The fixture turns buffering off before each test and clears the secrets and the file
 * name after it, so pending lines and masking do not carry over into the next test. The cases
 * cover the line format, lines kept while the file cannot be written, flushing when the name
 * changes, secret masking, the pending cap and interval timing.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "foundation/base/uclock.h"
#include "foundation/base/ulog.h"
#include "tests/support/testsupport.h"

namespace {

// Returns an empty string when the file cannot be opened, so a missing log reads the same as an
// empty one in the checks.
QString readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

class LogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every test starts unbuffered, so each WriteLog reaches the file at once unless the test
        // turns buffering on.
        SetLogBuffered(false);
        // The folder takes the current test's name, so files left by another test cannot match.
        dir = testsupport::scratchDir() + QStringLiteral("/log-") +
              QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir().mkpath(dir);
    }
    void TearDown() override {
        // An empty name leaves later lines pending instead of writing them into this test's file.
        SetLogSecrets({});
        SetLogFileName(QString());
    }
    QString dir;
};

TEST_F(LogTest, LineFormatAndUnbufferedWrites) {
    const QString file = dir + QStringLiteral("/a.log");
    SetLogFileName(file);
    WriteLog(QStringLiteral("DB Opening..."));
    WriteLog(QString());
    const QString text = readAll(file);
    // Each line is the date and time, a bar, the message and CR LF; an empty message must still
    // give a full prefixed line.
    static const QRegularExpression line(
        QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d \\| DB Opening\\.\\.\\.\r\n"
                       "\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d \\| \r\n$"));
    EXPECT_TRUE(line.match(text).hasMatch()) << text.toStdString();
}

TEST_F(LogTest, UnwritableFileKeepsLinesUntilAWriteSucceeds) {
    SetLogFileName(dir + QStringLiteral("/missing-folder/a.log"));
    WriteLog(QStringLiteral("first"));
    EXPECT_TRUE(PendingLogText().contains(QStringLiteral("first")));
    const QString good = dir + QStringLiteral("/b.log");
    SetLogFileName(good);  // the old, unwritable file still cannot take them
    WriteLog(QStringLiteral("second"));
    const QString text = readAll(good);
    EXPECT_TRUE(text.contains(QStringLiteral("first")));
    EXPECT_TRUE(text.contains(QStringLiteral("second")));
    EXPECT_TRUE(PendingLogText().isEmpty());
}

TEST_F(LogTest, ChangingTheFileFlushesToTheOldOneAndSameNameDoesNothing) {
    const QString a = dir + QStringLiteral("/a.log");
    const QString b = dir + QStringLiteral("/b.log");
    SetLogFileName(QString());
    WriteLog(QStringLiteral("before any file"));  // stays pending without a name
    EXPECT_FALSE(PendingLogText().isEmpty());
    SetLogFileName(a);
    SetLogBuffered(true);
    WriteLog(QStringLiteral("trigger"));  // may be the first line ten seconds after the last timed write
    WriteLog(QStringLiteral("pending"));  // buffered, within ten seconds of it
    EXPECT_TRUE(PendingLogText().contains(QStringLiteral("pending")));
    SetLogFileName(a);  // same name: nothing happens
    EXPECT_TRUE(PendingLogText().contains(QStringLiteral("pending")));
    SetLogFileName(b);
    EXPECT_TRUE(readAll(a).contains(QStringLiteral("before any file")));
    EXPECT_TRUE(readAll(a).contains(QStringLiteral("pending")));
    WriteLog(QStringLiteral("later"));
    SetLogBuffered(false);  // switching off writes what waits
    EXPECT_TRUE(readAll(b).contains(QStringLiteral("later")));
}

TEST_F(LogTest, PasswordsNeverReachTheFile) {
    const QString file = dir + QStringLiteral("/p.log");
    SetLogFileName(file);
    SetLogSecrets({QStringLiteral("masterkey"), QString()});
    WriteLog(QStringLiteral("DB connecting failed user SYSDBA password masterkey"));
    const QString text = readAll(file);
    EXPECT_FALSE(text.contains(QStringLiteral("masterkey")));
    EXPECT_TRUE(text.contains(QStringLiteral("password ***")));
}

TEST_F(LogTest, PendingTextIsCapped) {
    SetLogFileName(dir + QStringLiteral("/nofolder/x.log"));
    const QString chunk(1000, QLatin1Char('x'));
    for (int i = 0; i < 1200; ++i) WriteLog(chunk);
    // 1200 lines of 1000 characters overflow the cap, yet the newest line must still be at the
    // end.
    EXPECT_LE(PendingLogText().size(), kMaxPendingLog);
    EXPECT_TRUE(PendingLogText().endsWith(chunk + QStringLiteral("\r\n")));
    SetLogFileName(dir + QStringLiteral("/ok.log"));
    WriteLog(QStringLiteral("y"));
    EXPECT_TRUE(PendingLogText().isEmpty());
}

TEST(Clock, IntervalElapsedMovesTheMarkOnlyWhenPassed) {
    std::uint64_t last = ReadTicks();
    const std::uint64_t mark = last;
    EXPECT_FALSE(IntervalElapsed(last, 10000));
    EXPECT_EQ(last, mark);
    // With the mark two seconds back, a 1000 ms interval has passed, and the call must move the
    // mark forward.
    last = ReadTicks() - 2 * static_cast<std::uint64_t>(TicksPerSecond());
    EXPECT_TRUE(IntervalElapsed(last, 1000));
    EXPECT_GT(last, mark);
}

}  // namespace
