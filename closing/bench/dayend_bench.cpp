// Measures the day end's interest work against its floor on 20 000 contracts in debt, of both
// kinds of interest (statutory over the rate periods and contractual at a yearly rate).
//
// The accrual: the program computes (its procedure, the view, the accrued rows and the rate
// table read, the interest of each contract) and saves in one transaction; the floor reads the
// view's columns the interest needs and the rate table, computes the same interest and writes the
// same rows by plain prepared statements in one transaction (each row's interest added, then the
// day of every row); the rows both leave are compared. Between runs the accrued rows are set back. The
// booking: the program books the contracts of one slice, one document per contract each
// committed on its own; the floor books another slice by plain prepared statements with the
// same writes and commits: the numbers through the same procedures, the zeroing of the accrued
// interest, the Norders row, the turnover calls (the Ansy month updates, ADDANSY only when they
// find no year row as the posting calls it,
// UPDATEPARTY_AND_ANS, UPDATEANS), the Oper row and the document's number. The runs alternate;
// each round prints its rates and their ratio, then the median ratio with its range.
//   bench_dayend [contracts (20000)] [rounds (5)]
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <map>

#include "closing/dayinterest.h"
#include "closing/tests/dayenddata.h"
#include "foundation/base/interest.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/monthcolumn.h"
#include "ledger/interestrates.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "tests/support/benchfloor.h"
#include "tests/support/benchrounds.h"
#include "tests/support/deskfixture.h"
#include "tests/support/testsupport.h"

namespace {

const QDate kLast(2026, 12, 9), kClosing(2026, 12, 10);

void exec(fb::Database& db, const QString& sql) {
    fb::Transaction tr(db);
    tr.start();
    fb::Query(tr, sql).exec();
    tr.commit();
}

void ResetAccrual(fb::Database& db) {
    exec(db, QStringLiteral("update LDOGRENT set LIXVA = 0, LASTOLIX = '2026-12-09'"));
    // The old versions the reset leaves are the benchmark's, not the day end's: read through
    // once here, they are collected before either side is timed, not by whichever meets them.
    exec(db, QStringLiteral("select count(*) from LDOGRENT"));
}

// The accrual's floor: the view's columns the interest needs and the rate table read, the same
// interest computed (statutory over the rate periods, contractual at the kind's yearly rate) and
// the same writes, one transaction.
double AccrualFloor(fb::Database& db) {
    QElapsedTimer t;
    t.start();
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    struct Row {
        int partida;
        double lixva;
    };
    std::vector<Row> rows;
    {
        fb::Query q(tr,
                    QStringLiteral("select RPARTIDR, RR_SD, RLASTOLIX, RKINDINTEREST, RINTERESTPERYEAR from "
                                   "VIEWDOGRENT_TO_OLIX"));
        q.exec();
        const std::vector<RatePeriod> periods = ledger::LoadRatePeriods(tr);
        while (q.next()) {
            const double owed = -q.value(1).toDouble();
            const QDate last = q.value(2).toDate();
            if (owed <= 0 || !last.isValid() || last >= kClosing)
                continue;
            const int kind = q.value(3).toInt();
            const double interest =
                kind == 0 ? InterestByRatePeriods(owed, last, kClosing, periods)
                : kind == 1 && q.value(4).toDouble() > 0
                    ? InterestByYearRate(owed, InterestDays(last, kClosing), q.value(4).toDouble())
                    : 0;
            if (interest > 0)
                rows.push_back({q.value(0).toInt(), Round2(interest)});
        }
    }
    fb::Query up(
        tr, QStringLiteral("update LDOGRENT set LASTOLIX = :d, LIXVA = LIXVA + :n where PART_ID = :p and "
                           "(LASTOLIX is null or LASTOLIX < :d)"));
    for (const Row& r : rows)
        up.bind(QStringLiteral("d"), kClosing)
            .bind(QStringLiteral("n"), r.lixva)
            .bind(QStringLiteral("p"), r.partida)
            .exec();
    fb::Query all(
        tr, QStringLiteral("update LDOGRENT set LASTOLIX = :d where LASTOLIX is null or LASTOLIX < :d"));
    all.bind(QStringLiteral("d"), kClosing).exec();
    tr.commit();
    return t.nsecsElapsed() / 1e9;
}

// The accrued rows as they are: each partida's interest and day, for setting the program's
// accrual against the floor's.
std::map<int, QString> accrued(fb::Database& db) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    fb::Query q(tr, QStringLiteral("select PART_ID, LIXVA, LASTOLIX from LDOGRENT"));
    q.exec();
    std::map<int, QString> out;
    while (q.next())
        out[q.value(0).toInt()] = QString::number(q.value(1).toDouble(), 'f', 2) + QLatin1Char(' ') +
                                  q.value(2).toDate().toString(Qt::ISODate);
    tr.commit();
    return out;
}

// The booking's floor: the same rows and calls of each document by plain statements.
double BookingFloor(fb::Database& db, const std::vector<dayinterest::BookingRow>& rows) {
    const int month = sys::today().month();
    const QString d = MonthColumn("D", month), k = MonthColumn("K", month);
    const QDateTime day(sys::today(), QTime(0, 0));
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    QElapsedTimer t;
    t.start();
    for (const dayinterest::BookingRow& r : rows) {
        tr.start();
        fb::Query& zero =
            tr.prepared(QStringLiteral("update LDOGRENT set LIXVA = 0 where PART_ID = :p and LIXVA = :read"));
        zero.bind(QStringLiteral("p"), r.partidR).bind(QStringLiteral("read"), r.lixva).exec();
        fb::Query& id = tr.prepared(QStringLiteral("execute procedure GetNOrdersId"));
        id.exec();
        const int orderId = id.value(0).toInt();
        fb::Query& num = tr.prepared(QStringLiteral("execute procedure GetOrdersNum"));
        num.exec();
        const int refNum = num.value(0).toInt();
        const QString ref = QStringLiteral("L%1/26").arg(refNum);
        const double a = Round2(r.lixva);
        tr
            .prepared(QStringLiteral(
                "insert into Norders (ONR, ORDER_ID, NY, NM, DATE_O, DATE_R, AMAUNT_ITEMS, AMAUNT_DDS, "
                "AMAUNT_TOTAL, TAXRATE, DDSRATE, INVOICE_NUM, REF_NUM, REF, EGN, CUSTNAME, DNOM, BULSTAT, "
                "CUST_ID, TYPE_O, UCODE, OSN, KLI_ID, KINDPAIMENT, ARTICLEID, REGTYPE, REGID) values "
                "('00', :id, 2026, :nm, :day, :day, :a, 0, :a, 0, 0, :ref, :refnum, :ref, :egn, :name, "
                ":egn, '', :cust, 7, 5, 'Осчетоводяване на лихви към 10.12.2026 ', 0, 0, 1, 1, :rid)"))
            .bind(QStringLiteral("id"), orderId)
            .bind(QStringLiteral("nm"), month)
            .bind(QStringLiteral("day"), day)
            .bind(QStringLiteral("a"), a)
            .bind(QStringLiteral("ref"), ref)
            .bind(QStringLiteral("refnum"), refNum)
            .bind(QStringLiteral("egn"), r.custEgn)
            .bind(QStringLiteral("name"), r.custName.left(40))
            .bind(QStringLiteral("cust"), r.custId)
            .bind(QStringLiteral("rid"), r.rid)
            .exec();
        fb::Query& upD = tr.prepared(
            QStringLiteral("update Ansy set %1=%1+:a where CodeAns=102 and ny=2026 and Onr='00'").arg(d));
        fb::Query& upK = tr.prepared(
            QStringLiteral("update Ansy set %1=%1+:a where CodeAns=702 and ny=2026 and Onr='00'").arg(k));
        // The year row is made only when the month's update finds none, as the posting does.
        const auto raise = [&](fb::Query& up, const char* sins, const char* sub) {
            testsupport::RaiseAnsyAsThePostingDoes(tr, up, a, sins, sub);
        };
        raise(upD, "411", "02");
        tr.prepared(QStringLiteral("execute procedure UPDATEPARTY_AND_ANS :p, :a, 0, '00'"))
            .bind(QStringLiteral("p"), r.partidL)
            .bind(QStringLiteral("a"), a)
            .exec();
        raise(upK, "704", "43");
        tr.prepared(QStringLiteral("execute procedure UPDATEANS 702, :a, 1, '00'"))
            .bind(QStringLiteral("a"), a)
            .exec();
        fb::Query& omn = tr.prepared(QStringLiteral("execute procedure GetMonthOperNum :m"));
        omn.bind(QStringLiteral("m"), month).exec();
        const int opNum = omn.value(0).toInt();
        tr
            .prepared(QStringLiteral(
                "insert into Oper (ONR, NY, NM, OMN, DTSINS, DTANS, DTCODEANS, KTSINS, KTANS, KTCODEANS, "
                "DATE_R, DATE_D, UCODE, OSN, NVALUE, KINDOPER, ORDER_ID, DTPART, KTPART, DTKINDPART, "
                "KTKINDPART, MEASURE, AMOUNT, PRICE, DTPARTY_ID, KTPARTY_ID) values ('00', 2026, :nm, :omn, "
                "'411', '4112', 102, '704', '7043', 702, :day, :day, 5, 'Осчетоводени лихви по дог.', :a, 7, "
                ":id, '00;01;0000001;01', '', 0, 0, 'Бр.', :a, :a, :p, 0)"))
            .bind(QStringLiteral("nm"), month)
            .bind(QStringLiteral("omn"), opNum)
            .bind(QStringLiteral("day"), day)
            .bind(QStringLiteral("a"), a)
            .bind(QStringLiteral("id"), orderId)
            .bind(QStringLiteral("p"), r.partidL)
            .exec();
        tr.prepared(QStringLiteral("Update Norders set INVOICE_NUM=:ref where ORDER_ID=:id"))
            .bind(QStringLiteral("ref"), ref)
            .bind(QStringLiteral("id"), orderId)
            .exec();
        tr.commit();
    }
    return t.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The project's engine settings (build/bin/firebird), as the programs and the tests use.
    sys::configureEmbeddedEngine();
    const int n = argc > 1 ? std::max(100, std::atoi(argv[1])) : 20000;
    const int rounds = argc > 2 ? std::max(3, std::atoi(argv[2])) : 5;
    QTextStream out(stdout);

    testsupport::DeskFixture::Options options;
    options.connect = false;
    testsupport::DeskFixture desk(options);  // its database is a copy in the temporary folder
    {
        // Written without forced writes: the disk would hide the work on both sides.
        fb::Database setup;
        fb::ConnectParams params = testsupport::connectParams(desk.dbPath);
        params.forcedWrites = false;
        setup.open(params);
        dayenddata::WriteSetup(setup, false);
        dayenddata::WriteContracts(setup, 1, n, kLast);
    }
    desk.connect();
    // Both sides work through the program's attachment. The engine gives each attachment its own
    // page cache, and a page another attachment changed is handed over through the lock table:
    // with a second attachment, the side that met the other's pages paid for the handing over
    // (the program's look-up of missing rows measured 11 to 117 ms by that).
    fb::Database& db = Datam->db;
    CurUserId = 5;
    out << "forced writes off; " << n << " contracts in debt, every third at a yearly rate\n";

    // The accrual over every contract, the program and the floor in turn, after one run of each
    // that is not counted (the database's pages read in).
    {
        ResetAccrual(db);
        dayinterest::TInterestAccrual warm(dayinterest::Relations::Rent, Datam->db);
        warm.Save(warm.Compute({kClosing, kClosing, false}));
        ResetAccrual(db);
        AccrualFloor(db);
    }
    // The program's accrual and the floor's must leave the same rows.
    int differ = 0;
    std::map<int, QString> afterProgram;
    testsupport::AlternateRounds(
        out, QStringLiteral("accrual"), rounds, n, QStringLiteral("contracts"),
        [&](int r) {
            ResetAccrual(db);
            QElapsedTimer t;
            t.start();
            dayinterest::TInterestAccrual accrual(dayinterest::Relations::Rent, Datam->db);
            accrual.Save(accrual.Compute({kClosing, kClosing, false}));
            const double s = t.nsecsElapsed() / 1e9;
            if (r == 0)
                afterProgram = accrued(db);
            return s;
        },
        [&](int r) {
            ResetAccrual(db);
            const double s = AccrualFloor(db);
            if (r == 0) {
                const std::map<int, QString> afterFloor = accrued(db);
                for (const auto& [p, v] : afterProgram)
                    if (afterFloor.at(p) != v && ++differ <= 5)
                        out << "partida " << p << ": program " << v << ", floor " << afterFloor.at(p)
                            << Qt::endl;
                double sum = 0;
                for (const auto& [p, v] : afterFloor) sum += v.section(QLatin1Char(' '), 0, 0).toDouble();
                out << "accrual: " << afterFloor.size() << " rows, interest " << QString::number(sum, 'f', 2)
                    << (differ ? QStringLiteral(", ROWS DIFFER: %1").arg(differ)
                               : QStringLiteral(", the same on both sides"))
                    << Qt::endl;
            }
            return s;
        });

    // The booking: the accrued interest of every contract is booked, slice by slice.
    exec(db, QStringLiteral("update LDOGRENT set LIXVA = 12.34"));
    std::vector<dayinterest::BookingRow> all;
    {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        all = dayinterest::ReadBookingRows(tr, dayinterest::Relations::Rent);
        tr.commit();
    }
    const size_t slice = all.size() / size_t(2 * rounds);
    int booked = 0;
    // Each side books a slice of its own; the times are of `slice` documents each.
    testsupport::AlternateRounds(
        out, QStringLiteral("booking"), rounds, double(slice), QStringLiteral("documents"),
        [&](int r) {
            const std::vector<dayinterest::BookingRow> mine(all.begin() + long(2 * r * slice),
                                                            all.begin() + long((2 * r + 1) * slice));
            QElapsedTimer t;
            t.start();
            booked += dayinterest::BookAccruedInterest(dayinterest::Relations::Rent, kClosing, mine).booked;
            return t.nsecsElapsed() / 1e9;
        },
        [&](int r) {
            const std::vector<dayinterest::BookingRow> floorRows(all.begin() + long((2 * r + 1) * slice),
                                                                 all.begin() + long((2 * r + 2) * slice));
            return BookingFloor(db, floorRows);
        });
    const int expected = int(slice) * rounds;
    out << "booked " << booked << " of " << expected << Qt::endl;
    return booked == expected && differ == 0 ? 0 : 1;
}
