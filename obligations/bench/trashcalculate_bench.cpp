// The yearly recalculation of the household-waste fee against its floor: the same dues written by
// plain prepared updates from one aggregate query of the February-March credits, in one
// transaction. Prints obligations per second of both and their ratio; not a test.
//   bench_trashcalculate [OBLIGATIONS]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include "obligations/tests/trashdata.h"
#include "obligations/trashfee.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "tests/support/testsupport.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50000;
    QTextStream out(stdout);
    // Two databases of the same rows: the floor and the procedure each commit their work.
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
        tr.commit();
    }

    fb::Transaction floorTr(floorDb, fb::Isolation::ReadCommitted);
    QElapsedTimer t;
    t.start();
    floorTr.start();
    trashdata::RecalculatePlainly(floorTr);
    floorTr.commit();
    const qint64 floorMs = t.elapsed();
    floorTr.start();
    const trashdata::Dues floorDues = trashdata::ReadDues(floorTr);
    floorTr.commit();

    fb::Transaction write(db, fb::Isolation::ReadCommitted);
    t.restart();
    RunTrashCalculation(write);
    const qint64 procMs = t.elapsed();
    write.start();
    const trashdata::Dues procDues = trashdata::ReadDues(write);
    write.commit();

    int differ = 0;
    for (const auto& [id, dues] : floorDues)
        if (procDues.at(id) != dues && ++differ <= 5)
            out << "obligation " << id << ": " << procDues.at(id) << " against " << dues << "\n";
    const auto rate = [&](qint64 ms) { return recalculated * 1000.0 / std::max<qint64>(ms, 1); };
    out << "obligations " << n << ", of the garbage-fee kind " << recalculated << "\n";
    out << "floor (aggregate query + prepared updates, with the commit): " << floorMs << " ms, "
        << qRound(rate(floorMs)) << " rows/s\n";
    out << "TRASHCALCULATE (with its commit): " << procMs << " ms, " << qRound(rate(procMs)) << " rows/s\n";
    out << "ratio " << QString::number(rate(procMs) / rate(floorMs), 'f', 2)
        << " of the floor (target 0.5)\n";
    out << (differ == 0 ? QStringLiteral("same dues") : QStringLiteral("DUES DIFFER: %1").arg(differ))
        << "\n";
    return differ == 0 ? 0 : 1;
}
