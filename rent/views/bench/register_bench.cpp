// Measures the register of monthly invoices against its floor: the invoices of 20 000 contracts
// of three kinds in one month, each with a person of its own (settlement with a postal code) and
// one in three with a bank of its own, one in seven with a bank since removed. The register's own
// code loads the list and gathers the print data of "invoiceprn2.rtf"; the floor is one plain
// query joining the same rows with their persons, settlements and banks. The invoices must be as
// many on both sides; program and floor alternate over the rounds and the median ratio is printed
// with its range, and the time of the template fill apart.
//   bench_invproregister [contracts] [rounds]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/rtf/rtftemplate.h"
#include "rent/invoice/invprortf.h"
#include "rent/views/invproprints.h"
#include "rent/views/invproregister.h"
#include "tests/support/benchrounds.h"
#include "tests/support/deskfixture.h"

namespace {

void Prepare(int contracts) {
    fb::Transaction tr(Datam->db);
    tr.start();
    for (int k = 1; k <= 3; ++k)
        fb::Query(tr, QStringLiteral("insert into VIDNA (CODE, NAME) values (:k, :n)"))
            .bind(QStringLiteral("k"), k)
            .bind(QStringLiteral("n"), QStringLiteral("Вид %1").arg(k))
            .exec();
    for (int b = 101; b <= 120; ++b)
        fb::Query(tr, QStringLiteral("insert into BANKS (ID, BANK, ADDR, BIC, IBAN) values (:b, :n, 'София', "
                                     "'BANKBGSF', :iban)"))
            .bind(QStringLiteral("b"), b)
            .bind(QStringLiteral("n"), QStringLiteral("Банка %1").arg(b))
            .bind(QStringLiteral("iban"),
                  QStringLiteral("BG%1BANK0000000000").arg(b, 6, 10, QLatin1Char('0')))
            .exec();
    for (int a = 0; a < 50; ++a)
        fb::Query(tr,
                  QStringLiteral("insert into EK_ATTE (EKATTE, T_V_M, NAME, PKOD) values (:e, 'с.', :n, :p)"))
            .bind(QStringLiteral("e"), QString::number(70000 + a))
            .bind(QStringLiteral("n"), QStringLiteral("Село %1").arg(a))
            .bind(QStringLiteral("p"), QString::number(5000 + a))
            .exec();
    fb::Query cust(tr, QStringLiteral("insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, NASMECODE, ADDR) "
                                      "values (:i, 0, :egn, :n, :e, 'ул. Първа 1')"));
    fb::Query inv(tr,
                  QStringLiteral(
                      "insert into InvPro (ID, NY, NM, INVNUM, INVDATE, CUST_ID, CUSTNAME, AMAUNT_ITEMS, "
                      "AMAUNT_DDS, AMAUNT_TOTAL, DDSRATE, AMOUNT_DDS_BASE, OSN, DOGRENT_ID, N_DOG, DATE_OK, "
                      "CODENAEM, ISPAID, ISVALID, BANK_ID, NOMEND) values (:i, 2026, 11, :num, '30.11.2026', "
                      ":i, :n, 100, 20, 120, 20, 100, 'Наем за 11/2026', :i, :dog, '01.01.2026', :k, 0, 1, "
                      ":b, 0)"));
    for (int i = 1; i <= contracts; ++i) {
        cust.bind(QStringLiteral("i"), i)
            .bind(QStringLiteral("egn"), QString::number(8000000000LL + i))
            .bind(QStringLiteral("n"), QStringLiteral("НАЕМАТЕЛ %1").arg(i))
            .bind(QStringLiteral("e"), QString::number(70000 + i % 50))
            .exec();
        inv.bind(QStringLiteral("i"), i)
            .bind(QStringLiteral("num"), QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0')))
            .bind(QStringLiteral("n"), QStringLiteral("НАЕМАТЕЛ %1").arg(i))
            .bind(QStringLiteral("dog"), QStringLiteral("Д-%1").arg(i))
            .bind(QStringLiteral("k"), i % 3 + 1)
            .bind(QStringLiteral("b"), i % 7 == 0 ? 99 : (i % 3 == 0 ? 101 + i % 20 : 0))
            .exec();
    }
    tr.commit();
}

// One plain query: the rows with their persons, settlements and banks, every value read.
double Floor(int* rows) {
    QElapsedTimer t;
    t.start();
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    fb::Query q(tr, QStringLiteral(
                        "select i.*, c.NAME, a.NAME, c.ADDR, c.NASMECODE, c.BULSTAT, c.EGN, c.VATN, c.MOL, "
                        "a.PKOD, b.IBAN, b.BIC, b.BANK, b.ADDR from InvPro i "
                        "left join Customers c on c.CUST_ID = i.CUST_ID left join Ek_atte a on a.EKATTE = "
                        "c.NASMECODE left join Banks b on b.ID = i.BANK_ID "
                        "where i.CODENAEM in (1, 2, 3) and i.NY = 2026 and i.NM = 11 and i.NOMEND = 0 "
                        "order by i.ID"));
    q.exec();
    std::vector<QVariantList> out;
    const int n = q.columnCount();
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int c = 0; c < n; ++c) row << q.value(c).toVariant();
        out.push_back(std::move(row));
    }
    tr.commit();
    *rows = int(out.size());
    return t.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("FIREBIRD"))
        qputenv("FIREBIRD", ZV_BENCH_BIN "/firebird");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int contracts = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    testsupport::DeskFixture desk;
    Prepare(contracts);
    CurUserName = QStringLiteral("Мария Иванова");
    invpro::FillInstitutionRecord();

    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5;
    int floorRows = 0;
    Floor(&floorRows);  // once to warm the server's cache for both sides

    invreg::TInvProList list;
    std::vector<QStringList> variables;
    const auto own = [&] {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        list = invreg::LoadInvProRegister(tr, {QStringLiteral("1, 2, 3"), 2026, 11, std::nullopt});
        const invreg::TBanks banks = invreg::LoadBanks(tr);
        tr.commit();
        variables = invreg::GatherInvoiceVariables(list, banks);
    };
    own();
    QTextStream out(stdout);
    if (int(list.rows.size()) != floorRows) {
        out << "DISAGREE: register " << list.rows.size() << " invoices, floor " << floorRows << "\n";
        return 1;
    }
    testsupport::AlternateRounds(
        out, QStringLiteral("register (list load and print data)"), rounds, floorRows, QStringLiteral("rows"),
        [&](int) { return testsupport::Seconds(own); },
        [&](int) { return testsupport::Seconds([&] { Floor(&floorRows); }); });

    QFile file(QStringLiteral(ZV_BENCH_BIN "/invoiceprn2.rtf"));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray text = file.readAll();
    QElapsedTimer t;
    t.start();
    rtf::TemplateFiller f;
    invreg::FillInvoiceRtf(f, list, variables);
    const QByteArray doc = f.fill(text);
    const double fill = t.nsecsElapsed() / 1e9;

    out << "invoices " << list.rows.size() << ", document " << doc.size() / 1024 << " KiB\n";
    out << "template fill: " << QString::number(fill, 'f', 3) << " s\n";
    return 0;
}
