// A transfer killed midway, and killed between the two phases of a fee's commit; the next
// desk recovers the limbo at its start and transfers again: no twin fee or person, every
// source row marked, no limbo left.
#include <gtest/gtest.h>

#include <QDate>
#include <QProcess>

#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/service.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "tests/support/testsupport.h"

namespace {

constexpr int kFees = 40;
constexpr int kHolders = 12;

int count(const QString& path, const QString& sql) {
    fb::Database db;
    db.open(testsupport::connectParams(path));
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    return fb::Query(tr, sql).scalar().toInt();
}

// Runs the desk process; its exit as it ended.
std::pair<QProcess::ExitStatus, int> runDesk(const QStringList& args, QString* output = nullptr,
                                             const QString& program = QStringLiteral(ZV_LICTRANSFERDESK)) {
    QProcess desk;
    desk.start(program, args);
    EXPECT_TRUE(desk.waitForFinished(180000));
    if (output)
        *output = QString::fromLocal8Bit(desk.readAllStandardOutput() + desk.readAllStandardError());
    return {desk.exitStatus(), desk.exitCode()};
}

TEST(LicTransferKill, KilledMidwayAndBetweenThePhasesThenRunAgain) {
    const QString mainPath = testsupport::freshDatabase(QStringLiteral("killmain"));
    const QString licPath = testsupport::freshExternalDatabase(QStringLiteral("licences"));
    {
        fb::Database lic;
        lic.open(testsupport::connectParams(licPath));
        fb::Transaction tr(lic);
        tr.start();
        fb::Query(tr, QStringLiteral("insert into KINDDOC (ID, NAME) values (1, 'Разрешение')")).exec();
        fb::Query m(tr, QStringLiteral("insert into MANAGER (OMANAGERS_ID, NAME, DNOM, BULSTAT) values (:id, "
                                       ":name, :dnom, '')"));
        for (int h = 1; h <= kHolders; ++h) {
            // Every third holder has no identifier at all.
            m.bind(QStringLiteral("id"), h)
                .bind(QStringLiteral("name"), QStringLiteral("Титуляр %1").arg(h))
                .bind(QStringLiteral("dnom"),
                      h % 3 == 0 ? QString() : QStringLiteral("%1").arg(7000000000LL + h))
                .exec();
        }
        fb::Query d(tr, QStringLiteral("insert into DOCS (ID, KINDDOC, DOCNUM, OMANAGERS_ID) values (:id, 1, "
                                       "'Р', :h)"));
        fb::Query f(tr, QStringLiteral("insert into DUTIES (ID, DOCID, NY, SUMATOPAY, SUMAREMAINING, "
                                       "PAYABLETODATE) values (:id, :id, 2026, 10, 10, '2026-03-31')"));
        for (int i = 1; i <= kFees; ++i) {
            d.bind(QStringLiteral("id"), i).bind(QStringLiteral("h"), 1 + (i - 1) % kHolders).exec();
            f.bind(QStringLiteral("id"), i).exec();
        }
        tr.commit();
    }
    const QStringList dbs{mainPath, licPath};
    // Killed after 7 fees; then killed between the phases of the 5th fee of the next run.
    EXPECT_EQ(runDesk(dbs + QStringList{QStringLiteral("die-after"), QStringLiteral("7")}).first,
              QProcess::CrashExit);
    EXPECT_EQ(count(mainPath, QStringLiteral("select count(*) from LICREG")), 7);
    EXPECT_EQ(runDesk(dbs + QStringList{QStringLiteral("die-between"), QStringLiteral("5")}).first,
              QProcess::CrashExit);
    // The desk's database committed it and is never left in limbo: the licences database waits.
    EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(mainPath)).empty());
    EXPECT_EQ(fb::ListLimbo(testsupport::connectParams(licPath)).size(), 1u);

    QString output;
    const auto [status, code] = runDesk(dbs + QStringList{QStringLiteral("run")}, &output);
    EXPECT_EQ(status, QProcess::NormalExit);
    EXPECT_EQ(code, 0) << output.toStdString();

    for (const QString& path : dbs) EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(path)).empty());
    EXPECT_EQ(count(mainPath, QStringLiteral("select count(*) from LICREG")), kFees);
    EXPECT_EQ(count(mainPath, QStringLiteral("select count(distinct DUTIES_ID) from LICREG")), kFees);
    EXPECT_EQ(count(licPath, QStringLiteral("select count(*) from DUTIES where CRC <> MODIFYLEVEL")), 0);
    // One person per holder, and no person without a fee.
    EXPECT_EQ(count(mainPath, QStringLiteral("select count(*) from CUSTOMERS")), kHolders);
    EXPECT_EQ(count(mainPath, QStringLiteral("select count(distinct CUST_ID) from LICREG")), kHolders);
    EXPECT_EQ(count(mainPath, QStringLiteral("select count(*) from (select CUSTLIC_ID from LICREG group by "
                                             "CUSTLIC_ID having count(distinct CUST_ID) > 1)")),
              0);
}

}  // namespace

namespace {

// A licence payment killed between the two phases of its commit is committed whole or rolled back
// whole at the next start: its document, the fee's paid amount and the report agree.
TEST(LicPaymentKill, KilledBetweenThePhasesIsRecoveredWhole) {
    const QString mainPath = testsupport::freshDatabase(QStringLiteral("paykillmain"));
    const QString licPath = testsupport::freshExternalDatabase(QStringLiteral("licences"));
    const int year = sys::today().year();
    {
        fb::Database main;
        main.open(testsupport::connectParams(mainPath));
        fb::Transaction tr(main);
        tr.start();
        fb::Query(tr, QStringLiteral(
                          "insert into Ans (ONR, SINS, SUBANS, ANS, NAME, HAR) values ('00', '5011', '', "
                          "'5011', 'Каса', 1)"))
            .exec();
        fb::Query(tr, QStringLiteral(
                          "insert into Ans (ONR, SINS, SUBANS, ANS, NAME, HAR) values ('00', '7048', '', "
                          "'7048', 'Приходи от такси', 0)"))
            .exec();
        fb::Query(tr, QStringLiteral("insert into CUSTOMERS (CUST_ID, EGN, BULSTAT, NAME) values (1, '', '', "
                                     "'Платец')"))
            .exec();
        fb::Query(tr, QStringLiteral(
                          "insert into LICREG (ID, DOCID, NY, KINDDOC, CUST_ID, SUMATOPAY, NS) values (1, "
                          "7, :ny, 1, 1, 100, -100)"))
            .bind(QStringLiteral("ny"), year)
            .exec();
        tr.commit();
    }
    const auto code = [&](const char* ans) {
        return QString::number(
            count(mainPath, QStringLiteral("select CODE from Ans where ANS = '%1'").arg(QLatin1String(ans))));
    };
    const QStringList payment{mainPath,     licPath,      QStringLiteral("1"),
                              code("5011"), code("7048"), QString::number(year)};
    QString output;
    EXPECT_EQ(
        runDesk(payment + QStringList{QStringLiteral("die-between")}, &output, QStringLiteral(ZV_LICPAYDESK))
            .first,
        QProcess::CrashExit)
        << output.toStdString();
    // The desk's database committed it and is never left in limbo: the licences database waits.
    EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(mainPath)).empty());
    EXPECT_EQ(fb::ListLimbo(testsupport::connectParams(licPath)).size(), 1u);

    const auto [status, exit] =
        runDesk({mainPath, licPath, QStringLiteral("recover")}, &output, QStringLiteral(ZV_LICPAYDESK));
    EXPECT_EQ(status, QProcess::NormalExit);
    EXPECT_EQ(exit, 0) << output.toStdString();
    for (const QString& path : {mainPath, licPath})
        EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(path)).empty());
    const int documents = count(mainPath, QStringLiteral("select count(*) from NORDERS"));
    EXPECT_EQ(count(licPath, QStringLiteral("select count(*) from PAIMENTS")), documents);
    EXPECT_EQ(count(mainPath, QStringLiteral("select cast(NK as integer) from LICREG")), 25 * documents);

    // A payment that runs to its end afterwards is kept in both.
    EXPECT_EQ(
        runDesk(payment + QStringList{QStringLiteral("pay")}, &output, QStringLiteral(ZV_LICPAYDESK)).second,
        0)
        << output.toStdString();
    EXPECT_EQ(count(mainPath, QStringLiteral("select count(*) from NORDERS")), documents + 1);
    EXPECT_EQ(count(licPath, QStringLiteral("select count(*) from PAIMENTS")), documents + 1);
}

// The annulment of a licence cash order killed between the two phases of its commit is whole or
// absent after the next start: the annulling document, the order's star, the fee's paid amount and
// the negative report agree.
TEST(LicPaymentKill, AnAnnulmentKilledBetweenThePhasesIsWholeOrAbsent) {
    const QString mainPath = testsupport::freshDatabase(QStringLiteral("annulkillmain"));
    const QString licPath = testsupport::freshExternalDatabase(QStringLiteral("licences"));
    const int year = sys::today().year();
    {
        fb::Database main;
        main.open(testsupport::connectParams(mainPath));
        fb::Transaction tr(main);
        tr.start();
        fb::Query(tr, QStringLiteral(
                          "insert into Ans (ONR, SINS, SUBANS, ANS, NAME, HAR) values ('00', '5011', '', "
                          "'5011', 'Каса', 1)"))
            .exec();
        fb::Query(tr, QStringLiteral(
                          "insert into Ans (ONR, SINS, SUBANS, ANS, NAME, HAR) values ('00', '7048', '', "
                          "'7048', 'Приходи от такси', 0)"))
            .exec();
        fb::Query(tr, QStringLiteral("insert into CUSTOMERS (CUST_ID, EGN, BULSTAT, NAME) values (1, '', '', "
                                     "'Платец')"))
            .exec();
        fb::Query(tr, QStringLiteral(
                          "insert into LICREG (ID, DOCID, NY, KINDDOC, CUST_ID, SUMATOPAY, NS) values (1, "
                          "7, :ny, 1, 1, 100, -100)"))
            .bind(QStringLiteral("ny"), year)
            .exec();
        // The fee account of the settings tells the line a fee line.
        fb::Query(tr,
                  QStringLiteral("update CFGLIC set ACCBYLIC = (select CODE from Ans where ANS = '7048'), "
                                 "MULTIPLE_LIC_ACC = 0"))
            .exec();
        tr.commit();
    }
    const auto code = [&](const char* ans) {
        return QString::number(
            count(mainPath, QStringLiteral("select CODE from Ans where ANS = '%1'").arg(QLatin1String(ans))));
    };
    QString output;
    const QStringList payment{mainPath,     licPath,      QStringLiteral("1"),
                              code("5011"), code("7048"), QString::number(year)};
    ASSERT_EQ(
        runDesk(payment + QStringList{QStringLiteral("pay")}, &output, QStringLiteral(ZV_LICPAYDESK)).second,
        0)
        << output.toStdString();
    const QString order =
        QString::number(count(mainPath, QStringLiteral("select max(ORDER_ID) from NORDERS")));
    const QStringList annul{mainPath, licPath, QStringLiteral("annul"), order};
    EXPECT_EQ(
        runDesk(annul + QStringList{QStringLiteral("die-between")}, &output, QStringLiteral(ZV_LICPAYDESK))
            .first,
        QProcess::CrashExit)
        << output.toStdString();
    // The desk's database committed it and is never left in limbo: the licences database waits.
    EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(mainPath)).empty());
    EXPECT_EQ(fb::ListLimbo(testsupport::connectParams(licPath)).size(), 1u);

    const auto [status, exit] =
        runDesk({mainPath, licPath, QStringLiteral("recover")}, &output, QStringLiteral(ZV_LICPAYDESK));
    EXPECT_EQ(status, QProcess::NormalExit);
    EXPECT_EQ(exit, 0) << output.toStdString();
    for (const QString& path : {mainPath, licPath})
        EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(path)).empty());
    const auto expectWhole = [&](bool annulled) {
        EXPECT_EQ(count(mainPath, QStringLiteral("select count(*) from NORDERS")), annulled ? 2 : 1);
        EXPECT_EQ(count(mainPath, QStringLiteral("select count(*) from NORDERS where PKO_NUM starting with "
                                                 "'*'")),
                  annulled ? 2 : 0);
        EXPECT_EQ(count(mainPath, QStringLiteral("select cast(NK as integer) from LICREG")),
                  annulled ? 0 : 25);
        EXPECT_EQ(count(licPath, QStringLiteral("select count(*) from PAIMENTS")), annulled ? 2 : 1);
        EXPECT_EQ(count(licPath, QStringLiteral("select cast(sum(PAIDSUMA) as integer) from PAIMENTS")),
                  annulled ? 0 : 25);
    };
    const bool annulled = count(mainPath, QStringLiteral("select count(*) from NORDERS")) == 2;
    expectWhole(annulled);
    if (!annulled) {
        // Absent: the next annulment runs to its end and is kept in both.
        EXPECT_EQ(runDesk(annul, &output, QStringLiteral(ZV_LICPAYDESK)).second, 0) << output.toStdString();
        expectWhole(true);
    }
}

}  // namespace
