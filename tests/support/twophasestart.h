#pragma once
// The desk program's own start in the kill runs of the payments over several databases: its data
// module, in the test's process, started on the desk's database after each kill, as the clerk's
// next start would (its attachments recover first; it must start with no message and no dialog).

#include <QDir>
#include <QString>

#include "foundation/base/application.h"
#include "foundation/base/inifile.h"
#include "foundation/base/ulog.h"
#include "foundation/data/datam.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "tests/support/testsupport.h"
#include "tests/support/twophasekill.h"

namespace testsupport::twophase {

// Writes the configuration row a desk's database needs to start.
inline void WriteConfigurationRow(const QString& connection, int year) {
    fb::Database db;
    db.open(Params(connection));
    fb::Transaction tr(db);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr,
                QStringLiteral("insert into Cfg (INSTITUTION, NYEAR, DDSRATE, HASLIC) values ('Община Тест', "
                               ":y, 20, 1)"));
    q.bind(QStringLiteral("y"), year).exec();
    guard.commit();
}

// A program folder `name` of the scratch folder whose settings file points at `connection`, made
// the program folder: false when the file could not be written.
inline bool EnterProgramFolder(const QString& name, const QString& connection) {
    const QString folder = scratchDir() + QStringLiteral("/") + name;
    QDir().mkpath(folder);
    IniFile ini;
    const QString s = QStringLiteral("SELVARO");
    ini.writeString(s, QStringLiteral("LogFileName"), folder + QStringLiteral("/Selvaro.log"));
    ini.writeString(s, QStringLiteral("database_name"), connection);
    ini.writeInteger(s, QStringLiteral("KindProtocol"), -1);
    ini.writeString(s, QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    ini.writeString(s, QStringLiteral("Password"), QStringLiteral("masterkey"));
    if (!ini.save(folder + QStringLiteral("/Selvaro.ini")))
        return false;
    sys::setProgramFolder(folder);
    return true;
}

// Starts a program's data module (`DataModule`: the desk's or the administration's) on
// `connection` from a program folder `folderName` of its own and ends it: empty when it started
// with no message and no dialog, else what it said.
template <class DataModule>
QString StartProgramModule(const QString& folderName, const QString& connection) {
    if (!EnterProgramFolder(folderName, connection))
        return QStringLiteral("no settings file");
    ResetAppTerminated();
    ui::ScopedRecordingUi rec;
    QString said;
    {
        DataModule datam;
        if (AppTerminated() || !datam.db.isConnected())
            said = QStringLiteral("ended; ");
    }
    said += (rec->texts() + rec->shownDialogs).join(QLatin1Char('\n'));
    sys::setProgramFolder(QString());
    ResetAppTerminated();
    SetLogFileName(QString());
    return said;
}

// The desk's data module started after a kill, as the clerk's next start would.
inline QString StartDeskProgram(const QString& connection) {
    return StartProgramModule<TDatam>(QStringLiteral("twophase-desk"), connection);
}

}  // namespace testsupport::twophase
