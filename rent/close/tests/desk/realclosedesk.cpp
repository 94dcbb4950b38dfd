// A desk that runs the real close of rent contracts of kind 5 (or, with "tax", of contract
// obligations of kind 3) for 30.04.2026 on a server database, every question answered yes, for
// the tests that kill it midway.
//   zv_realclosedesk FOLDER CONNECTION [tax]
// Ends with 0 and prints "posted N already M" when the close completed; 1 when it failed.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include "foundation/base/inifile.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/error.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "rent/close/rentcloserealrun.h"
#include "rent/close/taxcloserealrun.h"
#include "tests/support/childdesk.h"

int main(int argc, char** argv) {
    testsupport::UseChildDeskRuntime(argc, argv);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString folder = args.at(1), connection = args.at(2);
    QDir().mkpath(folder);
    IniFile ini;
    const QString s = QStringLiteral("SELVARO");
    ini.writeString(s, QStringLiteral("LogFileName"), folder + QStringLiteral("/Selvaro.log"));
    ini.writeString(s, QStringLiteral("database_name"), connection);
    ini.writeInteger(s, QStringLiteral("KindProtocol"), -1);
    ini.writeString(s, QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    ini.writeString(s, QStringLiteral("Password"), QStringLiteral("masterkey"));
    ini.save(folder + QStringLiteral("/Selvaro.ini"));
    sys::setProgramFolder(folder);

    ui::ScopedRecordingUi rec;
    TDatam datam;
    if (!datam.db.isConnected())
        return 3;
    CurUserId = 5;
    QTextStream out(stdout);
    try {
        const bool tax = args.size() > 3 && args.at(3) == QStringLiteral("tax");
        const TRentRealCloseOutcome o = tax ? RunTaxRealClose({3}, QDate(2026, 4, 30), true)
                                            : RunRentRealClose({5}, QDate(2026, 4, 30), true);
        out << "posted " << o.posted << " already " << o.alreadyPosted << "\n";
        return o.completed ? 0 : 1;
    } catch (const TRentRealCloseFailure& e) {
        QTextStream(stderr) << "failed at " << e.contractId << ": " << e.cause << "\n";
    } catch (const RuleError& e) {
        QTextStream(stderr) << "refused: " << e.message() << "\n";
    } catch (const fb::Error& e) {
        QTextStream(stderr) << "database: " << e.message() << "\n";
    }
    return 1;
}
