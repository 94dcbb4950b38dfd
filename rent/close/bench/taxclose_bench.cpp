// Measures the close of contract obligations against its floors. Each round makes a desk
// database in the temporary folder with N obligations of a realistic mix, then:
//   test close: RunTaxTestClose (the rebuild of MTaxtest under LockTax) against the same
//     MTaxtest rows from one joined read, inserted by one prepared insert in one transaction;
//     both sides must leave the same rows (checked);
//   real close: the posting loop of RunTaxRealClose (one document per due obligation, each
//     committed on its own with its journal row) against the same documents and turnover calls
//     (the Ansy month update, ADDANSY only when it finds no year row as the posting calls it,
//     UPDATEPARTY_AND_ANS, UPDATEANS, the operation number,
//     the journal row) by plain prepared statements, one commit per document.
// Forced writes are off, as in the other benchmarks: the disk would hide the work on both sides.
// The program and the floor take turns going first from round to round (at least three); the
// medians of the rates and of the ratios are printed, the ratios with their range.
//   bench_taxclose [obligations] [rounds] [real]
// With real 0 only the test close is measured (the real close commits each document, which on a
// slow disk takes long over many thousands).
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <vector>

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/monthcolumn.h"
#include "ledger/tests/ledgercheck.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "rent/close/taxclose.h"
#include "rent/close/taxcloserealrun.h"
#include "rent/close/tests/taxclosedata.h"
#include "tests/support/benchfloor.h"
#include "tests/support/benchrounds.h"
#include "tests/support/deskfixture.h"
#include "tests/support/testsupport.h"

namespace {

const QDate kCloseDate(2026, 4, 30);

// The floor of the test close: one joined read, the same money and checks, one prepared insert
// per row in one transaction.
int floorTest(fb::Database& db) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    std::vector<TMTaxRow> rows;
    fb::Query q(tr,
                QStringLiteral(
                    "select t.ID, t.DOG_ID, d.N_DOG, d.DATE_OK, d.DATE_DO, t.VIDTAX, t.CUST_ID, c.NAME as "
                    "CNAME, c.EGN, c.BULSTAT, t.PARTIDR, t.PARTIDL, t.CODE_GR, t.CODE_GL, t.ISDDS, t.D4, "
                    "t.ISVALID, t.CODEANSR, t.CODEANSL, t.ISOLIX, r.PART_ID as RPART, r.NDEBIT, r.NKREDIT, "
                    "r.NSALDO, l.PART_ID as LPART, l.NSALDO as LS from TAXES t left join DOGRENT d on d.ID "
                    "= t.DOG_ID left join CUSTOMERS c on c.CUST_ID = t.CUST_ID left join PARTY r on "
                    "r.PART_ID = t.PARTIDR left join PARTY l on l.PART_ID = t.PARTIDL where t.REGTYPE < 4 "
                    "and t.ISVALID = 1 and t.VIDTAX in (3) order by t.ID"));
    q.exec();
    while (q.next()) {
        TMTaxRow r;
        r.taxId = q.value(0).toInt();
        r.dogId = q.value(1).toInt();
        r.nDog = q.value(2).toString();
        r.dateOk = q.value(3).toDate();
        r.dateDo = q.value(4).toDate();
        r.mDate = kCloseDate;
        r.vidTax = q.value(5).toInt();
        r.custId = q.value(6).toInt();
        r.custName = q.value(7).toString();
        r.custEgn = q.value(8).toString();
        r.custBulstat = q.value(9).toString();
        r.partidR = q.value(10).toInt();
        r.partidL = q.value(11).toInt();
        r.codeGR = q.value(12).toInt();
        r.codeGL = q.value(13).toInt();
        r.isDds = q.value(14).toInt();
        TCloseMoneyInput in;
        in.due = q.value(15).toDouble();
        if (r.partidR > 0) {
            in.hasPartida = true;
            in.debit = q.value(21).toDouble();
            in.credit = q.value(22).toDouble();
            in.balance = q.value(23).toDouble();
        }
        if (r.partidL > 0)
            in.interestBalance = q.value(25).toDouble();
        r.money = ComputeCloseMoney(in);
        r.money.deptSuma = Round2(r.money.deptSuma);
        const bool interest = q.value(19).toInt() == 1;
        bool valid = q.value(16).toInt() == 1 && q.value(17).toInt() >= 1 && r.codeGR >= 1 &&
                     r.partidR >= 1 && !q.value(20).isNull();
        if (interest)
            valid =
                valid && q.value(18).toInt() >= 1 && r.partidL >= 1 && r.codeGL >= 1 && !q.value(24).isNull();
        r.isAccValid = valid ? 1 : 0;
        rows.push_back(r);
    }
    q.close();
    RebuildMTaxtest(tr, rows);
    tr.commit();
    return int(rows.size());
}

QString resultSums(fb::Database& db) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    fb::Query q(tr, QStringLiteral("select count(*), sum(DEPTSUMA), sum(PAIDSUMA), sum(NOPAIDSUMA), "
                                   "sum(NEW_DT_SUMA), sum(NEW_SD_SUMA), sum(LSALDO), sum(ALLDUTY), "
                                   "sum(ISACCVALID), sum(TAXID * ISACCVALID) from MTaxtest"));
    q.exec();
    q.next();
    QStringList parts;
    for (int i = 0; i < 10; ++i) parts << QString::number(q.value(i).toDouble(), 'f', 2);
    q.close();
    tr.commit();
    return parts.join(QLatin1Char(' '));
}

struct PostRow {
    int taxId, dogId, custId, partida;
    double due;
    QString name, egn;
};

std::vector<PostRow> dueRows(fb::Database& db) {
    std::vector<PostRow> rows;
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    fb::Query q(tr, QStringLiteral("select TAXID, DOG_ID, CUST_ID, PARTIDR, DEPTSUMA, CUSTNAME, CUSTEGN from "
                                   "MTaxtest where ISACCVALID = 1 and DEPTSUMA > 0 order by TAXID"));
    q.exec();
    while (q.next())
        rows.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(),
                        q.value(4).toDouble(), q.value(5).toString(), q.value(6).toString()});
    q.close();
    tr.commit();
    return rows;
}

// The floor of the real close: the same documents and turnover calls by plain prepared
// statements, one commit per document. Its journal rows go under the other close's kind, so
// that the program's run after it still finds its own journal empty.
double floorReal(fb::Database& db, const std::vector<PostRow>& rows, int month) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    const QString d = MonthColumn("D", month), k = MonthColumn("K", month);
    const QDateTime day(sys::today(), QTime(0, 0));
    QElapsedTimer t;
    t.start();
    for (const PostRow& r : rows) {
        tr.start();
        fb::Query& id = tr.prepared(QStringLiteral("execute procedure GetNOrdersId"));
        id.exec();
        const int orderId = id.value(0).toInt();
        fb::Query& num = tr.prepared(QStringLiteral("execute procedure GetOrdersNum"));
        num.exec();
        const int refNum = num.value(0).toInt();
        const QString ref = QStringLiteral("T%1/26").arg(refNum);
        tr
            .prepared(QStringLiteral(
                "insert into Norders (ONR, ORDER_ID, NY, NM, DATE_O, DATE_R, AMAUNT_ITEMS, AMAUNT_DDS, "
                "AMAUNT_TOTAL, TAXRATE, DDSRATE, INVOICE_NUM, REF_NUM, REF, EGN, CUSTNAME, DNOM, "
                "BULSTAT, CUST_ID, TYPE_O, UCODE, OSN, KLI_ID, KINDPAIMENT, ARTICLEID, REGTYPE, REGID) "
                "values ('00', :id, 2026, :nm, :day, :day, :a, 0, :a, 0, 0, :ref, :refnum, :ref, :egn, "
                ":name, :egn, '', :cust, 10, 5, 'Мес.приключване', 0, 0, 1, 1, :dog)"))
            .bind(QStringLiteral("id"), orderId)
            .bind(QStringLiteral("nm"), month)
            .bind(QStringLiteral("day"), day)
            .bind(QStringLiteral("a"), r.due)
            .bind(QStringLiteral("ref"), ref)
            .bind(QStringLiteral("refnum"), refNum)
            .bind(QStringLiteral("egn"), r.egn)
            .bind(QStringLiteral("name"), r.name.left(40))
            .bind(QStringLiteral("cust"), r.custId)
            .bind(QStringLiteral("dog"), r.dogId)
            .exec();
        // The year row is made only when the month's update finds none, as the posting does.
        const auto raise = [&](fb::Query& up, const char* sins, const char* sub) {
            testsupport::RaiseAnsyAsThePostingDoes(tr, up, r.due, sins, sub);
        };
        raise(
            tr.prepared(
                QStringLiteral("update Ansy set %1=%1+:a where CodeAns=301 and ny=2026 and Onr='00'").arg(d)),
            "411", "01");
        tr.prepared(QStringLiteral("execute procedure UPDATEPARTY_AND_ANS :p, :a, 0, '00'"))
            .bind(QStringLiteral("p"), r.partida)
            .bind(QStringLiteral("a"), r.due)
            .exec();
        raise(
            tr.prepared(
                QStringLiteral("update Ansy set %1=%1+:a where CodeAns=801 and ny=2026 and Onr='00'").arg(k)),
            "704", "44");
        tr.prepared(QStringLiteral("execute procedure UPDATEANS 801, :a, 1, '00'"))
            .bind(QStringLiteral("a"), r.due)
            .exec();
        fb::Query& omn = tr.prepared(QStringLiteral("execute procedure GetMonthOperNum :m"));
        omn.bind(QStringLiteral("m"), month).exec();
        const int opNum = omn.value(0).toInt();
        tr
            .prepared(QStringLiteral(
                "insert into Oper (ONR, NY, NM, OMN, DTSINS, DTANS, DTCODEANS, KTSINS, KTANS, KTCODEANS, "
                "DATE_R, DATE_D, UCODE, OSN, NVALUE, KINDOPER, ORDER_ID, DTPART, KTPART, DTKINDPART, "
                "KTKINDPART, MEASURE, AMOUNT, PRICE, DTPARTY_ID, KTPARTY_ID) values ('00', 2026, :nm, "
                ":omn, '411', '411901', 301, '704', '7044', 801, :day, :day, 5, 'Мес.Прикл. дог.', :a, "
                "10, :id, '00;01;000001;01', '', 0, 0, 'Бр.', 1, :a, :p, 0)"))
            .bind(QStringLiteral("nm"), month)
            .bind(QStringLiteral("omn"), opNum)
            .bind(QStringLiteral("day"), day)
            .bind(QStringLiteral("a"), r.due)
            .bind(QStringLiteral("id"), orderId)
            .bind(QStringLiteral("p"), r.partida)
            .exec();
        tr.prepared(QStringLiteral(
                        "insert into MCLOSEDONE (CLOSEKIND, NY, NM, REC_ID, ORDER_ID) values ('R', 2026, "
                        "4, :rec, :doc)"))
            .bind(QStringLiteral("rec"), r.taxId)
            .bind(QStringLiteral("doc"), orderId)
            .exec();
        tr.commit();
    }
    return std::max<qint64>(1, t.elapsed()) / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The project's engine settings (build/bin/firebird), as the programs and the tests use.
    sys::configureEmbeddedEngine();
    const int n = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int rounds = argc > 2 ? std::max(3, std::atoi(argv[2])) : 3;
    const bool measureReal = argc > 3 ? std::atoi(argv[3]) != 0 : true;
    QTextStream out(stdout);
    const int month = sys::today().month();

    std::vector<double> testRates, testFloors, testRatios, realRates, realFloors, realRatios;
    for (int round = 0; round < rounds; ++round) {
        testsupport::DeskFixture::Options options;
        options.connect = false;
        testsupport::DeskFixture desk(options);  // its database in the temporary folder
        {
            // Forced writes off for every connection after this one: the flag is the database's.
            fb::ConnectParams params = testsupport::connectParams(desk.dbPath);
            params.forcedWrites = false;
            fb::Database db;
            db.open(params);
            taxclosedata::WriteSetup(db);
            taxclosedata::WriteObligations(db, n);
            db.close();
        }
        desk.connect();
        CurUserId = 5;
        CurUserName = QStringLiteral("Мария Иванова");
        fb::Database db;
        db.open(testsupport::connectParams(desk.dbPath));
        const bool programFirst = round % 2 == 0;

        // The test close.
        double programMs = 0, floorMs = 0;
        int programRows = 0, floorRows = 0;
        QString programSums, floorSums;
        QElapsedTimer t;
        for (int side = 0; side < 2; ++side) {
            const bool program = (side == 0) == programFirst;
            t.restart();
            if (program) {
                programRows = RunTaxTestClose({taxclosedata::kKind}, kCloseDate);
                programMs = std::max<qint64>(1, t.elapsed());
                programSums = resultSums(db);
            } else {
                floorRows = floorTest(db);
                floorMs = std::max<qint64>(1, t.elapsed());
                floorSums = resultSums(db);
            }
        }
        if (programRows != floorRows || programSums != floorSums) {
            out << "the test close and its floor differ:\n  program " << programRows << ": " << programSums
                << "\n  floor   " << floorRows << ": " << floorSums << "\n";
            return 1;
        }
        const double testRate = programRows * 1000.0 / programMs, testFloor = floorRows * 1000.0 / floorMs;
        testRates.push_back(testRate);
        testFloors.push_back(testFloor);
        testRatios.push_back(testRate / testFloor);
        if (!measureReal) {
            out << QStringLiteral(
                       "round %1 (%2 first): test close %3 rows, %4 rows/s, floor %5 rows/s, ratio %6\n")
                       .arg(round)
                       .arg(programFirst ? QStringLiteral("program") : QStringLiteral("floor"))
                       .arg(programRows)
                       .arg(testRate, 0, 'f', 0)
                       .arg(testFloor, 0, 'f', 0)
                       .arg(testRate / testFloor, 0, 'f', 2);
            out.flush();
            db.close();
            continue;
        }

        // The real close: its posting loop against the plain statements.
        const std::vector<PostRow> rows = dueRows(db);
        double loopSeconds = 0, floorSeconds = 0;
        TRentRealCloseOutcome outcome;
        for (int side = 0; side < 2; ++side) {
            const bool program = (side == 0) == programFirst;
            if (program) {
                QElapsedTimer loop;
                TTaxRealCloseHooks hooks;
                hooks.progressStart = [&](int) { loop.start(); };
                outcome = RunTaxRealClose({taxclosedata::kKind}, kCloseDate, true, hooks);
                loopSeconds = std::max<qint64>(1, loop.elapsed()) / 1000.0;
            } else {
                floorSeconds = floorReal(db, rows, month);
            }
        }
        const double realRate = outcome.posted / loopSeconds, realFloor = rows.size() / floorSeconds;
        QStringList faults;
        {
            fb::Transaction tr(db, fb::Isolation::ReadCommitted);
            fb::TransactionGuard guard(tr);
            ledgertest::LedgerCheck check;
            check.operMDocuments = QStringLiteral("n.TYPE_O <> 10");
            faults = ledgertest::LedgerFaults(tr, check);
            guard.commit();
        }
        db.close();
        out << QStringLiteral(
                   "round %1 (%2 first): test close %3 rows, %4 rows/s, floor %5 rows/s, ratio %6; "
                   "real close %7 documents, %8 documents/s, floor %9 documents/s, ratio %10; "
                   "ledger faults %11\n")
                   .arg(round)
                   .arg(programFirst ? QStringLiteral("program") : QStringLiteral("floor"))
                   .arg(programRows)
                   .arg(testRate, 0, 'f', 0)
                   .arg(testFloor, 0, 'f', 0)
                   .arg(testRate / testFloor, 0, 'f', 2)
                   .arg(outcome.posted)
                   .arg(realRate, 0, 'f', 0)
                   .arg(realFloor, 0, 'f', 0)
                   .arg(realRate / realFloor, 0, 'f', 2)
                   .arg(faults.size());
        out.flush();
        if (outcome.posted != int(rows.size()) || !outcome.completed) {
            out << "the real close posted " << outcome.posted << " of " << rows.size() << "\n";
            return 1;
        }
        realRates.push_back(realRate);
        realFloors.push_back(realFloor);
        realRatios.push_back(realRate / realFloor);
    }
    out << QStringLiteral("median test close: %1 rows/s, floor %2 rows/s, ratio %3 (target >= 0.50)\n")
               .arg(testsupport::Median(testRates), 0, 'f', 0)
               .arg(testsupport::Median(testFloors), 0, 'f', 0)
               .arg(testsupport::RatioText(testRatios));
    if (realRatios.empty())
        return 0;
    out << QStringLiteral(
               "median real close: %1 documents/s, floor %2 documents/s, ratio %3 (target >= 0.50)\n")
               .arg(testsupport::Median(realRates), 0, 'f', 0)
               .arg(testsupport::Median(realFloors), 0, 'f', 0)
               .arg(testsupport::RatioText(realRatios));
    return 0;
}
