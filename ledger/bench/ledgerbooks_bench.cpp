// Measures the turnover sheet and the general ledger on a generated ledger of a year:
// about a million operations over a few hundred accounts in a copy of the template
// database. The same trial balance is computed three ways and compared account by account
// before anything is timed:
//   - the program's own report code (Analitica and Sintetica for the year, and the
//     general ledger through BuildGeneralLedger);
//   - the `ledger` command-line program over the same operations written as a journal
//     (a debit posting to "D:<account>" and a credit posting to "K:<account>" per operation);
//   - one plain SQL GROUP BY over OPER (the floor).
// Without the `ledger` program it says "ledger not found" and prints the floor ratio alone.
// Target: the turnover sheet takes at most half the time of `ledger` and at most twice the floor.
// Then each report and the floor alternate over the rounds; the median ratio is printed with its range.
//   bench_ledgerbooks [operations] [accounts] [rounds]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <cmath>
#include <map>

#include "ledger/ledgerbooks.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"
#include "platform/sys/system.h"
#include "tests/support/benchrounds.h"
#include "tests/support/benchscratch.h"

namespace {

const QDate kFrom(2026, 1, 1), kTo(2026, 12, 31);

struct Turnover {
    double d = 0, k = 0;
};
using Balance = std::map<QString, Turnover>;  // by account text

QString copyTemplate(const QString& name) {
    const QString target = testsupport::BenchScratchDir() + QLatin1Char('/') + name;
    QFile::remove(target);
    QFile::copy(QStringLiteral(ZV_TEMPLATE_DB), target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

// The accounts and the operations; whole cents, so every sum is exact.
void generate(fb::Database& db, int operations, int accounts) {
    fb::Transaction tr(db);
    tr.start();
    struct Account {
        int code;
        QString sins, ans;
    };
    std::vector<Account> chart;
    fb::Query ans(
        tr, QStringLiteral("insert into ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID) values "
                           "('00', :s, :u, :a, :n, 1, 0, -1) returning CODE"));
    for (int i = 0; i < accounts; ++i) {
        const QString sins = QString::number(1000 + i / 10);
        const QString sub = QStringLiteral("%1").arg(i % 10, 2, 10, QLatin1Char('0'));
        ans.bind(QStringLiteral("s"), sins)
            .bind(QStringLiteral("u"), sub)
            .bind(QStringLiteral("a"), sins + sub)
            .bind(QStringLiteral("n"), QStringLiteral("Сметка %1").arg(i));
        ans.exec();
        chart.push_back({ans.value(0).toInt(), sins, sins + sub});
    }
    fb::Query op(
        tr, QStringLiteral("insert into OPER (ID, ONR, NY, NM, DTCODEANS, DTANS, DTSINS, KTCODEANS, KTANS, "
                           "KTSINS, DATE_R, DATE_D, NVALUE) values (gen_id(GEN_OPER_ID, 1), '00', 2026, :m, "
                           ":dc, :da, :ds, :kc, :ka, :ks, :day, :day, :v)"));
    const int c = static_cast<int>(chart.size());
    for (int i = 0; i < operations; ++i) {
        const Account& d = chart[size_t(i % c)];
        int k = (i * 7 + 1) % c;
        if (k == i % c)
            k = (k + 1) % c;
        const Account& kt = chart[size_t(k)];
        const QDate day = kFrom.addDays(i % 365);
        op.bind(QStringLiteral("m"), day.month())
            .bind(QStringLiteral("dc"), d.code)
            .bind(QStringLiteral("da"), d.ans)
            .bind(QStringLiteral("ds"), d.sins)
            .bind(QStringLiteral("kc"), kt.code)
            .bind(QStringLiteral("ka"), kt.ans)
            .bind(QStringLiteral("ks"), kt.sins)
            .bind(QStringLiteral("day"), day)
            .bind(QStringLiteral("v"), double(((i * 31LL) % 99999) + 1) / 100);
        op.exec();
    }
    tr.commit();
}

double seconds(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e9;
}

Balance floorBalance(fb::Database& db) {
    fb::Transaction tr(db);
    tr.start();
    fb::Query q(tr, QStringLiteral(
                        "select A.ANS, X.D, X.K from (select C, sum(D) D, sum(K) K from ("
                        "select DTCODEANS C, NVALUE D, 0e0 K from OPER where DATE_D >= :a and DATE_D < :b "
                        "union all select KTCODEANS, 0e0, NVALUE from OPER where DATE_D >= :a and DATE_D < :b"
                        ") group by C) X join ANS A on A.CODE = X.C"));
    q.bind(QStringLiteral("a"), QDateTime(kFrom, QTime(0, 0)));
    q.bind(QStringLiteral("b"), QDateTime(kTo.addDays(1), QTime(0, 0)));
    q.exec();
    Balance out;
    while (q.next()) out[q.value(0).toString().trimmed()] = {q.value(1).toDouble(), q.value(2).toDouble()};
    tr.commit();
    return out;
}

// The analytic sheet's turnovers by account.
Balance sheetBalance(fb::Database& db) {
    fb::Transaction tr(db);
    grid::RowModel rows;
    ledger::LoadReportQuery(tr, ledger::AnalyticTurnoverQuery(kFrom, kTo), rows);
    tr.commitIfActive();
    Balance out;
    for (int i = 0; i < rows.rowCount(); ++i)
        out[rows.value(i, QStringLiteral("RANS")).toString().trimmed()] = {
            rows.value(i, QStringLiteral("RNDEBIT")).toDouble(),
            rows.value(i, QStringLiteral("RNKREDIT")).toDouble()};
    return out;
}

// The synthetic sheet's turnovers summed: they must equal the floor's.
Turnover syntheticTotal(fb::Database& db) {
    fb::Transaction tr(db);
    grid::RowModel rows;
    ledger::LoadReportQuery(tr, ledger::SyntheticTurnoverQuery(kFrom, kTo), rows);
    tr.commitIfActive();
    Turnover t;
    for (int i = 0; i < rows.rowCount(); ++i) {
        t.d += rows.value(i, QStringLiteral("RNDEBIT")).toDouble();
        t.k += rows.value(i, QStringLiteral("RNKREDIT")).toDouble();
    }
    return t;
}

// The journal of the operations for `ledger`.
void writeJournal(fb::Database& db, const QString& path) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTextStream s(&f);
    fb::Transaction tr(db);
    tr.start();
    fb::Query q(tr, QStringLiteral("select DATE_D, DTANS, KTANS, NVALUE from OPER order by ID"));
    q.exec();
    while (q.next()) {
        const QString v = QString::number(q.value(3).toDouble(), 'f', 2);
        s << q.value(0).toDate().toString(QStringLiteral("yyyy/MM/dd"))
          << " op\n    D:" << q.value(1).toString().trimmed() << "  " << v
          << "\n    K:" << q.value(2).toString().trimmed() << "  -" << v << "\n";
    }
    tr.commit();
}

Balance ledgerBalance(const QString& program, const QString& journal) {
    QProcess p;
    p.start(program, {QStringLiteral("-f"), journal, QStringLiteral("balance"), QStringLiteral("--flat"),
                      QStringLiteral("--no-total"), QStringLiteral("--balance-format"),
                      QStringLiteral("%(account)\t%(quantity(display_total))\n")});
    p.waitForFinished(-1);
    Balance out;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split('\t');
        if (parts.size() != 2)
            continue;
        const QString account = QString::fromUtf8(parts[0]);
        const double value = QString::fromUtf8(parts[1]).remove(QLatin1Char(',')).toDouble();
        if (account.startsWith(QLatin1String("D:")))
            out[account.mid(2)].d = value;
        else if (account.startsWith(QLatin1String("K:")))
            out[account.mid(2)].k = -value;
    }
    return out;
}

// Names the first account on which the two differ; empty when they agree.
QString difference(const Balance& a, const Balance& b) {
    auto nonZero = [](const Balance& x) {
        Balance out;
        for (const auto& [k, v] : x)
            if (std::llround(v.d * 100) != 0 || std::llround(v.k * 100) != 0)
                out[k] = v;
        return out;
    };
    const Balance x = nonZero(a), y = nonZero(b);
    if (x.size() != y.size())
        return QStringLiteral("%1 accounts against %2").arg(x.size()).arg(y.size());
    for (const auto& [k, v] : x) {
        const auto it = y.find(k);
        if (it == y.end())
            return k + QStringLiteral(" missing");
        if (std::llround(v.d * 100) != std::llround(it->second.d * 100) ||
            std::llround(v.k * 100) != std::llround(it->second.k * 100))
            return k;
    }
    return QString();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    sys::configureEmbeddedEngine();
    const int operations = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const int accounts = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 300;
    const int rounds = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 3;
    QTextStream out(stdout);
    const QString path = copyTemplate(QStringLiteral("bench_ledgerbooks.fdb"));
    fb::Database db;
    db.open({path, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"), QStringLiteral("WIN1251"), false});
    out << "generating " << operations << " operations over " << accounts << " accounts\n";
    out.flush();
    generate(db, operations, accounts);

    Balance floor, sheet;
    const double floorTime = seconds([&] { floor = floorBalance(db); });
    const double sheetTime = seconds([&] { sheet = sheetBalance(db); });
    Turnover synthetic;
    const double syntheticTime = seconds([&] { synthetic = syntheticTotal(db); });
    std::vector<ledger::LedgerBookRow> book;
    const double bookTime = seconds([&] {
        fb::Transaction tr(db);
        book = ledger::BuildGeneralLedger(tr, kFrom, kTo);
        tr.commitIfActive();
    });
    Balance bookBalance;
    for (const ledger::LedgerBookRow& r : book)
        if (r.isMaster())
            bookBalance[r.ans.trimmed()] = {r.rd, r.rk};

    int faults = 0;
    auto agree = [&](const char* what, const Balance& a, const Balance& b) {
        const QString d = difference(a, b);
        if (!d.isEmpty()) {
            out << "DISAGREE " << what << ": " << d << "\n";
            ++faults;
        }
    };
    agree("turnover sheet / SQL", sheet, floor);
    agree("general ledger / SQL", bookBalance, floor);
    Turnover all;
    for (const auto& [account, t] : floor) all.d += t.d, all.k += t.k;
    if (std::llround(all.d * 100) != std::llround(synthetic.d * 100) ||
        std::llround(all.k * 100) != std::llround(synthetic.k * 100)) {
        out << "DISAGREE synthetic sheet / SQL: totals\n";
        ++faults;
    }

    const QString program = QStandardPaths::findExecutable(QStringLiteral("ledger"));
    double ledgerTime = 0;
    if (program.isEmpty()) {
        out << "ledger not found\n";
    } else {
        const QString journal = testsupport::BenchScratchDir() + QStringLiteral("/bench_ledgerbooks.ledger");
        writeJournal(db, journal);
        Balance theirs;
        ledgerTime = seconds([&] { theirs = ledgerBalance(program, journal); });
        agree("turnover sheet / ledger", sheet, theirs);
        QFile::remove(journal);
    }
    if (faults) {
        db.close();
        QFile::remove(path);
        return 1;
    }
    out << "first run: SQL GROUP BY (floor) " << QString::number(floorTime, 'f', 3) << " s, analytic sheet "
        << QString::number(sheetTime, 'f', 3) << " s, synthetic sheet "
        << QString::number(syntheticTime, 'f', 3) << " s, general ledger "
        << QString::number(bookTime, 'f', 3) << " s\n";
    // Each against the floor in alternate rounds (target: the sheets at most twice the floor, a
    // ratio floor/program of at least 0.5).
    const auto floorRun = [&](int) { return seconds([&] { floorBalance(db); }); };
    testsupport::AlternateRounds(
        out, QStringLiteral("analytic turnover sheet"), rounds, 0, QString(),
        [&](int) { return seconds([&] { sheetBalance(db); }); }, floorRun);
    testsupport::AlternateRounds(
        out, QStringLiteral("synthetic turnover sheet"), rounds, 0, QString(),
        [&](int) { return seconds([&] { syntheticTotal(db); }); }, floorRun);
    testsupport::AlternateRounds(
        out, QStringLiteral("general ledger"), rounds, 0, QString(),
        [&](int) {
            return seconds([&] {
                fb::Transaction tr(db);
                ledger::BuildGeneralLedger(tr, kFrom, kTo);
                tr.commitIfActive();
            });
        },
        floorRun);
    db.close();
    QFile::remove(path);
    if (ledgerTime > 0)
        out << "ledger balance: " << QString::number(ledgerTime, 'f', 3) << " s; turnover sheet / ledger "
            << QString::number(sheetTime / ledgerTime, 'f', 2) << " (target at most 0.5)\n";
    return 0;
}
