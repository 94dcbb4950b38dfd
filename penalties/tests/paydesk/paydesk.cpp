// A desk process that posts one penalty payment of model 0 (a cash order paying 25.00 of a
// decree of kind 20), for the kill-and-recover test:
//   zv_penaltypaydesk MAIN PENALTY DECREE PERSON CASH REVENUE YEAR pay          posts the payment
//   zv_penaltypaydesk MAIN PENALTY DECREE PERSON CASH REVENUE YEAR die-between  killed between the phases
//   zv_penaltypaydesk MAIN PENALTY recover                                      recovers the limbo, as a
//   desk's start does
#include <QCoreApplication>
#include <QTextStream>
#include <csignal>

#include "foundation/base/rulerror.h"
#include "penalties/penaltypayment.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/service.h"
#include "platform/fb/transaction.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const auto params = [](const char* path) {
        return fb::ConnectParams{QString::fromLocal8Bit(path), QStringLiteral("SYSDBA"),
                                 QStringLiteral("masterkey")};
    };
    try {
        for (const char* path : {argv[1], argv[2]}) {
            const fb::LimboOutcome outcome = fb::RecoverLimbo(params(path));
            if (!outcome.settled()) {
                QTextStream(stderr) << "limbo left: " << outcome.waitsFor() << "\n";
                return 3;
            }
        }
        if (QByteArray(argv[3]) == "recover")
            return 0;
        if (argc < 9)
            return 2;
        const int decree = QByteArray(argv[3]).toInt();
        const int personId = QByteArray(argv[4]).toInt();
        const int cash = QByteArray(argv[5]).toInt();
        const int revenue = QByteArray(argv[6]).toInt();
        const int year = QByteArray(argv[7]).toInt();
        const QByteArray mode = argv[8];
        fb::Database main, penaltyDb;
        main.open(params(argv[1]));
        penaltyDb.open(params(argv[2]));

        TPenaltyKind kind;
        kind.id = 20;
        kind.isEnabled = 1;
        kind.accR7 = revenue;
        penalty::TPenaltyRows rows;
        rows.AddFromTemp(
            penalty::PenaltyRowTemp(kind, QStringLiteral("Платена сума по НП"), QString(), 1, 25, false, 0),
            decree);
        penalty::TPenaltyPaymentInput in;
        in.penaltyPersonId = personId;
        in.custId = 1;
        in.name = QStringLiteral("Платец");
        in.date = QDate(year, QDate::currentDate().month(), 1);
        in.dateText = in.date.toString(QStringLiteral("dd.MM.yyyy"));
        in.serverDate = QDate::currentDate();
        in.month = in.date.month();
        in.lastDecree = decree;
        TDTRec dt;
        dt.KindDoc = kDocPkoOnly;
        dt.DtCode = cash;
        dt.DtAns = dt.DtSins = QStringLiteral("5011");
        penalty::TPenaltyPosting posting(penalty::TPenaltyModel::Model0(), kind, in, rows.rows(), dt, 0,
                                         &penaltyDb);
        {
            fb::Transaction read(main, fb::Isolation::ReadCommitted);
            read.start();
            posting.Prepare(read);
            read.commit();
        }
        fb::ScopedBetweenPhasesHook hook([&] {
            if (mode == "die-between")
                std::raise(SIGKILL);
        });
        fb::Transaction tr(main, fb::Isolation::ReadCommitted);
        tr.join(penaltyDb);
        tr.start();
        ledger::Poster poster(tr,
                              ledger::PostingContext{QStringLiteral("00"), year, 1, QDate::currentDate()});
        const ledger::PostedDocument doc = posting.Post(poster);
        tr.commit();
        QTextStream(stdout) << "posted " << doc.orderId << "\n";
    } catch (const fb::Error& e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    } catch (const RuleError& e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    }
    return 0;
}
