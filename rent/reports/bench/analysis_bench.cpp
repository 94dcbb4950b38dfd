// Measures the financial analysis of rent contracts and the summary of sums by kinds against their
// floors on one desk database of many contracts with annexes, partidas and a year of documents:
//   the analysis: the rows of the conditions, each contract's accrual over its annexes and the
//                 credits to its partida's texts;
//   its floor:    one read of contracts and annexes and one plain GROUP BY of the credits per
//                 partida text over Oper;
//   the summary:  the text of debit, credit and remainder per account;
//   its floor:    each account's debit and credit summed by the server, as the summary sums them.
// Each pair must agree; they run in alternate rounds and the median ratios with their range are
// printed.
//   bench_analysis [contracts] [rounds]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTextStream>
#include <algorithm>
#include <vector>

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/report/format.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "rent/contract/deed/rentperiods.h"
#include "rent/reports/analysis.h"
#include "rent/reports/rentsums.h"
#include "tests/support/benchrounds.h"
#include "tests/support/deskfixture.h"

namespace {

// The contracts share these customers: contract i belongs to customer 1 + i % kCustomers, so 20000
// contracts give about 67 per customer.
constexpr int kCustomers = 300;
// Each contract gets one accrual debit and one payment credit per month, so 2 * kMonths ledger
// lines.
constexpr int kMonths = 6;
// The first day of every contract, and the lower bound of the summary period and of the analysis
// floor's credits.
const QDate kStart(2026, 1, 1);

// Runs one statement once, with no parameters and no result read.
void run(fb::Transaction& tr, const char* sql) {
    fb::Query(tr, QString::fromUtf8(sql)).exec();
}

// Example for i = 42: form 0 gives "000100004201", form 1 "00;01;000042;01;" and form 2
// "00;01;000042;01". They use the same parts that fill writes into the contract's Party row. The
// floor sums credits under these texts while the analysis derives its texts from the Party row, so
// the agreement check fails if the two sets differ.
QString partText(int i, int form) {
    const QString custNum = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
    switch (form % 3) {
        case 0:
            return QStringLiteral("0001") + custNum + QStringLiteral("01");
        case 1:
            return QStringLiteral("00;01;") + custNum + QStringLiteral(";01;");
        default:
            return QStringLiteral("00;01;") + custNum + QStringLiteral(";01");
    }
}

// One transaction, committed at the end, writes two accounts, kind 5 pointing at them, the
// customers and twelve documents. Then, per contract, it writes the Dogrent row, the Party row,
// annexes for even contracts and the monthly ledger lines.
void fill(fb::Database& db, int contracts) {
    fb::Transaction tr(db);
    tr.start();
    run(tr,
        "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME) values (101, '00', '411', '4111', '01', "
        "'Вземания от наеми')");
    run(tr,
        "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME) values (102, '00', '411', '4112', '02', "
        "'Вземания за лихви')");
    // Kind 5 takes 101 as AR and 102 as AL; these are the accounts sumsFloor collects and the
    // summary check looks for.
    run(tr, "insert into VIDNA (CODE, NAME, AR, PR, AL, PL) values (5, 'Наем', 101, 11, 102, 12)");
    {
        fb::Query q(tr, QStringLiteral("insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME) values (:id, 0, "
                                       ":egn, :name)"));
        for (int i = 1; i <= kCustomers; ++i) {
            q.bind(QStringLiteral("id"), i)
                .bind(QStringLiteral("egn"), QStringLiteral("80%1").arg(i, 8, 10, QLatin1Char('0')))
                .bind(QStringLiteral("name"), QStringLiteral("НАЕМАТЕЛ %1").arg(i));
            q.exec();
        }
    }
    // Documents 1..kMonths carry the accruals and kMonths+1..2*kMonths the payments. The reports
    // filter on each line's own DATE_D, not on the document's date.
    for (int m = 1; m <= 2 * kMonths; ++m) {
        fb::Query n(tr, QStringLiteral("insert into NORDERS (ORDER_ID, DATE_O) values (:id, :d)"));
        n.bind(QStringLiteral("id"), m).bind(QStringLiteral("d"), QDate(2026, 1 + (m - 1) % 12, 10));
        n.exec();
    }
    // ID and PARTIDR are both bound to i, so each contract's partida is the Party row with PART_ID
    // i.
    fb::Query dog(tr,
                  QStringLiteral("insert into DOGRENT (ID, N_DOG, DATE_OK, DATE_DO, CODENAEM, CUST_ID, RENT, "
                                 "PARTIDR, ISVALID, ISEND) values (:id, :n, '2026-01-01', '2026-12-31', 5, "
                                 ":cust, :rent, :id, 1, 0)"));
    // ID, PART_ID and CUSTNUM all follow i, which is what lets partText(i, …) rebuild the
    // partida's texts.
    fb::Query party(tr,
                    QStringLiteral("insert into PARTY (ID, PART_ID, CODEANS, ONR, PAR, CUSTNUM, NUM) values "
                                   "(:id, :id, 101, '00', '01', :cn, '01')"));
    fb::Query annex(tr,
                    QStringLiteral("insert into ANEKSI (DOGRENT_ID, DATE_ANEKS, RENT) values (:id, :d, :r)"));
    fb::Query oper(tr, QStringLiteral("insert into OPER (ID, ORDER_ID, DATE_D, DTCODEANS, KTCODEANS, DTPART, "
                                      "KTPART, NVALUE) values (:id, :o, :d, :dt, :kt, :dp, :kp, :v)"));
    int operId = 0;
    for (int i = 1; i <= contracts; ++i) {
        // Example for i = 2: the base rent is 52 and the stored RENT is 72, because even contracts
        // add 20. Odd contracts store 50 + i % 400 and have no annexes.
        const double rent = 50 + i % 400;
        dog.bind(QStringLiteral("id"), i)
            .bind(QStringLiteral("n"), QStringLiteral("%1/2026").arg(i))
            .bind(QStringLiteral("cust"), 1 + i % kCustomers)
            .bind(QStringLiteral("rent"), rent + (i % 2 ? 0 : 20));
        dog.exec();
        party.bind(QStringLiteral("id"), i)
            .bind(QStringLiteral("cn"), QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
        party.exec();
        // An even contract's annexes set the base rent from the start and base + 20 from the
        // seventh month, so its accrual differs from a flat walk over RENT.
        if (i % 2 == 0)
            for (const auto& [d, r] : {std::pair{kStart, rent}, std::pair{QDate(2026, 7, 1), rent + 20}}) {
                annex.bind(QStringLiteral("id"), i).bind(QStringLiteral("d"), d).bind(QStringLiteral("r"), r);
                annex.exec();
            }
        // Example for i = 10: each payment is 60 - 3 = 57, or 342 over six months. The payment
        // text rotates through partText(i, m + i), so each contract's credits spread over all
        // three forms.
        for (int m = 1; m <= kMonths; ++m) {
            // The month's accrual debits the partida, the payment credits it in one of its texts.
            const QDate day(2026, m, 10);
            oper.bind(QStringLiteral("id"), ++operId)
                .bind(QStringLiteral("o"), m)
                .bind(QStringLiteral("d"), day)
                .bind(QStringLiteral("dt"), 101)
                .bind(QStringLiteral("kt"), 701)
                .bind(QStringLiteral("dp"), partText(i, 0))
                .bind(QStringLiteral("kp"), QString())
                .bind(QStringLiteral("v"), rent);
            oper.exec();
            // The payment is dated five days after the accrual and still falls within the window
            // that ends at today.
            oper.bind(QStringLiteral("id"), ++operId)
                .bind(QStringLiteral("o"), kMonths + m)
                .bind(QStringLiteral("d"), day.addDays(5))
                .bind(QStringLiteral("dt"), 501)
                .bind(QStringLiteral("kt"), 101)
                .bind(QStringLiteral("dp"), QString())
                .bind(QStringLiteral("kp"), partText(i, m + i))
                .bind(QStringLiteral("v"), rent - i % 7);
            oper.exec();
        }
    }
    tr.commit();
}

// The analysis floor: contracts and annexes read once, the credits grouped per partida text.
QHash<int, std::pair<double, double>> analysisFloor(fb::Database& db, const QDate& today, int diffDays) {
    // Read committed, like the analysis runs in main, so both see the same committed data.
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    QHash<int, std::vector<rentperiods::AnnexRow>> annexes;
    {
        fb::Query q(tr, QStringLiteral("select DOGRENT_ID, DATE_ANEKS, RENT from Aneksi order by DOGRENT_ID, "
                                       "DATE_ANEKS"));
        q.exec();
        while (q.next()) annexes[q.value(0).toInt()].push_back({q.value(1).toDate(), q.value(2).toDouble()});
    }
    // Grouped by text alone over kStart..today, while the analysis keeps each day. The results
    // agree because every contract starts at kStart.
    QHash<QString, double> credits;
    {
        fb::Query q(
            tr, QStringLiteral("select o.KTPART, sum(o.NVALUE) from Oper o join Norders n on n.ORDER_ID = "
                               "o.ORDER_ID where o.DATE_D >= :f and o.DATE_D <= :t group by o.KTPART"));
        q.bind(QStringLiteral("f"), kStart).bind(QStringLiteral("t"), today);
        q.exec();
        while (q.next()) credits.insert(q.value(0).toString(), q.value(1).toDouble());
    }
    QHash<int, std::pair<double, double>> out;
    // The left join keeps contracts without a Party row. CUSTNUM is not used, because the credit
    // texts are rebuilt from the contract id.
    fb::Query q(
        tr, QStringLiteral("select d.ID, d.DATE_OK, d.DATE_DO, d.RENT, p.CUSTNUM from Dogrent d left join "
                           "Party p on p.PART_ID = d.PARTIDR where d.CODENAEM = 5"));
    q.exec();
    while (q.next()) {
        const int id = q.value(0).toInt();
        // The same walk and rounding as the analysis, so DT must match to the cent.
        const double dt = Round2(rentperiods::WalkRentPeriods(q.value(1).toDate(), q.value(2).toDate(),
                                                              q.value(3).toDouble(), annexes.value(id),
                                                              diffDays, rentperiods::WholeTerm::AmountRounded)
                                     .total);
        double kt = 0;
        for (int form = 0; form < 3; ++form) kt += credits.value(partText(id, form));
        out.insert(id, {dt, Round2(kt)});
    }
    tr.commit();
    return out;
}

// The sums floor: the debit and credit of each account of the kinds summed by the server, as the
// summary sums them, without the text around them.
QHash<int, std::pair<double, double>> sumsFloor(fb::Database& db, const rentsums::Period& p) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    std::vector<int> accounts;
    {
        // Each kind's AR and AL are collected, skipping values that are not positive and keeping
        // each account once, in first-seen order.
        fb::Query q(tr, QStringLiteral("select AR, AL from VIDNA where CODE > 0 order by CODE"));
        q.exec();
        while (q.next())
            for (int c = 0; c < 2; ++c)
                if (q.value(c).toInt() > 0 &&
                    std::find(accounts.begin(), accounts.end(), q.value(c).toInt()) == accounts.end())
                    accounts.push_back(q.value(c).toInt());
    }
    QHash<int, std::pair<double, double>> out;
    // One statement is reused per account: the server sums the debit and the credit of the lines
    // that touch the account within the period, with a bound in all four of its places.
    fb::Query q(tr,
                QStringLiteral("select sum(case when DTCODEANS = :a then NVALUE else 0 end), sum(case when "
                               "KTCODEANS = :a then NVALUE else 0 end) from Oper where DATE_D >= :f and "
                               "DATE_D <= :t and (DTCODEANS = :a or KTCODEANS = :a)"));
    for (const int a : accounts) {
        q.bind(QStringLiteral("a"), a).bind(QStringLiteral("f"), p.from).bind(QStringLiteral("t"), p.to);
        q.exec();
        if (q.next())
            out[a] = {q.value(0).toDouble(), q.value(1).toDouble()};
        q.close();
    }
    tr.commit();
    return out;
}

// The elapsed wall-clock milliseconds of one call, never below 1.
template <typename F>
double timed(F f) {
    QElapsedTimer t;
    t.start();
    f();
    return std::max<qint64>(1, t.elapsed());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    sys::configureEmbeddedEngine();
    const QStringList args = app.arguments();
    // The arguments are the contracts (default 20000) and the rounds (default 5); an argument that
    // is not a number reads as 0.
    const int contracts = args.size() > 1 ? args[1].toInt() : 20000;
    const int rounds = args.size() > 2 ? args[2].toInt() : 5;
    QTextStream out(stdout);

    testsupport::DeskFixture desk;
    CurUserId = 5;
    // The fill time is only printed and takes no part in any ratio.
    const double fillMs = timed([&] { fill(Datam->db, contracts); });
    out << "contracts: " << contracts << " (filled in " << fillMs << " ms)\n";

    const QDate today(2026, 6, 30);
    const int diffDays = 0;
    // The conditions select kind 5, the only kind that fill creates.
    const finrep::TRentReportConditions conditions =
        analysis::BuildConditions(2, {{QStringLiteral("5"), QStringLiteral("Наем")}}, {});
    rentsums::Period period;
    period.from = kStart;
    period.to = today;
    period.now = sys::now();

    // Each run opens and commits its own transaction, as the floors do, so the timings compare
    // like with like.
    const auto analysisRows = [&] {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        std::vector<QVariantList> rows = analysis::BuildAnalysisRows(tr, conditions, today, diffDays);
        tr.commit();
        return rows;
    };
    const auto summaryLines = [&] {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        QStringList summary = rentsums::SummaryReport(tr, rentsums::LoadKindAccounts(tr), period);
        tr.commit();
        return summary;
    };
    // Read through once; each pair must agree before anything is timed.
    {
        const std::vector<QVariantList> rows = analysisRows();
        const QHash<int, std::pair<double, double>> floor = analysisFloor(Datam->db, today, diffDays);
        // Starts at 1 when the analysis and its floor return different numbers of contracts.
        int differ = int(rows.size() != size_t(floor.size()));
        double accrued = 0, paid = 0;
        for (const QVariantList& r : rows) {
            const auto it = floor.constFind(r.value(0).toInt());
            // A row counts as differing when its contract is missing from the floor or when DT or
            // KT is off by more than 0.001.
            if (it == floor.constEnd() || qAbs(it->first - r.value(9).toDouble()) > 0.001 ||
                qAbs(it->second - r.value(10).toDouble()) > 0.001)
                ++differ;
            accrued += r.value(9).toDouble();
            paid += r.value(10).toDouble();
        }
        out << "analysis: " << rows.size() << " contracts, accrued " << QString::number(accrued, 'f', 2)
            << ", paid " << QString::number(paid, 'f', 2) << Qt::endl;
        if (differ) {
            out << "the analysis and its floor differ on " << differ << " contracts\n";
            // A nonzero exit before any timing when the results disagree.
            return 1;
        }
        const QStringList summary = summaryLines();
        const QHash<int, std::pair<double, double>> sums = sumsFloor(Datam->db, period);
        // Only the two accounts that kind 5 points at.
        for (const int account : {101, 102}) {
            const auto [dt, kt] = sums.value(account);
            const auto money = [](double v) {
                return PadLeft(report::formatNumber(v, QStringLiteral("##0.00")), 20);
            };
            // Rebuilds the line as the summary prints it: debit, credit and credit minus debit,
            // each formatted "##0.00" and padded left to 20, with a trailing blank. Example: a
            // debit of 1000 and a credit of 900 give a remainder of -100.00.
            const QString line = money(dt) + u' ' + money(kt) + u' ' + money(Round2(kt - dt)) + u' ';
            if (!summary.contains(line)) {
                out << "the summary and its floor differ on account " << account << "\n";
                return 1;
            }
            out << "sums by kinds, account " << account << ": debit " << QString::number(dt, 'f', 2)
                << ", credit " << QString::number(kt, 'f', 2) << Qt::endl;
        }
    }
    // The analysis pair passes the contract count with its unit; the sums pair passes 0 and no
    // unit.
    testsupport::AlternateRounds(
        out, QStringLiteral("financial analysis"), rounds, contracts, QStringLiteral("contracts"),
        [&](int) { return testsupport::Seconds([&] { analysisRows(); }); },
        [&](int) { return testsupport::Seconds([&] { analysisFloor(Datam->db, today, diffDays); }); });
    testsupport::AlternateRounds(
        out, QStringLiteral("rent sums by kinds"), rounds, 0, QString(),
        [&](int) { return testsupport::Seconds([&] { summaryLines(); }); },
        [&](int) { return testsupport::Seconds([&] { sumsFloor(Datam->db, period); }); });
    return 0;
}
