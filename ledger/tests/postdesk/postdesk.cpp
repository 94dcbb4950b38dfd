// A desk that posts random valid documents into a shared database for a while:
//   zv_postdesk CONNECTION SECONDS SEED
// Prints "posted N conflicts C". A posting that meets another desk's change is repeated
// whole by the write routine, as at a desk; one that still fails ends the run.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <random>

#include "ledger/posting.h"
#include "ledger/tests/ledgerfixture.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Exit codes: 2 for a wrong argument count, 1 for a posting that finally failed, 0 after a
    // full run.
    if (argc != 4)
        return 2;
    const QString connection = QString::fromLocal8Bit(argv[1]);
    const int seconds = QString::fromLocal8Bit(argv[2]).toInt();
    // The seed alone fixes the sequence of documents this desk builds, because the write lambda
    // draws nothing from rng.
    std::mt19937 rng(static_cast<unsigned>(QString::fromLocal8Bit(argv[3]).toInt()));
    fb::Database db;
    db.open({connection, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
    fb::Transaction tr(db);
    ledgertest::Chart chart;
    // Indexes into this vector are what pick draws. Only the receivable side carries the chart's
    // partida id.
    const std::vector<ledger::ArticleSide> sides = {chart.cash.side(), chart.bank.side(),
                                                    chart.revenue.side(), chart.vat.side(),
                                                    chart.receivable.side(chart.partyId)};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sides.size()) - 1);
    std::uniform_int_distribution<int> count(1, 4);
    // Cents from -5000 to 50000 become amounts from -50.00 to 500.00. A draw of 0 is turned into 1
    // cent, so no article has a zero value.
    std::uniform_int_distribution<int> cents(-5000, 50000);
    std::uniform_int_distribution<int> family(0, 2);
    ledger::Poster poster(tr, ledger::PostingContext{QStringLiteral("00"), 2026, 1, QDate(2026, 3, 5)});
    int posted = 0, conflicts = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000) {
        std::vector<ledger::Article> articles;
        const int n = count(rng);
        for (int i = 0; i < n; ++i) {
            // k is redrawn until it differs from d, so no article debits and credits the same
            // account.
            int d = pick(rng), k = pick(rng);
            while (k == d) k = pick(rng);
            int c = cents(rng);
            if (c == 0)
                c = 1;
            articles.push_back(ledgertest::MakeArticle(sides[static_cast<size_t>(d)],
                                                       sides[static_cast<size_t>(k)], c / 100.0));
        }
        // Family 0 is a manual entry referenced from internal orders with "I". Family 1 is a fee
        // document with "F" and family 2 a contract with "N", both referenced from the orders
        // number.
        const int f = family(rng);
        const ledger::PostingProfile profile = f == 0   ? ledger::PostingProfile::ManualEntry()
                                               : f == 1 ? ledger::PostingProfile::FeeDocument()
                                                        : ledger::PostingProfile::ContractDocument();
        // Month is 1..12. The document is dated the first of that month in 2026 and posted into
        // the same month.
        const int month = 1 + static_cast<int>(rng() % 12);
        try {
            // Articles and profile are built before this call, so every attempt of the lambda
            // posts the same document. Each reported conflict is counted by the second callback.
            fb::RunWriteTransaction(
                tr,
                [&](int) {
                    ledger::DocumentHeader h;
                    h.dateO = QDate(2026, month, 1);
                    h.refSource = f == 0 ? ledger::DocumentHeader::RefSource::InternalOrder
                                         : ledger::DocumentHeader::RefSource::OrdersNum;
                    h.refLetters = f == 0   ? QStringLiteral("I")
                                   : f == 1 ? QStringLiteral("F")
                                            : QStringLiteral("N");
                    poster.postDocument(h, articles, month, profile);
                },
                [&](int) { ++conflicts; });
            // posted counts finished documents, not attempts.
            ++posted;
        } catch (const fb::Error& e) {
            // A final failure prints only the database message and exits, so no summary line is
            // printed.
            QTextStream(stderr) << e.message() << "\n";
            return 1;
        }
    }
    QTextStream(stdout) << "posted " << posted << " conflicts " << conflicts << "\n";
    return 0;
}
