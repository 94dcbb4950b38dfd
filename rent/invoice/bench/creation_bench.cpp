// Measures the creation of monthly invoices against its floor. A desk database in the temporary
// folder gets the contracts of several kinds (four in five with VAT), each in debt with a close
// document in the month, behind a year of other documents (payments and documents of the same
// contracts in every month, and documents of no contract). The collection of the working set
// (LoadContracts and Collect) is timed over all contracts. Then the creation and its floor
// alternate over several rounds, each on contracts of its own: the creation collects and bills
// one kind (one commit per contract); the floor writes the same rows (InvPro, the VAT document
// in Norders and Oper, the two Ansy months, the two account balances) by plain prepared
// statements (the VAT document's number written after it, as the posting writes it), drawing
// the invoice number, the document id, the reference number and the
// operation number through the same procedures, one commit per contract. Prints each round,
// the median rates and the median of the ratios.
//   bench_rentinvoice [contracts (20000)] [rounds (5)] [other documents per contract (10)]
#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "rent/invoice/rentinvoicecreation.h"
#include "tests/support/benchrounds.h"
#include "tests/support/deskfixture.h"
#include "tests/support/testsupport.h"

namespace {

void exec(fb::Transaction& tr, const QString& sql) {
    fb::Query(tr, sql).exec();
}

// Contract ids: the creation's of round r are kind r + 1, the floor's kind rounds + r + 1.
struct Layout {
    int perRound = 0;
    int rounds = 0;
    int creationKind(int r) const { return r + 1; }
    int floorKind(int r) const { return rounds + r + 1; }
    // The contracts of a kind: ids from (kind - 1) * perRound + 1.
    int firstId(int kind) const { return (kind - 1) * perRound + 1; }
};

// The chart, the kinds, one tenant, the year of other documents, and the contracts with their
// partidas and close documents.
void Prepare(const Layout& l, int others, QDate day) {
    fb::Transaction tr(Datam->db);
    tr.start();
    exec(tr, QStringLiteral("insert into KINDPART (ID, NUM, NAME) values (11, '11', 'Наематели')"));
    exec(tr, QStringLiteral("insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, PARTID) values "
                            "(101, '00', '411', '4111', '01', 'Вземания от наеми', 11)"));
    exec(tr, QStringLiteral("insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, HAR) values "
                            "(419, '00', '411', '4119', '19', 'ДДС по месечни фактури', 1)"));
    exec(tr, QStringLiteral("insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME) values "
                            "(453, '00', '453', '4532', '2', 'Начислен ДДС за продажбите')"));
    for (int k = 1; k <= 2 * l.rounds; ++k)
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
    fb::Query doc(
        tr, QStringLiteral("insert into NORDERS (ORDER_ID, ONR, NY, NM, DATE_O, DATE_R, TYPE_O, REF, "
                           "ARTICLEID, REGTYPE, REGID, AMAUNT_ITEMS, AMAUNT_TOTAL, OSN, CUST_ID) values "
                           "(:id, '00', :y, :m, :d, :d, :t, :ref, 1, :rt, :i, 100, 100, :osn, 3)"));
    const int contracts = l.perRound * 2 * l.rounds;
    // A year of other documents first, with lower ids: the close documents of the month come
    // after them, as in a real database.
    int orderId = 1;
    for (int i = 0; i < contracts * others; ++i) {
        const int contract = i % contracts + 1;
        const int month = 1 + (i / contracts) % 12;
        const bool ofContract = i % 2 == 0;
        doc.bind(QStringLiteral("id"), orderId++)
            .bind(QStringLiteral("y"), day.year())
            .bind(QStringLiteral("m"), month)
            .bind(QStringLiteral("d"), QDate(day.year(), month, 1 + i % 28))
            .bind(QStringLiteral("t"), ofContract ? 5 : 1)
            .bind(QStringLiteral("ref"), QStringLiteral("F%1/26").arg(i))
            .bind(QStringLiteral("rt"), ofContract ? 1 : 0)
            .bind(QStringLiteral("i"), ofContract ? contract : 0)
            .bind(QStringLiteral("osn"), QStringLiteral("Плащане"))
            .exec();
    }
    const QString osn = QStringLiteral("Мес.приключване за месец %1/2026 г. ").arg(day.month());
    for (int i = 1; i <= contracts; ++i) {
        dog.bind(QStringLiteral("i"), i)
            .bind(QStringLiteral("n"), QStringLiteral("Д-%1").arg(i))
            .bind(QStringLiteral("ok"), QDate(2026, 1, 1))
            .bind(QStringLiteral("k"), (i - 1) / l.perRound + 1)
            .bind(QStringLiteral("v"), i % 5 == 0 ? 0 : 1)
            .exec();
        party.bind(QStringLiteral("i"), i).exec();
        doc.bind(QStringLiteral("id"), orderId++)
            .bind(QStringLiteral("y"), day.year())
            .bind(QStringLiteral("m"), day.month())
            .bind(QStringLiteral("d"), day)
            .bind(QStringLiteral("t"), 7)
            .bind(QStringLiteral("ref"), QStringLiteral("N%1/26").arg(i))
            .bind(QStringLiteral("rt"), 1)
            .bind(QStringLiteral("i"), i)
            .bind(QStringLiteral("osn"), osn)
            .exec();
    }
    // The close of the month finished for every kind.
    exec(tr, QStringLiteral("update VIDNA set M%1 = '%2'")
                 .arg(day.month())
                 .arg(day.toString(QStringLiteral("dd.MM.yyyy"))));
    exec(tr,
         QStringLiteral("update or insert into COUNTERS (NAME, NUM) values ('ORDER_ID', %1) matching (NAME)")
             .arg(orderId));
    for (const char* a : {"'411', '19'", "'453', '2'"})
        exec(tr, QStringLiteral("execute procedure ADDANSY '00', %1, 2026").arg(QString::fromLatin1(a)));
    tr.commit();
    InstitutionConfig.rIsDdsInMend = 1;
    InstitutionConfig.RISSIMPLEINVINMEND = 1;
    InstitutionConfig.RDDSRATE = 20;
    InstitutionConfig.rDDSinMendAnsCode = 419;
    InstitutionConfig.rddsKTMendansCode = 453;
    CurUserId = 1;
}

int draw(fb::Transaction& tr, const QString& sql, int argument = -1) {
    fb::Query& q = tr.prepared(sql);
    if (argument >= 0)
        q.bind(QStringLiteral("a"), argument);
    q.exec();
    q.next();
    const int n = q.value(0).toInt();
    q.close();
    return n;
}

// The same rows by plain prepared statements, one commit per contract, numbers drawn as the
// creation draws them.
void Floor(const Layout& l, int round, QDate day) {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    const QString month = QString::number(day.month());
    const int first = l.firstId(l.floorKind(round));
    for (int i = first; i < first + l.perRound; ++i) {
        tr.start();
        const bool vat = i % 5 != 0;
        const int number = draw(tr, QStringLiteral("select * from GetNumInvoice"));
        fb::Query& inv = tr.prepared(QStringLiteral(
            "insert into InvPro (ID, NY, NM, MASTERDEAL, INVNUM, INVDATE, DATE_R, CUST_ID, DNOM, EGN, "
            "BULSTAT, "
            "VATN, CUSTNAME, AMAUNT_ITEMS, AMAUNT_DDS, AMAUNT_TOTAL, DDSRATE, AMOUNT_DDS_BASE, VIDDOCID, "
            "DANTYPE, OSN, DOGRENT_ID, N_DOG, DATE_OK, CODENAEM, ONR, ORDER_ID_M, ISPAID, ISVALID, ISSENT, "
            "KINDPAYMENT, BANK_ID, APPLYOSN) values (gen_id(GEN_INVPRO_ID, 1), 2026, :m, :v, :n, :d, :d, 3, "
            "'8001010008', '8001010008', '', '', 'ИВАН ПЕТРОВ', 100, :dds, :t, :r, :b, 20, '01', "
            "'Дължима сума за месец 12/2026г. по Д-1/01.01.2026', :c, :ndog, '2026-01-01', :k, '00', :c, 0, "
            "1, 0, 0, 0, '')"));
        inv.bind(QStringLiteral("m"), day.month())
            .bind(QStringLiteral("v"), vat ? 1 : 0)
            .bind(QStringLiteral("n"), QString::number(number).rightJustified(10, QLatin1Char('0')))
            .bind(QStringLiteral("d"), day)
            .bind(QStringLiteral("dds"), vat ? 20.0 : 0.0)
            .bind(QStringLiteral("t"), vat ? 120.0 : 100.0)
            .bind(QStringLiteral("r"), vat ? 20.0 : 0.0)
            .bind(QStringLiteral("b"), vat ? 100.0 : 0.0)
            .bind(QStringLiteral("c"), i)
            .bind(QStringLiteral("ndog"), QStringLiteral("Д-%1").arg(i))
            .bind(QStringLiteral("k"), l.floorKind(round))
            .exec();
        if (vat) {
            const int id = draw(tr, QStringLiteral("execute procedure GetNOrdersId"));
            const int refNum = draw(tr, QStringLiteral("execute procedure GetVidOrderNum :a"), 7);
            const QString ref = QStringLiteral("I%1/26").arg(refNum);
            fb::Query& doc = tr.prepared(QStringLiteral(
                "insert into NORDERS (ONR, ORDER_ID, NY, NM, DATE_O, DATE_R, AMAUNT_ITEMS, AMAUNT_DDS, "
                "AMAUNT_TOTAL, TAXRATE, DDSRATE, INVOICE_NUM, REF_NUM, REF, EGN, CUSTNAME, DNOM, BULSTAT, "
                "CUST_ID, TYPE_O, UCODE, OSN, KLI_ID, KINDPAIMENT, ARTICLEID, REGTYPE, REGID) values ('00', "
                ":id, 2026, :m, :d, :d, 20, 0, 20, 0, 0, '', :refnum, :ref, '6666666666', 'Начислено ДДС "
                "по "
                "0000000001', '6666666666', '6666666666', 3, 7, 1, 'Начислен ДДС по Дължима сума за месец', "
                "0, 0, 0, 0, 0)"));
            doc.bind(QStringLiteral("id"), id)
                .bind(QStringLiteral("m"), day.month())
                .bind(QStringLiteral("d"), day)
                .bind(QStringLiteral("ref"), ref)
                .bind(QStringLiteral("refnum"), refNum)
                .exec();
            // The number is written after the document, as the posting writes it.
            fb::Query& num =
                tr.prepared(QStringLiteral("update NORDERS set INVOICE_NUM = :ref where ORDER_ID = :id"));
            num.bind(QStringLiteral("ref"), ref).bind(QStringLiteral("id"), id).exec();
            fb::Query& dt = tr.prepared(
                QStringLiteral(
                    "update ANSY set D%1 = D%1 + 20 where CODEANS = 419 and NY = 2026 and ONR = '00'")
                    .arg(month));
            dt.exec();
            fb::Query& a1 = tr.prepared(QStringLiteral("execute procedure UPDATEANS 419, 20, 0, '00'"));
            a1.exec();
            fb::Query& kt = tr.prepared(
                QStringLiteral(
                    "update ANSY set K%1 = K%1 + 20 where CODEANS = 453 and NY = 2026 and ONR = '00'")
                    .arg(month));
            kt.exec();
            fb::Query& a2 = tr.prepared(QStringLiteral("execute procedure UPDATEANS 453, 20, 1, '00'"));
            a2.exec();
            const int omn = draw(tr, QStringLiteral("execute procedure GetMonthOperNum :a"), day.month());
            fb::Query& oper = tr.prepared(QStringLiteral(
                "insert into OPER (ONR, NY, NM, OMN, DTSINS, DTANS, DTCODEANS, KTSINS, KTANS, KTCODEANS, "
                "DATE_R, DATE_D, UCODE, OSN, NVALUE, KINDOPER, ORDER_ID, DTPART, KTPART, DTKINDPART, "
                "KTKINDPART, MEASURE, AMOUNT, PRICE, DTPARTY_ID, KTPARTY_ID) values ('00', 2026, :m, :omn, "
                "'411', '4119', 419, '453', '4532', 453, :d, :d, 1, 'Начислен ДДС по Дължима сума за месец', "
                "20, 7, :id, '', '', 0, 0, 'Бр.', 1, 20, 0, 0)"));
            oper.bind(QStringLiteral("m"), day.month())
                .bind(QStringLiteral("omn"), omn)
                .bind(QStringLiteral("id"), id)
                .bind(QStringLiteral("d"), day)
                .exec();
        }
        tr.commit();
    }
}

double seconds(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("FIREBIRD"))
        qputenv("FIREBIRD", ZV_BENCH_BIN "/firebird");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int contracts = argc > 1 ? std::max(10, QString::fromLocal8Bit(argv[1]).toInt()) : 20000;
    const int rounds = argc > 2 ? std::max(3, QString::fromLocal8Bit(argv[2]).toInt()) : 5;
    const int others = argc > 3 ? std::max(0, QString::fromLocal8Bit(argv[3]).toInt()) : 10;
    const QDate day = sys::today();
    Layout layout;
    layout.rounds = rounds;
    layout.perRound = std::max(1, contracts / rounds);
    QTextStream out(stdout);
    // Its database is a copy in the temporary folder, written without forced writes (as the
    // other benchmarks of batch jobs measure): the disk would hide the work on both sides.
    testsupport::DeskFixture::Options options;
    options.connect = false;
    testsupport::DeskFixture desk(options);
    {
        fb::ConnectParams params = testsupport::connectParams(desk.dbPath);
        params.forcedWrites = false;
        fb::Database db;
        db.open(params);
        db.close();
    }
    desk.connect();
    Prepare(layout, others, day);
    const int billed = layout.perRound * rounds;
    out << "forced writes off; contracts billed " << billed << " in " << rounds
        << " rounds (and as many for the floor), " << others << " other documents of the year per contract\n";

    // The collection over all the creation's contracts.
    QStringList kinds;
    for (int r = 0; r < rounds; ++r) kinds << QString::number(layout.creationKind(r));
    {
        rentinv::TRentInvoiceCreation all(kinds.join(QLatin1Char(',')), day);
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        QElapsedTimer t;
        t.start();
        const auto loaded = all.LoadContracts(tr);
        all.Collect(tr, loaded);
        const double s = seconds(t);
        tr.commit();
        out << "collection: " << all.rows().size() << " of " << loaded.size() << " contracts in "
            << QString::number(s, 'f', 2) << " s ("
            << QString::number(s * 1e6 / std::max<size_t>(loaded.size(), 1), 'f', 0) << " us per contract)\n";
        out.flush();
    }

    std::vector<double> ratios, creationRates, floorRates;
    int created = 0, vatDocuments = 0;
    for (int r = 0; r < rounds; ++r) {
        double c = 0, f = 0;
        const auto runCreation = [&] {
            QElapsedTimer t;
            t.start();
            rentinv::TRentInvoiceCreation run(QString::number(layout.creationKind(r)), day);
            {
                fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
                tr.start();
                run.Collect(tr, run.LoadContracts(tr));
                tr.commit();
            }
            const rentinv::TRentInvoiceResult result = run.Create(day, day.month());
            c = layout.perRound / seconds(t);
            created += result.created;
            vatDocuments += result.vatDocuments;
        };
        const auto runFloor = [&] {
            QElapsedTimer t;
            t.start();
            Floor(layout, r, day);
            f = layout.perRound / seconds(t);
        };
        if (r % 2 == 0) {
            runCreation();
            runFloor();
        } else {
            runFloor();
            runCreation();
        }
        creationRates.push_back(c);
        floorRates.push_back(f);
        ratios.push_back(c / f);
        out << "  round " << r + 1 << ": creation " << qRound(c) << " contracts/s, floor " << qRound(f)
            << " contracts/s, ratio " << QString::number(c / f, 'f', 2) << "\n";
        out.flush();
    }
    out << "invoices " << created << ", VAT documents " << vatDocuments << "\n";
    out << "median: creation " << qRound(testsupport::Median(creationRates))
        << " contracts/s (its collection included), floor " << qRound(testsupport::Median(floorRates))
        << " contracts/s\n";
    out << "ratio:    " << testsupport::RatioText(ratios) << " (target at least 0.50)\n";
    return 0;
}
