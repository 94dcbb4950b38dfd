// A desk that does one piece of the day end on a server database, every question answered yes,
// for the tests that kill it midway or run it beside another desk.
//   zv_dayenddesk FOLDER CONNECTION book|accrue|hold
// book: books the accrued rent interest for 10.12.2026 and prints "booked N passed M";
// accrue: accrues the rent interest for 10.12.2026, prints "saving" before its save and
// "accrued N" after it; hold: takes the day end's lock, prints "held" and keeps it until killed.
// Ends with 0 when done; 1 when it failed.
#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <QThread>

#include "closing/dayend.h"
#include "closing/dayinterest.h"
#include "foundation/base/inifile.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "tests/support/childdesk.h"

int main(int argc, char** argv) {
    testsupport::UseChildDeskRuntime(argc, argv);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    const QString folder = args.at(1), connection = args.at(2), mode = args.at(3);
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
    const QDate closing(2026, 12, 10);
    try {
        if (mode == QStringLiteral("hold")) {
            dayend::TDayEndLock lock(datam.db);
            lock.take();
            out << "held\n";
            out.flush();
            for (;;) QThread::sleep(1);  // until killed
        }
        if (mode == QStringLiteral("accrue")) {
            dayinterest::TInterestAccrual accrual(dayinterest::Relations::Rent, datam.db);
            const dayinterest::AccrualResult r = accrual.Compute({closing, closing, false});
            out << "saving\n";
            out.flush();
            out << "accrued " << accrual.Save(r) << "\n";
            return 0;
        }
        std::vector<dayinterest::BookingRow> rows;
        {
            fb::Transaction tr(datam.db, fb::Isolation::ReadCommitted);
            fb::TransactionGuard guard(tr);
            rows = dayinterest::ReadBookingRows(tr, dayinterest::Relations::Rent);
            guard.commit();
        }
        const dayinterest::BookingOutcome o =
            dayinterest::BookAccruedInterest(dayinterest::Relations::Rent, closing, rows);
        out << "booked " << o.booked << " passed " << o.passedOver << "\n";
        return 0;
    } catch (const dayinterest::TBookingFailure& e) {
        QTextStream(stderr) << "failed at " << e.rid << ": " << e.cause << "\n";
    } catch (const RuleError& e) {
        QTextStream(stderr) << "refused: " << e.message() << "\n";
    } catch (const fb::Error& e) {
        QTextStream(stderr) << "database: " << e.message() << "\n";
    }
    return 1;
}
