// Measures three reports on a generated year of rent and fee documents in a copy of the
// template database (20 000 contracts, about 200 000 operations): the rent operations in
// detail of the revenue reports, the employee table and Drusel's model 0 for its largest kind,
// each through the programs' own code and against one plain SQL query of the same rows (the
// floor). Prints the times and the ratio floor / program; target at least 0.5 each.
//   bench_revenuereports [contracts]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <functional>

#include "closing/employeeops.h"
#include "closing/revenueops.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "rentreport/rentreport.h"

namespace {

const QDate kFrom(2026, 1, 1), kTo(2026, 12, 31);
const int kKinds = 5;

QString copyTemplate(const QString& name) {
    const QString target = QStringLiteral(ZV_BENCH_DIR "/") + name;
    QFile::remove(target);
    QFile::copy(QStringLiteral(ZV_TEMPLATE_DB), target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

int addAccount(fb::Transaction& tr, const QString& sins, const QString& sub, const QString& name) {
    fb::Query q(tr,
                QStringLiteral("insert into ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, BIN) values ('00', :s, "
                               ":u, :a, :n, 1, '1') returning CODE"));
    q.bind(QStringLiteral("s"), sins).bind(QStringLiteral("u"), sub).bind(QStringLiteral("a"), sins + sub);
    q.bind(QStringLiteral("n"), name).exec();
    return q.value(0).toInt();
}

// Contracts over the kinds (the first the largest), each with a paid invoice and a withheld
// sum every three months (two operations each), and fee documents of two operations.
int generate(fb::Database& db, int contracts) {
    fb::Transaction tr(db);
    tr.start();
    const int cash = addAccount(tr, QStringLiteral("5011"), QString(), QStringLiteral("Каса"));
    const int fees = addAccount(tr, QStringLiteral("7041"), QString(), QStringLiteral("Такси"));
    const int vat = addAccount(tr, QStringLiteral("4532"), QString(), QStringLiteral("ДДС"));
    std::vector<int> principal, interest;
    for (int k = 1; k <= kKinds; ++k) {
        principal.push_back(addAccount(tr, QStringLiteral("4111"),
                                       QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0')),
                                       QStringLiteral("Наем %1").arg(k)));
        interest.push_back(addAccount(tr, QStringLiteral("4112"),
                                      QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0')),
                                      QStringLiteral("Лихви %1").arg(k)));
        fb::Query v(tr, QStringLiteral("insert into VIDNA (CODE, NAME, AR, AL) values (:c, :n, :ar, :al)"));
        v.bind(QStringLiteral("c"), k).bind(QStringLiteral("n"), QStringLiteral("Вид %1").arg(k));
        v.bind(QStringLiteral("ar"), principal.back()).bind(QStringLiteral("al"), interest.back()).exec();
    }
    fb::Query dog(tr, QStringLiteral("insert into DOGRENT (ID, N_DOG, CODENAEM) values (:id, :n, :k)"));
    fb::Query doc(
        tr, QStringLiteral("insert into NORDERS (ORDER_ID, ONR, REF, INVOICE_NUM, ARTICLEID, REGTYPE, "
                           "REGID, DATE_O, DATE_R, CUSTNAME, AMAUNT_ITEMS, AMAUNT_TOTAL, OSN, DEFKONT) "
                           "values (:id, '00', :ref, :inv, :a, :rt, :rid, :d, :d, :cust, :v, :v, :osn, 0)"));
    fb::Query op(
        tr, QStringLiteral("insert into OPER (ID, ONR, ORDER_ID, DEFKONT, DTCODEANS, KTCODEANS, NVALUE, "
                           "UCODE, OSN, DATE_R, DATE_D, OMN) values (:id, '00', :o, :dk, :dt, :kt, :v, :u, "
                           ":osn, :d, :d, :id)"));
    int orderId = 0, operId = 0;
    auto document = [&](const QString& ref, int article, int regType, int regId, const QDate& d, double v) {
        doc.bind(QStringLiteral("id"), ++orderId).bind(QStringLiteral("ref"), ref);
        doc.bind(QStringLiteral("inv"), QString::number(orderId)).bind(QStringLiteral("a"), article);
        doc.bind(QStringLiteral("rt"), regType).bind(QStringLiteral("rid"), regId);
        doc.bind(QStringLiteral("d"), QDateTime(d, QTime(10, 0)))
            .bind(QStringLiteral("cust"), QStringLiteral("Наемател"));
        doc.bind(QStringLiteral("v"), v).bind(QStringLiteral("osn"), QStringLiteral("Документ")).exec();
    };
    auto oper = [&](int dk, int dt, int kt, double v, const QDate& d) {
        op.bind(QStringLiteral("id"), ++operId)
            .bind(QStringLiteral("o"), orderId)
            .bind(QStringLiteral("dk"), dk);
        op.bind(QStringLiteral("dt"), dt).bind(QStringLiteral("kt"), kt).bind(QStringLiteral("v"), v);
        op.bind(QStringLiteral("u"), 1 + operId % 3).bind(QStringLiteral("osn"), QStringLiteral("Операция"));
        op.bind(QStringLiteral("d"), QDateTime(d, QTime(10, 0))).exec();
    };
    for (int c = 1; c <= contracts; ++c) {
        // The first kind takes two fifths of the contracts.
        const int kind = (c % 5 < 2) ? 1 : 2 + c % 4 % (kKinds - 1);
        dog.bind(QStringLiteral("id"), c).bind(QStringLiteral("n"), QStringLiteral("%1/2026").arg(c));
        dog.bind(QStringLiteral("k"), kind).exec();
        for (int m = 1 + c % 3; m <= 12; m += 3) {
            const QDate d(2026, m, 1 + c % 28);
            document(QStringLiteral("F%1").arg(orderId + 1), 1, 1, c, d, 120);
            oper(0, cash, principal[kind - 1], 100, d);
            oper(0, cash, vat, 20, d);
            document(QStringLiteral("N%1").arg(orderId + 1), 1, 1, c, d.addDays(1), 100);
            oper(0, principal[kind - 1], fees, 100, d.addDays(1));
        }
    }
    for (int i = 0; operId < contracts * 10; ++i) {
        const QDate d = kFrom.addDays(i % 365);
        document(QStringLiteral("P%1").arg(orderId + 1), 0, 0, 0, d, 15);
        oper(1, cash, fees, 10, d);
        oper(1, cash, vat, 5, d);
    }
    fb::Query item(
        tr, QStringLiteral("insert into DEFCONT (ID, ONR, CODEANS, NAME) values (1, '00', :c, 'Такса')"));
    item.bind(QStringLiteral("c"), fees).exec();
    tr.commit();
    return operId;
}

double timed(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return t.elapsed() / 1000.0;
}

// Reads every row and every column of a statement: the floor of a report of those rows.
qint64 readAll(fb::Transaction& tr, const QString& sql,
               const std::vector<std::pair<QString, fb::Value>>& binds) {
    fb::Query q(tr, sql);
    for (const auto& [n, v] : binds) q.bind(n, v);
    q.exec();
    qint64 n = 0;
    while (q.next())
        for (int i = 0; i < q.columnCount(); ++i) n += q.value(i).isNull() ? 0 : 1;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int contracts = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    QTextStream out(stdout);
    fb::Database db;
    db.open({copyTemplate(QStringLiteral("bench_revenuereports.fdb")), QStringLiteral("SYSDBA"),
             QStringLiteral("masterkey")});
    const int opers = generate(db, contracts);
    out << contracts << " contracts, " << opers << " operations\n";
    const QVariant d1 = QDateTime(kFrom, QTime(0, 0)), d2 = QDateTime(kTo.addDays(1), QTime(0, 0));
    auto report = [&](const char* name, const std::function<void(fb::Transaction&)>& program,
                      const std::function<void(fb::Transaction&)>& floor) {
        fb::Transaction tr(db, fb::Isolation::Snapshot);
        tr.start();
        floor(tr);  // warms the cache for both
        const double f = timed([&] { floor(tr); });
        const double p = timed([&] { program(tr); });
        tr.commitIfActive();
        out << name << ": program " << p << " s, floor " << f << " s, ratio " << (p > 0 ? f / p : 0) << "\n";
        out.flush();
    };
    report(
        "rent operations in detail",
        [&](fb::Transaction& tr) {
            revops::RevenueChoice c;
            c.report = revops::RentOperationsDetail;
            c.rentCondition = revops::PaidAndWithheld;
            c.from = kFrom;
            c.to = kTo;
            revops::BuildRevenueReport(tr, c, QStringLiteral("Община"), sys::now());
        },
        [&](fb::Transaction& tr) {
            readAll(tr,
                    QStringLiteral(
                        "select o.dtcodeans, o.ktcodeans, o.date_r, o.order_id, o.osn, o.nvalue, "
                        "n.invoice_num, n.ref, n.egn, n.bulstat, n.custname, n.regid from oper o, norders "
                        "n where o.order_id = n.order_id and o.date_r >= :d1 and o.date_r < :d2 order by "
                        "o.order_id, o.id"),
                    {{QStringLiteral("d1"), fb::Value(d1.toDateTime())},
                     {QStringLiteral("d2"), fb::Value(d2.toDateTime())}});
        });
    report(
        "employee table",
        [&](fb::Transaction& tr) {
            empops::BuildAccountTable(tr, {kFrom, kTo, std::nullopt, std::nullopt});
        },
        [&](fb::Transaction& tr) {
            readAll(tr,
                    QStringLiteral(
                        "select DTCODEANS, KTCODEANS, NVALUE from OPER where DATE_D >= :d1 and DATE_D < :d2 "
                        "order by ID"),
                    {{QStringLiteral("d1"), fb::Value(d1.toDateTime())},
                     {QStringLiteral("d2"), fb::Value(d2.toDateTime())}});
        });
    QFile tpl(QStringLiteral(ZV_TEMPLATES_DIR "/RentExspr.rtf"));
    tpl.open(QIODevice::ReadOnly);
    const QByteArray templateText = tpl.readAll();
    report(
        "Drusel model 0, largest kind",
        [&](fb::Transaction& tr) {
            rtf::TemplateFiller f;
            rentrep::PrepareSelectedContracts(f, tr, 1, kFrom, kTo, rentrep::Paid);
            f.fill(templateText);
        },
        [&](fb::Transaction& tr) {
            readAll(tr,
                    QStringLiteral(
                        "select d.*, n.*, o.* from VIEWDOGRENT d left join NORDERS n on n.REGID = d.RID and "
                        "n.REGTYPE = 1 and n.DATE_O >= :d1 and n.DATE_O < :d2 and (n.REF starting with "
                        "'F' or n.REF starting with 'P') left join OPER o on o.ORDER_ID = n.ORDER_ID where "
                        "d.RCODENAEM = 1 order by d.RID, n.DATE_O, n.ORDER_ID, o.ID"),
                    {{QStringLiteral("d1"), fb::Value(d1.toDateTime())},
                     {QStringLiteral("d2"), fb::Value(d2.toDateTime())}});
        });
    db.close();
    QFile::remove(QStringLiteral(ZV_BENCH_DIR "/bench_revenuereports.fdb"));
    return 0;
}
