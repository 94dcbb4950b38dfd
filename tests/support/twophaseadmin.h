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

// Starts the administration program's data module on `connection` from a program folder of its
// own and ends it: empty when it started with no message and no dialog, else what it said.
inline QString StartAdminProgram(const QString& connection) {
    const QString folder = scratchDir() + QStringLiteral("/twophase-admin");
    QDir().mkpath(folder);
    IniFile ini;
    const QString s = QStringLiteral("SELVARO");
    ini.writeString(s, QStringLiteral("LogFileName"), folder + QStringLiteral("/Selvaro.log"));
    ini.writeString(s, QStringLiteral("database_name"), connection);
    ini.writeInteger(s, QStringLiteral("KindProtocol"), -1);
    ini.writeString(s, QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    ini.writeString(s, QStringLiteral("Password"), QStringLiteral("masterkey"));
    if (!ini.save(folder + QStringLiteral("/Selvaro.ini")))
        return QStringLiteral("no settings file");
    sys::setProgramFolder(folder);
    ResetAppTerminated();
    ui::ScopedRecordingUi rec;
    QString said;
    {
        admin::TDatam datam;
        if (AppTerminated() || !datam.db.isConnected())
            said = QStringLiteral("ended; ");
    }
    said += (rec->texts() + rec->shownDialogs).join(QLatin1Char('\n'));
    sys::setProgramFolder(QString());
    ResetAppTerminated();
    SetLogFileName(QString());
    return said;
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
