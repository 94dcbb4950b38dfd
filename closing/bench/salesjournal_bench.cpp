// Measures the build of a month's sales journal: 20 000 invoices and 5 000 invoices issued
// ahead of payment, each with a person and two ledger lines (one document in five touches no
// account marked for the journal), in a copy of the template database. The journal is built
// through the program's code with the account switch off and on, each against its floor: one
// plain statement per source of the same rows with their persons joined, reading only the
// columns the journal uses (with the switch on, the marked accounts checked in the same
// statement). The rows and the sums of the tax base and the VAT must agree; program and floor
// alternate over the rounds and the median ratio is printed with its range.
// Target: floor / build at least 0.5 with the switch off.
//   bench_salesjournal [invoices] [advance invoices] [rounds]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include "closing/salesjournal.h"
#include "foundation/data/datam.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/system.h"
#include "tests/support/benchrounds.h"
#include "tests/support/benchscratch.h"

using namespace salesjournal;

namespace {

const QDate kDay(2026, 3, 15);

QString copyTemplate(const QString& name) {
    const QString target = testsupport::BenchScratchDir() + QLatin1Char('/') + name;
    QFile::remove(target);
    QFile::copy(QStringLiteral(ZV_TEMPLATE_DB), target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

void generate(fb::Database& db, int invoices, int advances) {
    fb::Transaction tr(db);
    tr.start();
    fb::Query acc(tr,
                  QStringLiteral("insert into ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, SELLREPORTEX) values "
                                 "('00', :s, '', :s, :s, 1, :m) returning CODE"));
    acc.bind(QStringLiteral("s"), QStringLiteral("5011")).bind(QStringLiteral("m"), 0);
    acc.exec();
    const int cash = acc.value(0).toInt();
    acc.bind(QStringLiteral("s"), QStringLiteral("7031")).bind(QStringLiteral("m"), 1);
    acc.exec();
    const int revenue = acc.value(0).toInt();
    const int persons = 2000;
    fb::Query person(tr, QStringLiteral("insert into CUSTOMERS (CUST_ID, VATN, BULSTAT, EGN, NAME) values "
                                        "(:i, :v, :b, :e, :n)"));
    for (int i = 1; i <= persons; ++i) {
        person.bind(QStringLiteral("i"), i)
            .bind(QStringLiteral("v"), i % 3 == 0 ? QStringLiteral("BG%1").arg(100000000 + i) : QString())
            .bind(QStringLiteral("b"), i % 3 == 1 ? QStringLiteral("%1").arg(200000000 + i) : QString())
            .bind(QStringLiteral("e"), QStringLiteral("%1").arg(7500000000LL + i))
            .bind(QStringLiteral("n"), QStringLiteral("Лице номер %1").arg(i));
        person.exec();
    }
    fb::Query inv(
        tr, QStringLiteral(
                "insert into INVOICES (ORDER_ID, VIDDOCID, DANTYPE, INVNUM, INVDATE, CUST_ID, "
                "AMOUNT_ITEMS, AMOUNT_DDS, AMOUNT_TOTAL, AMOUNT_DDS_BASE, DDSRATE, OSN, ISVALID) values "
                "(:o, 20, '01', :n, :d, :c, 120, 20, 140, 100, 20, 'Наем за месеца', 1)"));
    fb::Query pro(
        tr, QStringLiteral("insert into INVPRO (VIDDOCID, DANTYPE, INVNUM, INVDATE, CUST_ID, AMAUNT_ITEMS, "
                           "AMAUNT_DDS, AMOUNT_DDS_BASE, DDSRATE, OSN, NOMEND, ORDER_ID_M) values "
                           "(20, '01', :n, :d, :c, 120, 20, 100, 20, 'Месечна фактура', 0, :o)"));
    fb::Query op(tr, QStringLiteral("insert into OPER (ID, ORDER_ID, DTCODEANS, KTCODEANS, NVALUE) values "
                                    "(gen_id(GEN_OPER_ID, 1), :o, :d, :k, 1)"));
    // One document in five moves cash alone: no sale by the marked accounts.
    auto lines = [&](int order) {
        op.bind(QStringLiteral("o"), order)
            .bind(QStringLiteral("d"), cash)
            .bind(QStringLiteral("k"), order % 5 == 0 ? cash : revenue);
        op.exec();
        op.bind(QStringLiteral("o"), order).bind(QStringLiteral("d"), cash).bind(QStringLiteral("k"), cash);
        op.exec();
    };
    for (int i = 1; i <= invoices; ++i) {
        inv.bind(QStringLiteral("o"), i)
            .bind(QStringLiteral("n"), QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')))
            .bind(QStringLiteral("d"), kDay)
            .bind(QStringLiteral("c"), 1 + i % persons);
        inv.exec();
        lines(i);
    }
    for (int i = 1; i <= advances; ++i) {
        const int order = invoices + i;
        pro.bind(QStringLiteral("n"), QStringLiteral("%1").arg(order, 10, 10, QLatin1Char('0')))
            .bind(QStringLiteral("d"), kDay)
            .bind(QStringLiteral("c"), 1 + i % persons)
            .bind(QStringLiteral("o"), order);
        pro.exec();
        lines(order);
    }
    tr.commit();
}

struct Result {
    int rows = 0;
    double base = 0, vat = 0;
};

// The candidate rows with their persons, one statement per source: the floor of the journal's
// reading. With byAccounts, only documents with a line on a marked account on either side.
Result floorRows(fb::Database& db, bool byAccounts) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    const QString marked = QStringLiteral(
        " and (exists(select 1 from OPER O join ANS A on A.CODE = O.DTCODEANS where O.ORDER_ID = %1 and "
        "A.SELLREPORTEX = 1) or exists(select 1 from OPER O join ANS A on A.CODE = O.KTCODEANS where "
        "O.ORDER_ID = %1 and A.SELLREPORTEX = 1))");
    const QString sources[] = {
        QStringLiteral(
            "select I.INVNUM, I.INVDATE, I.DANTYPE, I.OSN, I.AMOUNT_DDS_BASE, I.AMOUNT_DDS, "
            "I.AMOUNT_ITEMS, C.VATN, C.BULSTAT, C.EGN, C.NAME from INVOICES I left join CUSTOMERS C "
            "on C.CUST_ID = I.CUST_ID where I.INVDATE >= :d1 and I.INVDATE <= :d2 and "
            "I.VIDDOCID in (20)") +
            (byAccounts ? marked.arg(QStringLiteral("I.ORDER_ID")) : QString()) +
            QStringLiteral(" order by I.ID"),
        QStringLiteral(
            "select P.INVNUM, P.INVDATE, P.DANTYPE, P.OSN, P.AMOUNT_DDS_BASE, P.AMAUNT_DDS, "
            "P.AMAUNT_ITEMS, C.VATN, C.BULSTAT, C.EGN, C.NAME from INVPRO P left join CUSTOMERS C "
            "on C.CUST_ID = P.CUST_ID where P.INVDATE >= :d1 and P.INVDATE <= :d2 and P.NOMEND = 0 "
            "and P.VIDDOCID in (20)") +
            (byAccounts ? marked.arg(QStringLiteral("P.ORDER_ID_M")) : QString()) +
            QStringLiteral(" order by P.ID")};
    Result r;
    for (const QString& sql : sources) {
        fb::Query q(tr, sql);
        q.bind(QStringLiteral("d1"), QDate(2026, 3, 1)).bind(QStringLiteral("d2"), QDate(2026, 3, 31));
        q.exec();
        while (q.next()) {
            ++r.rows;
            r.base += q.value(4).toDouble();
            r.vat += q.value(5).toDouble();
        }
    }
    tr.commit();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    sys::configureEmbeddedEngine();
    const int invoices = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    const int advances = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5000;
    const int rounds = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 5;
    QTextStream out(stdout);
    const QString path = copyTemplate(QStringLiteral("bench_salesjournal.fdb"));
    fb::Database db;
    db.open({path, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"), QStringLiteral("WIN1251"), false});
    out << "generating " << invoices << " invoices and " << advances << " advance invoices\n";
    out.flush();
    generate(db, invoices, advances);
    InstitutionConfig.RIsDDS = 1;
    InstitutionConfig.RDnom = QStringLiteral("BG000111222");

    fb::Transaction read(db, fb::Isolation::ReadCommitted);
    std::vector<TJournalKind> kinds;
    for (const TJournalKind& k : ReadJournalKinds(read))
        if (k.id == 20)
            kinds.push_back(k);
    read.commitIfActive();
    auto build = [&](bool byAccounts) {
        TCounterpartyBook book;
        book.load(read);
        TSalesJournal j;
        j.build(read, book, {3, 2026, kinds, DealFilter::All, byAccounts});
        read.commitIfActive();
        Result r;
        r.rows = int(j.rows.size());
        for (const TJournalRow& row : j.rows) {
            r.base += row.at("ss11");
            r.vat += row.at("ss21");
        }
        return r;
    };
    int status = 0;
    for (const bool byAccounts : {false, true}) {
        // Read through once, and the two sides must agree before anything is timed.
        const Result p = build(byAccounts), f = floorRows(db, byAccounts);
        const QString what =
            byAccounts ? QStringLiteral("journal, switch on") : QStringLiteral("journal, switch off");
        out << what << ": " << p.rows << " rows, base " << QString::number(p.base, 'f', 2) << ", VAT "
            << QString::number(p.vat, 'f', 2) << Qt::endl;
        if (p.rows != f.rows || qAbs(p.base - f.base) > 0.005 || qAbs(p.vat - f.vat) > 0.005) {
            out << "DISAGREE: floor " << f.rows << " rows, base " << QString::number(f.base, 'f', 2)
                << ", VAT " << QString::number(f.vat, 'f', 2) << Qt::endl;
            status = 1;
            continue;
        }
        testsupport::AlternateRounds(
            out, what, rounds, p.rows, QStringLiteral("rows"),
            [&](int) { return testsupport::Seconds([&] { build(byAccounts); }); },
            [&](int) { return testsupport::Seconds([&] { floorRows(db, byAccounts); }); });
    }
    db.close();
    QFile::remove(path);
    return status;
}
