#pragma once
// The folder where a benchmark keeps its scratch databases: a fresh folder under the system's
// temporary folder, removed when the benchmark ends, never the build tree.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

inline QString BenchScratchDir() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zvbench-XXXXXX"));
    return dir.path();
}

}  // namespace testsupport
