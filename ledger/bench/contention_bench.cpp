// Desks posting at once against a server on this machine: 1, 2, 4 and 8 desk processes
// post through the program's posting path for a fixed time, each round into a fresh
// database. Prints documents per second in all and per desk, the slowest desk against the
// mean, and how many attempts ended in an error shown to the user; with forced writes on
// (the server writes each page through to the disk, as the databases are made) and off.
//   bench_contention [seconds per round (10)] [rounds (3)] [desk counts (1 2 4 8)]
// Each round runs every count once, the order reversed every other round, and sets the most
// desks against one desk of the same round; the median of the rounds is printed with its range.
// With ZV_STATEMENT_TIMES set in its environment the desks time each statement, commit and
// the write turn they hold, and each round prints what a document spends on them.
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTextStream>
#include <algorithm>
#include <map>

#include "ledger/tests/faults/deskrun.h"
#include "ledger/tests/ledgercheck.h"
#include "platform/fb/database.h"
#include "platform/fb/transaction.h"
#include "platform/sys/system.h"
#include "tests/support/benchrounds.h"
#include "tests/support/fbserver.h"
#include "tests/support/testsupport.h"

namespace {

struct Round {
    int desks = 0;
    double total = 0, mean = 0, slowest = 0;
    int errors = 0, attempts = 0, faults = 0;
    bool ended = true;
    QStringList times;  // the statements' times, when the desks were asked for them
};

// The desks' statement times summed, per document committed, the longest first.
QStringList StatementTimes(const std::vector<QString>& logs, long long documents) {
    struct Sum {
        long long count = 0, ns = 0;
    };
    std::map<QString, Sum> sums;
    for (const QString& log : logs) {
        QFile f(log + QStringLiteral(".times"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split('|');
            if (parts.size() < 3)
                continue;
            Sum& sum = sums[QString::fromUtf8(line.mid(parts[0].size() + parts[1].size() + 2))];
            sum.count += parts[0].toLongLong();
            sum.ns += parts[1].toLongLong();
        }
    }
    std::vector<std::pair<QString, Sum>> sorted(sums.begin(), sums.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.second.ns > b.second.ns; });
    QStringList lines;
    const double docs = static_cast<double>(std::max(documents, 1LL));
    for (const auto& [what, sum] : sorted)
        lines
            << QStringLiteral("%1 per document %2 µs each %3 µs per document  %4")
                   .arg(QString::number(sum.count / docs, 'f', 2).rightJustified(7),
                        QString::number(sum.ns / 1000.0 / std::max(sum.count, 1LL), 'f', 0).rightJustified(7),
                        QString::number(sum.ns / 1000.0 / docs, 'f', 0).rightJustified(7), what.left(110));
    return lines;
}

// Switches forced writes off on a database file no server has opened yet.
bool writeAsync(const QString& path) {
    QProcess gfix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), testsupport::binFolder() + QStringLiteral("/firebird"));
    gfix.setProcessEnvironment(env);
    gfix.start(QStringLiteral("gfix"),
               {QStringLiteral("-write"), QStringLiteral("async"), path, QStringLiteral("-user"),
                QStringLiteral("SYSDBA"), QStringLiteral("-password"), QStringLiteral("masterkey")});
    return gfix.waitForFinished(30000) && gfix.exitCode() == 0;
}

Round run(testsupport::FirebirdServer& server, int desks, int seconds, bool forcedWrites, int round) {
    Round r;
    r.desks = desks;
    // Each round its own database and logs.
    const QString name =
        QStringLiteral("contention-%1-%2-%3").arg(desks).arg(forcedWrites ? "sync" : "async").arg(round + 1);
    const QString path = server.freshDatabase(name);
    if (!forcedWrites && !writeAsync(path)) {
        r.ended = false;
        return r;
    }
    const QString connection = server.connectionString(path);
    faults::PrepareDatabase(connection);
    const QString dir = testsupport::scratchDir() + QLatin1Char('/') + name;
    QDir().mkpath(dir);
    // What earlier work left to the disk is written first: with forced writes every commit
    // waits for the disk, and would wait behind it.
    ::sync();
    faults::DeskGroup group =
        faults::StartDesks(dir, connection, desks, seconds, 100, faults::DeskArgs().reconnectSeconds);
    std::vector<std::unique_ptr<QProcess>>& procs = group.procs;
    const std::vector<QString>& logs = group.logs;
    std::vector<double> rates;
    std::vector<ledgertest::SeenPosting> seen;
    for (int i = 0; i < desks; ++i) {
        QProcess& p = *procs[static_cast<size_t>(i)];
        if (!p.waitForFinished((seconds + 60) * 1000)) {
            r.ended = false;
            p.kill();
            p.waitForFinished(5000);
        }
        const faults::DeskLog log = faults::ReadDeskLog(logs[static_cast<size_t>(i)]);
        rates.push_back(static_cast<double>(log.posted.size()) / seconds);
        r.errors += log.conflictErrors + log.lostErrors;
        r.attempts += static_cast<int>(log.posted.size()) + log.conflictErrors + log.lostErrors;
        seen.insert(seen.end(), log.posted.begin(), log.posted.end());
        if (log.endCode != faults::kDeskRanItsTime)
            r.ended = false;
    }
    if (qEnvironmentVariableIsSet("ZV_STATEMENT_TIMES"))
        r.times = StatementTimes(logs, static_cast<long long>(seen.size()));
    for (double v : rates) r.total += v;
    r.mean = r.total / desks;
    r.slowest = *std::min_element(rates.begin(), rates.end());

    fb::Database db;
    db.open({connection, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
    fb::Transaction tr(db);
    tr.start();
    ledgertest::LedgerCheck check;
    check.series.push_back(ledgertest::CashOrderNumbers());
    check.series.push_back(ledgertest::InvoiceNumbers(1));
    check.seen = seen;
    r.faults = static_cast<int>(ledgertest::LedgerFaults(tr, check).size());
    tr.commit();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    sys::configureEmbeddedEngine();
    const QStringList args = app.arguments();
    const int seconds = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 10;
    // At least three rounds: the disk's time differs from round to round, and one round of
    // each count says little of their ratio.
    const int rounds = args.size() > 2 ? std::max(3, args.at(2).toInt()) : 3;
    std::vector<int> counts;
    for (int i = 3; i < args.size(); ++i) counts.push_back(std::max(1, args.at(i).toInt()));
    if (counts.empty())
        counts = {1, 2, 4, 8};
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    QTextStream out(stdout);
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why)) {
        out << "no server: " << why << "\n";
        return 1;
    }
    out << "desks posting for " << seconds << " s each round (fee invoices, cash orders, manual entries), "
        << rounds << " rounds, the order of the desk counts reversed every other round\n";
    int errors = 0;
    for (const bool forcedWrites : {true, false}) {
        out << "\nforced writes " << (forcedWrites ? "on" : "off") << "\n";
        out << "round  desks  docs/s total  docs/s per desk  slowest desk  slowest/mean  errors "
               "shown/attempts  "
               "ledger\n";
        out.flush();
        std::vector<double> ratios;
        double worst = 1;
        for (int round = 0; round < rounds; ++round) {
            std::vector<int> order = counts;
            if (round % 2)
                std::reverse(order.begin(), order.end());
            std::map<int, double> totals;
            for (int n : order) {
                const Round r = run(server, n, seconds, forcedWrites, round);
                totals[n] = r.total;
                errors += r.errors;
                if (r.mean > 0)
                    worst = std::min(worst, r.slowest / r.mean);
                out << QString::number(round + 1).rightJustified(5) << QString::number(n).rightJustified(7)
                    << QString::number(r.total, 'f', 1).rightJustified(14)
                    << QString::number(r.mean, 'f', 1).rightJustified(17)
                    << QString::number(r.slowest, 'f', 1).rightJustified(14)
                    << QString::number(r.mean > 0 ? r.slowest / r.mean : 0, 'f', 2).rightJustified(14)
                    << QStringLiteral("%1/%2").arg(r.errors).arg(r.attempts).rightJustified(23)
                    << (r.faults == 0 ? QStringLiteral("  consistent")
                                      : QStringLiteral("  %1 faults").arg(r.faults))
                    << (r.ended ? QString() : QStringLiteral("  (a desk did not end cleanly)")) << "\n";
                for (const QString& line : r.times) out << "    " << line << "\n";
                out.flush();
            }
            // Each round's ratio sets the most desks against one desk of the same round.
            if (counts.front() == 1 && counts.back() > 1 && totals[1] > 0) {
                ratios.push_back(totals[counts.back()] / totals[1]);
                out << "      round " << round + 1 << ": " << counts.back()
                    << " desks / 1 desk = " << QString::number(ratios.back(), 'f', 2) << "\n";
            }
        }
        QStringList targets;
        if (!ratios.empty())
            targets << QStringLiteral("%1 desks / 1 desk = %2 (at least 1.00)")
                           .arg(counts.back())
                           .arg(testsupport::RatioText(ratios));
        targets
            << QStringLiteral("slowest/mean at worst %1 (at least 0.50)").arg(QString::number(worst, 'f', 2));
        out << "targets: " << targets.join(QStringLiteral(", ")) << "\n";
    }
    out << "errors shown in all: " << errors << " (none wanted)\n";
    return 0;
}
