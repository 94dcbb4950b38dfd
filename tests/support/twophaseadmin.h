#pragma once
// The administration program's own start in the kill runs of the payments over several
// databases, beside the desk's (twophasestart.h): after a kill, both programs must start with no
// message and no dialog, their attachments recovering first. Links the administration library.

#include <QDir>
#include <QString>

#include "administration/admindatam.h"
#include "foundation/base/application.h"
#include "foundation/base/inifile.h"
#include "foundation/base/ulog.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "tests/support/testsupport.h"
#include "tests/support/twophasestart.h"

namespace testsupport::twophase {

// The administration program's data module started after a kill.
inline QString StartAdminProgram(const QString& connection) {
    return StartProgramModule<admin::TDatam>(QStringLiteral("twophase-admin"), connection);
}

// The desk program's start, then the administration program's: empty when both started clean,
// else what each said.
inline QString StartOfficePrograms(const QString& connection) {
    QString said;
    const QString desk = StartDeskProgram(connection);
    if (!desk.isEmpty())
        said += QStringLiteral("Zorvan: ") + desk;
    const QString admin = StartAdminProgram(connection);
    if (!admin.isEmpty())
        said += (said.isEmpty() ? QString() : QStringLiteral("\n")) + QStringLiteral("Kelmit: ") + admin;
    return said;
}

}  // namespace testsupport::twophase
