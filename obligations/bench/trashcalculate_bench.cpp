// The yearly recalculation of the household-waste fee against its floor: the same reads and
// updates in one block on the server (each obligation's credits of 1 February to 31 March summed
// by its partida, each obligation updated once), committed as the program commits. Each side has
// a database of its own with the same rows; between rounds the marks of the recalculation are
// cleared (untimed). Program and floor alternate over the rounds and must leave the same dues;
// the median ratio floor / program is printed with its range; not a test.
//   bench_trashcalculate [obligations (50000)] [rounds (5)]
#include <QCoreApplication>
#include <QTextStream>

#include "obligations/tests/trashdata.h"
#include "obligations/trashfee.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/system.h"
#include "tests/support/benchrounds.h"
#include "tests/support/deskfixture.h"
#include "tests/support/testsupport.h"

namespace {

// Clears the marks, so that the next run recalculates every obligation again, and reads the
// table through, so that the old versions are gone before the clock starts.
void reset(fb::Database& db) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    fb::Query(tr, QStringLiteral("update TAXES set TRASHCALCULATEDATE = null")).exec();
    tr.commit();
    tr.start();
    fb::Query(tr, QStringLiteral("select count(*) from TAXES where TRASHCALCULATEDATE is null")).scalar();
    tr.commit();
}

trashdata::Dues dues(fb::Database& db) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    trashdata::Dues d = trashdata::ReadDues(tr);
    tr.commit();
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The project's engine settings (build/bin/firebird), as the programs and the tests use.
    sys::configureEmbeddedEngine();
    const int n = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50000;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5;
    QTextStream out(stdout);
    // The data module the program reads the server's day through.
    testsupport::DeskFixture desk;
    fb::Database floorDb, db;
    floorDb.open(testsupport::connectParams(testsupport::freshDatabase(QStringLiteral("trashbenchfloor"))));
    db.open(testsupport::connectParams(testsupport::freshDatabase(QStringLiteral("trashbench"))));
    trashdata::Write(floorDb, n);
    trashdata::Write(db, n);
    int recalculated = 0;
    {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        recalculated =
            fb::Query(tr, QStringLiteral("select count(*) from TAXES where VIDTAX = 1")).scalar().toInt();
        // Read through once on both sides.
        fb::Query(tr, QStringLiteral("select count(*), sum(NVALUE) from OPER")).scalar();
        tr.commit();
        fb::Transaction ftr(floorDb, fb::Isolation::ReadCommitted);
        ftr.start();
        fb::Query(ftr, QStringLiteral("select count(*), sum(NVALUE) from OPER")).scalar();
        ftr.commit();
    }
    out << "obligations " << n << ", of the garbage-fee kind " << recalculated << Qt::endl;
    int differ = 0;
    testsupport::AlternateRounds(
        out, QStringLiteral("TRASHCALCULATE"), rounds, recalculated, QStringLiteral("obligations"),
        [&](int r) {
            if (r > 0)
                reset(db);
            fb::Transaction write(db, fb::Isolation::ReadCommitted);
            return testsupport::Seconds([&] { RunTrashCalculation(write); });
        },
        [&](int r) {
            if (r > 0)
                reset(floorDb);
            const double s = testsupport::Seconds([&] { trashdata::RecalculateInBlock(floorDb); });
            // The same dues on both sides, each round (the program's side may not have run yet).
            if (r % 2 == 0) {
                const trashdata::Dues f = dues(floorDb), p = dues(db);
                for (const auto& [id, d] : f)
                    if (p.at(id) != d && ++differ <= 5)
                        out << "obligation " << id << ": " << p.at(id) << " against " << d << Qt::endl;
            }
            return s;
        });
    out << (differ == 0 ? QStringLiteral("same dues") : QStringLiteral("DUES DIFFER: %1").arg(differ))
        << Qt::endl;
    return differ == 0 ? 0 : 1;
}
