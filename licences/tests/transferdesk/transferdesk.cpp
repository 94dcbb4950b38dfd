// A desk process that transfers licence fees, for the kill-and-rerun test:
//   zv_lictransferdesk MAIN LICENCES run            recovers limbo at start, transfers everything
//   zv_lictransferdesk MAIN LICENCES die-after N    killed once N fees are transferred
//   zv_lictransferdesk MAIN LICENCES die-between N  killed between the two phases of the N-th fee
// It prints "done" and the count of fees it inserted when it ends by itself.
#include <QCoreApplication>
#include <QTextStream>
#include <csignal>

#include "foundation/base/rulerror.h"
#include "licences/lictransfer.h"
#include "platform/fb/error.h"
#include "platform/fb/service.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const auto params = [](const char* path) {
        return fb::ConnectParams{QString::fromLocal8Bit(path), QStringLiteral("SYSDBA"),
                                 QStringLiteral("masterkey")};
    };
    const QByteArray mode = argv[3];
    const int n = argc > 4 ? QByteArray(argv[4]).toInt() : 0;
    try {
        // As the desk does at its start and on connecting the licences database.
        for (const char* path : {argv[1], argv[2]}) {
            const fb::LimboOutcome outcome = fb::RecoverLimbo(params(path));
            if (!outcome.settled()) {
                QTextStream(stderr) << "limbo left: " << outcome.waitsFor() << "\n";
                return 3;
            }
        }
        fb::Database main, lic;
        main.open(params(argv[1]));
        lic.open(params(argv[2]));
        lic::LicTransfer transfer(main, lic, QStringLiteral("00"));
        int commits = 0;
        fb::ScopedBetweenPhasesHook hook([&] {
            if (mode == "die-between" && ++commits == n)
                std::raise(SIGKILL);
        });
        const auto rows = transfer.readSource();
        transfer.transfer(rows, [&](int done) {
            if (mode == "die-after" && done == n)
                std::raise(SIGKILL);
        });
        QTextStream(stdout) << "done " << transfer.inserted() << "\n";
    } catch (const fb::Error& e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    } catch (const RuleError& e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    }
    return 0;
}
