// The main of every test program: an offscreen application, the embedded engine
// configured for shared access, per-user settings kept apart from the user's own and from
// those of any other test program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstdio>

#include "platform/sys/clock.h"
#include "platform/sys/clockcheck.h"
#include "platform/sys/system.h"
#include "tests/support/testsupport.h"

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("FIREBIRD"))
        qputenv("FIREBIRD", ZV_BIN_DIR "/firebird");
    // A runtime folder of this test program's own: its single-instance locks never meet
    // those of a desk program running on the same machine.
    const QString runtime = QDir::tempPath() + QStringLiteral("/zvtest-runtime-") + QString::number(getpid());
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // Per-user settings of its own too (and of the desk programs it starts): test programs
    // running at the same time, of this build or of another on the machine, never read or
    // remove each other's. (Qt's test mode would give them all one shared folder.)
    QDir().mkpath(runtime + QStringLiteral("/config"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(runtime + QStringLiteral("/config")));
    // Every test runs on the test day, and so do the desk programs it starts. A value computed
    // from the day while the program started (a namespace-level or static initialiser) took
    // the machine's date instead, and would fail on another year: refuse to run.
    if (sys::systemDayWasRead()) {
        std::fprintf(stderr,
                     "The day was read before the test day was set (an initialiser reads "
                     "sys::today() while the program starts); read it inside the tests.\n");
        return 2;
    }
    if (!sys::todayIsSet())
        sys::setToday(testsupport::TestDay());
    sys::SafeApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    QDir(runtime).removeRecursively();
    return rc;
}
