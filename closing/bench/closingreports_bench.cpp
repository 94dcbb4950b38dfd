// Measures two closing reports against their floors on a year of documents (about 200 000
// operations over a few hundred accounts and catalogue items). Through the program's own code:
// the operations of the busiest catalogue item in the year with the lines of their report, and
// the documents of the whole year with the pages of the text-printer report; the floor: one
// plain statement that reads the same rows with the columns the report prints. Both read the same
// database, read through once and checked to give the same rows and sums before anything is
// timed. Printed: rows per second of each round and the median of the ratios with its range.
//   bench_closingreports [operations] [rounds]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "closing/closingreports.h"
#include "closing/textprinterreports.h"
#include "foundation/viewers/cellreport.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "tests/support/benchrounds.h"
#include "tests/support/benchscratch.h"

namespace {

// Account codes run 1 to 300, and each operation line picks its accounts with 1 + id % kAccounts,
// so every code the lines reference exists in ANS.
constexpr int kAccounts = 300;
constexpr int kItems = 200;
constexpr int kPerDocument = 4;
// Every document date falls between these two days; the floor queries read the half-open span from
// kFrom up to the day after kTo.
const QDate kFrom(2026, 1, 1);
const QDate kTo(2026, 12, 31);

// The scratch database is rebuilt at the start of every run and removed at the end of main.
QString base() {
    return testsupport::BenchScratchDir() + QStringLiteral("/closingreports.fdb");
}

fb::ConnectParams params(const QString& path) {
    return {path, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")};
}

// Accounts, catalogue items (item 1 the busiest: a quarter of the lines) and documents of the
// year, each with four operation lines.
void buildBase(int operations) {
    // Each run starts from a fresh copy of the template database, and the copy is made writable by
    // its owner before the engine opens it.
    QFile::remove(base());
    QFile::copy(QStringLiteral(ZV_TEMPLATE_DB), base());
    QFile::setPermissions(base(), QFile::ReadOwner | QFile::WriteOwner);
    fb::Database db;
    db.open(params(base()));
    fb::Transaction tr(db);
    tr.start();
    fb::Query account(tr,
                      QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, BIN) values "
                                     "(:C, '00', :S, :SUB, :A, :N, 1, :B)"));
    // Account i gets SINS 1000 + i and ANS that plus "01"; for example, i = 7 gives "1007" and
    // "100701". The DTANS and KTANS of the operation lines are built the same way from a code.
    for (int i = 1; i <= kAccounts; ++i) {
        const QString sins = QString::number(1000 + i);
        account.bind(QStringLiteral("C"), i)
            .bind(QStringLiteral("S"), sins)
            .bind(QStringLiteral("SUB"), QStringLiteral("01"))
            .bind(QStringLiteral("A"), sins + QStringLiteral("01"))
            .bind(QStringLiteral("N"), QStringLiteral("Сметка %1").arg(i))
            .bind(QStringLiteral("B"), QString::number(i % 20))
            .exec();
    }
    fb::Query item(tr,
                   QStringLiteral("insert into DEFCONT (ID, ONR, CODEANS, NAME, PRICE) values (:I, '00', :C, "
                                  ":N, :P)"));
    // Item i is booked to account 1 + i % 300 and priced at 1.5 + i, so item 1 costs 2.5.
    for (int i = 1; i <= kItems; ++i)
        item.bind(QStringLiteral("I"), i)
            .bind(QStringLiteral("C"), 1 + i % kAccounts)
            .bind(QStringLiteral("N"), QStringLiteral("Услуга %1").arg(i))
            .bind(QStringLiteral("P"), 1.5 + i)
            .exec();
    fb::Query doc(
        tr, QStringLiteral("insert into NORDERS (ORDER_ID, ONR, REF, INVOICE_NUM, PKO_NUM, DATE_O, DATE_R, "
                           "CUSTNAME, EGN, AMAUNT_ITEMS, AMAUNT_DDS, AMAUNT_TOTAL, OSN, DEFKONT) values "
                           "(:ID, '00', 'P', :INV, :PKO, :D, :D, :CUST, '8001010008', :I, :V, :T, :OSN, 0)"));
    fb::Query oper(
        tr, QStringLiteral("insert into OPER (ID, ONR, OMN, ORDER_ID, DEFKONT, DTCODEANS, DTANS, "
                           "KTCODEANS, KTANS, NVALUE, AMOUNT, PRICE, OSN, DATE_R, DATE_D) values (:ID, "
                           "'00', :ID, :O, :K, :DC, :DA, :KC, :KA, :V, 1, :V, :OSN, :D, :D)"));
    // Integer division: 200 000 operations give 50 000 documents of four lines each, and a count
    // not divisible by four drops the remainder.
    const int documents = operations / kPerDocument;
    int id = 0;
    for (int d = 1; d <= documents; ++d) {
        // The day offset d * 365 / (documents + 1) stays within 0..364 because d < documents + 1,
        // which spreads the documents evenly over the year. The 64-bit product cannot overflow for
        // large counts. Hours run from 8 to 16; for example, d = 1 gives day 0 at 09:01.
        const QDateTime when(kFrom.addDays((d * 365LL) / (documents + 1)), QTime(8 + d % 9, d % 60));
        // Totals run from 10 to 59 with zero VAT, so AMAUNT_TOTAL always equals AMAUNT_ITEMS.
        const double total = 10 + d % 50;
        doc.bind(QStringLiteral("ID"), d)
            .bind(QStringLiteral("INV"), QStringLiteral("%1").arg(d, 10, 10, QLatin1Char('0')))
            .bind(QStringLiteral("PKO"), QString::number(d))
            .bind(QStringLiteral("D"), when)
            .bind(QStringLiteral("CUST"), QStringLiteral("Лице %1").arg(d % 1000))
            .bind(QStringLiteral("I"), total)
            .bind(QStringLiteral("V"), 0.0)
            .bind(QStringLiteral("T"), total)
            .bind(QStringLiteral("OSN"), QStringLiteral("Такси по документ %1").arg(d))
            .exec();
        for (int l = 0; l < kPerDocument; ++l) {
            ++id;
            // The first line of each document uses item 1 and the rest use 2 + id % 199, that is
            // items 2 to 200. So item 1 carries exactly a quarter of the lines, and the template
            // floor selects it with DEFKONT = 1.
            const int templ = l == 0 ? 1 : 2 + id % (kItems - 1);
            // For example, id = 1 debits account 2 and credits account 8.
            const int dt = 1 + id % kAccounts, kt = 1 + (id * 7) % kAccounts;
            oper.bind(QStringLiteral("ID"), id)
                .bind(QStringLiteral("O"), d)
                .bind(QStringLiteral("K"), templ)
                .bind(QStringLiteral("DC"), dt)
                .bind(QStringLiteral("DA"), QStringLiteral("%1").arg(1000 + dt) + QStringLiteral("01"))
                .bind(QStringLiteral("KC"), kt)
                .bind(QStringLiteral("KA"), QStringLiteral("%1").arg(1000 + kt) + QStringLiteral("01"))
                .bind(QStringLiteral("V"), 1.0 + id % 17)
                .bind(QStringLiteral("OSN"), QStringLiteral("Услуга по документ %1").arg(d))
                .bind(QStringLiteral("D"), when)
                .exec();
        }
    }
    tr.commit();
    db.close();
}

// What a side gives: its rows and the sum of their amounts.
struct Outcome {
    // The number of rows a side read, and for the template sides the sum of amount × price; for
    // the document sides, the sum of AMAUNT_TOTAL.
    int rows = 0;
    double sum = 0;
};

Outcome programTemplate(fb::Database& db) {
    fb::Transaction tr(db, fb::Isolation::Snapshot);
    tr.start();
    // The program reads item 1's operations for the year, then builds the report lines with a
    // progress callback that does nothing.
    const auto ops = closerep::ReadTemplateOperations(tr, 1, kFrom, kTo);
    const QStringList lines = closerep::TemplateReportLines(
        QStringLiteral("Община"), QStringLiteral("Услуга 1"), kFrom, kTo, ops, sys::now(), [](int, int) {});
    tr.commit();
    Outcome o{static_cast<int>(ops.size()), 0};
    for (const auto& op : ops) o.sum += op.amount * op.price;
    // An empty report is returned as zero rows, which measure counts as a disagreement.
    return lines.isEmpty() ? Outcome{} : o;
}

// The same operations with the columns the report prints.
Outcome floorTemplate(fb::Database& db) {
    // Both sides read under snapshot isolation, each inside its own transaction that is committed
    // afterwards.
    fb::Transaction tr(db, fb::Isolation::Snapshot);
    tr.start();
    fb::Query q(tr,
                QStringLiteral("select o.DTANS, o.KTANS, o.DATE_R, o.AMOUNT, o.PRICE, o.OSN, n.INVOICE_NUM, "
                               "n.PKO_NUM from OPER o join NORDERS n on n.ORDER_ID = o.ORDER_ID where "
                               "o.DATE_R >= :d1 and o.DATE_R < :d2 and o.DEFKONT = 1"));
    q.bind(QStringLiteral("d1"), QDateTime(kFrom, QTime(0, 0)));
    // Midnight of the day after kTo bounds the range, so operations at any hour of 31 December are
    // included.
    q.bind(QStringLiteral("d2"), QDateTime(kTo.addDays(1), QTime(0, 0)));
    q.exec();
    Outcome o;
    while (q.next()) {
        ++o.rows;
        // Columns 3 and 4 are AMOUNT and PRICE, matching the program side's amount × price.
        o.sum += q.value(3).toDouble() * q.value(4).toDouble();
    }
    tr.commit();
    return o;
}

Outcome programDocuments(fb::Database& db) {
    fb::Transaction tr(db, fb::Isolation::Snapshot);
    tr.start();
    const auto docs = dosrep::ReadDocuments(tr, kFrom, kTo);
    // The documents are laid out at width 72 and cut into pages; only whether any page came out is
    // checked.
    const auto pages = cellrep::Pages(
        dosrep::DocumentsLayout(QStringLiteral("Община"), dosrep::DocumentsFilterText(kFrom, kTo), docs, 72));
    tr.commit();
    Outcome o{static_cast<int>(docs.size()), 0};
    for (const auto& d : docs) o.sum += d.total;
    return pages.empty() ? Outcome{} : o;
}

// The same documents with the columns the report prints.
Outcome floorDocuments(fb::Database& db) {
    fb::Transaction tr(db, fb::Isolation::Snapshot);
    tr.start();
    fb::Query q(tr,
                QStringLiteral("select DATE_O, INVOICE_NUM, OSN, EGN, BULSTAT, CUSTNAME, AMAUNT_ITEMS, "
                               "AMAUNT_DDS, AMAUNT_TOTAL from NORDERS where DATE_O >= :d1 and DATE_O < :d2"));
    q.bind(QStringLiteral("d1"), QDateTime(kFrom, QTime(0, 0)));
    q.bind(QStringLiteral("d2"), QDateTime(kTo.addDays(1), QTime(0, 0)));
    q.exec();
    Outcome o;
    while (q.next()) {
        ++o.rows;
        // Column 8 is AMAUNT_TOTAL, which matches the program side's d.total.
        o.sum += q.value(8).toDouble();
    }
    tr.commit();
    return o;
}

// Both sides must give the same rows and sum before they are timed in alternate rounds.
bool measure(QTextStream& out, const QString& what, int rounds, const std::function<Outcome()>& program,
             const std::function<Outcome()>& floor) {
    // Each side runs once untimed. That both checks that the two sides agree and reads their rows
    // before timing starts.
    const Outcome p = program(), f = floor();
    out << what << ": " << p.rows << " rows, sum " << QString::number(p.sum, 'f', 2) << Qt::endl;
    // The sums may differ by at most half a cent. Zero rows also fail, so an empty read cannot
    // pass as agreement.
    if (p.rows != f.rows || qAbs(p.sum - f.sum) > 0.005 || p.rows == 0) {
        out << what << ": DISAGREE, floor " << f.rows << " rows, sum " << QString::number(f.sum, 'f', 2)
            << Qt::endl;
        return false;
    }
    // The program side's row count is the unit for rows per second, and each round times one full
    // call of each side.
    testsupport::AlternateRounds(
        out, what, rounds, p.rows, QStringLiteral("rows"),
        [&](int) { return testsupport::Seconds([&] { program(); }); },
        [&](int) { return testsupport::Seconds([&] { floor(); }); });
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    sys::configureEmbeddedEngine();
    // A non-numeric argument reads as 0. That builds no documents, so both measures then fail on
    // zero rows and the exit code is 1.
    const int operations = argc > 1 ? std::atoi(argv[1]) : 200000;
    // At least three rounds are always run.
    const int rounds = argc > 2 ? std::max(3, std::atoi(argv[2])) : 3;
    QTextStream out(stdout);
    out << operations << " operations, " << rounds << " rounds" << Qt::endl;
    buildBase(operations);
    bool ok = true;
    {
        fb::Database db;
        db.open(params(base()));
        {
            fb::Transaction tr(db);
            tr.start();
            // Both tables are scanned once and the results thrown away, so the first timed side
            // does not pay for cold reads.
            fb::Query(tr, QStringLiteral("select count(*), sum(NVALUE) from OPER")).scalar();
            fb::Query(tr, QStringLiteral("select count(*), sum(AMAUNT_TOTAL) from NORDERS")).scalar();
            tr.commit();
        }
        // measure is called before && ok, so the second report is still measured after the first
        // one fails.
        ok = measure(
                 out, QStringLiteral("operations of the busiest catalogue item"), rounds,
                 [&] { return programTemplate(db); }, [&] { return floorTemplate(db); }) &&
             ok;
        ok = measure(
                 out, QStringLiteral("documents of the year (text-printer report)"), rounds,
                 [&] { return programDocuments(db); }, [&] { return floorDocuments(db); }) &&
             ok;
        db.close();
    }
    // The exit code is 1 if either report disagreed with its floor.
    QFile::remove(base());
    return ok ? 0 : 1;
}
