// Measures three reports on a generated year of rent and fee documents in a copy of the
// template database (20 000 contracts, about 200 000 operations): the rent operations in
// detail of the revenue reports, the employee table and Drusel's model 0 for its largest kind,
// each through the programs' own code and against one plain SQL query of the same rows reading
// only the columns the report uses (the floor). Each pair must give the same result (the totals
// of the report's accounts, the turnover of the table's accounts, the contracts, documents and
// operations of the model with their sum), checked before anything is timed; program and floor
// alternate over the rounds in one snapshot and the median ratio floor / program is printed
// with its range; target at least 0.5 each.
//   bench_revenuereports [contracts] [rounds]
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
#include "platform/sys/system.h"
#include "rentreport/rentreport.h"
#include "tests/support/benchrounds.h"
#include "tests/support/benchscratch.h"

namespace {

// The reports are all asked for this year; the dates used in generate fall inside it.
const QDate kFrom(2026, 1, 1), kTo(2026, 12, 31);
const int kKinds = 5;

// Builds a fresh writable copy of the template database in the scratch folder. QFile::copy does
// not overwrite an existing file, so a copy left by an earlier run is removed first. The owner
// read and write permissions are set on the copy whatever permissions it took over from the
// template.
QString copyTemplate(const QString& name) {
    const QString target = testsupport::BenchScratchDir() + QLatin1Char('/') + name;
    QFile::remove(target);
    QFile::copy(QStringLiteral(ZV_TEMPLATE_DB), target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

// Inserts one chart account whose ANS is SINS followed by the sub-account and returns the CODE the
// database assigns. For example, "4111" with "03" gives ANS "411103".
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
        // Each kind row points at its principal account through AR and its interest account
        // through AL. kindAccounts later reads them back through those columns.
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
    // orderId is incremented before it is bound. The oper calls that follow therefore attach to
    // this document, so every oper call must come after the document it belongs to.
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
        // UCODE cycles through 1, 2 and 3 with the operation id. Operation 5 gives 1 + 5 % 3 = 3.
        op.bind(QStringLiteral("u"), 1 + operId % 3).bind(QStringLiteral("osn"), QStringLiteral("Операция"));
        op.bind(QStringLiteral("d"), QDateTime(d, QTime(10, 0))).exec();
    };
    for (int c = 1; c <= contracts; ++c) {
        // The first kind takes two fifths of the contracts.
        const int kind = (c % 5 < 2) ? 1 : 2 + c % 4 % (kKinds - 1);
        dog.bind(QStringLiteral("id"), c).bind(QStringLiteral("n"), QStringLiteral("%1/2026").arg(c));
        dog.bind(QStringLiteral("k"), kind).exec();
        // The months start at 1 + c % 3 and step by three, giving four per contract. For example,
        // c = 7 gets months 2, 5, 8 and 11.
        for (int m = 1 + c % 3; m <= 12; m += 3) {
            const QDate d(2026, m, 1 + c % 28);
            // orderId + 1 is the id the document is about to take, so the reference carries its
            // own document number.
            document(QStringLiteral("F%1").arg(orderId + 1), 1, 1, c, d, 120);
            oper(0, cash, principal[kind - 1], 100, d);
            oper(0, cash, vat, 20, d);
            document(QStringLiteral("N%1").arg(orderId + 1), 1, 1, c, d.addDays(1), 100);
            oper(0, principal[kind - 1], fees, 100, d.addDays(1));
        }
    }
    // The loop runs only while the operations so far number fewer than ten per contract. Each pass
    // adds one unregistered fee document with two operations.
    for (int i = 0; operId < contracts * 10; ++i) {
        // The pass index wraps every 365 days, so pass 400 falls 35 days after kFrom.
        const QDate d = kFrom.addDays(i % 365);
        document(QStringLiteral("P%1").arg(orderId + 1), 0, 0, 0, d, 15);
        oper(1, cash, fees, 10, d);
        oper(1, cash, vat, 5, d);
    }
    fb::Query item(
        tr, QStringLiteral("insert into DEFCONT (ID, ONR, CODEANS, NAME) values (1, '00', :c, 'Такса')"));
    item.bind(QStringLiteral("c"), fees).exec();
    // Everything generated is committed at once, so every report's snapshot sees the complete
    // year.
    tr.commit();
    // Operation ids start at 1 and rise by one per operation, so the last id is the number of
    // operations inserted.
    return operId;
}

// What a report gives, for setting the program against its floor.
struct Outcome {
    // For each report, the sums are compared position by position, so program and floor must push
    // them in the same order.
    std::vector<double> sums;
    qint64 rows = 0;
    bool operator==(const Outcome& o) const {
        // A different row count or number of sums fails the comparison before any value is looked
        // at.
        if (rows != o.rows || sums.size() != o.sums.size())
            return false;
        // Sums may differ by up to 0.005. For example, 100.004 against 100.00 still counts as
        // equal.
        for (size_t i = 0; i < sums.size(); ++i)
            if (qAbs(sums[i] - o.sums[i]) > 0.005)
                return false;
        return true;
    }
};

QString describe(const Outcome& o) {
    QStringList s;
    // Two decimals are printed, matching the comparison's tolerance.
    for (double v : o.sums) s << QString::number(v, 'f', 2);
    return QStringLiteral("%1 rows, sums %2").arg(o.rows).arg(s.join(QLatin1Char(' ')));
}

// The accounts of the kinds, principal ones first, then the interest ones, in the kinds' order.
std::vector<int> kindAccounts(fb::Transaction& tr) {
    std::vector<int> codes;
    // AR is read in one pass and AL in the next. With five kinds, indexes 0–4 hold the principal
    // accounts and 5–9 the interest accounts, each group in kind order.
    for (const char* col : {"AR", "AL"}) {
        // A kind whose account is missing from the chart has no group in the report.
        fb::Query q(tr,
                    QStringLiteral("select a.CODE from VIDNA v join ANS a on a.CODE = v.%1 order by v.CODE")
                        .arg(QString::fromLatin1(col)));
        q.exec();
        while (q.next()) codes.push_back(q.value(0).toInt());
    }
    return codes;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The project's engine settings (build/bin/firebird), as the programs and the tests use.
    sys::configureEmbeddedEngine();
    // Both arguments are optional; a text that is not a number parses as 0.
    const int contracts = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5;
    QTextStream out(stdout);
    const QString path = copyTemplate(QStringLiteral("bench_revenuereports.fdb"));
    fb::Database db;
    db.open({path, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
    const int opers = generate(db, contracts);
    out << contracts << " contracts, " << opers << " operations" << Qt::endl;
    // d2 is midnight after kTo, and the floors test dates with "< d2". This makes the range
    // half-open while still including all of December 31.
    const QDateTime d1(kFrom, QTime(0, 0)), d2(kTo.addDays(1), QTime(0, 0));
    int status = 0;
    // One snapshot serves the agreement check and every timed round, so both sides read the same
    // rows each time.
    auto report = [&](const QString& name, const std::function<Outcome(fb::Transaction&)>& program,
                      const std::function<Outcome(fb::Transaction&)>& floor) {
        fb::Transaction tr(db, fb::Isolation::Snapshot);
        tr.start();
        // Read through once; the two must agree before anything is timed.
        const Outcome p = program(tr), f = floor(tr);
        out << name << ": program " << describe(p) << Qt::endl;
        // On disagreement both outcomes are printed, that pair is not timed, and the program exits
        // with status 1.
        if (!(p == f)) {
            out << name << ": DISAGREE, floor " << describe(f) << Qt::endl;
            status = 1;
        } else {
            testsupport::AlternateRounds(
                out, name, rounds, 0, QString(),
                [&](int) { return testsupport::Seconds([&] { program(tr); }); },
                [&](int) { return testsupport::Seconds([&] { floor(tr); }); });
        }
        tr.commitIfActive();
    };

    report(
        QStringLiteral("rent operations in detail"),
        [&](fb::Transaction& tr) {
            revops::RevenueChoice c;
            c.report = revops::RentOperationsDetail;
            c.rentCondition = revops::PaidAndWithheld;
            c.from = kFrom;
            c.to = kTo;
            // The program side is the report's own builder with paid and withheld rent in detail
            // over the year.
            const QStringList lines = revops::BuildRevenueReport(tr, c, QStringLiteral("Община"), sys::now());
            // The total of every account of the kinds, in the report's order.
            Outcome o;
            for (const QString& l : lines) {
                // Only the total lines are kept, and the last space-separated field of each is
                // taken as that account's total.
                if (l.contains(QStringLiteral("ОБЩО:")))
                    o.sums.push_back(l.split(QLatin1Char(' '), Qt::SkipEmptyParts).last().toDouble());
            }
            // The report counts as one row when it produced any lines. An empty report therefore
            // disagrees with the floor's fixed 1.
            o.rows = lines.size() > 0 ? 1 : 0;
            return o;
        },
        [&](fb::Transaction& tr) {
            // The same operations with the columns the report prints, summed per account of the kinds.
            const std::vector<int> codes = kindAccounts(tr);
            std::map<int, double> sum;
            for (int c : codes) sum[c] = 0;
            // Every column the report prints is read, to match its reading cost, though only the
            // two accounts and the value are summed.
            fb::Query q(tr,
                        QStringLiteral(
                            "select o.dtcodeans, o.ktcodeans, o.date_r, o.order_id, o.osn, o.nvalue, "
                            "n.invoice_num, n.ref, n.egn, n.bulstat, n.custname from oper o, norders n "
                            "where o.order_id = n.order_id and o.date_r >= :d1 and o.date_r < :d2 order by "
                            "o.order_id, o.id"));
            q.bind(QStringLiteral("d1"), d1).bind(QStringLiteral("d2"), d2).exec();
            while (q.next()) {
                const int dt = q.value(0).toInt(), kt = q.value(1).toInt();
                const double v = q.value(5).toDouble();
                // A row adds its value to its credit account and to its debit account when either
                // is a kind account. The second add is skipped when both are the same entry, so an
                // operation within one account counts once. For example, cash to principal 100
                // adds 100 to principal only.
                const auto k = sum.find(kt);
                if (k != sum.end())
                    k->second += v;
                const auto d = sum.find(dt);
                if (d != sum.end() && d != k)
                    d->second += v;
            }
            Outcome o;
            // The sums follow kindAccounts' order, matching the report's order of totals.
            for (int c : codes) o.sums.push_back(sum[c]);
            o.rows = 1;
            return o;
        });
    report(
        QStringLiteral("employee table"),
        [&](fb::Transaction& tr) {
            Outcome o;
            double debit = 0, credit = 0;
            for (const empops::AccountRow& r :
                 empops::BuildAccountTable(tr, {kFrom, kTo, std::nullopt, std::nullopt})) {
                debit += r.debit;
                credit += r.kredit;
                ++o.rows;
            }
            o.sums = {debit, credit};
            return o;
        },
        [&](fb::Transaction& tr) {
            // Turnover is kept per account. Each operation adds its value to the debit side of its
            // DT account and the credit side of its KT account. The row count is the number of
            // distinct accounts seen; for example, cash to VAT 20 adds 20 to cash's debit and
            // VAT's credit.
            std::map<int, std::pair<double, double>> turnover;
            fb::Query q(
                tr, QStringLiteral("select DTCODEANS, KTCODEANS, NVALUE from OPER where DATE_D >= :d1 and "
                                   "DATE_D < :d2 order by ID"));
            q.bind(QStringLiteral("d1"), d1).bind(QStringLiteral("d2"), d2).exec();
            while (q.next()) {
                const double v = q.value(2).toDouble();
                turnover[q.value(0).toInt()].first += v;
                turnover[q.value(1).toInt()].second += v;
            }
            Outcome o;
            double debit = 0, credit = 0;
            for (const auto& [code, t] : turnover) {
                debit += t.first;
                credit += t.second;
                ++o.rows;
            }
            o.sums = {debit, credit};
            return o;
        });
    // The template is read once, outside the timed rounds, so file reading is not timed.
    QFile tpl(QStringLiteral(ZV_TEMPLATES_DIR "/RentExspr.rtf"));
    tpl.open(QIODevice::ReadOnly);
    const QByteArray templateText = tpl.readAll();
    report(
        QStringLiteral("Drusel model 0, largest kind"),
        [&](fb::Transaction& tr) {
            rtf::TemplateFiller f;
            // Kind 1 is the one generate gave two fifths of the contracts.
            rentrep::PrepareSelectedContracts(f, tr, 1, kFrom, kTo, rentrep::Paid);
            // Counted as the template reaches them.
            Outcome o;
            double docs = 0, ops = 0, sum = 0;
            // The handler already installed is called first on each record. The counts then read
            // the detail sets as they stand after it.
            const auto inner = f.onScanRecord;
            f.onScanRecord = [&](const QString& set, int row) {
                inner(set, row);
                if (set.compare(QStringLiteral("QryDog"), Qt::CaseInsensitive) == 0) {
                    // On each contract record, its documents are counted from QryN's rows.
                    docs += f.dataSet(QStringLiteral("QryN")).rowCount();
                } else if (set.compare(QStringLiteral("QryN"), Qt::CaseInsensitive) == 0) {
                    // On each document record, its operations and their NVALUE total are taken
                    // from QryO.
                    const rtf::DataSet& o = f.dataSet(QStringLiteral("QryO"));
                    ops += o.rowCount();
                    for (int i = 0; i < o.rowCount(); ++i)
                        sum += o.value(i, QStringLiteral("NVALUE")).toDouble();
                }
            };
            f.fill(templateText);
            o.rows = f.dataSet(QStringLiteral("QryDog")).rowCount();
            o.sums = {docs, ops, sum};
            return o;
        },
        [&](fb::Transaction& tr) {
            // The columns the template prints (and the contract's mark), the documents found by the
            // contract as the program finds them.
            fb::Query q(
                tr, QStringLiteral(
                        "select d.ID, d.N_DOG, d.DATE_OK, d.DATE_DO, d.ISEND, c.NAME, n.ORDER_ID, n.DATE_O, "
                        "n.INVOICE_NUM, n.REF, n.PKO_NUM, n.CUSTNAME, n.OSN, n.AMAUNT_ITEMS, n.AMAUNT_DDS, "
                        "n.AMAUNT_TOTAL, o.ID, o.DATE_D, o.DTANS, o.DTPART, o.KTANS, o.KTPART, o.NVALUE, "
                        "o.OSN from DOGRENT d left join CUSTOMERS c on c.CUST_ID = d.CUST_ID left join "
                        "NORDERS n on n.REGTYPE = 1 and n.REGID = d.ID and n.DATE_O + 0 >= :d1 and "
                        "n.DATE_O + 0 < :d2 and (n.REF starting with 'F' or n.REF starting with 'P') left "
                        "join OPER o on o.ORDER_ID = n.ORDER_ID where d.ID > 0 and d.CODENAEM = 1 order by "
                        "d.ID, n.DATE_O, n.ORDER_ID, o.ID"));
            q.bind(QStringLiteral("d1"), d1).bind(QStringLiteral("d2"), d2).exec();
            Outcome o;
            double docs = 0, ops = 0, sum = 0;
            // The query keeps only d.ID > 0, so the first contract always differs from the
            // starting 0 and is counted.
            int lastContract = 0, lastDoc = 0;
            while (q.next()) {
                const int contract = q.value(0).toInt();
                if (contract != lastContract)
                    ++o.rows;
                lastContract = contract;
                // A contract without matching documents comes as one row with a null ORDER_ID. It
                // counts as a contract and adds nothing else.
                if (q.value(6).isNull())
                    continue;
                const int doc = q.value(6).toInt();
                // A document with n operations comes as n rows, so it is counted when ORDER_ID
                // changes. For example, two rows of one document give docs + 1 and ops + 2.
                if (doc != lastDoc)
                    ++docs;
                lastDoc = doc;
                // A document without operations gives a single row with null operation columns, so
                // it adds no operation.
                if (q.value(16).isNull())
                    continue;
                ++ops;
                sum += q.value(22).toDouble();
            }
            o.sums = {docs, ops, sum};
            return o;
        });
    db.close();
    // The copy is removed after closing; status is 1 if any pair disagreed.
    QFile::remove(path);
    return status;
}
