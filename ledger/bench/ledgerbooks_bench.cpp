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
//   bench_ledgerbooks [operations] [accounts]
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

namespace {

const QDate kFrom(2026, 1, 1), kTo(2026, 12, 31);

struct Turnover {
    double d = 0, k = 0;
};
using Balance = std::map<QString, Turnover>;  // by account text

QString copyTemplate(const QString& name) {
    const QString target = QStringLiteral(ZV_BENCH_DIR "/") + name;
    QFile::remove(target);
    QFile::copy(QStringLiteral(ZV_TEMPLATE_DB), target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

// The accounts and the operations, generated on the server; whole cents, so every sum is exact.
void generate(fb::Database& db, int operations, int accounts) {
    fb::Transaction tr(db);
    tr.start();
    fb::Query(tr,
              QStringLiteral("execute block (N integer = :n) as declare i integer = 0; begin "
                             "while (i < N) do begin "
                             "insert into ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID) values "
                             "('00', lpad(1000 + i / 10, 4, '0'), lpad(mod(i, 10), 2, '0'), "
                             "lpad(1000 + i / 10, 4, '0') || lpad(mod(i, 10), 2, '0'), 'Сметка ' || i, 1, 0, "
                             "-1); i = i + 1; end end"))
        .bind(QStringLiteral("n"), accounts)
        .exec();
    fb::Query(
        tr,
        QStringLiteral(
            "execute block (N integer = :n) as declare i integer = 0; declare d integer; "
            "declare k integer; declare c0 integer; declare c integer; declare day date; "
            "begin select min(CODE), count(*) from ANS into c0, c; "
            "while (i < N) do begin d = c0 + mod(i * 7919, c); k = c0 + mod(i * 104729 + 1, c); "
            "if (d = k) then k = c0 + mod(k - c0 + 1, c); day = cast('01.01.2026' as date) + mod(i, 365); "
            "insert into OPER (ID, ONR, NY, NM, DTCODEANS, DTANS, DTSINS, KTCODEANS, KTANS, KTSINS, DATE_R, "
            "DATE_D, NVALUE) select gen_id(GEN_OPER_ID, 1), '00', 2026, extract(month from :day), d.CODE, "
            "d.ANS, d.SINS, k.CODE, k.ANS, k.SINS, :day, :day, (mod(:i * 31, 99999) + 1) / 100.0 "
            "from ANS d, ANS k where d.CODE = :d and k.CODE = :k; i = i + 1; end end"))
        .bind(QStringLiteral("n"), operations)
        .exec();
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

Balance sheetBalance(fb::Database& db) {
    fb::Transaction tr(db);
    grid::RowModel rows;
    ledger::LoadReportQuery(tr, ledger::AnalyticTurnoverQuery(kFrom, kTo), rows);
    grid::RowModel synthetic;
    ledger::LoadReportQuery(tr, ledger::SyntheticTurnoverQuery(kFrom, kTo), synthetic);
    tr.commitIfActive();
    Balance out;
    for (int i = 0; i < rows.rowCount(); ++i)
        out[rows.value(i, QStringLiteral("RANS")).toString().trimmed()] = {
            rows.value(i, QStringLiteral("RNDEBIT")).toDouble(),
            rows.value(i, QStringLiteral("RNKREDIT")).toDouble()};
    return out;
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

    const QString program = QStandardPaths::findExecutable(QStringLiteral("ledger"));
    double ledgerTime = 0;
    if (program.isEmpty()) {
        out << "ledger not found\n";
    } else {
        const QString journal = QStringLiteral(ZV_BENCH_DIR "/bench_ledgerbooks.ledger");
        writeJournal(db, journal);
        Balance theirs;
        ledgerTime = seconds([&] { theirs = ledgerBalance(program, journal); });
        agree("turnover sheet / ledger", sheet, theirs);
        QFile::remove(journal);
    }
    db.close();
    QFile::remove(path);
    if (faults)
        return 1;
    out << "SQL GROUP BY (floor): " << QString::number(floorTime, 'f', 3) << " s\n";
    out << "turnover sheet (Analitica + Sintetica): " << QString::number(sheetTime, 'f', 3) << " s, "
        << QString::number(sheetTime / floorTime, 'f', 2) << " x the floor (target at most 2)\n";
    out << "general ledger: " << QString::number(bookTime, 'f', 3) << " s, "
        << QString::number(bookTime / floorTime, 'f', 2) << " x the floor\n";
    if (ledgerTime > 0)
        out << "ledger balance: " << QString::number(ledgerTime, 'f', 3) << " s; turnover sheet / ledger "
            << QString::number(sheetTime / ledgerTime, 'f', 2) << " (target at most 0.5)\n";
    return 0;
}
