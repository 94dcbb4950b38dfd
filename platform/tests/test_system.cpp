/*
 * Tests the system helpers: a case-insensitive file lookup, a named lock held by one owner at a
 * time, and per-user values kept in an ini file under the generic config location. It also checks
 * that an exception thrown from a queued Qt handler is shown as a message instead of ending the
 * process.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "tests/support/testsupport.h"

namespace {

TEST(System, FilesAreFoundWithoutRegardToCase) {
    const QString dir = testsupport::scratchDir() + QStringLiteral("/case");
    QDir().mkpath(dir);
    QFile f(dir + QStringLiteral("/HronoReport.Rtf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The file is found by a lowercase name, and the returned path keeps the casing on disk.
    EXPECT_EQ(sys::findFileNoCase(dir, QStringLiteral("hronoreport.rtf")),
              dir + QStringLiteral("/HronoReport.Rtf"));
    // When nothing matches, the name as given is joined to the directory.
    EXPECT_EQ(sys::findFileNoCase(dir, QStringLiteral("missing.rtf")), dir + QStringLiteral("/missing.rtf"));
}

TEST(System, InstanceLockIsHeldOnceUntilReleased) {
    auto first = std::make_unique<sys::InstanceLock>(QStringLiteral("zv_test_lock"));
    EXPECT_TRUE(first->acquired());
    sys::InstanceLock second(QStringLiteral("zv_test_lock"));
    // While the first holder lives, a second lock of the same name fails.
    EXPECT_FALSE(second.acquired());
    // Destroying the first holder releases the name, so the third lock takes it.
    first.reset();
    sys::InstanceLock third(QStringLiteral("zv_test_lock"));
    EXPECT_TRUE(third.acquired());
}

TEST(System, UserValuesPersistUnderTheirKeyPath) {
    sys::writeUserValue(QStringLiteral("\\D7\\Selvaro\\Prop"), QStringLiteral("Database/HasDichromatic"),
                        false);
    // The default of true is ignored because the stored false is read back.
    EXPECT_FALSE(sys::readUserValue(QStringLiteral("\\D7\\Selvaro\\Prop"),
                                    QStringLiteral("Database/HasDichromatic"), true)
                     .toBool());
    // A key never written returns the default, here 5.
    EXPECT_EQ(sys::readUserValue(QStringLiteral("\\D7\\Other"), QStringLiteral("x"), 5).toInt(), 5);
}

TEST(System, UserValuesLiveInTheFileTheReadmeNames) {
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/Selvaro/registry.ini");
    // Removing the file first means the check below sees only this write.
    QFile::remove(file);
    sys::writeUserValue(QStringLiteral("\\D7\\Selvaro\\Prop"), QStringLiteral("Database/HasOldYearColored"),
                        true);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    EXPECT_TRUE(f.readAll().contains("HasOldYearColored=true"));
}

TEST(System, ExceptionEscapingAHandlerIsShownNotFatal) {
    // Messages raised during the test are recorded in rec, so they can be checked below.
    ui::ScopedRecordingUi rec;
    QObject target;
    QObject::connect(&target, &QObject::objectNameChanged, [] { throw std::runtime_error("повреда"); });
    QMetaObject::invokeMethod(
        &target, [&] { target.setObjectName(QStringLiteral("x")); }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    // Exactly one message is recorded, and its text is the exception's text.
    ASSERT_EQ(rec->messages.size(), 1);
    EXPECT_EQ(rec->messages[0].caption, QStringLiteral("Грешка"));
    EXPECT_EQ(rec->messages[0].text, QStringLiteral("повреда"));
}

}  // namespace
