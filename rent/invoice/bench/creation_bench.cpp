// Measures the creation of monthly invoices against its floor: 20 000 contracts of three kinds
// (four in five with VAT), each in debt with a close document in the month. The creation's own
// code bills them (one commit per contract); the floor writes the same InvPro rows and VAT
// documents (Norders, Oper, the two Ansy months and account balances) by plain prepared
// statements, one commit per contract. Prints both rates and their ratio.
//   bench_rentinvoice [contracts]
#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTextStream>
#include <cstdio>

#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "rent/invoice/rentinvoicecreation.h"
#include "tests/support/deskfixture.h"

namespace {

void exec(fb::Transaction& tr, const QString& sql) {
    fb::Query(tr, sql).exec();
}

// The chart, the kinds, one tenant, and the contracts with their partidas and close documents.
void Prepare(int contracts, QDate day) {
    fb::Transaction tr(Datam->db);
    tr.start();
    exec(tr, QStringLiteral("insert into KINDPART (ID, NUM, NAME) values (11, '11', 'Наематели')"));
    exec(tr, QStringLiteral("insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, PARTID) values "
                            "(101, '00', '411', '4111', '01', 'Вземания от наеми', 11)"));
    exec(tr, QStringLiteral("insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, HAR) values "
                            "(419, '00', '411', '4119', '19', 'ДДС по месечни фактури', 1)"));
    exec(tr, QStringLiteral("insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME) values "
                            "(453, '00', '453', '4532', '2', 'Начислен ДДС за продажбите')"));
    for (int k = 1; k <= 3; ++k)
        exec(tr,
             QStringLiteral("insert into VIDNA (CODE, NAME, AR, PR) values (%1, 'Вид %1', 101, 11)").arg(k));
    exec(tr,
         QStringLiteral("insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME) values (3, 0, '8001010008', "
                        "'ИВАН ПЕТРОВ')"));
    exec(tr, QStringLiteral("update CFG set INVFROMNUM = 1, INVTONUM = 9999999"));
    fb::Query dog(tr,
                  QStringLiteral("insert into DOGRENT (ID, N_DOG, DATE_OK, CODENAEM, CUST_ID, ISVALID, "
                                 "ISBLOCKED, ISDDS, PARTIDR, CODEANSR) values (:i, :n, :ok, :k, 3, 1, 0, :v, "
                                 ":i, 101)"));
    fb::Query party(tr,
                    QStringLiteral("insert into PARTY (PART_ID, CODEANS, ONR, PAR, PARTID, NAME, CUST_ID, "
                                   "NDEBIT, NSALDO) values (:i, 101, '00', '01', 11, 'Наем', 3, 100, -100)"));
    fb::Query close(
        tr, QStringLiteral("insert into NORDERS (ORDER_ID, ONR, NY, NM, DATE_O, DATE_R, TYPE_O, REF, "
                           "ARTICLEID, REGTYPE, REGID, AMAUNT_ITEMS, AMAUNT_TOTAL, OSN, CUST_ID) values "
                           "(:id, '00', 2026, :m, :d, :d, 7, :ref, 1, 1, :i, 100, 100, :osn, 3)"));
    const QString osn = QStringLiteral("Мес.приключване за месец %1/2026 г. ").arg(day.month());
    for (int i = 1; i <= contracts; ++i) {
        dog.bind(QStringLiteral("i"), i)
            .bind(QStringLiteral("n"), QStringLiteral("Д-%1").arg(i))
            .bind(QStringLiteral("ok"), QDate(2026, 1, 1))
            .bind(QStringLiteral("k"), i % 3 + 1)
            .bind(QStringLiteral("v"), i % 5 == 0 ? 0 : 1)
            .exec();
        party.bind(QStringLiteral("i"), i).exec();
        close.bind(QStringLiteral("id"), 1000000 + i)
            .bind(QStringLiteral("m"), day.month())
            .bind(QStringLiteral("d"), day)
            .bind(QStringLiteral("ref"), QStringLiteral("N%1/26").arg(i))
            .bind(QStringLiteral("i"), i)
            .bind(QStringLiteral("osn"), osn)
            .exec();
    }
    // The close of the month finished for every kind.
    exec(tr, QStringLiteral("update VIDNA set M%1 = '%2'")
                 .arg(day.month())
                 .arg(day.toString(QStringLiteral("dd.MM.yyyy"))));
    tr.commit();
    InstitutionConfig.rIsDdsInMend = 1;
    InstitutionConfig.RISSIMPLEINVINMEND = 1;
    InstitutionConfig.RDDSRATE = 20;
    InstitutionConfig.rDDSinMendAnsCode = 419;
    InstitutionConfig.rddsKTMendansCode = 453;
    CurUserId = 1;
}

// The same rows by plain prepared statements, one commit per contract.
double Floor(int contracts, QDate day) {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    QElapsedTimer t;
    t.start();
    const QString month = QString::number(day.month());
    for (int i = 1; i <= contracts; ++i) {
        tr.start();
        const bool vat = i % 5 != 0;
        fb::Query& inv = tr.prepared(QStringLiteral(
            "insert into InvPro (ID, NY, NM, MASTERDEAL, INVNUM, INVDATE, DATE_R, CUST_ID, CUSTNAME, "
            "AMAUNT_ITEMS, AMAUNT_DDS, AMAUNT_TOTAL, DDSRATE, AMOUNT_DDS_BASE, VIDDOCID, DANTYPE, OSN, "
            "DOGRENT_ID, "
            "CODENAEM, ONR, ISPAID, ISVALID) values (gen_id(GEN_INVPRO_ID, 1), 2026, :m, :v, :n, :d, :d, 3, "
            "'ИВАН ПЕТРОВ', 100, :dds, :t, :r, :b, 20, '01', 'Дължима сума', :c, 1, '00', 0, 1)"));
        inv.bind(QStringLiteral("m"), day.month())
            .bind(QStringLiteral("v"), vat ? 1 : 0)
            .bind(QStringLiteral("n"), QString::number(5000000 + i))
            .bind(QStringLiteral("d"), day)
            .bind(QStringLiteral("dds"), vat ? 20.0 : 0.0)
            .bind(QStringLiteral("t"), vat ? 120.0 : 100.0)
            .bind(QStringLiteral("r"), vat ? 20.0 : 0.0)
            .bind(QStringLiteral("b"), vat ? 100.0 : 0.0)
            .bind(QStringLiteral("c"), i)
            .exec();
        if (vat) {
            const int id = 3000000 + i;
            fb::Query& doc = tr.prepared(QStringLiteral(
                "insert into NORDERS (ORDER_ID, ONR, NY, NM, DATE_O, DATE_R, TYPE_O, REF, REF_NUM, "
                "INVOICE_NUM, "
                "AMAUNT_ITEMS, AMAUNT_TOTAL, OSN, CUST_ID, CUSTNAME, EGN, DNOM, BULSTAT) values (:id, '00', "
                "2026, "
                ":m, :d, :d, 7, :ref, :id, :ref, 20, 20, 'Начислен ДДС', 3, 'Начислено ДДС', '6666666666', "
                "'6666666666', '6666666666')"));
            doc.bind(QStringLiteral("id"), id)
                .bind(QStringLiteral("m"), day.month())
                .bind(QStringLiteral("d"), day)
                .bind(QStringLiteral("ref"), QStringLiteral("I%1/26").arg(i))
                .exec();
            fb::Query& oper = tr.prepared(QStringLiteral(
                "insert into OPER (ONR, NY, NM, OMN, DTSINS, DTANS, DTCODEANS, KTSINS, KTANS, KTCODEANS, "
                "DATE_R, "
                "DATE_D, OSN, NVALUE, KINDOPER, ORDER_ID, MEASURE, AMOUNT, PRICE) values ('00', 2026, :m, "
                ":id, "
                "'411', '4119', 419, '453', '4532', 453, :d, :d, 'Начислен ДДС', 20, 7, :id, 'Бр.', 1, 20)"));
            oper.bind(QStringLiteral("m"), day.month())
                .bind(QStringLiteral("id"), id)
                .bind(QStringLiteral("d"), day)
                .exec();
            fb::Query& dt = tr.prepared(
                QStringLiteral(
                    "update ANSY set D%1 = D%1 + 20 where CODEANS = 419 and NY = 2026 and ONR = '00'")
                    .arg(month));
            dt.exec();
            fb::Query& kt = tr.prepared(
                QStringLiteral(
                    "update ANSY set K%1 = K%1 + 20 where CODEANS = 453 and NY = 2026 and ONR = '00'")
                    .arg(month));
            kt.exec();
            fb::Query& a1 = tr.prepared(QStringLiteral("execute procedure UPDATEANS 419, 20, 0, '00'"));
            a1.exec();
            fb::Query& a2 = tr.prepared(QStringLiteral("execute procedure UPDATEANS 453, 20, 1, '00'"));
            a2.exec();
        }
        tr.commit();
    }
    return contracts / (t.nsecsElapsed() / 1e9);
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("FIREBIRD"))
        qputenv("FIREBIRD", ZV_BENCH_BIN "/firebird");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int contracts = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    const QDate day = QDate::currentDate();
    testsupport::DeskFixture desk;
    Prepare(contracts, day);
    {
        // The Ansy rows of the VAT accounts exist before either side runs.
        fb::Transaction tr(Datam->db);
        tr.start();
        for (const char* a : {"'411', '19'", "'453', '2'"})
            exec(tr, QStringLiteral("execute procedure ADDANSY '00', %1, 2026").arg(QString::fromLatin1(a)));
        tr.commit();
    }
    const double floor = Floor(contracts, day);

    rentinv::TRentInvoiceCreation run(QStringLiteral("1,2,3"), day);
    {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        run.Collect(tr, run.LoadContracts(tr));
        tr.commit();
    }
    QElapsedTimer t;
    t.start();
    const rentinv::TRentInvoiceResult result = run.Create(day, day.month());
    const double rate = contracts / (t.nsecsElapsed() / 1e9);
    QTextStream out(stdout);
    out << "contracts " << contracts << ", invoices " << result.created << ", VAT documents "
        << result.vatDocuments << "\n";
    out << "floor:    " << qRound(floor) << " contracts/s\n";
    out << "creation: " << qRound(rate) << " contracts/s\n";
    out << "ratio:    " << QString::number(rate / floor, 'f', 2) << " (target at least 0.50)\n";
    return 0;
}
