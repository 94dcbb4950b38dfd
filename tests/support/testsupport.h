#pragma once
// Fixtures shared by the test programs: fresh databases copied from the template
// that the build creates from db/, and a scratch folder per test program.

#include <QDate>
#include <QString>

#include "platform/fb/database.h"

namespace testsupport {

// The day the test programs run on (sys::today(), and the database server's day as the desk
// reads it), whatever the machine's date: a day of the desk fixture's working year. A test
// that needs another day sets it (sys::ScopedToday); ZV_TODAY in the environment moves the
// whole run to another day.
inline QDate TestDay() {
    return QDate(2026, 12, 12);
}

// A scratch folder of this test program, emptied at start.
QString scratchDir();

// A fresh main database (a copy of the template built from db/schema) in the scratch
// folder; each call gives a new file.
QString freshDatabase(const QString& name = QStringLiteral("main"));
// A fresh external database: "licences", "penalty" or "remote".
QString freshExternalDatabase(const QString& kind);

fb::ConnectParams connectParams(const QString& path);

// Waits until a statement of another attachment to the database is running, as one waiting
// for a row that the test holds does (the recovery's look into the commit journal, which every
// new attachment makes, does not count); false when none ran before the deadline. A test that
// lets go of its row once this is true sees the other side's wait whatever the machine's load.
bool waitForRunningStatement(const fb::ConnectParams& params, int timeoutMs = 30000);

// The source tree's db/ folder and the build's program folder.
QString dbSourceFolder();
QString binFolder();

}  // namespace testsupport
