// A desk that runs the real close of rent contracts of kind 5 (or, with "tax", of contract
// obligations of kind 3) for 30.04.2026 on a server database, every question answered yes, for
// the tests that kill it midway.
//   zv_realclosedesk FOLDER CONNECTION [tax] [kinds=K,K..] [date=yyyy-MM-dd] [pauseat=N]
// kinds and date choose other kinds and another close date; with pauseat the desk prints
// "paused" on reaching the N-th row of the close (the rows before it posted, the lock held)
// and waits for a line on its input before it goes on, so that a test can look at a close in
// progress, or kill it there.
// Ends with 0 and prints "posted N already M" when the close completed; 1 when it failed
// (stderr says why: "refused: " and the refusal's text for a refusal).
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
        bool tax = false;
        QList<int> kinds;
        QDate date(2026, 4, 30);
        int pauseAt = 0;
        for (const QString& a : args.mid(3)) {
            if (a == QStringLiteral("tax"))
                tax = true;
            else if (a.startsWith(QStringLiteral("kinds=")))
                for (const QString& k : a.mid(6).split(QLatin1Char(','))) kinds << k.toInt();
            else if (a.startsWith(QStringLiteral("date=")))
                date = QDate::fromString(a.mid(5), Qt::ISODate);
            else if (a.startsWith(QStringLiteral("pauseat=")))
                pauseAt = a.mid(8).toInt();
        }
        if (kinds.isEmpty())
            kinds = {tax ? 3 : 5};
        int rows = 0;
        const auto step = [&] {
            if (++rows != pauseAt)
                return;
            out << "paused" << Qt::endl;
            QFile in;
            if (in.open(stdin, QIODevice::ReadOnly))
                in.readLine();
        };
        TRentRealCloseHooks rentHooks;
        rentHooks.step = step;
        TTaxRealCloseHooks taxHooks;
        taxHooks.step = step;
        const TRentRealCloseOutcome o = tax ? RunTaxRealClose(kinds, date, true, taxHooks)
                                            : RunRentRealClose(kinds, date, true, rentHooks);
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
