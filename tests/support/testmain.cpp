// The main of every test program: an offscreen application, the embedded engine
// configured for shared access, per-user settings kept apart from the user's own.
#include <gtest/gtest.h>

#include <QStandardPaths>

#include "platform/sys/system.h"

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("FIREBIRD")) qputenv("FIREBIRD", ZV_BIN_DIR "/firebird");
    QStandardPaths::setTestModeEnabled(true);
    sys::SafeApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
