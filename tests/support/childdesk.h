#pragma once
// What a desk process that a test starts (and may kill) sets up before its application object.

#include <QDir>
#include <QFile>
#include <QString>

namespace testsupport {

// A runtime folder of the desk's own under its first argument (the desk's folder), as a
// logged-in user's session would give it; an inherited one is kept.
inline void UseChildDeskRuntime(int argc, char** argv) {
    if (argc < 2 || qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        return;
    const QString runtime = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
}

}  // namespace testsupport
