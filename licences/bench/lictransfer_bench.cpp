// Measures the transfer of licence fees against its floor: the same rows and marks written by
// plain prepared statements, one two-phase transaction per fee (look the fee up, find or add its
// holder, insert the fee, mark its source row). Each side works on fresh copies of the same
// seeded databases in a temporary folder; program and floor alternate, round by round. Prints
// the seconds of each round and the median of the ratios floor / program (1 = as fast as the floor).
//   bench_lictransfer [fees] [holders] [rounds]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <vector>

#include "licences/lictransfer.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "tests/support/benchrounds.h"

namespace {

// Every open in the bench uses these parameters, so the seeding and both sides connect alike.
fb::ConnectParams params(const QString& path) {
    return {path, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"), QStringLiteral("WIN1251"), false};
}

// The target is removed first because QFile::copy does not overwrite an existing file. Permissions
// are then set to owner read and write because the copy keeps those of the source.
void copy(const QString& from, const QString& to) {
    QFile::remove(to);
    QFile::copy(from, to);
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

// Holders: a third without identifiers, the rest with a tax number or an EGN.
void seed(const QString& licPath, int fees, int holders) {
    fb::Database lic;
    lic.open(params(licPath));  // forced writes off for the seeding and both sides alike
    fb::Transaction tr(lic);
    tr.start();
    fb::Query(tr, QStringLiteral("insert into KINDDOC (ID, NAME) values (1, 'Разрешение')")).exec();
    fb::Query m(tr,
                QStringLiteral("insert into MANAGER (OMANAGERS_ID, NAME, ONAME, DNOM, BULSTAT, REGIONCODE) "
                               "values (:id, :name, :oname, :dnom, :bulstat, '15')"));
    // Holders take turns by h % 3: 1 gets an EGN of 7000000000 + h, 2 gets a tax number of
    // 100000000 + h, and 0 gets neither. For example, h = 4 gets EGN 7000000004 and h = 3 gets no
    // identifier.
    for (int h = 1; h <= holders; ++h) {
        m.bind(QStringLiteral("id"), h)
            .bind(QStringLiteral("name"), QStringLiteral("Титуляр %1").arg(h))
            .bind(QStringLiteral("oname"), QStringLiteral("Управител %1").arg(h))
            .bind(QStringLiteral("dnom"), h % 3 == 1 ? QStringLiteral("%1").arg(7000000000LL + h) : QString())
            .bind(QStringLiteral("bulstat"), h % 3 == 2 ? QStringLiteral("%1").arg(100000000 + h) : QString())
            .exec();
    }
    fb::Query d(tr, QStringLiteral("insert into DOCS (ID, KINDDOC, DOCNUM, DOCDATE, OMANAGERS_ID) values "
                                   "(:id, 1, :num, '01.01.2026', :holder)"));
    fb::Query f(tr,
                QStringLiteral("insert into DUTIES (ID, DOCID, NY, SUMATOPAY, SUMAREMAINING, PAYABLETODATE, "
                               "LASTOLIXDATE) values (:id, :doc, 2026, 100, 100, '2026-03-31', '')"));
    // Each fee has its own document, and holders are reused round-robin through 1 + (i - 1) %
    // holders. With 3000 holders, fee 3001 goes back to holder 1, so most holders own several
    // fees.
    for (int i = 1; i <= fees; ++i) {
        d.bind(QStringLiteral("id"), i)
            .bind(QStringLiteral("num"), QStringLiteral("Р-%1").arg(i))
            .bind(QStringLiteral("holder"), 1 + (i - 1) % holders)
            .exec();
        f.bind(QStringLiteral("id"), i).bind(QStringLiteral("doc"), i).exec();
    }
    // The whole seed is one transaction, committed once.
    tr.commit();
}

double program(const QString& mainPath, const QString& licPath) {
    fb::Database main, lic;
    main.open(params(mainPath));
    lic.open(params(licPath));
    QElapsedTimer t;
    // The clock starts after both databases are open, so connecting is not timed; reading the
    // source and transferring it are.
    t.start();
    lic::LicTransfer transfer(main, lic, QStringLiteral("00"));
    transfer.transfer(transfer.readSource());
    return t.elapsed() / 1000.0;
}

// What a side leaves in both databases: the fees and their sums, the holders added as customers,
// and the source rows marked. Taken after the transfer, off the clock.
QString Written(const QString& mainPath, const QString& licPath) {
    QStringList parts;
    // Each read opens its own connection and reads only the first row. Every column is printed
    // with two decimals, so counts and sums from both sides compare as equal text.
    const auto read = [&parts](const QString& path, const QString& sql, int columns) {
        fb::Database db;
        db.open(params(path));
        fb::Transaction tr(db);
        tr.start();
        fb::Query q(tr, sql);
        q.exec();
        q.next();
        for (int i = 0; i < columns; ++i) parts << QString::number(q.value(i).toDouble(), 'f', 2);
        tr.commit();
    };
    read(
        mainPath,
        QStringLiteral("select (select count(*) from LICREG), (select sum(SUMATOPAY) from LICREG), (select "
                       "sum(NS) from LICREG), (select count(distinct CUST_ID) from LICREG), (select count(*) "
                       "from CUSTOMERS) from RDB$DATABASE"),
        5);
    // CRC = MODIFYLEVEL is the mark that floor's update sets on a source row once its fee is
    // handled.
    read(licPath, QStringLiteral("select count(*) from DUTIES where CRC = MODIFYLEVEL"), 1);
    return parts.join(QLatin1Char(' '));
}

// The same reads and writes with nothing around them.
double floor(const QString& mainPath, const QString& licPath) {
    fb::Database main, lic;
    main.open(params(mainPath));
    lic.open(params(licPath));
    QElapsedTimer t;
    t.start();
    struct Row {
        int id, doc, ny, kind, holder;
        QString egn, bulstat, name, oname;
        double sum;
        QDate payable;
    };
    std::vector<Row> rows;
    {
        fb::Transaction tr(lic);
        tr.start();
        fb::Query q(tr, QStringLiteral("select * from ReplicateToAcc where (not vPayableTodate is null)"));
        q.exec();
        fb::Transaction names(lic);
        names.start();
        fb::Query oname(names, QStringLiteral("select ONAME from MANAGER where OMANAGERS_ID = :n"));
        while (q.next()) {
            Row r{q.value(QStringLiteral("RID")).toInt(),
                  q.value(QStringLiteral("RDOCID")).toInt(),
                  q.value(QStringLiteral("RNY")).toInt(),
                  q.value(QStringLiteral("VKINDDOC")).toInt(),
                  q.value(QStringLiteral("VOMANAGER_ID")).toInt(),
                  q.value(QStringLiteral("VOMANAGERDNOM")).toString().trimmed(),
                  q.value(QStringLiteral("VOMANAGERBULSTAT")).toString().trimmed(),
                  q.value(QStringLiteral("VOMANAGERNAME")).toString().trimmed(),
                  QString(),
                  q.value(QStringLiteral("RSUMAREMAINING")).toDouble(),
                  q.value(QStringLiteral("VPAYABLETODATE")).toDate()};
            // The holder's ONAME is not among the view's columns used here, so it is looked up
            // once per source row.
            r.oname = oname.bind(QStringLiteral("n"), r.holder).scalar().toString();
            rows.push_back(r);
        }
    }
    // One transaction object spans the main database with the licence database joined to it. Each
    // fee starts and commits it separately, which gives one two-phase transaction per fee.
    fb::Transaction tr(main, fb::Isolation::ReadCommitted);
    tr.join(lic);
    for (const Row& r : rows) {
        tr.start();
        fb::Query& existing = tr.prepared(QStringLiteral(
            "select ID from LICREG where DOCID = :d and NY = :y and CUSTLIC_ID = :h and KINDDOC = :k"));
        existing.bind(QStringLiteral("d"), r.doc)
            .bind(QStringLiteral("y"), r.ny)
            .bind(QStringLiteral("h"), r.holder)
            .bind(QStringLiteral("k"), r.kind);
        // A fee already registered for the same document, year, holder and kind is not inserted
        // again, but its source row is still marked below.
        if (existing.scalar().isNull()) {
            fb::Value cust;
            // The customer is searched by identifiers only when the holder has one. coalesce lets
            // an empty value match a null column, and the lowest CUST_ID wins among duplicates.
            if (!r.egn.isEmpty() || !r.bulstat.isEmpty()) {
                fb::Query& p =
                    tr.prepared(QStringLiteral("select first 1 CUST_ID from CUSTOMERS where coalesce(EGN, "
                                               "'') = :e and coalesce(BULSTAT, '') = :b order by CUST_ID"));
                cust = p.bind(QStringLiteral("e"), r.egn).bind(QStringLiteral("b"), r.bulstat).scalar();
            }
            // This fallback takes the customer of the holder's earliest fee. A holder with no
            // identifiers, such as holder 3, gets a customer inserted at its first fee, and its
            // later fees find that customer here.
            if (cust.isNull()) {
                fb::Query& p = tr.prepared(QStringLiteral(
                    "select first 1 CUST_ID from LICREG where CUSTLIC_ID = :h and CUST_ID > 0 order by ID"));
                cust = p.bind(QStringLiteral("h"), r.holder).scalar();
            }
            // The name and manager are stored upper-cased, and the new CUST_ID comes back from the
            // insert's returning clause.
            if (cust.isNull()) {
                fb::Query& ins =
                    tr.prepared(QStringLiteral("insert into CUSTOMERS (ONR, EGN, BULSTAT, NAME, MOL, RVID, "
                                               "MODIFYLEVEL) values ('00', :e, :b, "
                                               ":n, :m, 0, 0) returning CUST_ID"));
                ins.bind(QStringLiteral("e"), r.egn)
                    .bind(QStringLiteral("b"), r.bulstat)
                    .bind(QStringLiteral("n"), r.name.toUpper())
                    .bind(QStringLiteral("m"), r.oname.toUpper())
                    .exec();
                cust = ins.value(QStringLiteral("CUST_ID"));
            }
            // The payable date is bound to both PAYABLETODATE and LASTOLIXDATE, and NS holds the
            // negated sum. A seeded fee of 100 therefore gets SUMATOPAY 100 and NS -100.
            fb::Query& fee =
                tr.prepared(QStringLiteral("insert into LICREG (DUTIES_ID, DOCID, NY, KINDDOC, CUSTLIC_ID, "
                                           "CUST_ID, SUMATOPAY, PAYABLETODATE, "
                                           "LASTOLIXDATE, SUMALIX, NK, NS, NLK, NLS) values (:id, :d, :y, "
                                           ":k, :h, :c, :s, :p, :p, 0, 0, :ns, 0, "
                                           "0)"));
            fee.bind(QStringLiteral("id"), r.id)
                .bind(QStringLiteral("d"), r.doc)
                .bind(QStringLiteral("y"), r.ny)
                .bind(QStringLiteral("k"), r.kind)
                .bind(QStringLiteral("h"), r.holder)
                .bind(QStringLiteral("c"), cust)
                .bind(QStringLiteral("s"), r.sum)
                .bind(QStringLiteral("p"), r.payable)
                .bind(QStringLiteral("ns"), -r.sum)
                .exec();
        }
        // The mark goes through the same transaction on the licence database, so the fee and its
        // mark commit or fail together.
        tr.on(lic)
            .prepared(QStringLiteral("update DUTIES set CRC = MODIFYLEVEL where ID = :id"))
            .bind(QStringLiteral("id"), r.id)
            .exec();
        tr.commit();
    }
    return t.elapsed() / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A missing argument takes the default, and a non-numeric one reads as 0. The round count is
    // raised to at least 3.
    const int fees = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    const int holders = argc > 2 ? QByteArray(argv[2]).toInt() : 3000;
    const int rounds = argc > 3 ? std::max(3, QByteArray(argv[3]).toInt()) : 3;
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString templates = QFileInfo(QStringLiteral(ZV_TEMPLATE_DB)).path();
    const QString seededLic = dir.filePath(QStringLiteral("licences-seeded.fdb"));
    // Seeding is done once, outside any timing. Each run then starts from a copy of this seeded
    // file.
    copy(templates + QStringLiteral("/licences.fdb"), seededLic);
    seed(seededLic, fees, holders);
    out << "Transfer of " << fees << " fees of " << holders
        << " holders, one two-phase transaction per fee\n";
    std::vector<double> ratios;
    bool same = true;
    for (int round = 1; round <= rounds; ++round) {
        double seconds[2] = {0, 0};
        QString written[2];
        // Alternate which side goes first, so that neither always meets a warm cache.
        for (int k = 0; k < 2; ++k) {
            // The order flips each round: round 1 runs the floor first and then the program, and
            // round 2 runs the program first.
            const int side = (round + k) % 2;  // 0 program, 1 floor
            const QString mainPath = dir.filePath(QStringLiteral("main.fdb"));
            const QString licPath = dir.filePath(QStringLiteral("licences.fdb"));
            // Both databases are copied fresh before every run, so neither side sees rows written
            // by the other.
            copy(QStringLiteral(ZV_TEMPLATE_DB), mainPath);
            copy(seededLic, licPath);
            seconds[side] = side == 0 ? program(mainPath, licPath) : floor(mainPath, licPath);
            written[side] = Written(mainPath, licPath);
        }
        // The two sides' results are compared as text. Any difference is printed and makes the
        // exit code 1.
        if (written[0] != written[1]) {
            same = false;
            out << QStringLiteral("round %1: ROWS DIFFER: program %2, floor %3\n")
                       .arg(round)
                       .arg(written[0], written[1]);
        } else if (round == 1) {
            out << QStringLiteral(
                       "both sides leave %1 (fees, their sums, their negated sums, customers of the "
                       "fees, customers, source rows marked)\n")
                       .arg(written[0]);
        }
        // The ratio divides floor time by program time. For example, a floor of 2.0 s against a
        // program of 4.0 s gives 0.5.
        ratios.push_back(seconds[1] / seconds[0]);
        out << QStringLiteral("round %1: program %2 s, floor %3 s, ratio %4\n")
                   .arg(round)
                   .arg(seconds[0], 0, 'f', 2)
                   .arg(seconds[1], 0, 'f', 2)
                   .arg(ratios.back(), 0, 'f', 2);
        // The stream is flushed so each round appears as soon as it ends, not only at exit.
        out.flush();
    }
    out << QStringLiteral("median ratio floor/program: %1 (target at least 0.5)\n")
               .arg(testsupport::RatioText(ratios));
    // The exit code reflects only whether the rows matched, not the ratio against its target.
    return same ? 0 : 1;
}
